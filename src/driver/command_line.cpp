// Parsing the command line, and the usage, help, version and option messages.
#include "driver/command_line.h"

#include <cstdio>
#include <cstring>

#include "driver/messages.h"

#ifndef ZELKO_VERSION
#error "ZELKO_VERSION comes from the CMake project"
#endif

namespace zelko {

namespace {

// One row of the command table: both spellings of a word and the command they select. Parsing
// hands out pointers to these rows, so they have to outlive the call, as the file-level table
// does.
struct CommandWord {
    const char* shortForm;
    const char* longForm;
    CommandLine::Command command;
};

// A first argument is a command only when it is one of these words exactly;
// any other word starting with '-' is read as the level option.
const CommandWord kCommandWords[] = {
    {"-h", "--help", CommandLine::Help},       {"-V", "--version", CommandLine::Version},
    {"-l", "--list", CommandLine::List},       {"-t", "--test", CommandLine::Test},
    {"-x", "--extract", CommandLine::Extract}, {"-c", "--stdout", CommandLine::StandardOutput},
};

// Compares whole words, so "-list" matches no row; it comes back null and the caller then reads it
// as a level option with the character 'l', which is refused.
const CommandWord* findCommandWord(const char* word) {
    for (const CommandWord& c : kCommandWords) {
        if (std::strcmp(word, c.shortForm) == 0 || std::strcmp(word, c.longForm) == 0) return &c;
    }
    return nullptr;
}

// compare() clamps the count to the text's length, so a text shorter than the prefix compares
// unequal instead of throwing.
bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The command's options, archive name and members, from argv[next] on.
void parseCommand(CommandLine& commandLine, int next, int argc, const char* const* argv) {
    // The word as typed, so that a problem names the spelling the user chose, -x or --extract.
    const std::string word = argv[next - 1];
    // Replaces the Run verdict the caller has already set. Fields filled in before the problem was
    // met keep their values, so the verdict must be checked before they are used.
    auto fail = [&](const std::string& problem) {
        commandLine.verdict = CommandLine::BadCommand;
        commandLine.problem = "zelko " + word + ": " + problem;
    };
    const bool extracting = commandLine.command == CommandLine::Extract;
    for (; next < argc; ++next) {
        std::string option = argv[next];
        // Stepping past "--" lets an archive name start with '-'.
        if (option == "--") {
            ++next;
            break;
        }
        // An empty argument or a lone "-" counts as the archive name. Options end here for good:
        // in "-x a -f", -f is a member name.
        if (option.size() < 2 || option[0] != '-') break;
        if (extracting && (option == "-f" || option == "--force")) {
            commandLine.force = true;
        } else if (extracting && (option == "-C" || option == "--directory" ||
                                  startsWith(option, "--directory="))) {
            // A -C given earlier does not stand in for a missing one.
            size_t equals = option.find('=');
            std::string directory;
            // "--directory=out" has its '=' at index 11, so the directory is "out". Otherwise the
            // next argument is taken whatever it looks like: "-C -f" extracts into "-f".
            if (equals != std::string::npos) {
                directory = option.substr(equals + 1);
            } else if (next + 1 < argc) {
                directory = argv[++next];
            }
            // Catches "--directory=", an empty argument after -C, and -C as the last word. When
            // several directories are given, the last one stands.
            if (directory.empty()) return fail(option + " needs a directory");
            commandLine.directory = directory;
        } else {
            return fail("unknown option " + option);
        }
    }
    // Equality is enough: each step forward is guarded by a check against argc, so next never
    // passes it.
    if (next == argc) return fail("no archive named");
    commandLine.archiveName = argv[next++];
    // With nothing after the archive name the range is empty, and so is names.
    commandLine.names.assign(argv + next, argv + argc);
    const bool takesMembers = extracting || commandLine.command == CommandLine::StandardOutput;
    if (!takesMembers && !commandLine.names.empty())
        return fail("takes one archive and nothing after it");
    commandLine.verdict = CommandLine::Run;
}

}  // namespace

// Tries a command word first, then a level option, then plain names. "zelko -9 a b" gives level
// character '9', archive "a" and names {"b"}; "zelko a" keeps the default '4'. With no arguments
// the default verdict, ShowUsage, is returned.
CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    int next = 1;
    if (next >= argc) return commandLine;
    if (const CommandWord* word = findCommandWord(argv[next])) {
        commandLine.command = word->command;
        // Help and version need nothing further and ignore what follows.
        commandLine.verdict = CommandLine::Run;
        if (word->command != CommandLine::Help && word->command != CommandLine::Version)
            parseCommand(commandLine, next + 1, argc, argv);
        return commandLine;
    }
    // An empty argument has '\0' here and so becomes the archive name.
    if (argv[next][0] == '-') {
        // Only the second character counts; the rest of the option is ignored.
        commandLine.levelCharacter = argv[next][1];
        ++next;
        // The character is stored before it is checked because reportBadOption() needs the refused
        // one. A lone "-" yields '\0', which fails the range check.
        char c = commandLine.levelCharacter;
        if (c < '0' || c > '9') {
            commandLine.verdict = CommandLine::BadOption;
            return commandLine;
        }
    }
    // Reached only after a valid level option with nothing behind it, such as "zelko -5".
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
    // The 4 passed at the end fills the "level -%d is default" line and must agree with the
    // initial levelCharacter in CommandLine.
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

void printHelp() {
    printUsage();
    // This text is itself the format string, so a percent sign added to it would have to be
    // doubled.
    std::printf(
        "A directory named for storing is stored with every regular file under it.\n"
        "\n"
        "Commands (the first argument; options follow it, then the archive):\n"
        "  zelko -l archive       list the stored files, their sizes and the level\n"
        "  zelko -t archive       decode every file and report whether it comes back\n"
        "                         whole; writes nothing\n"
        "  zelko -x [-f] [-C dir] archive [member...]\n"
        "                         extract every file, or the members named (a\n"
        "                         directory name picks every file under it); never\n"
        "                         compares and never overwrites, unless -f is given\n"
        "  zelko -c archive [member...]\n"
        "                         write the files' bytes to standard output\n"
        "  zelko -h               this text\n"
        "  zelko --version        the program's version\n"
        "\n"
        "Long forms: --list --test --extract --force --directory=dir --stdout --help;\n"
        "-- ends the options. Messages of the commands go to standard error.\n");
}

void printVersion() { std::printf("zelko %s\n", ZELKO_VERSION); }

void reportBadOption(char levelCharacter) {
    // Where char is signed, bytes from 128 up are negative; the cast makes the range test see 195
    // for byte 0xC3, which is then shown as a blank.
    unsigned char c = static_cast<unsigned char>(levelCharacter);
    reportError("Bad option -%c (use -0 to -9)\n", c < 32 || c >= 128 ? ' ' : char(c));
}

void reportBadCommand(const CommandLine& commandLine) {
    // The problem can quote the user's own arguments, so it goes through %s: a '%' in it must not
    // be read as a format.
    reportError("%s (see zelko --help)\n", commandLine.problem.c_str());
}

}  // namespace zelko
