// Program entry.
#include <csignal>

#include "driver/program.h"

int main(int argc, char** argv) {
    // A closed pager must not kill a run in the middle of an archive.
    std::signal(SIGPIPE, SIG_IGN);
    return zelko::runProgram(argc, argv);
}
