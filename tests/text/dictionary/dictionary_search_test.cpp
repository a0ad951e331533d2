// The dictionary search: which files get an index, their names, the probe
// words with their tags, and the built-in entry of the directory.
#include "text/dictionary/dictionary_search.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"
#include "text/dictionary/dictionary_fixtures.h"
#include "text/dictionary/dictionary_source.h"

namespace zelko {
namespace {

using testing::CharsetLines;
using testing::dictionaryText;
using testing::freshState;
using testing::ScratchDirectory;

using Probes = std::vector<std::pair<std::string, int32_t>>;

// Copies the entries in the container's own order, repeats included, so one comparison checks the
// sorting, the tags and the order among equal keys.
Probes probesOf(const testing::TextObjects& state) {
    return Probes(state.catalogue.probeWords.begin(), state.catalogue.probeWords.end());
}

void search(testing::TextObjects& state, const ScratchDirectory& dir) {
    findDictionaries(state, "temp_QORT_dict*.dic", dir.path());
}

// A tag is the dictionary's index times 1500 plus the word's number in that dictionary, counted
// from 0. For example, "last" is word 0 of index 2 and gets 3000, and the empty third line of
// index 1 gets 1502.
TEST(FindDictionaries, TagsProbeWordsWithTheDictionaryIndex) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dictB.dic", dictionaryText({"two", "a b", ""}));
    dir.write("temp_QORT_dicta.dic", dictionaryText({"one", "two"}));
    dir.write("temp_QORT_dict_sh0.dic", dictionaryText({}));  // header only: still an index
    dir.write("temp_QORT_dictz.dic", dictionaryText({"last"}));
    auto state = freshState();
    search(*state, dir);
    // Has to be fatal, because dictionaryFiles[3] is read below.
    ASSERT_EQ(state->catalogue.dictionaryCount, 4);
    // Lines are taken whole, spaces and empty lines included; equal keys stay.
    // Upper-cased, 'Z' lists before '_'.
    const Probes expected = {{"", 1502}, {"a b", 1501}, {"last", 3000},
                             {"one", 0}, {"two", 1},    {"two", 1500}};
    EXPECT_EQ(probesOf(*state), expected);
    // Lower-cased names would sort the other way round, since '_' lies between the upper-case and
    // the lower-case letters; index 3 therefore shows which case the order uses.
    EXPECT_EQ(state->catalogue.dictionaryFiles[3].name, "temp_qort_dict_sh0.dic");
}

TEST(FindDictionaries, KeepsTheNameOnDiskAndTheLowerCasedName) {
    ScratchDirectory dir;
    dir.write("TEMP_QORT_DICT_SH2.DIC", dictionaryText({"x"}));
    dir.write("temp_QORT_dictaBc.dic", dictionaryText({"y"}));
    auto state = freshState();
    search(*state, dir);
    ASSERT_EQ(state->catalogue.dictionaryCount, 2);  // "...DICTABC" lists before "..._SH2"
    EXPECT_EQ(state->catalogue.dictionaryFiles[1].diskName, "TEMP_QORT_DICT_SH2.DIC");
    EXPECT_EQ(state->catalogue.dictionaryFiles[1].name, "temp_qort_dict_sh2.dic");
    EXPECT_TRUE(isShortDictionaryName(state->catalogue.dictionaryFiles[1].name));
    // The suffix of a short name starts after "_sh", so only the "2" counts here, while "abc"
    // below follows "dict" directly and gives 3.
    EXPECT_EQ(dictionarySuffixLength(state->catalogue.dictionaryFiles[1].name), 1);
    EXPECT_EQ(state->catalogue.dictionaryFiles[0].name, "temp_qort_dictabc.dic");
    EXPECT_FALSE(isShortDictionaryName(state->catalogue.dictionaryFiles[0].name));
    EXPECT_EQ(dictionarySuffixLength(state->catalogue.dictionaryFiles[0].name), 3);
}

TEST(FindDictionaries, LowersPairZeroUpperLettersOfANameAsTheTablesStand) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dict\xC9.dic", dictionaryText({"y"}));
    auto state = freshState();
    // Lowering goes through a position shared by both tables: 0xC9 is letter 1 of the upper case,
    // and letter 1 of the lower case is 0xE9. The entries must be set before the search, which
    // lowers the names.
    state->dictionary.upperPosition[0][0xC9] = 1;
    state->dictionary.lowerLetter[0][1] = 0xE9;
    search(*state, dir);
    ASSERT_EQ(state->catalogue.dictionaryCount, 1);
    EXPECT_EQ(state->catalogue.dictionaryFiles[0].diskName, "temp_QORT_dict\xC9.dic");
    EXPECT_EQ(state->catalogue.dictionaryFiles[0].name, "temp_qort_dict\xE9.dic");
}

