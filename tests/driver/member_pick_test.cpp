// Picking members: exact names and directories, and names that pick nothing.
#include "driver/member_pick.h"

#include <gtest/gtest.h>

namespace zelko {
namespace {

// Checks how the names given on a command line choose archive members. namePicks decides for one
// given and one stored name, and pickMembers applies names to a whole list, yielding a flag per
// member, the index of the last picked one and the names that matched nothing.
TEST(MemberPick, NamesPickExactlyOrByDirectory) {
    struct Case {
        const char* given;
        const char* stored;
        bool picks;
    };
    // A directory matches only up to a slash, so "docs" picks docs/a.txt but not docs.txt. Names
    // are compared as written: "./docs" picks nothing.
    const Case cases[] = {
        {"docs/a.txt", "docs/a.txt", true},
        {"docs", "docs/a.txt", true},
        {"docs/", "docs/a.txt", true},
        {"docs", "docs/sub/b.txt", true},
        {"docs", "docs", true},
        {"doc", "docs/a.txt", false},
        {"docs", "docs.txt", false},
        {"docs/a", "docs/a.txt", false},
        {"docs/a.txt", "docs", false},
        {"", "docs", false},
        {"./docs", "docs/a.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namePicks(c.given, c.stored), c.picks) << c.given << " / " << c.stored;
    }
}

TEST(MemberPick, PicksEveryMemberOrTheNamedOnes) {
    const std::vector<TextPartMember> members = {{1, "a"}, {2, "docs/b"}, {3, "docs/c"}, {4, "d"}};
    MemberPick all = pickMembers(members, {});
    EXPECT_EQ(all.picked, std::vector<bool>(4, true));
    EXPECT_EQ(all.last, 3);
    EXPECT_TRUE(all.unused.empty());

    // "docs/b" counts as used although "docs" has already picked that member. Unused names keep
    // the order in which they were given.
    MemberPick some = pickMembers(members, {"x", "docs", "a", "docs/b", "y"});
    EXPECT_EQ(some.picked, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(some.last, 2);
    EXPECT_EQ(some.unused, (std::vector<std::string>{"x", "y"}));

    // With nothing picked there is no last index, so it is -1.
    EXPECT_EQ(pickMembers(members, {"none"}).last, -1);
}

}  // namespace
}  // namespace zelko
