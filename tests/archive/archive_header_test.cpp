// The archive's header line: the level it announces and the line written.
#include "archive/archive_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zelko {
namespace {

// Checks which lines headerLevel accepts and the exact bytes writeHeader puts out.
TEST(ArchiveHeader, LevelIsTheLastCharacterAsADigit) {
    struct Case {
        const char* line;
        std::optional<int> level;
    };
    const std::vector<Case> cases = {
        {"zelko -0", 0},  {"zelko -9", 9},        {"zelko -x", 4},   {"zelko -", 4},
        {"zelko -07", 7}, {"zelko -3 extra5", 5}, {"Zelko -0", {}},  {"zelko 0", {}},
        {"", {}},         {"zelk", {}},           {" zelko -0", {}},
    };
    // An empty optional expects no header, while a last character that is not a digit gives 4, as
    // in "zelko -x".
    for (const Case& c : cases) EXPECT_EQ(headerLevel(c.line), c.level) << c.line;
}

TEST(ArchiveHeader, WritesNameDashLevelCrLf) {
    FILE* f = std::tmpfile();
    writeHeader(f, '7');
    std::rewind(f);
    // Sixteen bytes exceed the ten expected, so surplus output would raise n and fail the
    // comparison.
    char bytes[16] = {};
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    EXPECT_EQ(std::string(bytes, n), "zelko -7\r\n");
}

}  // namespace
}  // namespace zelko
