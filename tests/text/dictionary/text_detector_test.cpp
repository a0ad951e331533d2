// Text detection over files and tiny dictionaries made by the tests: the
// samples, byte statistics, thresholds, dictionary choices and the result.
#include "text/dictionary/text_detector.h"

#include <gtest/gtest.h>

#include <map>

#include "support/scratch_directory.h"
#include "text/dictionary/dictionary_fixtures.h"
#include "text/dictionary/dictionary_search.h"
#include "text/transform/text_options.h"

namespace zelko {
namespace {

using testing::dictionaryText;
using testing::freshState;
using testing::ScratchDirectory;
using testing::streamOf;

std::string repeat(const std::string& unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += unit;
    return s;
}

// text padded with spaces (which count for nothing) to size bytes.
std::string padded(std::string text, size_t size) {
    // resize also cuts, so a text longer than size would lose its end; the callers keep their
    // texts shorter.
    text.resize(size, ' ');
    return text;
}

struct Detected {
    int32_t options;
    // Remains -1, the value detect() puts in beforehand, when no record period is found.
    int32_t recordPeriod;
};

// Runs the detection as the filter selection does it.
Detected detect(testing::TextObjects& state, const std::string& text) {
    FILE* f = streamOf(text);
    // The detection edits the options it finds in the state, so they are set again for each run; a
    // second run on the same state would otherwise start from the result of the first.
    state.detection.textOptions = 1229;
    state.dictionary.partialMatchMinimum = 5;
    int32_t period = -1;
    int32_t options = detectText(state, f, 10240, 5, period);
    // The samples move the file position, so detectText has to go back to the start for whoever
    // reads the file next.
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    // The options are both returned and left in the state, and the two must agree.
    EXPECT_EQ(options, state.detection.textOptions);
    return {options, period};
}

// A state that has searched dir.
std::unique_ptr<testing::TextObjects> searched(const ScratchDirectory& dir) {
    auto state = freshState();
    findDictionaries(*state, "temp_QORT_dict*.dic", dir.path());
    return state;
}

// One main dictionary of three words.
struct GreekDirectory : ScratchDirectory {
    // The name has no "_sh", so this is a main dictionary, and being the only one it has index 0.
    GreekDirectory() { write("temp_QORT_dictg.dic", dictionaryText({"alpha", "beta", "gamma"})); }
};

struct OptionCase {
    const char* what;
    std::string text;
    int32_t options;
};

void expectOptions(const std::vector<OptionCase>& cases) {
    GreekDirectory dir;
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, because a detection leaves its choice behind and the next one
        // takes the previous short dictionary into account.
        auto state = searched(dir);
        EXPECT_EQ(detect(*state, c.text).options, c.options);
    }
}

// From the starting 1229, plain ASCII loses foldUtf8 (1) and gives 1228. Punctuation that mostly
// follows spaces also costs spaceCodes (8), which leaves 1220. 192 is the result for data not
// taken as dictionary text.
TEST(DetectText, PlainTextKeepsTheDictionaryAndSpacingByPunctuation) {
    expectOptions({
        {"punctuation after letters", repeat("Alpha beta, gamma. ", 50), 1228},
        {"punctuation mostly after spaces", repeat("alpha - beta - gamma , ", 50), 1220},
        {"too few hits", repeat("alpha zeta. ", 24), 192},
        {"the empty file", "", 192},
    });
}

TEST(DetectText, NoDictionaryGives192) {
    ScratchDirectory empty;
    auto state = searched(empty);
    EXPECT_EQ(detect(*state, repeat("alpha beta, gamma. ", 50)).options, 192);
    // -1 stands for no dictionary, as 0 is already the index of the first one.
    EXPECT_EQ(state->detection.chosenDictionary, -1);
    EXPECT_EQ(state->detection.chosenShortDictionary, -1);
    EXPECT_EQ(state->detection.mainSuffixLength, 0);
}

TEST(DetectText, FoldUtf8StaysOnlyForTwoByteCharacters) {
    // Gives 150 hits and punctuation after letters, so the cases differ only in whether foldUtf8
    // stays in the 1229. One pair led by C2 or C3 is enough to keep it, while one high byte
    // outside such a pair removes it.
    const std::string text = repeat("alpha beta, gamma. ", 50);
    expectOptions({
        {"C3 A9 once", "caf\xC3\xA9. " + text, 1229},
        {"C2 A0 and C3 BF", "\xC2\xA0x\xC3\xBF. " + text, 1229},
        {"C3 A9 and a stray E2", "caf\xC3\xA9. " + text + "\xE2", 1228},
        {"C3 before a byte that continues nothing", "caf\xC3(. " + text, 1228},
        {"C3 ending the file", text + "\xC3", 1228},
    });
}

TEST(DetectText, AFoldedPairCountsAsOneCharacter) {
    auto state = freshState();
    // scanSamples is called directly here, without detect() to set the options, and pairs are
    // folded only when foldUtf8 is among them.
    state->detection.textOptions = 1229;
    // The literal is split because "\xA9b" would be read as one hex escape.
    FILE* f = streamOf(
        "a\xC3\xA9"
        "ba\xC2\x80");
    SampleScan scan;
    scanSamples(*state, f, 10240, 5, scan);
    std::fclose(f);
    // C3 A9 is counted as its code point E9 and C2 80 as 80; the lead and continuation bytes
    // themselves leave no trace in the histogram.
    EXPECT_EQ(state->detection.sampleHistogram[0xE9], 1);
    EXPECT_EQ(state->detection.sampleHistogram[0x80], 1);
    EXPECT_EQ(state->detection.sampleHistogram[0xC3], 0);
    EXPECT_EQ(state->detection.sampleHistogram[0xA9], 0);
    // 'a' at characters 1 and 4: the pair's second byte takes no position.
    EXPECT_EQ(scan.gapCount[3], 2);  // 'b' at 3 (first seen) and 'a' again after 3
    // If the pair took two positions, 'b' would come at 4 and the second 'a' four after the first,
    // and both would land here.
    EXPECT_EQ(scan.gapCount[4], 0);
    // The total counts bytes, not characters: 7 bytes make up 5 characters.
    EXPECT_EQ(scan.total, 7);
}

TEST(DetectText, LargeFilesAreReadAsFiveSpreadSamples) {
    // Each sample's stretch holds its own digit; the rest is '-'.
    std::string file(100000, '-');
    // Five samples spread over 100000 bytes start 20000 apart, so each stretch begins where its
    // sample does, and a sample shifted by one byte would count a '-'.
    for (int i = 0; i < 5; ++i) std::fill_n(file.begin() + i * 20000, 10240, char('0' + i));
    auto state = freshState();
    detect(*state, file);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(state->detection.sampleHistogram['0' + i], 10240) << i;
    EXPECT_EQ(state->detection.sampleHistogram['-'], 0);

    // Below 5 × 10240 bytes the whole file is one sample.
    std::string smaller(51199, 'x');
    smaller[51198] = 'y';
    // Runs on the same state, so the exact counts below also show that the histogram starts again
    // from zero.
    detect(*state, smaller);
    EXPECT_EQ(state->detection.sampleHistogram['x'], 51198);
    EXPECT_EQ(state->detection.sampleHistogram['y'], 1);
}

TEST(DetectText, ControlBytesCostSpacingAndDoubleTheHitsNeeded) {
    // 5200 bytes: one hit per "alpha. "; hits needed 50, or 100 with odd bytes.
    auto text = [](int hits, char filler) {
        return padded(repeat("alpha. ", hits) + std::string(300, filler), 5200);
    };
    // 5200 / 104 is 50, so 70 hits lie between the plain and the doubled threshold and 120 lie
    // above both. The 1220 of the second case shows that spaceCodes goes even when the hits
    // suffice.
    expectOptions({
        {"few odd bytes, 70 hits", text(70, ' '), 1228},
        {"300 odd bytes, 120 hits", text(120, '\x01'), 1220},
        {"300 odd bytes, 70 hits", text(70, '\x01'), 192},
        {"300 high bytes that are no letters, 70 hits", text(70, '\x90'), 192},
        {"tabs, line feeds and CR are no odd bytes", text(70, '\t'), 1228},
    });
}

TEST(DetectText, MarkupLowersTheHitThresholds) {
    // 10000 bytes and 60 hits: below 10000 / 104 without markup; 1000 of
    // '<' '>' give markupFactor 1000 / 400 + 1 = 3.
    const std::string words = repeat("alpha. ", 60);
    // 10000 div 104 is 96, more than the 60 hits, so only markup can let them pass. The last case
    // has 400 of '<' and '>', exactly 10000 div 25, which shows that the limit must be exceeded.
    expectOptions({
        {"no markup", padded(words, 10000), 192},
        {"markup", padded(words + repeat("<>", 500), 10000), 1220},
        {"markup up to total div 25 does not count", padded(words + repeat("<>", 200), 10000), 192},
    });
}

TEST(DetectText, FixedLengthRecordsOfBinaryDataSetTheRecordPeriod) {
    // 64-byte records: 13 bytes occur once per record, so the gap 64 dominates.
    auto records = [](const std::string& head) {
        // 56 padded bytes and 8 dots make a record of 64. The 64000 bytes are read as five samples
        // 12800 apart, which is 200 whole records, so each sample starts at the start of a record.
        return repeat(padded(head + " alpha beta gamma", 56) + "........", 1000);
    };
    GreekDirectory dir;
    auto state = searched(dir);
    // Both runs have the same words and the same record length; only the four head bytes differ.
    // Control bytes make the data binary, and then the period is reported and the options fall to
    // 192 in spite of the many hits.
    Detected binary = detect(*state, records("\x01\x02\x03\x04"));
    EXPECT_EQ(binary.options, 192);
    EXPECT_EQ(binary.recordPeriod, 64);
    EXPECT_EQ(state->detection.chosenDictionary, 0);  // the choice stands

    Detected text = detect(*state, records("\t\t\t\t"));
    EXPECT_EQ(text.options, 1220);  // the dots follow spaces and dots
    // Tabs are no odd bytes, so the data passes as text, and the regular gap of 64 sets no period.
    EXPECT_EQ(text.recordPeriod, -1);
}

TEST(DetectText, EqualScoresTieBy32BitFloat) {
    // The dictionaries hold the same single word, so their hits are equal and each has a share of
    // 100 / dictionaries. Which index is chosen then depends only on how that share compares with
    // its stored float.
    for (int dictionaries : {2, 3, 4}) {
        SCOPED_TRACE(dictionaries);
        ScratchDirectory dir;
        for (int i = 0; i < dictionaries; ++i)
            dir.write("temp_QORT_dict" + std::string(1, char('a' + i)) + ".dic",
                      dictionaryText({"alpha"}));
        auto state = searched(dir);
        detect(*state, repeat("alpha ", 40));
        // 100/3 held as a float lies below the score, so each later one wins;
        // 50 and 25 are exact, so the first stays.
        EXPECT_EQ(state->detection.chosenDictionary, dictionaries == 3 ? 2 : 0);
    }
}

struct ShortCase {
    const char* what;
    int shortHits, mainHits;
    // The size in bytes the text is padded to; the hits needed grow with it.
    size_t size;
    int32_t chosenShort;
};

TEST(DetectText, AShortDictionaryNeedsItsThresholds) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dictm.dic", dictionaryText({"mmm"}));
    dir.write("temp_QORT_dict_sh1.dic", dictionaryText({"sss"}));
    // '_' lists after 'M', so the short dictionary has index 1 and the main one 0. At 400 bytes
    // the size asks for only 4 hits (400 div 82) and the minimum of 10 decides; at 1000 bytes it
    // asks for 12. The short dictionary must also have more hits than the main one.
    const std::vector<ShortCase> cases = {
        {"9 hits are below 10", 9, 0, 400, -1},
        {"10 hits", 10, 0, 400, 1},
        {"12 hits reach 1000 div 82", 12, 0, 1000, 1},
        {"11 hits are below 1000 div 82", 11, 0, 1000, -1},
        {"as many main hits", 12, 12, 1000, -1},
        {"one more than the main hits", 13, 12, 1000, 1},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = searched(dir);
        detect(*state, padded(repeat("sss ", c.shortHits) + repeat("mmm ", c.mainHits), c.size));
        EXPECT_EQ(state->detection.chosenShortDictionary, c.chosenShort);
        // The choice is remembered for the next file even when it is none.
        EXPECT_EQ(state->detection.previousShortDictionary, c.chosenShort);
        EXPECT_EQ(state->detection.shortSuffixLength, c.chosenShort >= 0 ? 1 : 0);
        // The main dictionary is chosen by its own hits, whether or not a short one is chosen
        // beside it.
        EXPECT_EQ(state->detection.chosenDictionary, c.mainHits > 0 ? 0 : -1);
    }
}

