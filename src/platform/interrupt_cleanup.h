// Removal of a run's temporary files when SIGINT, SIGTERM or SIGHUP ends it.
// The handler can reach only a table of names made ready beforehand; that
// table is the one process-wide state here, as a signal handler needs it.
#pragma once

#include <signal.h>

#include <string>

namespace zelko {

// Installs the handler for SIGINT, SIGTERM and SIGHUP (leaving alone those
// ignored at start, as under nohup) and ignores SIGXFSZ, so that a file size
// limit shows as a write error. The handler unlinks every armed name, then
// ends the process by the same signal with its default action.
void installInterruptCleanup();

// In a child process forked from the run: the signals the handler took get
// their default actions again, as the names are the parent's to remove.
void dropInterruptCleanup();

// Holds the three signals back while alive, so that a file is never there
// without its table entry.
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t previous_;
};

// One entry of the table: while armed, an interrupt unlinks name in its
// directory. The directory descriptor must stay open while armed.
class RemovalOnInterrupt {
  public:
    RemovalOnInterrupt() = default;
    ~RemovalOnInterrupt() { disarm(); }
    RemovalOnInterrupt(const RemovalOnInterrupt&) = delete;
    RemovalOnInterrupt& operator=(const RemovalOnInterrupt&) = delete;

    // False when the table is full or the name too long for it.
    bool arm(int directoryFd, const std::string& name);
    void disarm();

  private:
    int slot_ = -1;
};

}  // namespace zelko
