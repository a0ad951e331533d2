// Archives made at levels 1 to 9 by the program: extracted into an empty
// directory they give back every file, compared where they came from they
// are identical, and an archive of no files is its text part and one byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/large_level_lock.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// Runs the program from creation to reading back at the coded levels. Files are written to a
// source directory and archived there, then the archive is read in an empty target, where it
// extracts, and again in the source, where it compares. The text built here is repetitive, so that
// a working coder must shrink it clearly.
std::string englishText() {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "Line " + std::to_string(i) +
                ": the archive keeps every byte of every file it stores.\n";
    }
    return text;
}

TEST(CodedLevels, EveryLevelRestoresAndComparesSeveralFiles) {
    const std::vector<StoredFile> files = {
        {"text.txt", englishText()},
        {"empty", ""},
        {"bytes.bin", allByteValues()},
        {"run", std::string(3000, 'r') + "end"},
        {"sub/one", "1"},
    };
    for (int level = 1; level <= 9; ++level) {
        // Taken only for large levels and declared outside the if, so that it is held through all
        // three runs and released at the end of the round.
        std::unique_ptr<LargeLevelLock> lock;
        if (isLargeLevel(level)) lock = std::make_unique<LargeLevelLock>();
        std::string option = "-" + std::to_string(level);
        TempDir source, target;
        std::vector<std::string> create = {option, "a.zk"};
        for (const StoredFile& f : files) {
            source.write(f.name, f.bytes);
            create.push_back(f.name);
        }
        RunResult made = runZelko(create, {source.path()});
        ASSERT_EQ(made.exitCode, 0) << option << "\n" << made.err;
        std::string archive = source.read("a.zk");
        EXPECT_EQ(archive.substr(0, 10), "zelko " + option + "\r\n");
        // The text has 2510 bytes and the run 3003, so these two alone exceed 4000 unless they are
        // compressed.
        EXPECT_LT(archive.size(), 4000u) << option;  // the text and the run compress

        RunResult extracted = runZelko({source.file("a.zk")}, {target.path()});
        EXPECT_EQ(extracted.exitCode, 0) << option << "\n" << extracted.err;
        for (const StoredFile& f : files)
            EXPECT_EQ(target.read(f.name), f.bytes) << option << ": " << f.name;

        RunResult compared = runZelko({"a.zk"}, {source.path()});
        EXPECT_EQ(compared.exitCode, 0) << option;
        size_t identical = 0;
        // Moving one position past each match keeps find from returning the same one again. There
        // must be one verdict per file.
        for (size_t at = 0; (at = compared.out.find("identical", at)) != std::string::npos; ++at)
            ++identical;
        EXPECT_EQ(identical, files.size()) << option << "\n" << compared.out;
    }
}

TEST(CodedLevels, ArchiveOfNoFilesEndsWithTheCodersSingleByte) {
    for (int level : {1, 4, 7}) {
        TempDir dir;
        std::string option = "-" + std::to_string(level);
        // The blank line on standard input ends the list of names at once.
        RunResult made = runZelko({option, "a.zk"}, {dir.path(), std::string("\n")});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // The zero byte is appended as a counted string because a zero inside a literal would end
        // it. The whole archive is 12 bytes: 10 of header, byte 26 and this one.
        EXPECT_EQ(dir.read("a.zk"), "zelko " + option + "\r\n\x1a" + std::string(1, '\0'))
            << option;
    }
}

}  // namespace
}  // namespace zelko::test
