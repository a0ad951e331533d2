// How runs end when something is wrong: messages, exit codes, and what is
// left on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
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
        {{"-q", "a.zk"}, "Bad option -q (use -0 to -9)\n"},
        {{"--verbose", "a.zk"}, "Bad option -- (use -0 to -9)\n"},
        {{"-xf", "a.zk"}, "Bad option -x (use -0 to -9)\n"},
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

// An archive name that exists but is no regular file is reported, neither
// waited on (a FIFO without a writer) nor taken for a new archive.
TEST(Errors, ArchiveThatIsNoRegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.zk").c_str(), 0600), 0);
    dir.makeDirectory("folder.zk");
    dir.write("x", "new");
    for (const std::string name : {"fifo.zk", "folder.zk"}) {
        RunResult r = runZelko({"-0", name, "x"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.err,
                  name + (name == "fifo.zk" ? ": Invalid argument\n" : ": Is a directory\n"));
    }
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"fifo.zk", "folder.zk", "temp_QORT_dict1.dic", "x"}));
    EXPECT_TRUE(dir.entries("folder.zk").empty());
}

TEST(Errors, FilesThatCannotBeListedAreLeftOut) {
    TempDir dir;
    // A .tar file skips text detection and is stored as it is.
    dir.write("good.tar", "ok");
    dir.makeDirectory("folder");
    RunResult r =
        runZelko({"-0", "a.zk", "missing", "folder", "a.zk", "./a.zk", "bad\nname", "good.tar"},
                 {dir.path()});
    // The rest is stored, but the run is no full success. A directory is
    // walked while the names are gathered, before any is listed.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err,
              "folder: directory without regular files, nothing stored\n"
              "missing: No such file or directory\n"
              "a.zk: is the archive itself, left out\n"
              "./a.zk: is the archive itself, left out\n"
              "bad\nname: name holds a line break or byte 26, left out\n");
    EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"good.tar", "ok"}}));
}

// Each input that is left out fails the run on its own; the rest is stored.
TEST(Errors, EveryInputLeftOutFailsTheRun) {
    struct Case {
        const char* what;
        std::string name;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"missing", "missing", "missing: No such file or directory\n"},
        {"empty directory", "folder", "folder: directory without regular files, nothing stored\n"},
        {"FIFO", "fifo", "fifo: Invalid argument\n"},
        {"device", "/dev/zero", "/dev/zero: Invalid argument\n"},
        {"unlistable name", "bad\rname",
         "bad\rname: name holds a line break or byte 26, left out\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("good.tar", "ok");
        dir.makeDirectory("folder");
        ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
        dir.write("bad\rname", "x");
        RunResult r = runZelko({"-0", "a.zk", c.name, "good.tar"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"good.tar", "ok"}}));
    }
    // The same run with nothing left out succeeds.
    TempDir dir;
    dir.write("good.tar", "ok");
    RunResult r = runZelko({"-0", "a.zk", "good.tar"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Errors, UnreadableInputFailsTheRun) {
    TempDir dir;
    dir.write("good.tar", "ok");
    dir.write("secret", "hidden");
    ASSERT_EQ(::chmod(dir.file("secret").c_str(), 0), 0);
    if (::access(dir.file("secret").c_str(), R_OK) == 0)
        GTEST_SKIP() << "running as root, which reads a file without read permission";
    RunResult r = runZelko({"-0", "a.zk", "secret", "good.tar"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "secret: Permission denied\n");
    EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"good.tar", "ok"}}));
}

TEST(Errors, FileThatChangedSizeIsStoredAsListedButFailsTheRun) {
    // A /proc file lists as 0 bytes but reads as more.
    TempDir dir;
    RunResult r = runZelko({"-0", "a.zk", "/proc/version"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    // The text transform reads the whole text, which the 0 listed bytes cannot check.
    EXPECT_TRUE(startsWith(r.out, "0\t/proc/version: filter 4 reads 0/")) << r.out;
    EXPECT_NE(r.out.find(" bytes, skipping\n ->    1   \n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "/proc/version: warning: the file changed size while it was stored; stored as 0 "
              "bytes\n");
    EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"/proc/version", ""}}));
}

