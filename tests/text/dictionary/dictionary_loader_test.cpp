// Loading dictionaries made by the tests: numbering, line ends, charset
// pairs and their checks, the decoder's load from a stream header, and the
// bounds that outside input must never cross.
#include "text/dictionary/dictionary_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "support/scratch_directory.h"
#include "text/dictionary/dictionary_fixtures.h"
#include "text/transform/byte_classes.h"
#include "text/transform/text_options.h"

namespace zelko {
namespace {

using testing::CharsetLines;
using testing::dictionaryText;
using testing::freshState;
using testing::numberOf;
using testing::printedBy;
using testing::ScratchDirectory;
using testing::streamOf;

// One row pairs a whole dictionary file with the numbers that lookups must give after loading it.
// In the row x, y, x, z the second x adds nothing, so z gets 3 and not 4.
struct NumberingCase {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, int32_t>> numbers;  // 0: no number
    // Equals the highest number given, so repeats, dropped words and words without a free slot do
    // not count.
    int32_t wordCount;
};

TEST(LoadDictionaries, NumbersWordsInLineOrder) {
    const std::vector<NumberingCase> cases = {
        {"a repeated word keeps its first number and uses up none",
         dictionaryText({"x", "y", "x", "z"}),
         {{"x", 1}, {"y", 2}, {"z", 3}},
         3},
        {"a last word without line end is dropped",
         dictionaryText({"a", "b"}) + "c",
         {{"a", 1}, {"b", 2}, {"c", 0}},
         2},
        {"the empty word is numbered once",
         dictionaryText({"a", "", "b", "", "c"}),
         {{"a", 1}, {"", 2}, {"b", 3}, {"c", 4}},
         4},
        {"a header alone numbers nothing", dictionaryText({}), {{"a", 0}}, 0},
        {"a byte of 32 or below ends a word",
         dictionaryText({"ab cd", "ef\tgh"}),
         {{"ab", 1}, {"cd", 2}, {"ef", 3}, {"gh", 4}},
         4},
        // Equal length and equal 21-bit hash: all four share their three
        // slots, so the fourth gets no number and the next word takes 4.
        {"a word whose three slots are taken gets no number",
         dictionaryText({"qaz", "qbc", "qcL", "qd5", "next"}),
         {{"qaz", 1}, {"qbc", 2}, {"qcL", 3}, {"qd5", 0}, {"next", 4}},
         4},
    };
    for (const NumberingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory and state for each row, so that numbers from one dictionary cannot
        // answer lookups in the next.
        ScratchDirectory dir;
        dir.write("temp_QORT_dictt.dic", c.text);
        auto state = freshState();
        ASSERT_TRUE(
            loadDictionaries(*state, dir.path() + "temp_QORT_dictt.dic", std::nullopt, true));
        // Checked besides the lookups because they ask for listed words alone: an extra word
        // numbered at the end of the file would show up just here.
        EXPECT_EQ(state->dictionary.wordCount, c.wordCount);
        for (const auto& [word, number] : c.numbers)
            EXPECT_EQ(numberOf(*state, word), number) << word;
    }
}

TEST(LoadDictionaries, WordsAreStoredAlignedAndNulEnded) {
    ScratchDirectory dir;
    dir.write("d.dic", dictionaryText({"abc", "abcd", "e"}));
    auto state = freshState();
    ASSERT_TRUE(loadDictionaries(*state, dir.path() + "d.dic", std::nullopt, true));
    const uint8_t* base = state->dictionary.wordText.get();
    // "abc" takes 4 bytes, "abcd" 8 (its NUL needs a fourth-byte block of its own).
    EXPECT_EQ(state->dictionary.wordAt[1] - base, 0);
    // wordAt is indexed by word number, which starts at 1. The three letters of "abc" and their
    // NUL fill bytes 0 to 3, so word 2 starts at 4.
    EXPECT_EQ(state->dictionary.wordAt[2] - base, 4);
    // "abcd" with its NUL needs 5 bytes, rounded up to 8, which puts word 3 at 4 + 8 = 12.
    EXPECT_EQ(state->dictionary.wordAt[3] - base, 12);
    EXPECT_EQ(state->dictionary.wordLength[2], 4);
    EXPECT_EQ(state->dictionary.wordAt[2][4], 0);
}

// Both files must give the same numbers and the same charset tables. If CR and LF each ended a
// word, the LF would leave an empty word, which takes a number of its own, and wordCount would be
// 5 instead of 4.
TEST(LoadDictionaries, CrLfAndLfDictionariesLoadAlike) {
    // Pairs 0 and 1 are filled and pair 5 is left empty. With no sample letters counted, pair 0
    // stays chosen and the tables survive the load; with pair 5 they would be cleared and the
    // comparisons below would prove nothing.
    CharsetLines charsets = {"\xC0\xC1", "\xE0\xE1", "\xD0\xD1", "\xF0\xF1"};
    std::vector<std::string> words = {"x\xE0y", "b", "\xE1", "b", "zz"};
    ScratchDirectory dir;
    dir.write("lf.dic", dictionaryText(words, charsets, "\n"));
    dir.write("crlf.dic", dictionaryText(words, charsets, "\r\n"));
    auto lf = freshState();
    auto crlf = freshState();
    ASSERT_TRUE(loadDictionaries(*lf, dir.path() + "lf.dic", std::nullopt, true));
    ASSERT_TRUE(loadDictionaries(*crlf, dir.path() + "crlf.dic", std::nullopt, true));
    EXPECT_EQ(lf->dictionary.wordCount, 4);
    EXPECT_EQ(crlf->dictionary.wordCount, lf->dictionary.wordCount);
    for (const std::string& w : words) EXPECT_EQ(numberOf(*crlf, w), numberOf(*lf, w)) << w;
    EXPECT_EQ(0, std::memcmp(lf->dictionary.upperPosition, crlf->dictionary.upperPosition,
                             sizeof lf->dictionary.upperPosition));
    EXPECT_EQ(0, std::memcmp(lf->dictionary.lowerLetter, crlf->dictionary.lowerLetter,
                             sizeof lf->dictionary.lowerLetter));
    // A CR taken for a letter would make this 3.
    EXPECT_EQ(crlf->dictionary.lowerCount[1], 2);
    // Positions count from 1, which leaves 0 for bytes that are no letter of the pair: 0xE0 is at
    // 1 and 0xE1 at 2.
    EXPECT_EQ(crlf->dictionary.lowerPosition[0][0xE1], 2);
    EXPECT_EQ(crlf->dictionary.upperLetter[1][1], 0xD0);
}

// The main path is the first path argument, yet the short dictionary is numbered first: x and y
// take 1 and 2, the main file's y is a repeat, and z gets 3. Swapping the load order would change
// every one of these numbers.
TEST(LoadDictionaries, ShortDictionaryWordsComeFirst) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dictm.dic", dictionaryText({"y", "z"}));
    dir.write("temp_QORT_dict_shs.dic", dictionaryText({"x", "y"}));
    auto state = freshState();
    ASSERT_TRUE(loadDictionaries(*state, dir.path() + "temp_QORT_dictm.dic",
                                 dir.path() + "temp_QORT_dict_shs.dic", true));
    EXPECT_EQ(numberOf(*state, "x"), 1);
    EXPECT_EQ(numberOf(*state, "y"), 2);
    EXPECT_EQ(numberOf(*state, "z"), 3);
    EXPECT_EQ(state->dictionary.wordCount, 3);
}

TEST(LoadDictionaries, ReleasedWordsAreFoundNoMore) {
    ScratchDirectory dir;
    dir.write("d.dic", dictionaryText({"a"}));
    auto state = freshState();
    ASSERT_TRUE(loadDictionaries(*state, dir.path() + "d.dic", std::nullopt, true));
    // Shows that the word could be found before the release, so the 0 below comes from
    // releaseWords and not from a failed load.
    ASSERT_EQ(numberOf(*state, "a"), 1);
    releaseWords(*state);
    EXPECT_EQ(state->dictionary.wordCount, 0);
    EXPECT_EQ(numberOf(*state, "a"), 0);
}

// Both halves expect success with no words: having nothing to load is not an error.
TEST(LoadDictionaries, NothingLoadsWithoutPathsOrWithoutUseDictionary) {
    ScratchDirectory dir;
    dir.write("d.dic", dictionaryText({"a"}));
    auto state = freshState();
    ASSERT_TRUE(loadDictionaries(*state, std::nullopt, std::nullopt, true));
    EXPECT_EQ(state->dictionary.wordCount, 0);
    EXPECT_EQ(state->dictionary.codeBytes[0], 128);  // the byte classes are built all the same

    // The path given here is a good one, so the missing useDictionary option alone keeps the words
    // out.
    auto plain = freshState(textMode);
    ASSERT_TRUE(loadDictionaries(*plain, dir.path() + "d.dic", std::nullopt, true));
    EXPECT_EQ(plain->dictionary.wordCount, 0);
    EXPECT_EQ(plain->dictionary.wordAt, nullptr);
}

// A row describes two dictionaries whose charset lines do not match, and the error text expected
// for them. Letters of both files add up per pair, so a short dictionary can upset a main one that
// is even by itself.
struct CharsetFailure {
    const char* what;
    CharsetLines mainCharsets;
    CharsetLines shortCharsets;  // used when withShort
    bool withShort;
    // Picks the second charset: a count for a letter of pair k makes the loader choose, and
    // therefore check, that pair. With -1 the histogram stays zero.
    int histogramByte;  // a letter the samples hold, or -1
    // The words MAIN and SHORT stand for the file paths, which are known once the scratch
    // directory exists.
    const char* message;
};

TEST(LoadDictionaries, CharsetChecksNameTheLineNumbersAndPaths) {
    const std::string ten = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9";
    const std::string tenLower = "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9";
    const std::string otherUpper = "\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9";
    const std::string otherLower = "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A";
    const std::vector<CharsetFailure> cases = {
        {"pair 0 lines of 3 and 4 letters",
         {"\xC0\xC1\xC2", "\xE0\xE1\xE2\xE3"},
         {},
         false,
         -1,
         "Bad the first charset in MAIN (the 2nd and the 3rd line length are different)\n"},
        {"pair 2 chosen with 10 and 11 letters",
         {ten, tenLower, "", "", otherUpper, otherLower},
         {},
         false,
         0x95,
         "Bad the second charset in MAIN (the 6th and the 7th line length are different)\n"},
        {"the short dictionary's pair 0 makes the sum uneven: names the short one",
         {"\xC0", "\xE0"},
         {"\xC1", ""},
         true,
         -1,
         "Bad the first charset in SHORT (the 2nd and the 3rd line length are different)\n"},
        {"the chosen pair disagrees after the short dictionary: names the main one",
         {"\xC0", "\xE0", "\xB0", "\xB1"},
         {"\xC1", "\xE1", "\xB2", ""},
         true,
         0xB1,
         "Bad the second charset in MAIN (the 4th and the 5th line length are different)\n"},
    };
    for (const CharsetFailure& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        dir.write("temp_QORT_dictm.dic", dictionaryText({"a"}, c.mainCharsets));
        // Written for every row, but read just when its path is passed below.
        dir.write("temp_QORT_dict_shs.dic", dictionaryText({"b"}, c.shortCharsets));
        const std::string mainPath = dir.path() + "temp_QORT_dictm.dic";
        const std::string shortPath = dir.path() + "temp_QORT_dict_shs.dic";
        auto state = freshState();
        if (c.histogramByte >= 0) state->detection.sampleHistogram[c.histogramByte] = 7;
        // Starts as true so that the false expected below must come from the loader.
        bool loaded = true;
        std::string printed = printedBy([&] {
            loaded = loadDictionaries(*state, mainPath,
                                      c.withShort ? std::optional(shortPath) : std::nullopt, true);
        });
        std::string expected = c.message;
        // Puts the real path in place of a marker. A message without that marker is left as it is,
        // so both calls can be made for every row.
        auto name = [&](const char* marker, const std::string& path) {
            size_t at = expected.find(marker);
            if (at != std::string::npos) expected.replace(at, std::strlen(marker), path);
        };
        name("MAIN", mainPath);
        name("SHORT", shortPath);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(printed, expected);
        // Both files hold a word, but a refused load must leave none numbered.
        EXPECT_EQ(state->dictionary.wordCount, 0);
    }
}

struct CharsetChoice {
    const char* what;
    // A byte listed twice is counted twice in the histogram.
    std::vector<int> sampleLetters;  // bytes the samples hold, once each
    bool pairFiveDefined;
    int32_t secondCharset;
};

// With 0xB0 and 0x94 in the samples, pairs 1 and 4 have one letter each and the lower index, 1,
// wins. Adding 0x95 gives pair 4 two letters against one, so 4 wins.
TEST(LoadDictionaries, ChoosesTheCharsetPairOfTheSamples) {
    // Position i stands for the same letter in every pair.
    CharsetLines charsets = {"\xC0\xC1", "\xE0\xE1", "\xA0\xA1", "\xB0\xB1", "\x80\x81",
                             "\x90\x91", "\x82\x83", "\x92\x93", "\x84\x85", "\x94\x95"};
    const std::vector<CharsetChoice> cases = {
        {"letters of pair 2 only", {0x90, 0x91}, true, 2},
        {"pair 0 letters keep pair 0 and rule out pair 5", {0xE0, 0xE1, 0xE1}, true, 0},
        {"a tie keeps the lower pair", {0xB0, 0x94}, true, 1},
        {"a higher score wins", {0xB0, 0x94, 0x95}, true, 4},
        {"no letter of pairs 0 to 4 falls back to pair 5", {}, true, 5},
        {"no letter and no pair 5 stays at pair 0", {}, false, 0},
    };
    for (const CharsetChoice& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so that the pair 5 lines set for one row do not remain for the rows without
        // them.
        CharsetLines lines = charsets;
        if (c.pairFiveDefined) {
            // Pair k takes elements 2k and 2k + 1 of the charset lines, so pair 5 is at 10 and 11.
            lines[10] = "\xD8\xD9";
            lines[11] = "\xF8\xF9";
        }
        ScratchDirectory dir;
        dir.write("d.dic", dictionaryText({"k\xE0", "\xE1z"}, lines));
        auto state = freshState();
        for (int b : c.sampleLetters) ++state->detection.sampleHistogram[b];
        ASSERT_TRUE(loadDictionaries(*state, dir.path() + "d.dic", std::nullopt, true));
        EXPECT_EQ(state->dictionary.secondCharset, c.secondCharset);
    }
}

// The words are written with pair 0 letters and get replaced by position: 0xE0 is lower letter 1
// of pair 0 and becomes 0xF8, lower letter 1 of pair 5; 0xE1 at position 2 becomes 0xF9. The empty
// histogram is what selects pair 5.
TEST(LoadDictionaries, PairFiveConvertsTheWordsAndClearsTheTables) {
    CharsetLines lines = {"\xC0\xC1", "\xE0\xE1"};
    lines[10] = "\xD8\xD9";
    lines[11] = "\xF8\xF9";
    ScratchDirectory dir;
    dir.write("d.dic", dictionaryText({"k\xE0", "\xE1z"}, lines));
    auto state = freshState();
    ASSERT_TRUE(loadDictionaries(*state, dir.path() + "d.dic", std::nullopt, true));
    ASSERT_EQ(state->dictionary.secondCharset, 5);
    EXPECT_EQ(numberOf(*state, "k\xF8"), 1);
    EXPECT_EQ(numberOf(*state, "\xF9z"), 2);
    // The replaced spelling must no longer be found, so a caller has to look words up in pair 5
    // letters.
    EXPECT_EQ(numberOf(*state, "k\xE0"), 0);
    // A dictionary that no load has touched gives the expected content of the cleared tables.
    const TextDictionary empty;
    EXPECT_EQ(0, std::memcmp(state->dictionary.lowerPosition, empty.lowerPosition,
                             sizeof empty.lowerPosition));
    EXPECT_EQ(0, std::memcmp(state->dictionary.upperPosition, empty.upperPosition,
                             sizeof empty.upperPosition));
    EXPECT_EQ(
        0, std::memcmp(state->dictionary.lowerLetter, empty.lowerLetter, sizeof empty.lowerLetter));
    EXPECT_EQ(
        0, std::memcmp(state->dictionary.upperLetter, empty.upperLetter, sizeof empty.upperLetter));
}

// Covers a FIFO, a directory and a name that does not exist, all with the same message. An
// ordinary blocking open of the FIFO would wait for a writer that never comes, so a loader that
// did this would hang the test instead of failing it.
TEST(LoadDictionaries, MissingOrNonRegularFilesAreNotLoaded) {
    ScratchDirectory dir;
    ASSERT_EQ(mkfifo((dir.path() + "temp_QORT_dictf.dic").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir.path() + "temp_QORT_dictd.dic").c_str(), 0700), 0);
    for (const char* name : {"temp_QORT_dictf.dic", "temp_QORT_dictd.dic", "temp_QORT_dictn.dic"}) {
        SCOPED_TRACE(name);
        auto state = freshState();
        const std::string path = dir.path() + name;
        bool loaded = true;
        std::string printed =
            printedBy([&] { loaded = loadDictionaries(*state, path, std::nullopt, true); });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(printed, "Can't open dictionary " + path + "\n");
    }
}

