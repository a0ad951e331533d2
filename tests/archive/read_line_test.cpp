// readLine: line ends, dropped CRs, the byte 26 and lines of any length.
#include "archive/read_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zelko {
namespace {

// Every line readLine gives for bytes, up to its first "nothing".
std::vector<std::string> allLines(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    std::vector<std::string> lines;
    while (auto line = readLine(f)) lines.push_back(*line);
    std::fclose(f);
    return lines;
}

TEST(ReadLine, SplitsAndStops) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"LF ends lines", "abc\ndef\n", {"abc", "def"}},
        {"CR dropped wherever it stands", "a\rb\r\n\r\rc\n", {"ab", "c"}},
        {"an empty line is a line", "\n\nx\n", {"", "", "x"}},
        {"a CR-only line is empty", "\r\nx\n", {"", "x"}},
        {"end of stream drops an unfinished line", "abc\nde", {"abc"}},
        {"byte 26 ends reading, dropping the line's start",
         "abc\nde\x1a"
         "f\n",
         {"abc"}},
        {"byte 26 at a line start", "abc\n\x1a\x00rest\n", {"abc"}},
        {"empty stream", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(allLines(c.bytes), c.lines) << c.what;
}

TEST(ReadLine, KeepsLongLinesWhole) {
    // A 511-character line reads as before; longer ones are no longer split.
    for (size_t length : {511u, 512u, 600u, 4095u, 70000u}) {
        std::string name(length, 'n');
        name[length - 1] = 'z';
        EXPECT_EQ(allLines(name + "\r\nnext\n"), (std::vector<std::string>{name, "next"}))
            << length;
    }
}

}  // namespace
}  // namespace zelko
