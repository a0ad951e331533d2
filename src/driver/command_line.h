// The command line: an optional level option, the archive name, file names.
#pragma once

#include <string>
#include <vector>

namespace zelko {

struct CommandLine {
    enum Verdict {
        ShowUsage,       // no arguments: the usage text, exit code 0
        BadOption,       // the level character is not 0..9
        MissingArchive,  // an option without an archive name
        Run,
    };
    Verdict verdict = ShowUsage;
    char levelCharacter = '4';
    std::string archiveName;
    std::vector<std::string> names;  // files to store, as given
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The usage text on standard output.
void printUsage();

// "Bad option" on standard error, with the level character shown as a blank
// when it is not printable ASCII.
void reportBadOption(char levelCharacter);

}  // namespace zelko
