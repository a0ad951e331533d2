// Which type a file gets, which filter a type builds, and the storage order.
#include "driver/filter_selection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/storage_order.h"
#include "filters/exe_filter.h"
#include "text/dictionary/wrt_state.h"
#include "text/transform/text_filter.h"

namespace zelko {
namespace {

namespace fs = std::filesystem;

// A fresh directory without '.' in its path, so only the file names give extensions.
class FilterSelectionTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal. The ASSERT makes a failure here fatal, which keeps the test body
    // from running without a directory.
    void SetUp() override {
        char pattern[] = "/tmp/zelko_selection_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Taking an error_code selects the overload of remove_all that reports instead of throwing, so
    // a failed cleanup does not fail the test.
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir, error);
    }

    // Creates the parent directories first because names such as old.d/readme hold a slash. Binary
    // mode keeps the bytes exact, and the full path is returned so that it can go straight to
    // typeOf or into a list of names.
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

    // Runs selection in its storing form. With a null coder selectFilter builds nothing and
    // returns null, and its result is the type it leaves in the global filterSelection. The -1
    // matches no expected type, so a call that failed to set the type would show up.
    int typeOf(const std::string& path) {
        filterSelection.activeFilterType = -1;  // selection must overwrite it
        EXPECT_EQ(selectFilter(path.c_str(), nullptr), nullptr);
        return filterSelection.activeFilterType;
    }

    std::string dir;
};

TEST_F(FilterSelectionTest, TypeComesFromFirstBytesThenExtension) {
    struct TypeCase {
        const char* name;
        const char* content;
        int type;
    };
    // The contents become std::string from a char pointer and so end at the first zero byte:
    // "MZ\x90\x00" is written as three bytes. The signature needs both letters, in upper case and
    // in this order, which is why "mz", "ZM" and a lone "M" fall through to the extension, and
    // .exe is not an excluded one.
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

// A file that cannot be opened gets FilterNone, not the FilterText that an empty file gets. The
// second path names a missing entry inside a directory that does exist.
TEST_F(FilterSelectionTest, UnopenableFileIsTypeZero) {
    EXPECT_EQ(typeOf(dir + "/missing.exe"), FilterNone);
    fs::create_directories(dir + "/folder.exe");
    EXPECT_EQ(typeOf(dir + "/folder.exe/MZ"), FilterNone);
}

// The search does not stop at a slash. In "old.d/readme" the last dot belongs to the directory, so
// the result is ".d/readme", which no excluded extension equals. The dot itself is part of the
// result, and a name without one gives an empty string.
TEST(FileExtension, TakenFromTheLastDotOfTheWholeName) {
    EXPECT_EQ(fileExtension("old.d/readme"), ".d/readme");
    EXPECT_EQ(fileExtension("a.b.TAR"), ".TAR");
    EXPECT_EQ(fileExtension("readme"), "");
    EXPECT_EQ(fileExtension("dir/."), ".");
}

// The argument must equal an excluded extension in full, dot included. Thus ".tar.gz", "tar" and
// ".cpp " with its trailing space are not excluded, although each contains an excluded name or
// part of one.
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

// The last three pairs differ only in bit 0x20, the same bit that separates upper from lower case
// ASCII letters. A comparison that masked this bit without checking for a letter first would
// wrongly call them equal.
TEST(SameTextIgnoringCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(sameTextIgnoringCase("Main.CPP", "main.cpp"));
    EXPECT_TRUE(sameTextIgnoringCase("", ""));
    EXPECT_FALSE(sameTextIgnoringCase(".cpp", ".cp"));
    EXPECT_FALSE(sameTextIgnoringCase("@", "`"));  // 0x40 and 0x60 are not letters
    EXPECT_FALSE(sameTextIgnoringCase("[", "{"));
    EXPECT_FALSE(sameTextIgnoringCase("\xC9", "\xE9"));  // no folding beyond ASCII
}

// Covers the reading form. With a coder given, the name is not needed and may be null, and the
// stored activeFilterType decides which class is built.
TEST(SelectFilter, BuildsTheFilterOfTheTypeInForce) {
    ArithmeticCoder coder;
    struct BuildCase {
        int type;
        bool exe;
        bool text;
    };
    // Types without a filter of their own, here 1, 5 and 255 as well as FilterNone, give a
    // DefaultFilter and not a null pointer. Both text types share TextFilter.
    const BuildCase cases[] = {{FilterX86, true, false},  {FilterNone, false, false},
                               {1, false, false},         {FilterBinaryText, false, true},
                               {FilterText, false, true}, {5, false, false},
                               {255, false, false}};
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.type);
        filterSelection.activeFilterType = c.type;
        std::unique_ptr<Filter> filter = selectFilter(nullptr, &coder);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->coder, &coder);
        EXPECT_EQ(filter->transformedFile, nullptr);
        EXPECT_EQ(filter->fetchCount, 0);
        EXPECT_EQ(filterSelection.activeFilterType, c.type);  // reading keeps the stored type
        auto* exe = dynamic_cast<ExeFilter*>(filter.get());
        EXPECT_EQ(exe != nullptr, c.exe);
        auto* text = dynamic_cast<TextFilter*>(filter.get());
        EXPECT_EQ(text != nullptr, c.text);
        // At most one of the two casts succeeds, so the branches check the starting state of the
        // class that was actually built.
        if (exe != nullptr) {
            EXPECT_EQ(exe->position, -8);
        } else if (text != nullptr) {
            EXPECT_TRUE(text->firstDecode);
            EXPECT_EQ(text->ownCopy, nullptr);
            // The decoder lives in the global wrtState, not in the filter. Each new TextFilter
            // must therefore find it reset and registered to itself, or it would carry on from the
            // filter built in an earlier round.
            EXPECT_EQ(wrtState.decoder.decodeState, WrtState::DecodeState::NotStarted);
            EXPECT_EQ(wrtState.decoder.currentTextFilter, text);
        } else {
            EXPECT_NE(dynamic_cast<DefaultFilter*>(filter.get()), nullptr);
        }
    }
}

