// Reading an archive over files that exist: each is compared, and every
// stored byte is still decoded after a difference so the next file is in step.
// Any difference fails the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

TEST(Compare, ReportsEachFileAgainstWhatIsStored) {
    struct Case {
        std::string existing;
        std::string verdict;
        int exitCode;
    };
    // The archive holds "abc" then "next"; the second file always matches.
    const std::vector<Case> cases = {
        {"abc", "identical  \n", 0},
        {"abd", "differ at 2: file=100 archive=99\n", 1},
        {"ab", "differ at 2: file=-1 archive=99\n", 1},
        {"abcd", "file is longer\n", 1},
        {"", "differ at 0: file=-1 archive=97\n", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.zk", levelZeroArchive({{"f", "abc"}, {"g", "next"}}));
        dir.write("f", c.existing);
        dir.write("g", "next");
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.existing;
        EXPECT_EQ(r.err, "") << c.existing;
        const std::string expected = "3\tf: " + c.verdict + "4\tg: identical  \n30 -> 7";
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.existing;
        EXPECT_EQ(dir.read("f"), c.existing);
    }
}

TEST(Compare, MissingFilesAreExtractedBesideComparedOnes) {
    TempDir dir;
    dir.write("a.zk", levelZeroArchive({{"f", "abc"}, {"g", "next"}}));
    dir.write("f", "xyz");
    RunResult r = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string expected = "3\tf: differ at 0: file=120 archive=97\n4\tg: extracted  \n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    EXPECT_EQ(dir.read("g"), "next");
}

}  // namespace
}  // namespace zelko::test
