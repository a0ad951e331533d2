// How runs end when something is wrong: messages, exit codes, and what is
// left on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(Errors, CommandLine) {
    RunResult usage = runZelko({});
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_NE(usage.out.find("\n\nTo compress:\n  zelko -level archive files..."),
              std::string::npos);
    EXPECT_NE(usage.out.find("level -4 is default\n"), std::string::npos);
    EXPECT_EQ(usage.err, "");

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"-x", "a.zk"}, "Bad option -x (use -0 to -9)\n"},
        {{"-", "a.zk"}, "Bad option -  (use -0 to -9)\n"},
        {{"-\x07", "a.zk"}, "Bad option -  (use -0 to -9)\n"},
        {{"-\xe9", "a.zk"}, "Bad option -  (use -0 to -9)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        RunResult r = runZelko(c.args, {dir.path()});
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_FALSE(dir.exists("a.zk")) << c.args[0];
    }

    RunResult optionOnly = runZelko({"-0"});
    EXPECT_EQ(optionOnly.exitCode, 1);
    EXPECT_NE(optionOnly.out.find("To compress:"), std::string::npos);
}

TEST(Errors, ArchivesThatCannotBeRead) {
    struct Case {
        const char* what;
        std::string archive;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"not an archive", "hello\nworld\n", "a.zk: not a zelko file\n"},
        {"empty file", "", "a.zk: not a zelko file\n"},
        {"no byte 26", "zelko -0\r\n3\tx\r\n", "Archive a.zk is incomplete\n"},
        {"the over-2-GB list", "zelko -0\r\n-1\tError: over 2 GB\r\n",
         "Archive a.zk is incomplete\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.zk", c.archive);
        dir.write("x", "new");
        // Named files to store do not make an existing file an archive to write.
        RunResult r = runZelko({"-0", "a.zk", "x"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(dir.read("a.zk"), c.archive) << c.what;
    }
}

TEST(Errors, FilesThatCannotBeListedAreLeftOut) {
    TempDir dir;
    dir.write("good", "ok");
    dir.makeDirectory("folder");
    RunResult r = runZelko(
        {"-0", "a.zk", "missing", "folder", "a.zk", "./a.zk", "bad\nname", "good"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "missing: No such file or directory\n"
              "folder: Is a directory\n"
              "a.zk: is the archive itself, left out\n"
              "./a.zk: is the archive itself, left out\n"
              "bad\nname: name holds a line break or byte 26, left out\n");
    EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"good", "ok"}}));
}

TEST(Errors, FileThatChangedSizeIsStoredAsListedButFailsTheRun) {
    // A /proc file lists as 0 bytes but reads as more.
    TempDir dir;
    RunResult r = runZelko({"-0", "a.zk", "/proc/version"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(startsWith(r.out, "0\t/proc/version:  ->    1   \n")) << r.out;
    EXPECT_EQ(r.err,
              "/proc/version: warning: the file changed size while it was stored; stored as 0 "
              "bytes\n");
    EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"/proc/version", ""}}));
}

TEST(Errors, CodedLevelsAreRefusedUntilAvailable) {
    TempDir dir;
    dir.write("x", "abc");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-5", "a.zk", "x"}, {"a.zk", "x"}}) {
        RunResult r = runZelko(args, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("not available"), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("a.zk"));
    }
    dir.write("b.zk", "zelko -5\r\n3\tx\r\n\x1a...");
    RunResult r = runZelko({"b.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not available"), std::string::npos) << r.err;
}

TEST(Errors, FullDiskWhileWritingTheArchive) {
    TempDir dir;
    dir.write("big", std::string(100000, 'b'));
    RunResult r = runZelko({"-0", "a.zk", "big"}, {dir.path(), {}, 50000});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "a.zk: File too large\n");
}

}  // namespace
}  // namespace zelko::test
