// The command line: an optional level option, the archive name, file names;
// or one command word with its own options, the archive name and members.
#pragma once

#include <string>
#include <vector>

namespace zelko {

struct CommandLine {
    enum Verdict {
        ShowUsage,       // no arguments: the usage text, exit code 0
        BadOption,       // the level character is not 0..9
        MissingArchive,  // an option without an archive name
        BadCommand,      // a command word used wrongly; problem says how
        Run,
    };
    // What a run that passed the checks does.
    enum Command {
        Archive,  // no command word: create, or extract and compare
        Help,
        Version,
        List,
        Test,
        Extract,         // extract only, never compare
        StandardOutput,  // extract the members' bytes to standard output
    };
    Verdict verdict = ShowUsage;
    Command command = Archive;
    char levelCharacter = '4';
    std::string archiveName;
    std::vector<std::string> names;  // files to store, or members to pick
    // Options of Extract.
    bool force = false;          // replace existing files
    std::string directory = "";  // where to extract; empty: the working directory
    // What went wrong with a BadCommand, for the message.
    std::string problem;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The usage text on standard output.
void printUsage();

// The usage text and then the commands, on standard output.
void printHelp();

// The program's name and version on standard output.
void printVersion();

// "Bad option" on standard error, with the level character shown as a blank
// when it is not printable ASCII.
void reportBadOption(char levelCharacter);

// A command word used wrongly, on standard error.
void reportBadCommand(const CommandLine& commandLine);

}  // namespace zelko
