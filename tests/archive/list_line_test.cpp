// The archive's file list: list-line sizes and names, which names can be
// listed, and what listing a file writes.
#include "archive/list_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/scratch_directory.h"

namespace zelko {
namespace {

// Pins down how a list line is parsed, which names and sizes the list takes, and what reaches the
// archive when a file is added. The running total is passed by reference through the size checks:
// an accepted size raises it and a refused one leaves it as it was. The last test joins these
// rules, using real files in a scratch directory.
TEST(ListLine, SizeParsesLikeAtolButSaturates) {
    struct Case {
        const char* text;
        int64_t size;
    };
    // Digits end at the first other character, so "007x" gives 7, and "- 5" gives 0 because a
    // space parts the sign from its digit. 2147483648 must come back whole; only numbers beyond
    // int64_t stick at its ends.
    const std::vector<Case> cases = {
        {"3\tx.tar", 3},
        {"  \t42\tname", 42},
        {"+7", 7},
        {"-1\tError: over 2 GB", -1},
        {"007x", 7},
        {"name without number", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483648},
        {"99999999999999999999999\tbig", INT64_MAX},
        {"-99999999999999999999999", INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSize(c.text), c.size) << c.text;
}

TEST(ListLine, NameIsEverythingAfterTheFirstTab) {
    struct Case {
        const char* line;
        int64_t size;
        const char* name;
    };
    // Later tabs belong to the name; without a tab the name is empty, and with nothing before the
    // tab the size is 0.
    const std::vector<Case> cases = {
        {"3\tx.tar", 3, "x.tar"},
        {"10\tname with  spaces ", 10, "name with  spaces "},
        {"5\ta\tb", 5, "a\tb"},
        {"0\t", 0, ""},
        {"7", 7, ""},
        {"\tlead", 0, "lead"},
    };
    for (const Case& c : cases) {
        ListLine entry = parseListLine(c.line);
        EXPECT_EQ(entry.size, c.size) << c.line;
        EXPECT_EQ(entry.name, c.name) << c.line;
    }
}

TEST(ListLine, NamesWithLineBreaksOrByte26CannotBeListed) {
    EXPECT_TRUE(listableName("dir/with space/x.txt"));
    EXPECT_TRUE(listableName("tab\there"));
    // The literal is split because a hex escape takes in every hex digit after it, and b is one.
    for (const char* bad : {"a\nb", "a\rb",
                            "a\x1a"
                            "b",
                            "\n"})
        EXPECT_FALSE(listableName(bad));
}

TEST(ListLine, ListedSizesEndTheListWhereTheTotalWouldPass31Bits) {
    int64_t total = 0;
    EXPECT_TRUE(addListedSize(5, total));
    EXPECT_TRUE(addListedSize(0, total));
    EXPECT_FALSE(addListedSize(-1, total));
    // With total at 5, this size would pass the limit by one.
    EXPECT_FALSE(addListedSize(kLargestTotal - 4, total));
    EXPECT_EQ(total, 5);
    // 5 plus kLargestTotal - 5 lands exactly on the limit, which is still allowed.
    EXPECT_TRUE(addListedSize(kLargestTotal - 5, total));
    EXPECT_EQ(total, kLargestTotal);
    EXPECT_FALSE(addListedSize(1, total));
}

TEST(ListLine, AppendWritesTheLineOrSaysWhyNot) {
    zelko::testing::ScratchDirectory dir;
    dir.write("abc", "abc");
    const std::string archiveName = dir.path() + "archive";
    struct Case {
        std::string name;
        int64_t totalBefore;
        Listing listing;
        std::string written;
        int64_t totalAfter;
    };
    // abc holds three bytes, so a total of 4 becomes 7; in the last case only 2 are left below the
    // limit.
    const std::vector<Case> cases = {
        {dir.path() + "abc", 4, Listing::Listed, "3\t" + dir.path() + "abc\r\n", 7},
        {dir.path() + "a\nb", 0, Listing::UnlistableName, "", 0},
        {dir.path() + "missing", 0, Listing::Unopenable, "", 0},
        {dir.path(), 0, Listing::Unopenable, "", 0},
        {archiveName, 0, Listing::ArchiveItself, "", 0},
        {dir.path() + "abc", kLargestTotal - 2, Listing::OverLimit, "", kLargestTotal - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode w+b empties the archive for each case, so written holds that case's output alone.
        FILE* archive = std::fopen(archiveName.c_str(), "w+b");
        ASSERT_NE(archive, nullptr);
        int64_t total = c.totalBefore;
        EXPECT_EQ(appendListLine(archive, archiveName, c.name, total), c.listing);
        EXPECT_EQ(total, c.totalAfter);
        // A stream open for both needs repositioning between writing and reading.
        std::rewind(archive);
        std::string written;
        for (int ch; (ch = std::fgetc(archive)) != EOF;) written.push_back(char(ch));
        EXPECT_EQ(written, c.written);
        std::fclose(archive);
    }
}

}  // namespace
}  // namespace zelko