// A listed file removed while the archive is written (here by a thread once
// the first file's coded data reaches the disk): the files stored before it
// still extract, the rest read as an incomplete archive.
TEST(Errors, ListedFileThatVanishesEndsTheDataRegionBeforeIt) {
    TempDir dir;
    std::string first(1000000, '\0');
    std::mt19937 random(7);
    for (char& c : first) c = char(random());
    dir.write("first.tar", first);
    dir.write("gone.tar", "soon removed\n");
    dir.write("last.tar", "never stored\n");
    // The archive grows under a temporary name beside its own.
    auto archiveGrew = [&] {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path(), ignored)) {
            if (e.path().extension() == ".tar" || e.file_size(ignored) < 50000) continue;
            std::ifstream in(e.path(), std::ios::binary);
            char header[8] = {};
            in.read(header, 8);
            if (std::string(header, 8) == "zelko -1") return true;
        }
        return false;
    };
    std::thread remover([&] {
        for (int i = 0; i < 60000 && !archiveGrew(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::filesystem::remove(dir.file("gone.tar"));
    });
    RunResult r = runZelko({"-1", "a.zk", "first.tar", "gone.tar", "last.tar"}, {dir.path()});
    remover.join();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "gone.tar: No such file or directory\n"
              "Archive a.zk ends before gone.tar: it and the files listed after it are not "
              "stored\n");

    const std::string extracted = dir.makeDirectory("x");
    RunResult e = runZelko({"../a.zk"}, {extracted});
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_EQ(e.err, "Archive ../a.zk is incomplete\n");
    EXPECT_NE(e.out.find("1000000\tfirst.tar: "), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("extracted  \n13\tgone.tar: not restored\n"), std::string::npos) << e.out;
    EXPECT_EQ(dir.read("x/first.tar"), first);
    EXPECT_FALSE(dir.exists("x/gone.tar"));
    EXPECT_FALSE(dir.exists("x/last.tar"));
}

TEST(Errors, FullDiskWhileWritingTheArchive) {
    TempDir dir;
    // The limit lets the built-in dictionary (398,210 bytes) be written first;
    // a .tar file is stored as it is, with no temporary form.
    dir.write("big.tar", std::string(600000, 'b'));
    RunResult r = runZelko({"-0", "a.zk", "big.tar"}, {dir.path(), {}, 500000});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "a.zk: File too large\n");
    // Nothing half-made: no archive, no temporary file.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.tar", "temp_QORT_dict1.dic"}));
}

TEST(Errors, SizesMustTotalLessThanTwoGigabytes) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uintmax_t>> files;  // sparse, so nothing is read
    };
    const std::vector<Case> cases = {
        {"one file of 2^31 bytes", {{"big", 1ull << 31}}},
        {"a total of 2^31 bytes", {{"half", 1ull << 30}, {"other", 1ull << 30}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args{"-0", "a.zk"};
        for (const auto& [name, size] : c.files) {
            dir.write(name, "");
            std::filesystem::resize_file(dir.file(name), size);
            args.push_back(name);
        }
        RunResult r = runZelko(args, {dir.path()});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.err, "File sizes must total less than 2 gigabytes\n") << c.what;
        // A failed creation leaves no archive, nor its temporary file.
        EXPECT_FALSE(dir.exists("a.zk")) << c.what;
        EXPECT_EQ(dir.entries().size(), c.files.size() + 1)
            << c.what;  // the inputs and the built-in dictionary
    }
}

TEST(Errors, ReadingStopsWhereASizeOrTheTotalLeaves31Bits) {
    struct Case {
        const char* what;
        std::string list;
        std::string out;  // up to the totals line
    };
    const std::vector<Case> cases = {
        {"negative size", "-5\tneg\r\n1\tx\r\n", "-5\tneg: "},
        {"size of 2^31", "2147483648\tbig\r\n", "2147483648\tbig: "},
        {"a size past 64 bits", "99999999999999999999999\thuge\r\n", "9223372036854775807\thuge: "},
        {"total of 2^31", "1\tx\r\n2147483647\tbig\r\n", "1\tx: extracted  \n2147483647\tbig: "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.zk", "zelko -0\r\n" + c.list + "\x1a" + std::string("\0y", 2));
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 0) << c.what << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.what;
        EXPECT_FALSE(dir.exists("big")) << c.what;
    }
}

}  // namespace
}  // namespace zelko::test