// A position may be 255 at most, counted over both dictionaries. Upper and lower lines are equally
// long here, so the limit and not a difference in length makes the load fail; it is reported with
// the same message.
TEST(LoadDictionaries, LettersPastPosition255FailTheLoad) {
    std::string upper, lower, half;
    for (int i = 0; i < 256; ++i) {
        // Gives bytes 0x21 to 0xE8, all above 32, so none of them ends the line early. Letters
        // have to repeat to reach 256, because fewer byte values than that lie above 32.
        upper += char(0x21 + i % 200);
        lower += char(0x21 + i % 200);
    }
    // 150 letters fit in one dictionary, but two such dictionaries make 300.
    for (int i = 0; i < 150; ++i) half += char(0x80 + i % 100);
    struct Case {
        const char* what;
        CharsetLines main, other;
        bool withShort;
        // The file the message must name; when the sum is too large, it is the short dictionary.
        const char* culprit;
    };
    const std::vector<Case> cases = {
        {"one dictionary with 256 letters a line",
         {upper, lower},
         {},
         false,
         "temp_QORT_dictm.dic"},
        {"a main and a short dictionary of 150 letters each",
         {half, half},
         {half, half},
         true,
         "temp_QORT_dict_shs.dic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        dir.write("temp_QORT_dictm.dic", dictionaryText({"a"}, c.main));
        dir.write("temp_QORT_dict_shs.dic", dictionaryText({"b"}, c.other));
        auto state = freshState();
        bool loaded = true;
        std::string printed = printedBy([&] {
            loaded = loadDictionaries(
                *state, dir.path() + "temp_QORT_dictm.dic",
                c.withShort ? std::optional(dir.path() + "temp_QORT_dict_shs.dic") : std::nullopt,
                true);
        });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(printed, "Bad the first charset in " + dir.path() + c.culprit +
                               " (the 2nd and the 3rd line length are different)\n");
        // Holds after a failed load too: no position beyond the letter limit may be left in the
        // tables.
        for (int k = 0; k < charsetPairCount; ++k)
            for (int b = 0; b < 256; ++b)
                ASSERT_LE(state->dictionary.lowerPosition[k][b], maxCharsetLetters);
    }
}

TEST(LoadDictionaries, AFullShortDictionaryLeavesTheMainOneUnnumbered) {
    std::vector<std::string> many;
    // There must be more words than numbers, with some to spare for words that find their three
    // slots taken and use up no number. If maxWordNumber grows, this count and the one in the loop
    // below have to grow with it.
    for (int i = 0; i < 44000; ++i) many.push_back("w" + std::to_string(i));
    ScratchDirectory dir;
    dir.write("temp_QORT_dict_shs.dic", dictionaryText(many));
    dir.write("temp_QORT_dictm.dic", dictionaryText({"alpha", "beta"}));
    auto state = freshState();
    // Running out of numbers is not a failure: the load succeeds and the remaining words go
    // without.
    ASSERT_TRUE(loadDictionaries(*state, dir.path() + "temp_QORT_dictm.dic",
                                 dir.path() + "temp_QORT_dict_shs.dic", true));
    EXPECT_EQ(state->dictionary.wordCount, maxWordNumber);
    EXPECT_EQ(numberOf(*state, "alpha"), 0);
    EXPECT_EQ(numberOf(*state, "w0"), 1);
    // The number maxWordNumber itself is given but never answered.
    int32_t found = 0;
    // Adds 1 for each word that a lookup answers with a number other than 0.
    for (int i = 0; i < 44000; ++i) found += numberOf(*state, "w" + std::to_string(i)) != 0;
    EXPECT_EQ(found, maxWordNumber - 1);
}

// Calls loadWords directly, so the streams start with the words and have no number line or charset
// lines. The expected position is the end of the last word stored whole: 4 + 8 = 12 in the first
// row, and 0 in the second, where 16 letters do not fit.
TEST(LoadWords, StopsAtTheStoreCapacityAsAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        const char* lines;
        int64_t position;
        int32_t wordCount;
    };
    // "ab" takes 4 bytes, "cdefg" 8; "hi" would need 4 more than the 12 there are.
    const std::vector<Case> cases = {
        {"whole words up to the capacity", "ab\ncdefg\nhi\njk\n", 12, 2},
        {"a word running past the capacity", "abcdefghijklmnop\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = freshState();
        // The block is larger than the capacity told, to show nothing is written past it.
        state->dictionary.wordText.reset(static_cast<uint8_t*>(std::calloc(64, 1)));
        state->dictionary.wordTextCapacity = 12;
        // loadDictionaries does not run here, so the test sets up the store, its capacity and the
        // byte classes itself.
        ASSERT_TRUE(buildByteClasses(*state));
        FILE* f = streamOf(c.lines);
        EXPECT_EQ(loadWords(*state, f, 0), c.position);
        EXPECT_EQ(state->dictionary.wordCount, c.wordCount);
        // Bytes 12 to 63 must still hold the zeros from calloc. Those below 12 are not checked,
        // since part of a word that did not fit may be there.
        for (int i = 12; i < 64; ++i) ASSERT_EQ(state->dictionary.wordText[i], 0) << i;
        std::fclose(f);
    }
}

// The text is stored in full but its length is kept as 259 - 256 = 3, so a lookup with all 259
// letters finds nothing. The line still uses up number 1, which is why the next word gets 2.
TEST(LoadWords, ALineLongerThan255BytesKeepsItsLengthModulo256) {
    ScratchDirectory dir;
    const std::string longLine(259, 'q');
    dir.write("d.dic", dictionaryText({longLine, "after"}));
    auto state = freshState();
    ASSERT_TRUE(loadDictionaries(*state, dir.path() + "d.dic", std::nullopt, true));
    EXPECT_EQ(state->dictionary.wordCount, 2);
    EXPECT_EQ(state->dictionary.wordLength[1], 3);
    EXPECT_EQ(numberOf(*state, longLine), 0);
    EXPECT_EQ(numberOf(*state, "after"), 2);
    // The store advances by the real length: 259 letters and a NUL make 260, already a multiple of
    // 4.
    EXPECT_EQ(state->dictionary.wordAt[2] - state->dictionary.wordAt[1], 260);
}

// Builds the header part that names the dictionaries: the charset byte, then the short and the
// main suffix, each after a byte with its length. For 0, "2" and "ab" this gives six bytes: 0, 1,
// '2', 2, 'a', 'b'. A suffix must stay below 256 bytes for its length to fit.
std::string streamHeader(int secondCharset, const std::string& shortSuffix,
                         const std::string& mainSuffix) {
    std::string h(1, char(secondCharset));
    h += char(shortSuffix.size()) + shortSuffix;
    h += char(mainSuffix.size()) + mainSuffix;
    return h;
}

TEST(LoadStreamDictionaries, LoadsTheNamedDictionariesWithoutRegardToCase) {
    ScratchDirectory dir;
    // The header's suffix "ab" leads to temp_QORT_dictab.dic, so this file is found just when the
    // case of the whole name is ignored.
    dir.write("TEMP_QORT_DICTAB.DIC", dictionaryText({"y", "z"}));
    dir.write("temp_QORT_dict_sh2.dic", dictionaryText({"x", "y"}));
    // 1221 is the default 1229 without the bit of value 8.
    auto state = freshState(1221);
    FILE* stream = streamOf(streamHeader(0, "2", "ab") + "body");
    int32_t headerLength = 0;
    ASSERT_TRUE(loadStreamDictionaries(*state, stream, dir.path(), headerLength));
    // The 9 is made of 6 bytes counted even when no dictionary is used, plus the charset byte and
    // the two length bytes; the suffixes add 1 and 2.
    EXPECT_EQ(headerLength, 9 + 1 + 2);
    EXPECT_EQ(std::getc(stream), 'b');  // left at the body
    EXPECT_EQ(numberOf(*state, "x"), 1);
    EXPECT_EQ(numberOf(*state, "z"), 3);
    std::fclose(stream);
}

TEST(LoadStreamDictionaries, TakesTheStreamsCharsetAndClearsAfterPairFive) {
    CharsetLines lines = {"\xC0", "\xE0", "\xC1", "\xE1"};
    lines[10] = "\xD8";
    lines[11] = "\xF8";
    ScratchDirectory dir;
    dir.write("temp_QORT_dictc.dic", dictionaryText({"k\xE0"}, lines));
    for (int charset : {1, 5}) {
        SCOPED_TRACE(charset);
        auto state = freshState(1221);
        // A count that would lead to pair 1 if the charset were chosen from samples. With 5 in the
        // stream it must make no difference.
        state->detection.sampleHistogram[0xE1] = 99;  // not consulted on this side
        // An empty short suffix means no short dictionary: none exists in the directory, and the
        // load still succeeds.
        FILE* stream = streamOf(streamHeader(charset, "", "c"));
        int32_t headerLength = 0;
        ASSERT_TRUE(loadStreamDictionaries(*state, stream, dir.path(), headerLength));
        EXPECT_EQ(headerLength, 10);
        EXPECT_EQ(state->dictionary.secondCharset, charset);
        // With charset 1 the word keeps its pair 0 spelling; with 5 the letter at position 1 is
        // replaced by 0xF8.
        EXPECT_EQ(numberOf(*state, charset == 5 ? "k\xF8" : "k\xE0"), 1);
        EXPECT_EQ(state->dictionary.lowerPosition[1][0xE1], charset == 5 ? 0 : 1);
        std::fclose(stream);
    }
}

// The three bytes would be read as a header if the option were not tested first, and the directory
// does not exist, so success shows that neither was used. The stream stays at 0 while headerLength
// is still set to 6.
TEST(LoadStreamDictionaries, WithoutUseDictionaryReadsNoHeaderAndLoadsNoWords) {
    auto state = freshState(textMode);
    FILE* stream = streamOf("\x01\x01\x01");
    int32_t headerLength = 0;
    ASSERT_TRUE(loadStreamDictionaries(*state, stream, "/nonexistent/", headerLength));
    EXPECT_EQ(headerLength, 6);
    EXPECT_EQ(std::ftell(stream), 0);
    EXPECT_EQ(state->dictionary.wordCount, 0);
    EXPECT_EQ(state->dictionary.codeBytes[127], 255);
    std::fclose(stream);
}

TEST(LoadStreamDictionaries, ACorruptHeaderIndexesNothing) {
    ScratchDirectory dir;
    // The suffix "1" names this existing file, so the damaged header is the one reason left for
    // the load to fail.
    dir.write("temp_QORT_dict1.dic", dictionaryText({"a"}));
    // The string literals are split so that a hex escape does not take in the letters or digits
    // after it, and lengths are given so that zero bytes are kept.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"secondCharset above 5", streamHeader(6, "", "1")},
        {"secondCharset 255", streamHeader(255, "", "1")},
        {"ends in the charset byte", ""},
        {"ends in the short suffix", std::string("\x00\x03"
                                                 "ab",
                                                 4)},
        {"ends before the main suffix length", std::string("\x00\x00", 2)},
        {"ends in the main suffix", std::string("\x00\x00\x02"
                                                "1",
                                                4)},
    };
    for (const auto& [what, header] : cases) {
        SCOPED_TRACE(what);
        auto state = freshState(1221);
        FILE* stream = streamOf(header);
        int32_t headerLength = 0;
        bool loaded = true;
        std::string printed = printedBy(
            [&] { loaded = loadStreamDictionaries(*state, stream, dir.path(), headerLength); });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(printed, "File is corrupted!\n");
        // A charset number above 5 must not even be stored, because it would index past the six
        // pairs.
        EXPECT_EQ(state->dictionary.secondCharset, 0);
        EXPECT_EQ(state->dictionary.wordCount, 0);
        std::fclose(stream);
    }
}

