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

// At a coded level the decoder reads 3 bytes past the end of a complete
// archive; an archive cut early in its data region is read further past it.
TEST(IncompleteArchive, CodedArchiveCutShort) {
    TempDir source;
    source.write("first.tar", first);
    source.write("second.tar", second);
    ASSERT_EQ(runZelko({"-2", "a.zk", "first.tar", "second.tar"}, {source.path()}).exitCode, 0);
    const std::string whole = source.read("a.zk");
    const size_t data = dataStart(whole);
    ASSERT_GT(whole.size(), data + 8);
    for (size_t keep : {size_t(0), size_t(2), (whole.size() - data) / 2}) {
        SCOPED_TRACE(keep);
        TempDir dir;
        dir.write("a.zk", whole.substr(0, data + keep));
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "Archive a.zk is incomplete\n");
        EXPECT_NE(r.out.find(": not restored\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("second.tar: extracted"), std::string::npos) << r.out;
        EXPECT_FALSE(dir.exists("second.tar"));
    }
    // The whole archive reads back without a complaint.
    TempDir complete;
    complete.write("a.zk", whole);
    RunResult r = runZelko({"a.zk"}, {complete.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(complete.read("second.tar"), second);
}

// A list line or a text stream claiming 2 GB - 1 bytes over a few bytes of
// data: reading stops where the archive ends instead of writing or copying
// two gigabytes.
TEST(IncompleteArchive, HugeClaimedSizesStopAtTheArchiveEnd) {
    struct Claim {
        const char* what;
        std::string archive;
        std::string out;
    };
    const std::vector<Claim> claims = {
        {"list line", std::string("zelko -0\r\n2147483647\tbig\r\n\x1a\0abc", 31),
         "2147483647\tbig: not restored\n"},
        {"text stream length", std::string("zelko -0\r\n5\tbig\r\n\x1a\x04\x7f\xff\xff\xff!", 24),
         "5\tbig: File is corrupted!\nnot restored\n"},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("a.zk", c.archive);
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "Archive a.zk is incomplete\n");
        EXPECT_FALSE(dir.exists("big"));
    }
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