TEST(FindDictionaries, ProbesThe250FirstLinesWithTheirCharsetForms) {
    // Pair 0 lower E0; pair 1 lower F0, pair 2 empty, pair 3 lower B0.
    CharsetLines charsets = {"\xC0", "\xE0", "\xD0", "\xF0", "", "", "\xA0", "\xB0"};
    std::vector<std::string> words;
    // Ten lines more than are probed, each ending in the lower letter of pair 0, so that each has
    // a form in pairs 1 and 3. The loop starts at 1, so words[i - 1] holds "w" followed by i.
    for (int i = 1; i <= 260; ++i) words.push_back("w" + std::to_string(i) + "\xE0");
    words[1] = "plain";  // no charset letter: no converted forms
    ScratchDirectory dir;
    // With CR LF line ends the keys below match only if the CR is taken off too.
    dir.write("temp_QORT_dictc.dic", dictionaryText(words, charsets, "\r\n"));
    auto state = freshState();
    search(*state, dir);
    // 248 lines with two converted forms each, "plain", and line 250 alone.
    EXPECT_EQ(state->catalogue.probeWords.size(), 248u * 3 + 1 + 1);
    EXPECT_EQ(state->catalogue.probeWords.count("w1\xF0"), 1u);
    EXPECT_EQ(state->catalogue.probeWords.count("w1\xB0"), 1u);
    // Tag 2 is the third number from 0: the line itself, its pair 1 form, then its pair 3 form.
    // The empty pair 2 takes no number.
    EXPECT_EQ(state->catalogue.probeWords.find("w1\xB0")->second, 2);
    EXPECT_EQ(state->catalogue.probeWords.count("w250\xE0"), 1u);
    EXPECT_EQ(state->catalogue.probeWords.count("w250\xF0"), 0u);
    EXPECT_EQ(state->catalogue.probeWords.count("w251\xE0"), 0u);
    // Letters of lower lines count as letters for detection; upper lines do not.
    EXPECT_TRUE(state->catalogue.dictionaryLetter[0xE0]);
    EXPECT_TRUE(state->catalogue.dictionaryLetter[0xB0]);
    EXPECT_FALSE(state->catalogue.dictionaryLetter[0xC0]);
}

TEST(FindDictionaries, RecordsAtMost255Dictionaries) {
    ScratchDirectory dir;
    // Starting at 1000 gives each name four digits, so the listing order equals the numeric order;
    // with plain numbers "10" would list before "2".
    for (int i = 0; i < 257; ++i)
        dir.write("temp_QORT_dict" + std::to_string(1000 + i) + ".dic", "1\n");
    auto state = freshState();
    search(*state, dir);
    EXPECT_EQ(state->catalogue.dictionaryCount, maxDictionaryFiles);
    // 1254 is 1000 + 254, the 255th name, so the files that list last are the ones left out.
    EXPECT_EQ(state->catalogue.dictionaryFiles.back().name, "temp_qort_dict1254.dic");
}

TEST(FindDictionaries, AnotherSearchReplacesTheFirst) {
    ScratchDirectory first, second;
    first.write("temp_QORT_dicta.dic", dictionaryText({"one"}, {"", "\xE5"}));
    auto state = freshState();
    search(*state, first);
    ASSERT_EQ(state->catalogue.dictionaryCount, 1);
    // The second directory is empty, so whatever is still found in the state afterwards could only
    // come from the first search.
    search(*state, second);
    EXPECT_EQ(state->catalogue.dictionaryCount, 0);
    EXPECT_TRUE(state->catalogue.dictionaryFiles.empty());
    EXPECT_TRUE(state->catalogue.probeWords.empty());
    // 0xE5 was the lower letter of pair 0 in the first directory's dictionary; the letter flags
    // must be cleared along with the lists.
    EXPECT_FALSE(state->catalogue.dictionaryLetter[0xE5]);
}

// A dictionary held in memory: its first line, header lines left empty, and then one word that the
// files written by these tests do not contain, so a hit on it can only come from the built-in
// entry.
const unsigned char tinyBuiltIn[] = "1\n\n\n\n\n\n\n\n\n\n\n\n\nbuiltin\n";

