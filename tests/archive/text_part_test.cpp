// The text-part reader on complete, incomplete and foreign archives, and
// where it finds the data region.
#include "archive/text_part.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace zelko {
namespace {

using zelko::testing::streamOf;

// Feeds hand-built archive bytes to readTextPart and skipToDataRegion and checks what they find.
// membersOf copies the reader's members into Member, whose equality lets one EXPECT_EQ compare a
// whole list. An archive cut short after its header still gives a part, with complete false; a
// wrong header gives none.
struct Member {
    int64_t size;
    std::string name;
    bool operator==(const Member& other) const { return size == other.size && name == other.name; }
};

std::vector<Member> membersOf(const TextPart& part) {
    std::vector<Member> members;
    for (const TextPartMember& m : part.members) members.push_back({m.size, m.name});
    return members;
}

TEST(TextPart, ReadsLevelMembersAndDataStart) {
    struct Case {
        const char* what;
        std::string bytes;
        int level;
        std::vector<Member> members;
        bool complete;
        int64_t dataStart;  // checked when complete
    };
    const std::vector<Case> cases = {
        {"one file at level 0",
         std::string("zelko -0\r\n3\tx.tar\r\n\x1a\x00"
                     "abc",
                     24),
         0,
         {{3, "x.tar"}},
         true,
         20},
        {"no files", "zelko -9\r\n\x1a\xff", 9, {}, true, 11},
        {"names kept as given",
         "zelko -x\r\n5\tdir/a b\r\n0\t\r\n7\r\n\x1a",
         4,
         {{5, "dir/a b"}, {0, ""}, {7, ""}},
         true,
         29},
        {"bare LF lines, CR dropped", "zelko -2\n1\ta\rb\n\x1a", 2, {{1, "ab"}}, true, 16},
        {"no byte 26", "zelko -4\r\n3\tx\r\n", 4, {{3, "x"}}, false, 0},
        {"cut inside a line", "zelko -4\r\n3\tx\r\n12\tyy", 4, {{3, "x"}}, false, 0},
        {"over-2-GB line ends the list",
         "zelko -4\r\n3\tx\r\n-1\tError: over 2 GB\r\n",
         4,
         {{3, "x"}},
         false,
         0},
        {"total reaching 2^31 ends the list",
         "zelko -4\r\n2147483647\ta\r\n1\tb\r\n0\tc\r\n\x1a",
         4,
         {{2147483647, "a"}},
         true,
         35},
        {"byte 26 inside a line ends it",
         "zelko -4\r\n3\tx\r\n4\ty\x1a"
         "data",
         4,
         {{3, "x"}},
         true,
         19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FILE* f = streamOf(c.bytes);
        std::optional<TextPart> part = readTextPart(f);
        std::fclose(f);
        // Stops here when there is no part, since the lines below dereference it.
        ASSERT_TRUE(part);
        EXPECT_EQ(part->level, c.level);
        EXPECT_EQ(membersOf(*part), c.members);
        EXPECT_EQ(part->complete, c.complete);
        if (c.complete) {
            EXPECT_EQ(part->dataStart, c.dataStart);
        }
    }
}

TEST(TextPart, NothingWithoutAZelkoHeader) {
    // A line cut before the dash, a capital Z and a byte 26 ahead of the name each give no part at
    // all.
    for (const std::string& bytes :
         {std::string(""), std::string("zelko"), std::string("Zelko -4\r\n\x1a"),
          std::string("\x1azelko -4\r\n")}) {
        FILE* f = streamOf(bytes);
        EXPECT_FALSE(readTextPart(f)) << bytes;
        std::fclose(f);
    }
}

// The driver's path: after the header, the data region is where the first
// byte 26 stands, whatever the list lines hold.
TEST(TextPart, SkipToDataRegionStopsAfterTheFirstByte26) {
    FILE* f =
        streamOf(std::string("3\tx\r\n\x1a\x1a"
                             "abc"));
    EXPECT_TRUE(skipToDataRegion(f));
    // The list line takes five bytes and the first byte 26 is the sixth, so the second one stays
    // unread as data.
    EXPECT_EQ(ftello(f), 6);
    std::fclose(f);
    f = streamOf("3\tx\r\n");
    // Reaching the end without a byte 26 must be reported as false.
    EXPECT_FALSE(skipToDataRegion(f));
    std::fclose(f);
}

}  // namespace
}  // namespace zelko
