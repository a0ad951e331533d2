// The whole program behind main: parse the command line, write the built-in
// dictionary, then create or read the archive.
#include "driver/program.h"

#include <new>

#include "driver/archive_driver.h"
#include "driver/command_line.h"
#include "driver/messages.h"
#include "model/primitives/aligned_array.h"
#include "platform/wall_clock.h"
#include "text/dictionary/built_in_dictionary.h"

namespace zelko {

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
        case CommandLine::Run:
            break;
    }

    // Every run past the option check leaves the built-in dictionary in the
    // working directory, before the archive is touched. Nothing depends on
    // the file, so a run that cannot write it goes on.
    if (!writeBuiltInDictionary(kBuiltInDictionaryPath)) {
        reportSystemError(kBuiltInDictionaryPath);
    }

    // Whatever the run was making is taken away as the stack unwinds: the
    // new archive's temporary file, a member's temporary file.
    try {
        return runArchiver(commandLine, startMs);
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
