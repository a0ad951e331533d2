// Every command form the program had before its command words, run in turn
// in one directory: standard output and exit code as that program gave them.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// The speed part of the totals line depends on the clock.
std::string withoutSpeed(const std::string& out) {
    // The expression starts with the space before the parenthesis, so the totals line is left as
    // "33 -> 94" with no trailing blank. It is static so that it is compiled only once.
    static const std::regex speed(R"( \(\d+\.\d{4} bpc\) in \d+\.\d{2} sec \(\d+\.\d{3} KB/sec\))");
    return std::regex_replace(out, speed, "");
}

TEST(CommandForms, EveryEarlierFormKeepsItsOutputAndExitCode) {
    // One run of the program. Steps are not independent: each sees the archives and files left by
    // those before it.
    struct Step {
        const char* directory;  // below the test's directory; empty for itself
        std::vector<std::string> args;
        std::optional<std::string> input;
        int exitCode;
        std::string out;
    };
    // Recorded from the program as it was before the command words (a name
    // left out fails the run since extraction and storing were made safe).
    const std::string usage =
        "zelko archiver: context-mixing file compression\n"
        "\n"
        "To compress:\n"
        "  zelko -level archive files... (archive will be created)\n"
        "or (Windows):\n"
        "  dir/b | zelko archive  (file names read from input)\n"
        "\n"
        "level: -0 = store, -1 -2 -3 = faster (uses 21, 28, 42 MB)\n"
        "-4 -5 -6 -7 -8 = smaller (uses 120, 225, 450, 900, 1800 MB)\n"
        "level -4 is default\n"
        "\n"
        "To extract or compare:\n"
        "  zelko archive  (extracts to stored names)\n"
        "\n"
        "To view contents: more < archive\n"
        "\n";
    // The order matters, because the same arguments create an archive when it is missing and read
    // it when it exists. a.zk is created, compared in place, extracted in work and compared there.
    // Its 94 bytes are 45 of text part plus 39, 4 and 6 for the files, each stored with one extra
    // byte. notes.txt comes first although it was named second, as text is stored before the rest.
    // Later, "-0 b.zk" reads the existing level 4 archive and does not replace it, and c.zk stops
    // taking names at the blank line, which leaves notes.txt out.
    const std::vector<Step> steps = {
        {"", {}, std::nullopt, 0, usage},
        {"",
         {"-0", "a.zk", "x.tar", "notes.txt", "bin.tar"},
         std::nullopt,
         0,
         "25\tnotes.txt: -> 38 (text)  ->   39   \n"
         "3\tx.tar:  ->    4   \n"
         "5\tbin.tar:  ->    6   \n"
         "33 -> 94\n"},
        {"",
         {"a.zk"},
         std::nullopt,
         0,
         "25\tnotes.txt: identical  \n"
         "3\tx.tar: identical  \n"
         "5\tbin.tar: identical  \n"
         "94 -> 33\n"},
        {"work",
         {"../a.zk"},
         std::nullopt,
         0,
         "25\tnotes.txt: extracted  \n"
         "3\tx.tar: extracted  \n"
         "5\tbin.tar: extracted  \n"
         "94 -> 33\n"},
        {"work",
         {"../a.zk"},
         std::nullopt,
         0,
         "25\tnotes.txt: identical  \n"
         "3\tx.tar: identical  \n"
         "5\tbin.tar: identical  \n"
         "94 -> 33\n"},
        {"",
         {"-4", "b.zk", "notes.txt", "x.tar"},
         std::nullopt,
         0,
         "25\tnotes.txt: -> 38 (text)  ->   28   \n"
         "3\tx.tar:  ->    5   \n"
         "28 -> 68\n"},
        {"",
         {"b.zk", "x.tar"},
         std::nullopt,
         0,
         "25\tnotes.txt: identical  \n"
         "3\tx.tar: identical  \n"
         "No more files to extract\n"
         "68 -> 28\n"},
        {"",
         {"-0", "b.zk"},
         std::nullopt,
         0,
         "25\tnotes.txt: identical  \n"
         "3\tx.tar: identical  \n"
         "68 -> 28\n"},
        {"",
         {"c.zk"},
         "x.tar\nbin.tar\n\nnotes.txt\n",
         0,
         "Enter names of files to compress, followed by blank line\n"
         "3\tx.tar:  ->    3   \n"
         "5\tbin.tar:  ->    8   \n"
         "8 -> 43\n"},
        {"",
         {"-1", "d.zk"},
         "",
         0,
         "Enter names of files to compress, followed by blank line\n"
         "0 -> 12\n"},
        {"", {"-q", "e.zk"}, std::nullopt, 1, ""},
        {"", {"-", "e.zk"}, std::nullopt, 1, ""},
        {"", {"-9xyz"}, std::nullopt, 1, usage},
        {"", {"junk"}, std::nullopt, 1, ""},
        {"", {"cut.zk", "x.tar"}, std::nullopt, 1, ""},
        {"",
         {"-0", "f.zk", "missing", "x.tar"},
         std::nullopt,
         1,
         "3\tx.tar:  ->    4   \n"
         "3 -> 24\n"},
    };
    TempDir dir;
    dir.makeDirectory("work");
    dir.write("x.tar", "abc");
    dir.write("notes.txt", "hello world, hello words\n");
    // The length is given because the first byte is zero and would otherwise end the string.
    dir.write("bin.tar", std::string("\0\1\2\3\xff", 5));
    dir.write("junk", "not an archive\n");
    // The list has no byte 26 to end it, so this archive stops inside its text part and reading it
    // must give exit code 1.
    dir.write("cut.zk", "zelko -0\r\n3\tx\r\n");
    for (const Step& step : steps) {
        // The steps in work reach the archive as ../a.zk, while the stored names are resolved
        // against work. That is why the first such step extracts and the second finds the files
        // and compares them.
        std::string where =
            std::string(step.directory).empty() ? dir.path() : dir.file(step.directory);
        std::string what;
        for (const std::string& a : step.args) what += a + " ";
        // Shows the arguments and directory of the failing step, since the checks below are the
        // same for each one.
        SCOPED_TRACE(what + "in " + step.directory);
        RunResult r = runZelko(step.args, {where, step.input});
        EXPECT_EQ(r.exitCode, step.exitCode) << r.err;
        EXPECT_EQ(withoutSpeed(r.out), step.out);
    }
    // The steps compare only printed text and exit codes, so this confirms that extraction wrote
    // the right bytes, after the text had been stored in transformed form.
    EXPECT_EQ(dir.read("work/notes.txt"), "hello world, hello words\n");
}

}  // namespace
}  // namespace zelko::test
