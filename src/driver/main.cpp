// Program entry: parse the command line, then create or read the archive.
#include <csignal>

#include "driver/archive_driver.h"
#include "driver/command_line.h"
#include "driver/messages.h"
#include "platform/wall_clock.h"
#include "text/dictionary/built_in_dictionary.h"

int main(int argc, char** argv) {
    using namespace zelko;
    int64_t startMs = wallClockMilliseconds();
    // A closed pager must not kill a run in the middle of an archive.
    std::signal(SIGPIPE, SIG_IGN);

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

    return runArchiver(commandLine, startMs);
}
