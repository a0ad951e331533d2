// The interrupt handler and its table of names to remove.
#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace zelko {

namespace {

// A run has at most the archive and one member under temporary names at a
// time; a few spare entries cost nothing.
constexpr int kSlots = 8;
constexpr size_t kNameBytes = 64;

struct Slot {
    bool inUse = false;  // changed only outside the handler
    int directoryFd = -1;
    char name[kNameBytes] = {};
    volatile sig_atomic_t armed = 0;
};

Slot slots[kSlots];

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeArmedNames(int signal) {
    for (Slot& slot : slots) {
        if (slot.armed) ::unlinkat(slot.directoryFd, slot.name, 0);
    }
    // SA_RESETHAND gave the signal its default action again, and SA_NODEFER
    // lets it through at once: the process ends with the signal's status.
    ::raise(signal);
}

}  // namespace

void installInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeArmedNames;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kInterrupts) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

void dropInterruptCleanup() {
    for (int signal : kInterrupts) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == removeArmedNames)
            ::signal(signal, SIG_DFL);
    }
}

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterrupts) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool RemovalOnInterrupt::arm(int directoryFd, const std::string& name) {
    disarm();
    if (name.size() >= kNameBytes) return false;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        if (slot.inUse) continue;
        slot.inUse = true;
        slot.directoryFd = directoryFd;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.armed = 1;
        slot_ = i;
        return true;
    }
    return false;
}

void RemovalOnInterrupt::disarm() {
    if (slot_ < 0) return;
    slots[slot_].armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[slot_].inUse = false;
    slot_ = -1;
}

}  // namespace zelko
