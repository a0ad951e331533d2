// Program entry.
#include <csignal>

#include "driver/program.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
    // A closed pager must not kill a run in the middle of an archive.
    std::signal(SIGPIPE, SIG_IGN);
    zelko::installInterruptCleanup();
    return zelko::runProgram(argc, argv);
}
