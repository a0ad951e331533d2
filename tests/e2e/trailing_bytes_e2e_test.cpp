// Bytes after the end of an archive (padding of a transfer or tape, a line
// feed, a second copy, noise): the run says how many there are and exits 1,
// every file comes back as stored or is reported as not restored and left
// out, and no file that reads back right is taken away.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/windows_executables.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Words of English in lines, the kind of file the text transform takes.
std::string text(size_t length, unsigned seed) {
    const char* words[] = {"the ",   "archive ", "keeps ", "every ", "word ", "of ",     "this ",
                           "line, ", "and ",     "Reads ", "them ",  "back ", "again. ", "\r\n"};
    std::mt19937 random(seed);
    std::string t;
    while (t.size() < length) t += words[random() % 14];
    t.resize(length);
    return t;
}

std::string noise(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string b;
    for (size_t i = 0; i < length; ++i) b += char(random() % 7 == 0 ? 0 : random());
    return b;
}

struct Stored {
    std::string name;
    std::string bytes;
};

struct Read {
    RunResult run;
    bool lastRestored = false;
};

// Reads archive in a fresh directory; checks every stored file is either
// extracted and as stored, or reported as not restored and absent.
Read expectEachFileRestoredOrReported(const std::string& archive,
                                      const std::vector<Stored>& files) {
    TempDir dir;
    dir.write("a.zk", archive);
    Read read{runZelko({"a.zk"}, {dir.path()})};
    const RunResult& r = read.run;
    for (const Stored& f : files) {
        SCOPED_TRACE(f.name);
        const std::string line = std::to_string(f.bytes.size()) + "\t" + f.name + ": ";
        const size_t at = r.out.rfind(line);
        EXPECT_NE(at, std::string::npos) << r.out;
        if (at == std::string::npos) continue;
        // The result word may follow messages of the first reading, such as
        // "File is corrupted!" of a text the bytes after the end spoilt.
        const size_t extracted = r.out.find("extracted", at);
        const std::string result = r.out.substr(
            at, r.out.find("\n", std::min(extracted, r.out.find("not restored", at))) - at);
        if (result.find("extracted") != std::string::npos) {
            EXPECT_TRUE(readWhole(dir.file(f.name)) == f.bytes) << "extracted but not as stored";
            read.lastRestored = &f == &files.back();
        } else {
            EXPECT_NE(result.find("not restored"), std::string::npos) << result;
            EXPECT_FALSE(dir.exists(f.name));
        }
    }
    return read;
}

TEST(TrailingBytes, EveryFileIsRestoredOrReportedAndTheRunFails) {
    std::vector<std::string> executables = installedWindowsExecutables(400000);
    // The files are stored in this order: text first, then executables.
    const Stored intro{"intro.txt", text(6000, 1)};
    std::vector<std::vector<Stored>> sets = {
        {intro, {"notes.txt", text(9000, 2)}},
        {intro, {"data.bin", noise(7000, 3)}},
    };
    if (!executables.empty()) {
        sets.push_back({intro, {"runtime.dll", readWhole(executables.front()).substr(0, 30000)}});
    }
    struct Tail {
        const char* what;
        std::string bytes;
    };
    const std::vector<Tail> tails = {
        {"0x00", std::string(1, '\0')},      {"0x1A", "\x1a"}, {"0x0A", "\n"}, {"0xFF", "\xff"},
        {"100 random bytes", noise(100, 4)},
    };
    int lastRestored = 0;
    int cases = 0;
    for (const std::string level : {"-1", "-4"}) {
        for (const std::vector<Stored>& files : sets) {
            TempDir source;
            std::vector<std::string> arguments = {level, "a.zk"};
            for (const Stored& f : files) {
                source.write(f.name, f.bytes);
                arguments.push_back(f.name);
            }
            ASSERT_EQ(runZelko(arguments, {source.path()}).exitCode, 0);
            const std::string archive = source.read("a.zk");
            for (const Tail& tail : tails) {
                SCOPED_TRACE(level + " " + files.back().name + " + " + tail.what);
                Read read = expectEachFileRestoredOrReported(archive + tail.bytes, files);
                const RunResult& r = read.run;
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_EQ(r.err, "Archive a.zk has " + std::to_string(tail.bytes.size()) +
                                     " bytes after its end\n");
                // The first file ends long before the archive does.
                EXPECT_NE(r.out.find(files.front().name + ": extracted"), std::string::npos)
                    << r.out;
                ++cases;
                lastRestored += read.lastRestored;
            }
        }
    }
    // The last file is found again wherever the archive's end can be told.
    EXPECT_EQ(lastRestored, cases);
}

// A second copy of the archive after the first, and padding to a block.
TEST(TrailingBytes, ASecondCopyOrBlockPadding) {
    const std::vector<Stored> files = {{"notes.txt", text(5000, 5)}, {"data.bin", noise(3000, 6)}};
    TempDir source;
    for (const Stored& f : files) source.write(f.name, f.bytes);
    ASSERT_EQ(runZelko({"-2", "a.zk", "notes.txt", "data.bin"}, {source.path()}).exitCode, 0);
    const std::string archive = source.read("a.zk");
    const std::string padded = archive + std::string(4096 - archive.size() % 4096, '\0');
    for (const std::string& damaged : {archive + archive, padded}) {
        const RunResult r = expectEachFileRestoredOrReported(damaged, files).run;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "Archive a.zk has " + std::to_string(damaged.size() - archive.size()) +
                             " bytes after its end\n");
    }
}

// At level 0 the data ends with the last file's last byte: nothing after it
// belongs to any file, so every file is extracted, and the run still fails.
TEST(TrailingBytes, LevelZeroFilesAreAllExtracted) {
    const std::vector<StoredFile> files = {{"a.tar", "first"}, {"b.tar", "second"}};
    for (const std::string& tail :
         {std::string(1, '\0'), std::string("\n"), std::string(300, 'x')}) {
        TempDir dir;
        dir.write("a.zk", levelZeroArchive(files) + tail);
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.substr(0, 42), "5\ta.tar: extracted  \n6\tb.tar: extracted  \n") << r.out;
        EXPECT_EQ(r.err,
                  "Archive a.zk has " + std::to_string(tail.size()) + " bytes after its end\n");
        EXPECT_EQ(dir.read("a.tar"), "first");
        EXPECT_EQ(dir.read("b.tar"), "second");
    }
}

}  // namespace
}  // namespace zelko::test
