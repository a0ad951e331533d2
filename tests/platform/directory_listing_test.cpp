// Wildcard listing of a directory, in the order a case-insensitive file
// system lists it, and the program's own directory.
#include "platform/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/program_directory.h"
#include "support/scratch_directory.h"

namespace zelko {
namespace {

using testing::ScratchDirectory;

// Fills a scratch directory with names that differ in case, suffix and file type, then compares
// the listing with an exact sequence, so both the filter and the sort order are checked at once.
// The wildcard matcher is also tested alone on plain strings, and the program's directory against
// the link the kernel keeps for the running process. Two of the names differ only in case, so the
// scratch directory must be on a case-sensitive file system.
TEST(ListMatchingFiles, OrdersByUpperCasedNameThenRawBytes) {
    ScratchDirectory dir;
    for (const char* name : {"temp_QORT_dictA.dic", "temp_QORT_dict_sh1.dic", "temp_QORT_dict1.dic",
                             "temp_QORT_dictb.dic", "TEMP_QORT_DICTB.DIC", "Temp_Qort_Dict10.Dic",
                             "temp_qort_dict.dic", "temp_QORT_dict\xE9.dic",
                             // not matching
                             "temp_QORT_dict1.txt", "xtemp_QORT_dict1.dic",
                             "temp_QORT_dict1.dic.bak", "temp_QORT_dic.dic"})
        dir.write(name, "x");
    // This name and the next three fit the pattern, so only the file type can keep them out: the
    // directory, the fifo and the dangling link are dropped, while the link to a regular file
    // stays.
    ASSERT_EQ(mkdir((dir.path() + "temp_QORT_dictD.dic").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir.path() + "temp_QORT_dictF.dic").c_str(), 0600), 0);
    ASSERT_EQ(symlink("temp_QORT_dictA.dic", (dir.path() + "temp_QORT_dictL.dic").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir.path() + "temp_QORT_dictM.dic").c_str()), 0);

    // Folding to lower case would give another order: '_' (0x5F) sorts after 'L' (0x4C) but before
    // 'a' (0x61), which would put dict_sh1 ahead of dictA.
    const std::vector<std::string> expected = {
        // '.' < '1' < 'A' < '_' < 0xE9 once upper-cased; B before b as raw bytes
        "temp_qort_dict.dic",  "temp_QORT_dict1.dic",    "Temp_Qort_Dict10.Dic",
        "temp_QORT_dictA.dic", "TEMP_QORT_DICTB.DIC",    "temp_QORT_dictb.dic",
        "temp_QORT_dictL.dic", "temp_QORT_dict_sh1.dic", "temp_QORT_dict\xE9.dic",
    };
    EXPECT_EQ(listMatchingFiles(dir.path(), "temp_QORT_dict*.dic"), expected);
}

TEST(ListMatchingFiles, AnUnreadableDirectoryListsNothing) {
    EXPECT_TRUE(listMatchingFiles("/nonexistent-zelko-dir/", "*").empty());
}

TEST(MatchesWildcard, StarMatchesAnyRunAndCaseIsIgnored) {
    // The pattern must cover the whole name, and a star may match nothing. In
    // "TEMP_qort_DICT.dic.dic" the star has to take the first ".dic" and leave the second for the
    // literal end.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"temp_QORT_dict.dic", "temp_QORT_dict*.dic", true},
        {"TEMP_qort_DICT.dic.dic", "temp_QORT_dict*.dic", true},
        {"temp_QORT_dict.di", "temp_QORT_dict*.dic", false},
        {"temp_QORT_dic.dic", "temp_QORT_dict*.dic", false},
        {"temp_QORT_dict1.dicx", "temp_QORT_dict*.dic", false},
        {"a\xC9", "A\xE9", false},  // only ASCII letters fold
        {"abcabd", "*ab*d", true},
    };
    for (const auto& [name, pattern, matches] : cases)
        EXPECT_EQ(matchesWildcard(name, pattern), matches) << name << " ~ " << pattern;
}

TEST(ProgramDirectory, IsTheDirectoryOfTheRunningExecutable) {
    const std::string dir = programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminating zero, which is why the call above keeps one byte of the
    // buffer free.
    self[n] = 0;
    const std::string path = self;
    EXPECT_EQ(path.substr(0, dir.size()), dir);
    // No further slash may follow the prefix, which rules out a mere parent directory.
    EXPECT_EQ(path.find('/', dir.size()), std::string::npos);
    EXPECT_GT(path.size(), dir.size());
}

}  // namespace
}  // namespace zelko
