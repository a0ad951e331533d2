// An archive cut short is noticed: the file it ends in is not restored and
// not left behind, "Archive %s is incomplete" ends the run with exit code 1,
// and the files before it come back as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

const std::string first = "first file\n";
const std::string second(3000, 's');

// Where the data region of an archive begins, after its byte 26.
size_t dataStart(const std::string& archive) { return archive.find('\x1a') + 1; }

struct Cut {
    const char* what;
    size_t keep;      // bytes of the data region kept
    std::string out;  // what the run prints
    bool firstRestored;
};

TEST(IncompleteArchive, LevelZeroArchiveCutShort) {
    std::string whole = levelZeroArchive({{"first.tar", first}, {"second.tar", second}});
    const size_t data = dataStart(whole);
    const std::string firstLine = "11\tfirst.tar: extracted  \n";
    const std::vector<Cut> cuts = {
        {"no data region", 0, "11\tfirst.tar: not restored\n", false},
        {"inside the first file", 5, "11\tfirst.tar: not restored\n", false},
        {"before the second type byte", 12, firstLine + "3000\tsecond.tar: not restored\n", true},
        {"after the second type byte", 13, firstLine + "3000\tsecond.tar: not restored\n", true},
        {"one byte short", whole.size() - data - 1,
         firstLine + "3000\tsecond.tar: not restored\n", true},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("a.zk", whole.substr(0, data + c.keep));
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "Archive a.zk is incomplete\n");
        EXPECT_FALSE(dir.exists("second.tar"));
        EXPECT_EQ(dir.exists("first.tar"), c.firstRestored);
        if (c.firstRestored) {
            EXPECT_EQ(dir.read("first.tar"), first);
        }
    }
}

// A list line claiming 2 GB - 1 bytes over a few bytes of data: reading
// stops where the archive ends instead of writing two gigabytes of 255.
TEST(IncompleteArchive, HugeListedSizeStopsAtTheArchiveEnd) {
    TempDir dir;
    dir.write("a.zk", std::string("zelko -0\r\n2147483647\tbig\r\n\x1a\0abc", 31));
    RunResult r = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "2147483647\tbig: not restored\n");
    EXPECT_EQ(r.err, "Archive a.zk is incomplete\n");
    EXPECT_FALSE(dir.exists("big"));
}

// Comparing against a cut archive names the first place the archive lacks.
TEST(IncompleteArchive, CompareStopsAtTheArchiveEnd) {
    std::string whole = levelZeroArchive({{"x.tar", "abcdef"}});
    TempDir dir;
    dir.write("a.zk", whole.substr(0, whole.size() - 2));
    dir.write("x.tar", "abcdef");
    RunResult r = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "6\tx.tar: differ at 4: file=101 archive=-1\n");
    EXPECT_EQ(r.err, "Archive a.zk is incomplete\n");
    EXPECT_EQ(dir.read("x.tar"), "abcdef");
}

}  // namespace
}  // namespace zelko::test
