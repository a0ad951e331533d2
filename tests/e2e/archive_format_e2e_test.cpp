// The bytes of archives the program writes at level 0.
#include <gtest/gtest.h>

#include <regex>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

TEST(ArchiveFormat, ThreeByteTarFileByteForByte) {
    TempDir dir;
    dir.write("x.tar", "abc");
    RunResult r = runZelko({"-0", "a.zk", "x.tar"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("a.zk"), std::string("zelko -0\r\n3\tx.tar\r\n\x1a\x00"
                                            "abc",
                                            24));
    // The file took 4 archive bytes; the speed part depends on the clock.
    EXPECT_TRUE(std::regex_match(
        r.out,
        std::regex("3\tx\\.tar:  ->    4   \n3 -> 24"
                   "( \\(64\\.0000 bpc\\) in [0-9]+\\.[0-9]{2} sec \\([0-9.]+ KB/sec\\))?\n")))
        << r.out;
}

TEST(ArchiveFormat, EmptyFilesAndNamesGivenTwice) {
    TempDir dir;
    // .tar files skip text detection, so both are stored as they are.
    dir.write("empty.tar", "");
    dir.write("name with spaces.tar", "xy");
    RunResult r =
        runZelko({"-0", "a.zk", "empty.tar", "name with spaces.tar", "empty.tar"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        dir.read("a.zk"),
        levelZeroArchive({{"empty.tar", ""}, {"name with spaces.tar", "xy"}, {"empty.tar", ""}}));
}

TEST(ArchiveFormat, EmptyListFromClosedInput) {
    TempDir dir;
    RunResult r = runZelko({"-0", "a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("a.zk"), "zelko -0\r\n\x1a");
    // No files: the totals without the speed part.
    EXPECT_EQ(r.out, "Enter names of files to compress, followed by blank line\n0 -> 11\n");
}

}  // namespace
}  // namespace zelko::test
