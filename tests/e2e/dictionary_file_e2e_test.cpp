// Every run past the option check leaves the built-in dictionary in the
// working directory; a bad option leaves nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/zelko_run.h"
#include "text/dictionary/built_in_dictionary.h"

namespace zelko::test {
namespace {

const char* kDictionary = "temp_QORT_dict1.dic";

TEST(DictionaryFile, WrittenByEveryRunPastTheOptionCheck) {
    TempDir dir;
    dir.write("x.tar", "abc");
    dir.write(kDictionary, "stale");
    RunResult created = runZelko({"-0", "a.zk", "x.tar"}, {dir.path()});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    std::string written = dir.read(kDictionary);
    EXPECT_EQ(written.size(), size_t(builtInDictionarySize));
    EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(builtInDictionary),
                                   size_t(builtInDictionarySize)));

    // A rejected archive still got past the option check.
    TempDir other;
    other.write("junk", "not an archive");
    RunResult rejected = runZelko({"junk"}, {other.path()});
    EXPECT_EQ(rejected.exitCode, 1);
    EXPECT_TRUE(other.exists(kDictionary));
}

TEST(DictionaryFile, NotWrittenOnBadOptionOrUsage) {
    TempDir dir;
    EXPECT_EQ(runZelko({"-q", "a.zk"}, {dir.path()}).exitCode, 1);
    EXPECT_EQ(runZelko({}, {dir.path()}).exitCode, 0);
    EXPECT_FALSE(dir.exists(kDictionary));
}

}  // namespace
}  // namespace zelko::test