TEST(DetectText, TheShortDictionaryOfThePreviousFileIsFavoured) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dict_sh1.dic", dictionaryText({"sss"}));
    dir.write("temp_QORT_dict_sh2.dic", dictionaryText({"ttt"}));
    const std::string first = padded(repeat("sss ", 12) + repeat("ttt ", 10), 400);
    const std::string second = padded(repeat("sss ", 10) + repeat("ttt ", 12), 400);
    // One state serves both texts on purpose, since the favour rests on what the first detection
    // left in it.
    auto state = searched(dir);
    detect(*state, first);
    EXPECT_EQ(state->detection.chosenShortDictionary, 0);
    detect(*state, second);
    EXPECT_EQ(state->detection.chosenShortDictionary, 0);  // 10 × 150 beats 12 × 100

    // Without a previous choice the hits count alike, so 12 beat 10 and the second dictionary
    // wins.
    auto fresh = searched(dir);
    detect(*fresh, second);
    EXPECT_EQ(fresh->detection.chosenShortDictionary, 1);
}

TEST(DetectText, WordsEndAtAnyNonLetterAndJoinAcrossSamples) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dicth.dic", dictionaryText({"hello", "world", "abcd", "cd"}));
    struct Case {
        const char* what;
        std::string text;
        int32_t sampleLength, sampleCount, hits;
    };
    const std::vector<Case> cases = {
        {"the word after a line feed counts", "Hello\nworld\n", 10240, 5, 2},
        {"the word in the buffer at the end does not", "Hello\nworld", 10240, 5, 1},
        {"a word cut by a sample's end goes on in the next",
         "--ab"
         "cd.-",
         4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = searched(dir);
        FILE* f = streamOf(c.text);
        SampleScan scan;
        // A word is looked up only when a non-letter follows it, which is why "world" needs its
        // line feed. In the last case the two samples of 4 bytes meet in the middle of the word.
        scanSamples(*state, f, c.sampleLength, c.sampleCount, scan);
        std::fclose(f);
        EXPECT_EQ(scan.totalHits, c.hits);
    }
}

