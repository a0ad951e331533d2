// Parsing the command line, and the usage and option messages.
#include "driver/command_line.h"

#include <cstdio>

#include "driver/messages.h"

namespace zelko {

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    int next = 1;
    if (next >= argc) return commandLine;
    if (argv[next][0] == '-') {
        // Only the second character counts; the rest of the option is ignored.
        commandLine.levelCharacter = argv[next][1];
        ++next;
        char c = commandLine.levelCharacter;
        if (c < '0' || c > '9') {
            commandLine.verdict = CommandLine::BadOption;
            return commandLine;
        }
    }
    if (next >= argc) {
        commandLine.verdict = CommandLine::MissingArchive;
        return commandLine;
    }
    commandLine.archiveName = argv[next++];
    commandLine.names.assign(argv + next, argv + argc);
    commandLine.verdict = CommandLine::Run;
    return commandLine;
}

void printUsage() {
    std::printf(
        "zelko archiver: context-mixing file compression\n"
        "\n"
        "To compress:\n"
        "  zelko -level archive files... (archive will be created)\n"
        "or (Windows):\n"
        "  dir/b | zelko archive  (file names read from input)\n"
        "\n"
        "level: -0 = store, -1 -2 -3 = faster (uses 21, 28, 42 MB)\n"
        "-4 -5 -6 -7 -8 = smaller (uses 120, 225, 450, 900, 1800 MB)\n"
        "level -%d is default\n"
        "\n"
        "To extract or compare:\n"
        "  zelko archive  (extracts to stored names)\n"
        "\n"
        "To view contents: more < archive\n"
        "\n",
        4);
}

void reportBadOption(char levelCharacter) {
    unsigned char c = static_cast<unsigned char>(levelCharacter);
    reportError("Bad option -%c (use -0 to -9)\n", c < 32 || c >= 128 ? ' ' : char(c));
}

}  // namespace zelko
