// The filters' intermediate forms go to temporary files in TMPDIR. Where none
// can be made, only the files that need one fail: a text is stored as it is,
// or not restored, and every other file goes on as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

const std::string kText =
    "The words of this text are replaced by codes from the dictionary, and the "
    "transform needs a temporary file for the form it makes of them.\n";

// TMPDIR names a plain file: no temporary file can be made in it, even by root.
RunOptions withBrokenTemporaryDirectory(const TempDir& dir, const std::string& work) {
    dir.write("not-a-directory", "");
    RunOptions options{work};
    options.environment = {{"TMPDIR", dir.file("not-a-directory")}};
    return options;
}

std::string noTemporaryFile(const TempDir& dir, const std::string& name) {
    return name + ": cannot make a temporary file in " + dir.file("not-a-directory") +
           ": Not a directory\n";
}

TEST(TemporaryFiles, CreationStoresTheTextAsItIs) {
    TempDir dir;
    std::string work = dir.makeDirectory("work");
    dir.write("work/words.txt", kText);
    dir.write("work/data.tar", "binary");
    RunResult r =
        runZelko({"-1", "a.zk", "words.txt", "data.tar"}, withBrokenTemporaryDirectory(dir, work));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, noTemporaryFile(dir, "words.txt"));
    EXPECT_EQ(r.out.find("(text)"), std::string::npos) << r.out;

    // The archive is whole and gives both files back.
    std::string elsewhere = dir.makeDirectory("elsewhere");
    RunResult read = runZelko({"../work/a.zk"}, {elsewhere});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(dir.read("elsewhere/words.txt"), kText);
    EXPECT_EQ(dir.read("elsewhere/data.tar"), "binary");
}

TEST(TemporaryFiles, ExtractionFailsOnlyTheText) {
    TempDir dir;
    std::string work = dir.makeDirectory("work");
    dir.write("work/words.txt", kText);
    dir.write("work/data.tar", "binary");
    RunResult made = runZelko({"-1", "a.zk", "words.txt", "data.tar"}, {work});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_NE(made.out.find("(text)"), std::string::npos) << made.out;

    std::string elsewhere = dir.makeDirectory("elsewhere");
    RunResult r = runZelko({"../work/a.zk"}, withBrokenTemporaryDirectory(dir, elsewhere));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, noTemporaryFile(dir, "words.txt"));
    const std::string listed = std::to_string(kText.size()) + "\twords.txt: not restored\n";
    EXPECT_EQ(r.out.substr(0, listed.size()), listed) << r.out;
    EXPECT_NE(r.out.find("6\tdata.tar: extracted  \n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("elsewhere/data.tar"), "binary");
    EXPECT_EQ(dir.entries("elsewhere"),
              (std::vector<std::string>{"data.tar", "temp_QORT_dict1.dic"}));
}

}  // namespace
}  // namespace zelko::test
