// Program entry: parse the command line, then create or read the archive.
#include <csignal>

#include "driver/archive_driver.h"
#include "driver/command_line.h"
#include "platform/wall_clock.h"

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

    // The built-in dictionary is to be written to "./temp_QORT_dict1.dic"
    // here, on every run past the option check, before the archive is touched.

    return runArchiver(commandLine, startMs);
}
