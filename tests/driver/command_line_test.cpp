// Command-line parsing: the option, the archive name and the names to store,
// and the command words with their options.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelko {
namespace {

// The array ends at its count with no null pointer after it, so parseCommandLine has to go by the
// count it is given.
CommandLine parse(const std::vector<const char*>& args) {
    std::vector<const char*> argv{"zelko"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLine, Parses) {
    struct Case {
        std::vector<const char*> args;  // after the program name
        CommandLine::Verdict verdict;
        // What this holds depends on the verdict: the level in force, '4' when none is given, or
        // for BadOption the character after the dash. A lone - therefore gives '\0', the end of
        // its string.
        char level;
        const char* archive;
        std::vector<std::string> names;
    };
    // A level is looked for in the first word. After -0 the next word is the archive even when it
    // is -x, and words after the archive, such as -5, are names. One digit makes the level, the
    // rest of -9xyz being ignored, whereas a command word must match whole, so -xf and --lists are
    // bad options.
    const std::vector<Case> cases = {
        {{}, CommandLine::ShowUsage, '4', "", {}},
        {{"a.zk"}, CommandLine::Run, '4', "a.zk", {}},
        {{"-0", "a.zk", "x", "y"}, CommandLine::Run, '0', "a.zk", {"x", "y"}},
        {{"-9xyz", "a.zk"}, CommandLine::Run, '9', "a.zk", {}},
        {{"a.zk", "-5"}, CommandLine::Run, '4', "a.zk", {"-5"}},
        {{"a.zk", "-x"}, CommandLine::Run, '4', "a.zk", {"-x"}},
        {{"-0", "-x", "y"}, CommandLine::Run, '0', "-x", {"y"}},
        {{"-q", "a.zk"}, CommandLine::BadOption, 'q', "", {}},
        {{"-xf", "a.zk"}, CommandLine::BadOption, 'x', "", {}},
        {{"--lists", "a.zk"}, CommandLine::BadOption, '-', "", {}},
        {{"-", "a.zk"}, CommandLine::BadOption, '\0', "", {}},
        {{"-3"}, CommandLine::MissingArchive, '3', "", {}},
    };
    for (const Case& c : cases) {
        CommandLine parsed = parse(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(parsed.verdict, c.verdict) << what;
        // Archive is the command here even when the line is refused or empty, so the verdict has
        // to be looked at before the command.
        EXPECT_EQ(parsed.command, CommandLine::Archive) << what;
        EXPECT_EQ(parsed.levelCharacter, c.level) << what;
        EXPECT_EQ(parsed.archiveName, c.archive) << what;
        EXPECT_EQ(parsed.names, c.names) << what;
    }
}

TEST(CommandLine, ParsesCommandWords) {
    struct Case {
        std::vector<const char*> args;
        CommandLine::Command command;
        const char* archive;
        std::vector<std::string> names;
        bool force;
        const char* directory;
    };
    // Options stand between the command word and the archive, in either order. -C and --directory
    // take the next word as their value, --directory= the rest of its own. The word after --help
    // is not kept as an archive.
    const std::vector<Case> cases = {
        {{"-h"}, CommandLine::Help, "", {}, false, ""},
        {{"--help", "a.zk"}, CommandLine::Help, "", {}, false, ""},
        {{"--version"}, CommandLine::Version, "", {}, false, ""},
        {{"-l", "a.zk"}, CommandLine::List, "a.zk", {}, false, ""},
        {{"--test", "a.zk"}, CommandLine::Test, "a.zk", {}, false, ""},
        {{"-x", "a.zk"}, CommandLine::Extract, "a.zk", {}, false, ""},
        {{"--extract", "-f", "-C", "out", "a.zk", "docs", "x"},
         CommandLine::Extract,
         "a.zk",
         {"docs", "x"},
         true,
         "out"},
        {{"-x", "--directory=d/e", "--force", "a.zk"},
         CommandLine::Extract,
         "a.zk",
         {},
         true,
         "d/e"},
        {{"-x", "--directory", "d", "a.zk"}, CommandLine::Extract, "a.zk", {}, false, "d"},
        // After the archive name every word is a member, and -- ends the options.
        {{"-x", "a.zk", "-f"}, CommandLine::Extract, "a.zk", {"-f"}, false, ""},
        {{"-x", "--", "-f", "x"}, CommandLine::Extract, "-f", {"x"}, false, ""},
        {{"-c", "a.zk", "x"}, CommandLine::StandardOutput, "a.zk", {"x"}, false, ""},
        {{"--stdout", "-", "x"}, CommandLine::StandardOutput, "-", {"x"}, false, ""},
    };
    for (const Case& c : cases) {
        CommandLine parsed = parse(c.args);
        std::string what;
        for (const char* a : c.args) what += std::string(a) + " ";
        // On an unexpected refusal, problem adds the parser's own reason to the failure message.
        EXPECT_EQ(parsed.verdict, CommandLine::Run) << what << parsed.problem;
        EXPECT_EQ(parsed.command, c.command) << what;
        EXPECT_EQ(parsed.archiveName, c.archive) << what;
        EXPECT_EQ(parsed.names, c.names) << what;
        EXPECT_EQ(parsed.force, c.force) << what;
        EXPECT_EQ(parsed.directory, c.directory) << what;
    }
}

TEST(CommandLine, RefusesCommandWordsUsedWrongly) {
    struct Case {
        std::vector<const char*> args;
        const char* problem;
    };
    // The message opens with the command word as typed, -l or --test. Options are checked against
    // their command, so -C, good for -x, is unknown to -c. A missing directory is reported ahead
    // of a missing archive, as -x -C lacks both, and an empty value after = counts as missing. An
    // earlier -C out does not excuse a later -C without a value.
    const std::vector<Case> cases = {
        {{"-l"}, "zelko -l: no archive named"},
        {{"-x", "-f"}, "zelko -x: no archive named"},
        {{"-l", "a.zk", "x"}, "zelko -l: takes one archive and nothing after it"},
        {{"--test", "a.zk", "x"}, "zelko --test: takes one archive and nothing after it"},
        {{"-l", "-f", "a.zk"}, "zelko -l: unknown option -f"},
        {{"-c", "-C", "d", "a.zk"}, "zelko -c: unknown option -C"},
        {{"-x", "-q", "a.zk"}, "zelko -x: unknown option -q"},
        {{"-x", "-C"}, "zelko -x: -C needs a directory"},
        {{"-x", "-C", "out", "-C"}, "zelko -x: -C needs a directory"},
        {{"-x", "-C", "out", "--directory"}, "zelko -x: --directory needs a directory"},
        {{"-x", "--directory=", "a.zk"}, "zelko -x: --directory= needs a directory"},
    };
    for (const Case& c : cases) {
        CommandLine parsed = parse(c.args);
        EXPECT_EQ(parsed.verdict, CommandLine::BadCommand) << c.problem;
        EXPECT_EQ(parsed.problem, c.problem);
    }
}

}  // namespace
}  // namespace zelko
