// Files stored at level 0 and extracted into an empty directory come back
// byte for byte, whatever their names, contents and the way they were named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// Stores files at level 0, extracts or compares them with a second run, and checks the bytes on
// disk and the console lines. The table-driven test turns each of these cases into two runs, from
// a source directory into an empty target. There the files listed as restored must equal their
// sources and the other files must be absent. The remaining tests pin down the output for a name
// stored twice, for extra names when reading, and for the progress counters.
struct RoundTrip {
    const char* what;
    std::vector<StoredFile> files;       // written into the source directory
    std::vector<std::string> arguments;  // names after the archive name
    std::optional<std::string> input;    // names on standard input instead
    std::vector<std::string> restored;   // files that must come back
};

// 606 characters in three directory levels (a component holds at most 255).
std::string longName() {
    return std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'n') +
           ".bin";
}

TEST(RoundTrip, LevelZeroRestoresEveryFile) {
    // In the two cases with input, names end at the first line that is empty once its CR is
    // removed. "one\r\ntwo\n\nthree\n" gives one and two but not three; "one\n\r\ntwo\n" gives
    // only one.
    const std::vector<RoundTrip> cases = {
        {"empty file", {{"empty", ""}}, {"empty"}, {}, {"empty"}},
        {"every byte value", {{"bytes.bin", allByteValues()}}, {"bytes.bin"}, {}, {"bytes.bin"}},
        {"bytes 26, CR and LF inside",
         {{"ctl", std::string("a\x1a\r\n\x1a\0z", 7)}},
         {"ctl"},
         {},
         {"ctl"}},
        {"names with spaces", {{"my file .txt", "spaced"}}, {"my file .txt"}, {}, {"my file .txt"}},
        {"subdirectories",
         {{"docs/x.txt", "x"}, {"docs/a/b/y", "yy"}},
         {"docs/x.txt", "docs/a/b/y"},
         {},
         {"docs/x.txt", "docs/a/b/y"}},
        {"a name of more than 511 characters",
         {{longName(), "long"}},
         {longName()},
         {},
         {longName()}},
        {"names on standard input up to the first empty line",
         {{"one", "1"}, {"two", "22"}, {"three", "333"}},
         {},
         std::string("one\r\ntwo\n\nthree\n"),
         {"one", "two"}},
        {"a CR-only line ends the names",
         {{"one", "1"}, {"two", "22"}},
         {},
         std::string("one\n\r\ntwo\n"),
         {"one"}},
    };
    for (const RoundTrip& c : cases) {
        TempDir source, target;
        for (const StoredFile& f : c.files) source.write(f.name, f.bytes);
        std::vector<std::string> create{"-0", "a.zk"};
        // Cases with input leave the arguments empty, so the command line ends after the archive
        // name and the names come from standard input.
        create.insert(create.end(), c.arguments.begin(), c.arguments.end());
        RunResult made = runZelko(create, {source.path(), c.input});
        ASSERT_EQ(made.exitCode, 0) << c.what << "\n" << made.err;

        RunResult read = runZelko({source.file("a.zk")}, {target.path()});
        EXPECT_EQ(read.exitCode, 0) << c.what << "\n" << read.err;
        for (const std::string& name : c.restored) {
            EXPECT_EQ(target.read(name), source.read(name)) << c.what << ": " << name;
        }
        // Also looks for files that must not come back, such as three, which stands after the
        // empty line; a check of the restored names alone would miss it.
        for (const StoredFile& f : c.files) {
            bool wanted =
                std::find(c.restored.begin(), c.restored.end(), f.name) != c.restored.end();
            EXPECT_EQ(target.exists(f.name), wanted) << c.what << ": " << f.name;
        }
    }
}

TEST(RoundTrip, NameGivenTwiceIsStoredTwiceThenComparedOnce) {
    TempDir source, target;
    source.write("twice", "abc");
    ASSERT_EQ(runZelko({"-0", "a.zk", "twice", "twice"}, {source.path()}).exitCode, 0);
    RunResult read = runZelko({source.file("a.zk")}, {target.path()});
    // The inner find gives the end of the first line and the outer one the end of the second, so
    // the text compared is the first two lines with their newlines.
    EXPECT_EQ(read.exitCode, 0) << read.err;
    // The first copy is extracted, the second finds it there and compares.
    EXPECT_EQ(read.out.substr(0, read.out.find("\n", read.out.find("\n") + 1) + 1),
              "3\ttwice: extracted  \n3\ttwice: identical  \n");
    EXPECT_EQ(target.read("twice"), "abc");
}

TEST(RoundTrip, ExtraNamesWhenReadingAreIgnored) {
    TempDir dir;
    dir.write("x.tar", "abc");
    ASSERT_EQ(runZelko({"-0", "a.zk", "x.tar"}, {dir.path()}).exitCode, 0);
    // Without a level the existing archive is read. x.tar is still in the directory, so it is
    // compared and not extracted.
    RunResult r = runZelko({"a.zk", "x.tar", "other"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The 24 bytes of the archive are 10 for the first line, 9 for the member line, 1 for byte 26,
    // 1 type byte and the 3 bytes of x.tar.
    const std::string expected = "3\tx.tar: identical  \nNo more files to extract\n24 -> 3";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(RoundTrip, ProgressCountersOnlyAtMultiplesOf16384) {
    // A counter is eleven characters wide, five spaces, five digits and a space, so eleven
    // backspaces return to where it began.
    const std::string back(11, '\b');
    struct Case {
        size_t length;
        std::string counters;
    };
    // A file of exactly 16384 bytes shows no counter, as nothing follows the multiple. 2 * 16384 +
    // 1 = 32769 bytes leave one byte after the second multiple, so both counters appear.
    const std::vector<Case> cases = {
        {16384, ""},
        {2 * 16384 + 1, "     16384 " + back + "     32768 " + back},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("f.tar", std::string(c.length, 'p'));  // stored as it is
        RunResult made = runZelko({"-0", "a.zk", "f.tar"}, {dir.path()});
        std::string size = std::to_string(c.length);
        // The stored size is one more than the length because of the type byte: 16384 becomes
        // 16385.
        EXPECT_EQ(
            made.out.substr(0, made.out.find('\n') + 1),
            size + "\tf.tar: " + c.counters + " -> " + std::to_string(c.length + 1) + "   \n");
        // Comparing goes through the same number of bytes and must show the same counters as
        // storing did.
        RunResult compared = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(compared.out.substr(0, compared.out.find('\n') + 1),
                  size + "\tf.tar: " + c.counters + "identical  \n");
    }
}

}  // namespace
}  // namespace zelko::test
