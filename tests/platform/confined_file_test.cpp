// New files inside a root directory: reached without following links, under
// their own name only once committed, and nothing left of what was not.
#include "platform/confined_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko {
namespace {

using test::TempDir;

// The root descriptor of a test's directory, closed at the end.
struct Root {
    explicit Root(const TempDir& dir) : fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)) {}
    ~Root() { ::close(fd); }
    int fd;
};

TEST(ConfinedFile, TakesItsNameOnlyWhenCommitted) {
    TempDir dir;
    Root root(dir);
    ConfinedNewFile file;
    ASSERT_TRUE(file.open(root.fd, "a/b//./c/new.txt"));
    std::fputs("x", file.stream());
    EXPECT_FALSE(dir.exists("a/b/c/new.txt"));
    EXPECT_EQ(dir.entries("a/b/c").size(), 1u);  // the temporary file
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("a/b/c/new.txt"), "x");
    EXPECT_EQ(dir.entries("a/b/c"), std::vector<std::string>{"new.txt"});
}

TEST(ConfinedFile, NeverReplacesOrFollowsWhatIsThere) {
    TempDir dir;
    std::string outside = dir.makeDirectory("outside");
    dir.makeDirectory("root/real");
    dir.write("root/existing", "keep");
    dir.write("root/plain", "");
    ASSERT_EQ(::symlink(outside.c_str(), dir.file("root/out").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), dir.file("root/real/out").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("root/dangling").c_str()), 0);
    int rootFd = ::open(dir.file("root").c_str(), O_RDONLY | O_DIRECTORY);

    struct Case {
        std::string name;
        int error;
        bool throughLink;
    };
    const std::vector<Case> cases = {
        {"existing", EEXIST, false},
        {"dangling", EEXIST, false},  // a link in place is there: its target stays uncreated
        {"out", EEXIST, false},
        {"plain/x", ENOTDIR, false},
        {"out/x", ELOOP, true},
        {"real/out/x", ELOOP, true},
        {"out/sub/deep", ELOOP, true},
        {"dangling/x", ELOOP, true},
        {"real/", EISDIR, false},
        {"sub/" + std::string(300, 'n'), ENAMETOOLONG, false},
    };
    for (const Case& c : cases) {
        ConfinedNewFile file;
        errno = 0;
        EXPECT_FALSE(file.open(rootFd, c.name)) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        EXPECT_EQ(file.throughLink(), c.throughLink) << c.name;
    }
    ::close(rootFd);
    EXPECT_EQ(dir.read("root/existing"), "keep");
    EXPECT_TRUE(dir.entries("outside").empty());
    EXPECT_FALSE(dir.exists("nowhere"));
    // Nothing stays of the failed attempts: no temporary file, no "sub/".
    EXPECT_EQ(dir.entries("root"),
              (std::vector<std::string>{"dangling", "existing", "out", "plain", "real"}));
    EXPECT_EQ(dir.entries("root/real"), std::vector<std::string>{"out"});
}

TEST(ConfinedFile, WhatIsNotCommittedGoesWithTheDirectoriesMadeForIt) {
    TempDir dir;
    dir.makeDirectory("kept");
    Root root(dir);
    {
        ConfinedNewFile file;
        ASSERT_TRUE(file.open(root.fd, "kept/new/deeper/f"));
        std::fputs("partial", file.stream());
    }
    EXPECT_TRUE(dir.exists("kept"));
    EXPECT_TRUE(dir.entries("kept").empty());

    // A name taken while the file was written is not replaced.
    ConfinedNewFile file;
    ASSERT_TRUE(file.open(root.fd, "kept/late/f"));
    dir.write("kept/late/f", "first");
    errno = 0;
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.read("kept/late/f"), "first");
    EXPECT_EQ(dir.entries("kept/late"), std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace zelko
