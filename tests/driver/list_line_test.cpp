// The text part of an archive: list-line sizes and names, header lines, and
// which names can be listed.
#include "driver/list_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/archive_header.h"

namespace zelko {
namespace {

// Checks the text that precedes the stored data: the size and name on each list line, which names
// may appear there, and the header line that carries the level. A size is read from the start of
// the line and the name from behind the first tab, so the two are parsed independently. Each test
// runs a table of literal inputs, apart from the header writer, whose output is read back as
// bytes.
TEST(ListLine, SizeParsesLikeAtolButSaturates) {
    struct Case {
        const char* text;
        int64_t size;
    };
    // A sign must be followed directly by a digit, so "- 5" gives 0. 2147483648 must survive as a
    // 64-bit value, and digits beyond that range stop at INT64_MAX or INT64_MIN.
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
    // Only the first tab separates, so later tabs and trailing spaces stay in the name. Without a
    // tab the name is empty, and a line that starts with one has size 0.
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
    // A line break would end the list line early, and byte 26 marks the end of the text part. The
    // literal is split after \x1a because a following b would be read as another hex digit.
    for (const char* bad : {"a\nb", "a\rb",
                            "a\x1a"
                            "b",
                            "\n"})
        EXPECT_FALSE(listableName(bad));
}

TEST(ArchiveHeader, LevelIsTheLastCharacterAsADigit) {
    struct Case {
        const char* line;
        std::optional<int> level;
    };
    // The line must begin with "zelko -", otherwise there is no level at all. After that only the
    // final character counts: "zelko -3 extra5" gives 5, and a final character that is no digit
    // gives 4.
    const std::vector<Case> cases = {
        {"zelko -0", 0},  {"zelko -9", 9},        {"zelko -x", 4},   {"zelko -", 4},
        {"zelko -07", 7}, {"zelko -3 extra5", 5}, {"Zelko -0", {}},  {"zelko 0", {}},
        {"", {}},         {"zelk", {}},           {" zelko -0", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(headerLevel(c.line), c.level) << c.line;
}

TEST(ArchiveHeader, WritesNameDashLevelCrLf) {
    FILE* f = std::tmpfile();
    writeHeader(f, '7');
    std::rewind(f);
    // The header is 10 bytes long, so the larger buffer would also reveal extra bytes written
    // after it.
    char bytes[16] = {};
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    EXPECT_EQ(std::string(bytes, n), "zelko -7\r\n");
}

}  // namespace
}  // namespace zelko
