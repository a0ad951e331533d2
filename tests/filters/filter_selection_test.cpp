// Which type a file gets, and the storage order that follows from the types.
#include "filters/filter_selection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/storage_order.h"
#include "support/text_objects.h"
#include "text/dictionary/dictionary_source.h"

namespace zelko {
namespace {

namespace fs = std::filesystem;

// A fresh directory without '.' in its path, so only the file names give extensions.
class FilterSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelko_selection_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir, error);
    }

    std::string write(const std::string& name, const std::string& content) {
        std::string path = dir + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        return path;
    }

    int typeOf(const std::string& path) {
        return chooseFilter(path, text.catalogue, text.dictionary, text.detection).type;
    }

    std::string dir;
    // As a run holds it: the built-in dictionary served beside the program.
    testing::TextObjects text{builtInDictionaryEntry()};
};

TEST_F(FilterSelectionTest, TypeComesFromFirstBytesThenExtension) {
    struct TypeCase {
        const char* name;
        const char* content;
        int type;
    };
    const TypeCase cases[] = {
        {"setup.EXE", "MZ\x90\x00", FilterX86},
        {"x.ini", "MZ", FilterX86},  // the first bytes win over the extension
        {"noextension", "MZ", FilterX86},
        {"data.TAR", "plain words in a text", FilterNone},
        {"Main.CPP", "int main() { return 0; }", FilterNone},
        // Everything else is tried with the word transform.
        {"mz.exe", "mz", FilterText},
        {"zm.exe", "ZM", FilterText},
        {"m.exe", "M", FilterText},
        {"empty.exe", "", FilterText},
        {"notes.TXT", "plain words in a text", FilterText},
        {"old.d/readme", "plain words", FilterText},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typeOf(write(c.name, c.content)), c.type);
    }
}

TEST_F(FilterSelectionTest, UnopenableFileIsTypeZero) {
    EXPECT_EQ(typeOf(dir + "/missing.exe"), FilterNone);
    fs::create_directories(dir + "/folder.exe");
    EXPECT_EQ(typeOf(dir + "/folder.exe/MZ"), FilterNone);
}

// The detection's values come back only from a file the detector read, and
// are those the text state keeps for the encoder.
TEST_F(FilterSelectionTest, DetectionValuesOnlyForDetectedFiles) {
    EXPECT_FALSE(
        chooseFilter(write("a.exe", "MZ\x90"), text.catalogue, text.dictionary, text.detection)
            .detection);
    EXPECT_FALSE(
        chooseFilter(write("b.tar", "plain words"), text.catalogue, text.dictionary, text.detection)
            .detection);
    EXPECT_FALSE(chooseFilter(dir + "/missing.txt", text.catalogue, text.dictionary, text.detection)
                     .detection);
    FilterChoice choice = chooseFilter(write("c.txt", "some plain words in a text"), text.catalogue,
                                       text.dictionary, text.detection);
    ASSERT_TRUE(choice.detection);
    EXPECT_GT(choice.detection->textOptions, 0);
    EXPECT_EQ(choice.detection->textOptions, text.detection.textOptions);
    EXPECT_EQ(choice.detection->chosenDictionary, text.detection.chosenDictionary);
    EXPECT_EQ(choice.detection->chosenShortDictionary, text.detection.chosenShortDictionary);
}

TEST(FileExtension, TakenFromTheLastDotOfTheWholeName) {
    EXPECT_EQ(fileExtension("old.d/readme"), ".d/readme");
    EXPECT_EQ(fileExtension("a.b.TAR"), ".TAR");
    EXPECT_EQ(fileExtension("readme"), "");
    EXPECT_EQ(fileExtension("dir/."), ".");
}

TEST(ExcludedFromText, ComparesWholeExtensionsWithoutCase) {
    for (const char* excluded :
         {".dbf", ".MDB", ".Tar", ".c", ".CPP", ".h", ".hpp", ".PS", ".hlp", ".ini", ".INF"}) {
        EXPECT_TRUE(excludedFromText(excluded)) << excluded;
    }
    for (const char* tested :
         {"", ".", ".d/readme", ".txt", ".cc", ".tar.gz", ".cpp ", "tar", ".exe"}) {
        EXPECT_FALSE(excludedFromText(tested)) << tested;
    }
}

TEST(SameTextIgnoringCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(sameTextIgnoringCase("Main.CPP", "main.cpp"));
    EXPECT_TRUE(sameTextIgnoringCase("", ""));
    EXPECT_FALSE(sameTextIgnoringCase(".cpp", ".cp"));
    EXPECT_FALSE(sameTextIgnoringCase("@", "`"));  // 0x40 and 0x60 are not letters
    EXPECT_FALSE(sameTextIgnoringCase("[", "{"));
    EXPECT_FALSE(sameTextIgnoringCase("\xC9", "\xE9"));  // no folding beyond ASCII
}

TEST_F(FilterSelectionTest, StorageOrderByTypeThenInputOrder) {
    std::vector<std::string> names;
    for (auto [name, content] : {std::pair{"d.tar", "archive"},
                                 {"a.exe", "MZ\x90"},
                                 {"b.txt", "some words"},
                                 {"c.tar", "MZ at the start"}}) {
        names.push_back(write(name, content));
    }
    names.push_back(names[1]);  // named twice, stored twice
    std::vector<std::string> stored;
    for (const auto& entry :
         orderForStorage(names, text.catalogue, text.dictionary, text.detection))
        stored.push_back(entry.second);
    // b.txt, the text, comes first. The first a.exe has the key of no detection
    // yet; c.tar ("MZ") and the second a.exe have the values b.txt's detection
    // left, no short dictionary (-1) among them, which puts them after it.
    EXPECT_EQ(stored, (std::vector<std::string>{names[2], names[1], names[3], names[1], names[0]}));
}

}  // namespace
}  // namespace zelko