// Joining the suffix "x/y" to the name gives the path of a file that does exist in a subdirectory.
// The load must fail all the same, so a suffix cannot lead out of the dictionary directory.
TEST(LoadStreamDictionaries, ASuffixWithASlashNamesNoFile) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() + "temp_QORT_dictx");
    dir.write("temp_QORT_dictx/y.dic", dictionaryText({"a"}));
    auto state = freshState(1221);
    FILE* stream = streamOf(streamHeader(0, "", "x/y"));
    int32_t headerLength = 0;
    bool loaded = true;
    std::string printed = printedBy(
        [&] { loaded = loadStreamDictionaries(*state, stream, dir.path(), headerLength); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(printed, "Can't open dictionary " + dir.path() + "temp_QORT_dictx/y.dic\n");
    std::fclose(stream);
}

TEST(TrailerAndLength, ReadTheFileAsItIs) {
    FILE* f = streamOf(std::string("abc\x01\x02\x03\x04", 7));
    EXPECT_EQ(fileLength(f), 7);
    // Measuring the length must leave the stream at its start for the reads that follow.
    EXPECT_EQ(std::ftell(f), 0);
    // Takes the last four bytes, highest first, from a stream standing at 0, so the caller need
    // not seek. The leading "abc" is ignored.
    EXPECT_EQ(readTrailerNumber(f), 0x01020304);
    std::fclose(f);
    FILE* negative = streamOf("\xFF\xFF\xFF\xFE");
    // The four bytes form a signed number: 0xFFFFFFFE is -2, so callers have to expect negative
    // values.
    EXPECT_EQ(readTrailerNumber(negative), -2);
    std::fclose(negative);
    FILE* tiny = streamOf("ab");
    // Fewer than four bytes give 0, which a caller cannot tell from a stored zero without checking
    // fileLength.
    EXPECT_EQ(readTrailerNumber(tiny), 0);
    std::fclose(tiny);
}

}  // namespace
}  // namespace zelko