TEST(DetectText, PunctuationCountsByTheByteBeforeIt) {
    struct Case {
        const char* what;
        std::string text;
        int32_t afterLetter, other;
    };
    const std::vector<Case> cases = {
        {"after a letter", "ab.", 1, 0},
        {"a space in between", "ab .", 0, 1},
        {"a control byte in between", "ab\x01.", 0, 1},
        {"after a line feed", "ab\n.", 0, 1},
        // The byte read in a CR's place is only tested as punctuation.
        {"in place of the line feed after a CR", "ab\r.", 1, 0},
        {"a letter in place of the line feed", "ab\rc.", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The punctuation counts need no dictionary, so no directory is searched.
        auto state = freshState();
        FILE* f = streamOf(c.text);
        SampleScan scan;
        scanSamples(*state, f, 10240, 5, scan);
        std::fclose(f);
        EXPECT_EQ(scan.punctAfterLetter, c.afterLetter);
        EXPECT_EQ(scan.punctOther, c.other);
    }
}

TEST(DetectText, ANegativeGapIsNotCounted) {
    // Two samples of 8 from a 16-byte file: the four CR LF pairs carry the
    // first sample 4 bytes into the second, so the second meets 'v' at a
    // position before the one the first sample left for it.
    auto state = freshState();
    // A CR takes the LF with it, so the first sample's 8 characters are 12 bytes and end at the
    // second 'v', position 12. The second sample starts again at byte 8 and meets 'x', 'v', 'w'
    // and 'v' a second time at positions 9 to 12.
    FILE* f = streamOf("\r\n\r\n\r\n\r\nxvwv-.-.");
    SampleScan scan;
    scanSamples(*state, f, 8, 2, scan);
    std::fclose(f);
    // Keeps only the entries that are not zero, so a failure prints a short list.
    std::map<int, int32_t> gaps;
    for (int g = 0; g < gapLimit; ++g)
        if (scan.gapCount[g] != 0) gaps[g] = scan.gapCount[g];
    // The second sample's first 'v' would give 10 - 12 = -2, which is left out, yet its position
    // is stored: the next 'v' gives 12 - 10 = 2. Had 12 been kept, that gap would be 0, making
    // three of gap 0 and six of gap 2.
    const std::map<int, int32_t> expected = {{0, 2},  {1, 1},  {2, 7},  {9, 1},
                                             {10, 1}, {11, 1}, {13, 1}, {14, 1}};
    EXPECT_EQ(gaps, expected);
    EXPECT_EQ(scan.bestGap, 2);
    std::map<int, int64_t> lastSeen;
    for (int b = 0; b < 256; ++b)
        if (scan.lastSeen[b] != 0) lastSeen[b] = scan.lastSeen[b];
    const std::map<int, int64_t> expectedLastSeen = {{'\r', 7}, {'x', 9},  {'v', 12},
                                                     {'w', 11}, {'-', 15}, {'.', 16}};
    EXPECT_EQ(lastSeen, expectedLastSeen);
    EXPECT_EQ(state->detection.sampleHistogram['\r'], 4);
    EXPECT_EQ(state->detection.sampleHistogram['\n'], 0);
    // Twice in each sample, as the overlapping bytes are counted both times.
    EXPECT_EQ(state->detection.sampleHistogram['v'], 4);
}

}  // namespace
}  // namespace zelko
