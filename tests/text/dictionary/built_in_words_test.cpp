// The built-in word list as the program finds it: served from memory in the
// program's directory, numbered by the loader, and chosen for English text
// whatever the working directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_directory.h"
#include "support/scratch_directory.h"
#include "text/dictionary/built_in_dictionary.h"
#include "text/dictionary/dictionary_fixtures.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/dictionary_search.h"
#include "text/dictionary/dictionary_source.h"
#include "text/dictionary/text_detector.h"

namespace zelko {
namespace {

using testing::numberOf;
using testing::ScratchDirectory;
using testing::streamOf;

// Takes the built-in list through the path loader, the stream loader and the text detector, and
// checks the resulting word numbers and the dictionary chosen for this prose. Each state is
// constructed with the list's catalogue entry. fromElsewhere runs a test body inside an empty
// scratch directory, so a dictionary lying in the working directory cannot supply the words.
// loadSuffix1 loads through a four-byte stream into a new state, which lets one test compare the
// list served from memory with a file of the same bytes.
const char englishProse[] =
    "The history of the town is told in the old church. It was built in the year of the great "
    "flood, when the river rose over the fields and the people had to move to the hill. They "
    "brought with them what they could carry, and they started again. Over the years the town "
    "grew, and the church was made larger. Today it is a place that many people visit, because "
    "it shows how the town has changed. There are windows that tell the story of the flood, and "
    "there is a small room where you can read the letters that were written at that time. Some "
    "of them are about the weather, some are about the work in the fields, and some are about "
    "love. If you come in the summer, you will find the doors open from the morning to the "
    "evening. The people who work there are happy to answer your questions, and they will tell "
    "you about the families who have lived here for hundreds of years. ";

// Runs body with a scratch directory as the working directory.
template <class Body>
void fromElsewhere(Body body) {
    // Declared before the directory change, so it is removed after the process has moved back out
    // of it.
    ScratchDirectory elsewhere;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    // A failed ASSERT inside body returns from body alone, so the working directory is still
    // restored below.
    body();
    ASSERT_EQ(chdir(previous), 0);
}

TEST(BuiltInWords, LoadAsTheDictionaryOfTheProgramsDirectory) {
    fromElsewhere([] {
        auto state = std::make_unique<testing::TextObjects>(builtInDictionaryEntry());
        state->dictionary.textOptions = 1229;
        ASSERT_TRUE(loadDictionaries(*state, programDirectory() + "./temp_QORT_dict1.dic",
                                     std::nullopt, true));
        // One less than the 43600 words of the list, because domineering finds its slots taken.
        EXPECT_EQ(state->dictionary.wordCount, 43599);
        // Zero means that a word has no number. Words after domineering have numbers one below
        // their lines, such as bioengineering with 35710.
        const std::vector<std::pair<const char*, int32_t>> numbers = {{"a", 1},
                                                                      {"the", 3},
                                                                      {"after", 40},
                                                                      {"world", 2139},
                                                                      {"beazley", 2641},
                                                                      {"daly", 43599},
                                                                      {"bioengineering", 35710},
                                                                      {"domineering", 0}};
        for (const auto& [word, number] : numbers)
            EXPECT_EQ(numberOf(*state, word), number) << word;
        EXPECT_EQ(state->dictionary.secondCharset, 0);
    });
}

TEST(BuiltInWords, AStreamNamingSuffix1RestoresThemAnywhere) {
    fromElsewhere([] {
        auto state = std::make_unique<testing::TextObjects>(builtInDictionaryEntry());
        state->dictionary.textOptions = 1221;
        // The bytes are 0, 0, 1 and the character '1'. The literal is split so that the hex escape
        // does not take the '1' as a further digit, and the length is given because the string
        // starts with NUL.
        FILE* stream =
            streamOf(std::string("\x00\x00\x01"
                                 "1",
                                 4));
        int32_t headerLength = 0;
        ASSERT_TRUE(
            loadStreamDictionaries(*state, stream, programDirectory() + "./", headerLength));
        std::fclose(stream);
        EXPECT_EQ(headerLength, 10);
        EXPECT_EQ(numberOf(*state, "world"), 2139);
    });
}

// Loads the dictionary a stream names by suffix 1 at pair secondCharset
// from directory into a fresh state.
std::unique_ptr<testing::TextObjects> loadSuffix1(const std::string& directory,
                                                  char secondCharset) {
    auto state = std::make_unique<testing::TextObjects>(builtInDictionaryEntry());
    state->dictionary.textOptions = 1221;
    // The pair comes first, followed by the same three bytes for any pair: with pair 5 the stream
    // is 5, 0, 1, '1'.
    FILE* stream = streamOf(std::string(1, secondCharset) + std::string("\x00\x01"
                                                                        "1",
                                                                        3));
    int32_t headerLength = 0;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(loadStreamDictionaries(*state, stream, directory, headerLength));
    std::fclose(stream);
    return state;
}

// Every load of the built-in list alone from memory takes tables made once;
// a real file of the same bytes is loaded into tables of its own. Both must
// give every word the same number and every number the same word, at pair 0
// and at pair 5 (which converts letters while loading), and a load of
// another file into a dictionary that held the shared tables leaves them be.
TEST(BuiltInWords, SharedTablesMatchAFileOfTheSameBytes) {
    // With nothing in the first directory the list must come from memory; the second gets a real
    // file under the same name.
    ScratchDirectory empty, copy;
    const std::string bytes(reinterpret_cast<const char*>(builtInDictionary),
                            size_t(builtInDictionarySize));
    copy.write("temp_QORT_dict1.dic", bytes);
    // Used further down, where a different dictionary is loaded over the shared tables.
    copy.write("temp_QORT_dict2.dic", testing::dictionaryText({"after", "zebra"}));
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (char pair : {'\0', '\5'}) {
        SCOPED_TRACE(int(pair));
        auto shared = loadSuffix1(empty.path(), pair);
        auto own = loadSuffix1(copy.path(), pair);
        // Establishes that the two states really took different routes; otherwise the comparison
        // below would set a table against itself.
        ASSERT_NE(shared->dictionary.sharedWords, nullptr);
        ASSERT_EQ(own->dictionary.sharedWords, nullptr);
        ASSERT_EQ(shared->dictionary.wordCount, own->dictionary.wordCount);
        ASSERT_EQ(shared->dictionary.wordCount, 43599);
        // Starts after the thirteen header lines, so lines[13] is the first word, "a". domineering
        // is included and must get 0 in both.
        for (size_t i = 13; i < lines.size(); ++i)
            ASSERT_EQ(numberOf(*shared, lines[i]), numberOf(*own, lines[i])) << lines[i];
        const TextDictionary& a = wordTables(shared->dictionary);
        const TextDictionary& b = wordTables(own->dictionary);
        // The reverse direction, from number to word. Numbers start at 1, as 0 stands for no
        // number, and the strings are built from pointer and length, so no terminator is needed.
        for (int32_t n = 1; n <= own->dictionary.wordCount; ++n) {
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(a.wordAt[n]), a.wordLength[n]),
                      std::string(reinterpret_cast<const char*>(b.wordAt[n]), b.wordLength[n]))
                << n;
        }

