// Extraction writes only new files inside the working directory; a file that
// cannot be written is skipped, the others are extracted, and the run fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

struct Refusal {
    const char* what;
    std::string name;
    std::string err;
};

// Each name would land outside dir/work, replace a link, or needs a directory
// where a file stands.
std::vector<Refusal> refusals(const TempDir& dir) {
    const std::string outside = ": name leads outside the working directory, not extracted\n";
    const std::string absolute = dir.file("escape");
    return {
        {"absolute name", absolute, absolute + outside},
        {"parent directory", "../escape", "../escape" + outside},
        {"parent inside the name", "a/../../escape", "a/../../escape" + outside},
        {"parent is a file", "plain/x", "plain/x: Not a directory\n"},
        {"a dangling link in place", "link", "link: File exists\n"},
    };
}

TEST(ExtractionSafety, RefusedAndUncreatableNamesAreSkipped) {
    for (size_t i = 0; i < refusals(TempDir()).size(); ++i) {
        TempDir dir;
        const Refusal c = refusals(dir)[i];
        std::string work = dir.makeDirectory("work");
        dir.write("work/plain", "");
        ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("work/link").c_str()), 0);
        dir.write("a.zk", levelZeroArchive({{"first", "1"}, {c.name, "evil"}, {"last", "22"}}));

        RunResult r = runZelko({"../a.zk"}, {work});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        const std::string expected =
            "1\tfirst: extracted  \n4\t" + c.name + ": skipped    \n" + "2\tlast: extracted  \n";
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.what;
        EXPECT_EQ(dir.read("work/first"), "1") << c.what;
        EXPECT_EQ(dir.read("work/last"), "22") << c.what;
        EXPECT_FALSE(dir.exists("escape")) << c.what;
        EXPECT_FALSE(dir.exists("target")) << c.what;
    }
}

TEST(ExtractionSafety, RefusedNamesAreStillCompared) {
    TempDir dir;
    std::string work = dir.makeDirectory("work");
    dir.write("outside", "same");
    dir.write("a.zk", levelZeroArchive({{"../outside", "same"}}));
    RunResult r = runZelko({"../a.zk"}, {work});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 26), "4\t../outside: identical  \n");
}

TEST(ExtractionSafety, FullDiskWhileExtracting) {
    TempDir dir;
    std::string work = dir.makeDirectory("work");
    // The limit lets the built-in dictionary (398,210 bytes) be written first.
    dir.write("a.zk", levelZeroArchive({{"big", std::string(600000, 'b')}, {"small", "s"}}));
    RunResult r = runZelko({"../a.zk"}, {work, {}, 500000});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "big: File too large\n");
    const std::string big = "600000\tbig: ", small = "1\tsmall: extracted  \n";
    EXPECT_EQ(r.out.substr(0, big.size()), big);
    EXPECT_NE(r.out.find("not extracted\n" + small), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("work/small"), "s");
}

TEST(ExtractionSafety, TruncatedArchiveIsNotReportedAsExtracted) {
    TempDir dir;
    std::string archive = levelZeroArchive({{"f", "abcdef"}});
    dir.write("a.zk", archive.substr(0, archive.size() - 2));
    RunResult r = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.substr(0, 17), "6\tf: not restored");
}

}  // namespace
}  // namespace zelko::test