TEST(OrderKey, SignedThirtyTwoBitWithWrapAround) {
    struct KeyCase {
        int32_t dictionary, type, shortDictionary, textOptions, key;
    };
    // These keys all fit 1073707008 - type * 262144 - dictionary * 32768 - shortDictionary * 2048
    // - textOptions, with FilterX86 as 2 and FilterText as 4. For example 2, FilterText, 1, 1229
    // gives 1073707008 - 1048576 - 65536 - 2048 - 1229 = 1072589619. The rows with -65536 and
    // INT32_MIN both add 2147483648, which passes the 32-bit limit and wraps to -1073776640.
    const KeyCase cases[] = {
        {0, FilterNone, 0, 0, 1073707008},          {0, FilterX86, 0, 0, 1073182720},
        {0, FilterText, 0, 1229, 1072657203},       {2, FilterText, 1, 1229, 1072589619},
        {3, FilterText, -1, 1221, 1072560955},      {-65536, FilterNone, 0, 0, -1073776640},
        {0, FilterNone, 0, INT32_MIN, -1073776640},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(orderKey(c.dictionary, c.type, c.shortDictionary, c.textOptions), c.key)
            << c.dictionary << " " << c.type << " " << c.shortDictionary << " " << c.textOptions;
    }
}

// Text first, then executables, then unfiltered files.
TEST(OrderKey, TextBeforeExecutablesBeforeTheRest) {
    // Smaller keys are stored first. The values are 1072657203, 1073182720 and 1073705779, so the
    // leftover options of 1229 are far too small to move a file past the step between types.
    int32_t text = orderKey(0, FilterText, 0, 1229);
    int32_t exe = orderKey(0, FilterX86, 0, 0);        // no detection has run yet
    int32_t plain = orderKey(0, FilterNone, 0, 1229);  // keeps the options the text left
    EXPECT_LT(text, exe);
    EXPECT_LT(exe, plain);
    // Within one type a higher dictionary number or larger options lower the key, which brings
    // files with similar text settings together.
    EXPECT_LT(orderKey(1, FilterText, 0, 1229), orderKey(0, FilterText, 0, 1229));
    EXPECT_LT(orderKey(0, FilterText, 0, 1229), orderKey(0, FilterText, 0, 1221));
}

TEST_F(FilterSelectionTest, StorageOrderByTypeThenInputOrder) {
    std::vector<std::string> names;
    for (auto [name, content] : {std::pair{"d.tar", "archive"},
                                 {"a.exe", "MZ\x90"},
                                 {"b.txt", "some words"},
                                 {"c.tar", "MZ at the start"}}) {
        names.push_back(write(name, content));
    }
    // The repeated a.exe comes after c.tar in the input and gets the same key, since both have
    // type FilterX86 and see the same leftover values. Sorting ties by name would put a.exe first,
    // so the expected order shows that input order decides.
    names.push_back(names[1]);  // named twice, stored twice
    // As at the start of a run: no detection has left its values yet.
    wrtState.chosenDictionary = wrtState.chosenShortDictionary = wrtState.textOptions = 0;
    std::vector<std::string> stored;
    for (const auto& entry : orderForStorage(names)) stored.push_back(entry.second);
    // b.txt, the text, comes first. The first a.exe has the key of no detection
    // yet; c.tar ("MZ") and the second a.exe have the values b.txt's detection
    // left, no short dictionary (-1) among them, which puts them after it.
    EXPECT_EQ(stored, (std::vector<std::string>{names[2], names[1], names[3], names[1], names[0]}));
}

}  // namespace
}  // namespace zelko
