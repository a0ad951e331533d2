// The whole program behind main: parse the command line, then run a command,
// or write the built-in dictionary and create or read the archive.
#include "driver/program.h"

#include <new>

#include "driver/archive_driver.h"
#include "driver/command_line.h"
#include "driver/messages.h"
#include "driver/read_commands.h"
#include "model/primitives/aligned_array.h"
#include "platform/wall_clock.h"
#include "text/dictionary/built_in_dictionary.h"

namespace zelko {

namespace {

// A run that passed the command-line checks. The commands leave nothing in
// the working directory but what they extract: decoding takes the built-in
// dictionary from memory.
int runCommand(const CommandLine& commandLine, int64_t startMs) {
    switch (commandLine.command) {
        case CommandLine::Help:
            printHelp();
            return 0;
        case CommandLine::Version:
            printVersion();
            return 0;
        case CommandLine::List:
            return runList(commandLine);
        case CommandLine::Test:
            return runTest(commandLine);
        case CommandLine::Extract:
        case CommandLine::StandardOutput:
            return runExtract(commandLine);
        case CommandLine::Archive:
            break;
    }

    // Every run past the option check leaves the built-in dictionary in the
    // working directory, before the archive is touched. Nothing depends on
    // the file, so a run that cannot write it goes on.
    if (!writeBuiltInDictionary(kBuiltInDictionaryPath)) {
        reportSystemError(kBuiltInDictionaryPath);
    }
    return runArchiver(commandLine, startMs);
}

}  // namespace

int runProgram(int argc, const char* const* argv) {
    int64_t startMs = wallClockMilliseconds();
    CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.verdict) {
        case CommandLine::ShowUsage:
            printUsage();
            return 0;
        case CommandLine::BadOption:
            reportBadOption(commandLine.levelCharacter);
            return 1;
        case CommandLine::MissingArchive:
            printUsage();
            return 1;
        case CommandLine::BadCommand:
            reportBadCommand(commandLine);
            return 1;
        case CommandLine::Run:
            break;
    }

    // Whatever the run was making is taken away as the stack unwinds: the
    // new archive's temporary file, a member's temporary file.
    try {
        return runCommand(commandLine, startMs);
    } catch (const RunFailure&) {
        return 1;
    } catch (const OutOfMemory&) {
        reportError("Out of memory\n");
        return 1;
    } catch (const std::bad_alloc&) {
        reportError("Out of memory\n");
        return 1;
    }
}

}  // namespace zelko
