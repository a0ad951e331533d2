// Storing: a directory named is walked into its regular files in a fixed
// order, and an existing archive named for creating says it is read instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// A tree whose walk must not be in directory order: "a.tar" comes before
// "a/b.tar" bytewise. The .tar files skip text detection, so they keep the
// walk's order in the archive.
void writeTree(const TempDir& dir) {
    dir.write("docs/sub/c.tar", "ccc");
    dir.write("docs/a/b.tar", "bb");
    dir.write("docs/a.tar", "a");
    ASSERT_EQ(::symlink("a.tar", dir.file("docs/link").c_str()), 0);
    ASSERT_EQ(::symlink(".", dir.file("docs/sub/loop").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("docs/fifo").c_str(), 0600), 0);
}

TEST(Storing, DirectoryIsWalkedWithoutLinksOrSpecialFiles) {
    TempDir dir;
    writeTree(dir);
    dir.write("x.tar", "x");
    RunResult r = runZelko({"-0", "a.zk", "docs", "x.tar"}, {dir.path()});
    // What is left out fails the run, as a name left out does; the rest is stored.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "docs/fifo: not a regular file, not stored\n"
              "docs/link: symbolic link, not followed, not stored\n"
              "docs/sub/loop: symbolic link, not followed, not stored\n");
    const std::string expected = levelZeroArchive(
        {{"docs/a.tar", "a"}, {"docs/a/b.tar", "bb"}, {"docs/sub/c.tar", "ccc"}, {"x.tar", "x"}});
    EXPECT_EQ(dir.read("a.zk"), expected);

    // Named with a trailing slash, or on standard input: the same names.
    EXPECT_EQ(runZelko({"-0", "b.zk", "docs/", "x.tar"}, {dir.path()}).exitCode, 1);
    EXPECT_EQ(dir.read("b.zk"), expected);
    EXPECT_EQ(runZelko({"-0", "c.zk"}, {dir.path(), "docs\nx.tar\n"}).exitCode, 1);
    EXPECT_EQ(dir.read("c.zk"), expected);
}

TEST(Storing, SameTreeGivesTheSameCodedArchiveTwice) {
    TempDir dir;
    writeTree(dir);
    dir.write("docs/notes.txt", "words of a text file, stored through the word transform\n");
    dir.write("docs/sub/data.bin", allByteValues());
    for (const char* archive : {"one.zk", "two.zk"}) {
        RunResult r = runZelko({"-4", archive, "docs"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1) << "the links and the FIFO are left out";
    }
    EXPECT_EQ(dir.read("one.zk"), dir.read("two.zk"));
    RunResult compared = runZelko({"one.zk"}, {dir.path()});
    EXPECT_EQ(compared.exitCode, 0);
    EXPECT_EQ(compared.out.find("differ"), std::string::npos) << compared.out;
    EXPECT_NE(compared.out.find("512\tdocs/sub/data.bin: identical"), std::string::npos)
        << compared.out;
}

TEST(Storing, ExistingArchiveNamedForCreatingSaysItIsRead) {
    TempDir dir;
    dir.write("x.tar", "x");
    ASSERT_EQ(runZelko({"-0", "a.zk", "x.tar"}, {dir.path()}).exitCode, 0);
    const std::string archive = dir.read("a.zk");
    dir.write("y.tar", "y");
    RunResult r = runZelko({"-0", "a.zk", "y.tar"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "a.zk exists: comparing or extracting its files, not creating it; the names after "
              "it are ignored\n");
    EXPECT_EQ(r.out.substr(0, 46), "1\tx.tar: identical  \nNo more files to extract\n");
    EXPECT_EQ(dir.read("a.zk"), archive);

    // Without names it is the plain read, without the line.
    EXPECT_EQ(runZelko({"a.zk"}, {dir.path()}).err, "");
}

}  // namespace
}  // namespace zelko::test
