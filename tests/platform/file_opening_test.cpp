// The Linux file rules: regular files only, safe names.
#include "platform/file_opening.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/zelko_run.h"

namespace zelko {
namespace {

using test::TempDir;

// Checks the rules for names and open files on real entries in a temporary directory, apart from
// this first test, which needs only strings. A name is refused when it is absolute or has ".." as
// a whole component, even where it would lead back inside, as "a/../b" does; dots within a longer
// component, as in "..a", are accepted. The later tests cover opening by file type, then identity
// of open files, then identity of names.
TEST(FileOpening, NamesThatLeaveTheWorkingDirectory) {
    for (const char* name : {"/etc/passwd", "/", "..", "../x", "a/../b", "a/..", "a//../b"}) {
        EXPECT_TRUE(escapesWorkingDirectory(name)) << name;
    }
    for (const char* name : {"x", "a/b", "./a", "...", "..a", "a/..b", "b../c", ""}) {
        EXPECT_FALSE(escapesWorkingDirectory(name)) << name;
    }
}

TEST(FileOpening, OpensOnlyRegularFiles) {
    TempDir dir;
    dir.write("file", "abc");
    dir.makeDirectory("directory");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

    FILE* f = openRegularFile(dir.file("file"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::getc(f), 'a');
    std::fclose(f);

    struct Case {
        std::string name;
        int error;
    };
    const std::vector<Case> cases = {
        {dir.file("directory"), EISDIR},
        {dir.file("fifo"), EINVAL},  // and does not wait for a writer
        {"/dev/null", EINVAL},
        {dir.file("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that an error left by the previous one cannot satisfy the check
        // below.
        errno = 0;
        EXPECT_EQ(openRegularFile(c.name), nullptr) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

TEST(FileOpening, SameFileByIdentityNotName) {
    TempDir dir;
    dir.write("a", "1");
    dir.write("b", "1");
    FILE* a = std::fopen(dir.file("a").c_str(), "rb");
    FILE* a2 = std::fopen((dir.path() + "/./a").c_str(), "rb");
    FILE* b = std::fopen(dir.file("b").c_str(), "rb");
    EXPECT_TRUE(sameFile(a, a2));
    // Both files hold the same single byte, so comparing size or content would wrongly call them
    // equal.
    EXPECT_FALSE(sameFile(a, b));
    std::fclose(a);
    std::fclose(a2);
    std::fclose(b);
}

TEST(FileOpening, SameDirectoryEntryByDirectoryAndName) {
    TempDir dir;
    // The directory has to exist for "d/.." to resolve in the first check.
    dir.makeDirectory("d");
    // The entry need not exist: a new archive has no file under its name yet.
    EXPECT_TRUE(sameDirectoryEntry(dir.file("a.zk"), dir.file("d/../a.zk")));
    EXPECT_TRUE(sameDirectoryEntry(dir.file("a.zk"), dir.path() + "/./a.zk"));
    EXPECT_FALSE(sameDirectoryEntry(dir.file("a.zk"), dir.file("d/a.zk")));
    EXPECT_FALSE(sameDirectoryEntry(dir.file("a.zk"), dir.file("b.zk")));
    // Shortening the path as text would make these equal, but "missing" does not exist, so its
    // parent cannot be reached and the answer is false.
    EXPECT_FALSE(sameDirectoryEntry(dir.file("a.zk"), dir.file("missing/../a.zk")));
}

}  // namespace
}  // namespace zelko