        // The same stream form with suffix 2, loaded into the state that has been using the shared
        // tables.
        FILE* stream = streamOf(std::string(1, pair) + std::string("\x00\x01"
                                                                   "2",
                                                                   3));
        int32_t headerLength = 0;
        ASSERT_TRUE(loadStreamDictionaries(*shared, stream, copy.path(), headerLength));
        std::fclose(stream);
        // The state has let go of the shared tables, and zebra is word 2 of the small file. The
        // fresh load on the last line then finds world at 2139 again, which shows that the small
        // dictionary was not written over them.
        EXPECT_EQ(shared->dictionary.sharedWords, nullptr);
        EXPECT_EQ(numberOf(*shared, "zebra"), 2);
        EXPECT_EQ(numberOf(*loadSuffix1(empty.path(), pair), "world"), 2139);
    }
}

TEST(BuiltInWords, EnglishProseChoosesThemFromAnyWorkingDirectory) {
    struct Case {
        const char* what;
        std::string text;
        int32_t options;
    };
    // Puts a space before each full stop and comma, so "flood, when" becomes "flood , when".
    std::string spacedPunctuation;
    for (char c : std::string(englishProse)) {
        if (c == '.' || c == ',') spacedPunctuation += ' ';
        spacedPunctuation += c;
    }
    // The texts differ just in those added spaces, and the expected options just in the bit of
    // value 8: 1228 - 1220 = 8.
    const std::vector<Case> cases = {
        {"punctuation after words", englishProse, 1228},
        {"punctuation after spaces", spacedPunctuation, 1220},
    };
    fromElsewhere([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto state = std::make_unique<testing::TextObjects>(builtInDictionaryEntry());
            findDictionaries(*state, "temp_QORT_dict*.dic", programDirectory() + "./");
            // The entry is looked up by its lower-case name, so the test does not depend on its
            // position in the catalogue.
            int32_t builtInIndex = -1;
            for (int32_t i = 0; i < state->catalogue.dictionaryCount; ++i)
                if (state->catalogue.dictionaryFiles[size_t(i)].name == "temp_qort_dict1.dic")
                    builtInIndex = i;
            // Without this check a missing entry would leave -1 to be compared with the detector's
            // choice.
            ASSERT_GE(builtInIndex, 0);
            FILE* f = streamOf(c.text);
            state->detection.textOptions = 1229;
            int32_t period = -1;
            // Both texts are shorter than one sample of 10240 bytes.
            EXPECT_EQ(detectText(*state, f, 10240, 5, period), c.options);
            std::fclose(f);
            EXPECT_EQ(state->detection.chosenDictionary, builtInIndex);
            // No short dictionary is chosen, and the suffix "1" of the main one is a single
            // character.
            EXPECT_EQ(state->detection.chosenShortDictionary, -1);
            EXPECT_EQ(state->detection.mainSuffixLength, 1);
        }
    });
}

TEST(BuiltInWords, ARunsStateServesThem) {
    // Nothing is searched or loaded here, so the checks see the entry as handed over and the
    // detection's starting values: -1 for the previous short dictionary, but 0 for the chosen one.
    testing::TextObjects state(builtInDictionaryEntry());
    EXPECT_EQ(state.catalogue.builtIn.name, "temp_QORT_dict1.dic");
    EXPECT_EQ(state.catalogue.builtIn.size, 398210u);
    EXPECT_EQ(state.detection.previousShortDictionary, -1);
    EXPECT_EQ(state.detection.chosenDictionary, 0);
}

}  // namespace
}  // namespace zelko