MemoryDictionary tinyBuiltInEntry() {
    // The size leaves out the literal's terminating zero, which is not part of the dictionary's
    // text. The array has static storage, so the entry can be returned and kept by any test.
    return {"temp_QORT_dict1.dic", tinyBuiltIn, sizeof tinyBuiltIn - 1};
}

TEST(BuiltInEntry, StandsInTheDirectoryUnlessARealFileHasItsName) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // each holds the word "real"
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"alone", {}, {"temp_QORT_dict1.dic"}},
        {"in listing order",
         {"temp_QORT_dictA.dic", "temp_QORT_dict0.dic"},
         {"temp_QORT_dict0.dic", "temp_QORT_dict1.dic", "temp_QORT_dictA.dic"}},
        {"replaced by a real file", {"temp_QORT_dict1.dic"}, {"temp_QORT_dict1.dic"}},
        {"replaced by a real file in other case", {"TEMP_QORT_DICT1.DIC"}, {"TEMP_QORT_DICT1.DIC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        for (const std::string& name : c.files) dir.write(name, dictionaryText({"real"}));
        // A new state for each case, since the built-in entry is handed over at construction.
        testing::TextObjects state(tinyBuiltInEntry());
        EXPECT_EQ(listDictionaries(state.catalogue.builtIn, dir.path(), "temp_QORT_dict*.dic"),
                  c.listed);
        search(state, dir);
        // The listing is one longer than the files written exactly when the built-in entry was
        // added: 1 against 0 and 3 against 2. A real file of its name takes its place, giving 1
        // against 1.
        const bool builtInServed = c.listed.size() != c.files.size();
        EXPECT_EQ(state.catalogue.probeWords.count("builtin"), builtInServed ? 1u : 0u);
        // Each file holds the same word and equal keys stay, so the count is the number of files
        // searched.
        EXPECT_EQ(state.catalogue.probeWords.count("real"), c.files.size());
    }
}

TEST(BuiltInEntry, ADirectoryOfItsNameDoesNotHideIt) {
    ScratchDirectory dir;
    // The name is appended without a separator, which relies on path() ending in one.
    std::filesystem::create_directory(dir.path() + "temp_QORT_dict1.dic");
    testing::TextObjects state(tinyBuiltInEntry());
    search(state, dir);
    ASSERT_EQ(state.catalogue.dictionaryCount, 1);
    EXPECT_EQ(state.catalogue.probeWords.count("builtin"), 1u);
}

// The first two files differ only in the case of their names, so the test needs a file system that
// keeps them apart; otherwise the second write would replace the content of the first.
TEST(OpenDictionary, PrefersTheExactSpellingThenAnyCaseThenTheBuiltInEntry) {
    ScratchDirectory dir;
    dir.write("temp_QORT_dictX.dic", "exact");
    dir.write("temp_qort_dictx.dic", "lower");
    dir.write("TEMP_QORT_DICTY.DIC", "upper");
    const MemoryDictionary builtIn = tinyBuiltInEntry();
    // Tells by content which source was opened, as each holds a different first line, and closes
    // the stream again. "none" stands for a null result.
    auto firstLine = [&](const std::string& name) {
        FILE* f = openDictionary(builtIn, dir.path(), name);
        if (f == nullptr) return std::string("none");
        // fgets leaves the buffer untouched at the end of the file, so the zeroed array makes an
        // empty file read as an empty string.
        char line[32] = {};
        std::fgets(line, sizeof line, f);
        std::fclose(f);
        return std::string(line);
    };
    EXPECT_EQ(firstLine("temp_QORT_dictX.dic"), "exact");
    EXPECT_EQ(firstLine("temp_qort_dictx.dic"), "lower");
    EXPECT_EQ(firstLine("temp_QORT_dicty.dic"), "upper");
    EXPECT_EQ(firstLine("temp_QORT_dict1.dic"), "1\n");
    // The built-in entry is also found whatever the case of the name asked for.
    EXPECT_EQ(firstLine("TEMP_qort_dict1.dic"), "1\n");
    EXPECT_EQ(firstLine("temp_QORT_dict2.dic"), "none");
    EXPECT_EQ(firstLine("../temp_QORT_dictX.dic"), "none");
    // A default-constructed entry stands for having no built-in dictionary, so a name without a
    // file gives null.
    EXPECT_EQ(openDictionary(MemoryDictionary(), dir.path(), "temp_QORT_dict1.dic"), nullptr);
}

}  // namespace
}  // namespace zelko
