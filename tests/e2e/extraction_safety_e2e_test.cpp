// Extraction writes only new files inside the working directory, never
// through a link; a file that cannot be written is skipped, the others are
// extracted, and the run fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// One member name that extraction must refuse. The err field is compared with the run's whole
// standard error, so an extra or missing message fails the case too; what only labels a failure.
struct Refusal {
    const char* what;
    std::string name;
    std::string err;
};

// Each name would land outside dir/work, replace a link, or needs a directory
// where a file stands.
std::vector<Refusal> refusals(const TempDir& dir) {
    // The three names that lead outside all resolve to dir/escape: the absolute one directly,
    // "../escape" from dir/work, and "a/../../escape" because ".." first cancels a and then leaves
    // work. One check for that file therefore covers them all.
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
    // The absolute name depends on the directory, so this list, built on a throwaway TempDir,
    // serves only for its length. Each pass builds the list again for its own directory.
    for (size_t i = 0; i < refusals(TempDir()).size(); ++i) {
        TempDir dir;
        const Refusal c = refusals(dir)[i];
        std::string work = dir.makeDirectory("work");
        // An empty regular file, so that "plain/x" needs a directory where this file stands.
        dir.write("work/plain", "");
        // The link's target does not exist. Writing through the link would create it, which the
        // check on "target" below would show.
        ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("work/link").c_str()), 0);
        // The refused member stands between two good ones: "last" comes back as "22" only if the 4
        // bytes of "evil" are passed over exactly.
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

// A symbolic link anywhere on a member's path keeps the member out, whether
// it points outside the extraction directory or nowhere.
TEST(ExtractionSafety, LinksOnTheWayAreNeverFollowed) {
    struct Case {
        const char* what;
        std::string name;
        std::string err;
    };
    // A link used as a directory gets this message; a link that is itself the last component is
    // reported as an existing file instead.
    const std::string throughLink = ": a symbolic link is on its path, not extracted\n";
    const std::vector<Case> cases = {
        {"first component, outside", "out/f", "out/f" + throughLink},
        {"first component, outside, deeper", "out/sub/deep", "out/sub/deep" + throughLink},
        {"first component, dangling", "dangling/f", "dangling/f" + throughLink},
        {"middle component, outside", "real/out/f", "real/out/f" + throughLink},
        {"middle component, dangling", "real/dangling/f", "real/dangling/f" + throughLink},
        {"last component, outside", "real/out", "real/out: File exists\n"},
        {"last component, dangling", "real/dangling", "real/dangling: File exists\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string outside = dir.makeDirectory("outside");
        std::string work = dir.makeDirectory("work/real");
        // These links lead to a real directory, so following one would succeed and leave something
        // in "outside", which must stay empty.
        for (const char* at : {"work/out", "work/real/out"})
            ASSERT_EQ(::symlink(outside.c_str(), dir.file(at).c_str()), 0);
        for (const char* at : {"work/dangling", "work/real/dangling"})
            ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file(at).c_str()), 0);
        // "sub/last" needs a new directory, which shows that ordinary directories are still made
        // after a refusal.
        dir.write("a.zk", levelZeroArchive({{"first", "1"}, {c.name, "evil"}, {"sub/last", "22"}}));

        RunResult r = runZelko({"../a.zk"}, {dir.file("work")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        const std::string expected = "1\tfirst: extracted  \n4\t" + c.name + ": skipped    \n" +
                                     "2\tsub/last: extracted  \n";
        EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        EXPECT_EQ(dir.read("work/first"), "1");
        EXPECT_EQ(dir.read("work/sub/last"), "22");
        EXPECT_TRUE(dir.entries("outside").empty());
        EXPECT_FALSE(dir.exists("nowhere"));
        // Exactly the two links remain: neither was replaced, and nothing was added beside them.
        EXPECT_EQ(dir.entries("work/real"), (std::vector<std::string>{"dangling", "out"}));
    }
}

// A name too long to make is refused before anything is written, and the
// directories made on its way are taken away again.
TEST(ExtractionSafety, UncreatableNameLeavesNoDirectories) {
    TempDir dir;
    // Only the last component is too long, as common file systems allow 255 bytes; d1 and d2 could
    // be made.
    const std::string name = "d1/d2/" + std::string(300, 'n');
    dir.write("a.zk", levelZeroArchive({{name, "hello"}, {"d1/kept", "k"}}));
    std::string work = dir.makeDirectory("work");
    RunResult r = runZelko({"../a.zk"}, {work});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, name + ": File name too long\n");
    EXPECT_EQ(dir.entries("work"), (std::vector<std::string>{"d1", "temp_QORT_dict1.dic"}));
    // d1 is there for "d1/kept" alone; d2, needed only by the refused name, must be gone.
    EXPECT_EQ(dir.entries("work/d1"), std::vector<std::string>{"kept"});
}

// A name leading outside is refused only for writing. Here the file already exists, so the run
// compares it with the archive and succeeds.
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
    // The limit applies to each file: 600,000 bytes exceed 500,000, while "small" can still be
    // written afterwards.
    RunResult r = runZelko({"../a.zk"}, {work, {}, 500000});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "big: File too large\n");
    const std::string big = "600000\tbig: ", small = "1\tsmall: extracted  \n";
    EXPECT_EQ(r.out.substr(0, big.size()), big);
    // The text between the name and "not extracted" is left open, but the line for "small" must
    // follow at once.
    EXPECT_NE(r.out.find("not extracted\n" + small), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("work/small"), "s");
    // Nothing of the file that did not fit: neither under its name nor another.
    EXPECT_EQ(dir.entries("work"), (std::vector<std::string>{"small", "temp_QORT_dict1.dic"}));
}

TEST(ExtractionSafety, TruncatedArchiveIsNotReportedAsExtracted) {
    TempDir dir;
    std::string archive = levelZeroArchive({{"f", "abcdef"}});
    // Level 0 keeps the bytes as they are, so the cut leaves "abcd" of the 6 bytes listed.
    dir.write("a.zk", archive.substr(0, archive.size() - 2));
    RunResult r = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.substr(0, 17), "6\tf: not restored");
}

}  // namespace
}  // namespace zelko::test
