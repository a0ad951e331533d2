// Command-line parsing: the option, the archive name and the names to store.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelko {
namespace {

TEST(CommandLine, Parses) {
    struct Case {
        std::vector<const char*> args;  // after the program name
        CommandLine::Verdict verdict;
        char level;
        const char* archive;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {{}, CommandLine::ShowUsage, '4', "", {}},
        {{"a.zk"}, CommandLine::Run, '4', "a.zk", {}},
        {{"-0", "a.zk", "x", "y"}, CommandLine::Run, '0', "a.zk", {"x", "y"}},
        {{"-9xyz", "a.zk"}, CommandLine::Run, '9', "a.zk", {}},
        {{"a.zk", "-5"}, CommandLine::Run, '4', "a.zk", {"-5"}},
        {{"-x", "a.zk"}, CommandLine::BadOption, 'x', "", {}},
        {{"-", "a.zk"}, CommandLine::BadOption, '\0', "", {}},
        {{"-3"}, CommandLine::MissingArchive, '3', "", {}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"zelko"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine parsed = parseCommandLine(int(argv.size()), argv.data());
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(parsed.verdict, c.verdict) << what;
        EXPECT_EQ(parsed.levelCharacter, c.level) << what;
        EXPECT_EQ(parsed.archiveName, c.archive) << what;
        EXPECT_EQ(parsed.names, c.names) << what;
    }
}

}  // namespace
}  // namespace zelko
