// Reading a data region again up to each likely end, as reading an archive
// does when bytes may follow it: decoded once as far as the readings agree,
// then finished for each end in a child process.
#include "driver/data_end.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/member_decoding.h"
#include "driver/messages.h"
#include "model/primitives/aligned_array.h"
#include "platform/byte_io.h"
#include "platform/interrupt_cleanup.h"
#include "platform/temporary_file.h"

namespace zelko {

namespace {

// How far below where the first reading's decoder stopped the true end is
// looked for. That decoder reads the same as one that knows the end until
// the first byte after the end enters its window, so it has taken at least
// that byte; from there the bytes after the end lead its last bits astray,
// and it stops mostly up to 7 bytes further, rarely more than 16.
constexpr int64_t kEndWindow = 24;

// A new temporary file for the bytes of member; one that cannot be made
// ends the run.
OwnedFile temporaryFileFor(const TextPartMember& member) {
    OwnedFile file(openTemporaryFile());
    if (file == nullptr) {
        reportNoTemporaryFile(member.name, errno);
        endRunWithFailure();
    }
    return file;
}

// Decodes the data region as if it ended after end of its bytes, writing the
// wanted members from first on to new temporary files in bytes. True when
// the reading holds: every member restored, the stream ended as written.
bool readUpTo(FILE* archive, const TextPart& text, int64_t end, size_t first,
              const std::vector<bool>& wanted, std::vector<OwnedFile>& bytes) {
    MemberDecoder decoder(archive, text, end, true);
    for (size_t m = 0; m < text.members.size(); ++m) {
        if (m >= first && wanted[m]) bytes[m] = temporaryFileFor(text.members[m]);
        if (decoder.decodeNext(text.members[m], bytes[m].get()) != MemberOutcome::Whole)
            return false;
    }
    return decoder.coder().endsAsWritten();
}

// The search before any reading: nothing found, and the members that read
// the same up to every end, as a member whose decoding ended before the
// lowest end was read does.
DataEnd searchStart(const TextPart& text, const EndCandidates& candidates,
                    const FirstReading& first) {
    const size_t count = text.members.size();
    DataEnd found;
    found.uncertain.assign(count, false);
    found.bytes.resize(count);
    if (candidates.ends.empty()) return found;
    const int64_t lowest = *std::min_element(candidates.ends.begin(), candidates.ends.end());
    while (found.firstAffected < first.memberEnds.size() &&
           first.memberEnds[found.firstAffected] <= lowest)
        ++found.firstAffected;
    return found;
}

// The readings weighed in the candidates' order: the first takeable end whose
// reading holds is taken; a later one that holds and gives a member
// otherwise leaves that member uncertain, and once no member is certain no
// more are read. A member's bytes may be left out of every reading (null)
// where they are alike in all.
class EndTally {
  public:
    EndTally(DataEnd& found, size_t takeable, const std::vector<bool>& wanted)
        : found_(found), takeable_(takeable), wanted_(wanted) {}

    // Whether the reading of candidate c is still wanted.
    bool wants(size_t c) const { return !settled_ && (found_.end >= 0 || c < takeable_); }

    void add(int64_t end, bool holds, std::vector<OwnedFile> bytes) {
        if (!holds) return;
        if (found_.end < 0) {
            found_.end = end;
            found_.bytes = std::move(bytes);
            return;
        }
        bool anyCertain = false;
        for (size_t m = found_.firstAffected; m < wanted_.size(); ++m) {
            if (!wanted_[m]) continue;
            FILE* taken = found_.bytes[m].get();
            if (!found_.uncertain[m] && taken != nullptr && !sameBytes(taken, bytes[m].get()))
                found_.uncertain[m] = true;
            anyCertain = anyCertain || !found_.uncertain[m];
        }
        settled_ = !anyCertain;
    }

  private:
    DataEnd& found_;
    size_t takeable_;
    const std::vector<bool>& wanted_;
    bool settled_ = false;
};

// Reads up to each end from candidate from on that the tally wants, each
// from the data's start.
void rereadEnds(FILE* archive, const TextPart& text, const EndCandidates& candidates,
                size_t firstAffected, const std::vector<bool>& wanted, EndTally& tally,
                size_t from) {
    for (size_t c = from; c < candidates.ends.size() && tally.wants(c); ++c) {
        std::vector<OwnedFile> bytes(text.members.size());
        const bool holds =
            readUpTo(archive, text, candidates.ends[c], firstAffected, wanted, bytes);
        tally.add(candidates.ends[c], holds, std::move(bytes));
    }
}

// About what a child costs until one is timed: the fork copies the page
// tables, and the child every page of the tables it writes (about 10 ms at
// level 1, 25 ms at level 4, 60 ms at level 8).
// Costs are processor time, which other processes' turns do not lengthen.
constexpr std::chrono::nanoseconds kChildCost = std::chrono::milliseconds(25);

#ifdef ZELKO_FUZZING
constexpr bool kFuzzing = true;
#else
constexpr bool kFuzzing = false;
#endif

// The processor time the calling thread has taken.
std::chrono::nanoseconds threadTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::chrono::nanoseconds processorTime(const rusage& usage) {
    using std::chrono::microseconds;
    using std::chrono::seconds;
    return seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// How a child ends its reading; any other end is a fault.
constexpr int kReadingHolds = 64;
constexpr int kReadingFails = 65;
constexpr int kReadingSaidWhy = 66;  // the run fails, for a reason the child gave

// Writes the bytes of from, from its start, over to's.
bool copyBytes(FILE* from, FILE* to) {
    std::rewind(from);
    bool written = true;
    for (int c; written && (c = readByte(from)) != EOF;) written = writeByte(c, to) != EOF;
    return written && std::fflush(to) == 0;
}

// Writes the bytes of from, from its start, at the end of to.
bool appendBytes(FILE* from, FILE* to) {
    return fseeko(to, 0, SEEK_END) == 0 && copyBytes(from, to);
}

// The readings up to every candidate end, decoded once up to where they part:
// a reading up to end E reads as one up to any end from the lowest, L, on
// until its decoder first asks for byte L. There the parent forks one child
// per end in turn; each reads on with its own end, its members' bytes from
// then on going to files the parent made for it, and tells by its exit code
// whether its reading holds. The parent reads no further. Where a child
// costs more than reading the shared part again, the ends left are read from
// the start instead. Reading runs on one thread (decoding sessions start
// none), so the child lacks none.
class SharedReading : public ReadLimitListener {
  public:
    SharedReading(FILE* archive, const std::string& archiveName, const TextPart& text,
                  const EndCandidates& candidates, const std::vector<bool>& wanted, DataEnd& found,
                  EndReadings readings)
        : readings_(readings),
          tally_(found, candidates.takeable, wanted),
          archive_(archive),
          archiveName_(archiveName),
          text_(text),
          candidates_(candidates),
          wanted_(wanted),
          found_(found),
          prefix_(text.members.size()) {}

    // Reads up to every candidate end the search weighs, into found.
    void run() {
        const std::vector<TextPartMember>& members = text_.members;
        for (size_t m = found_.firstAffected; m < members.size(); ++m) {
            if (wanted_[m]) prefix_[m] = temporaryFileFor(members[m]);
        }
        const int64_t lowest = *std::min_element(candidates_.ends.begin(), candidates_.ends.end());
        bool holds = true;
        started_ = threadTime();
        try {
            MemberDecoder decoder(archive_, text_, lowest, true, this);
            decoder_ = &decoder;
            for (member_ = 0; member_ < members.size() && holds; ++member_) {
                holds = decoder.decodeNext(members[member_], prefix_[member_].get()) ==
                        MemberOutcome::Whole;
            }
            holds = holds && decoder.coder().endsAsWritten();
        } catch (const Parted&) {
            rereadEnds(archive_, text_, candidates_, found_.firstAffected, wanted_, tally_,
                       rereadFrom_);
            return;
        } catch (...) {
            if (!inChild_) throw;
            endChild(failureSaid() ? kReadingSaidWhy : EXIT_FAILURE);
        }
        if (inChild_) endChild(holds ? kReadingHolds : kReadingFails);
        // Ended before byte L, the reading cannot have ended as written, and
        // every candidate's reading is this one.
    }

    int64_t limitReached() override {
        // A child is forked while it costs less than reading again from the
        // start; the ends left are read so.
        using std::chrono::nanoseconds;
        const nanoseconds shared = threadTime() - started_;
        nanoseconds childCost = readings_ == EndReadings::Cheapest ? kChildCost : nanoseconds(0);
        // Nothing buffered may be written twice, by the parent and a child.
        std::fflush(nullptr);
        const int archiveFd = fileno(archive_);
        const off_t archiveAt = ::lseek(archiveFd, 0, SEEK_CUR);
        FILE* copy = decoder_ != nullptr ? decoder_->formBeingCopied() : nullptr;
        const off_t copied = copy != nullptr ? ::lseek(fileno(copy), 0, SEEK_CUR) : 0;
        // The member being decoded and those after it differ by the end.
        const size_t from = std::max(member_, found_.firstAffected);
        const std::vector<int64_t>& ends = candidates_.ends;
        for (size_t c = 0; c < ends.size() && tally_.wants(c); ++c) {
            if (childCost > shared) {
                rereadFrom_ = c;
                break;
            }
            const nanoseconds childStarted = threadTime();
            std::vector<OwnedFile> tails(text_.members.size());
            for (size_t m = from; m < tails.size(); ++m) {
                if (wanted_[m]) tails[m] = temporaryFileFor(text_.members[m]);
            }
            pid_t child = -1;
            {
                InterruptsHeld held;
                child = ::fork();
                if (child == 0) dropInterruptCleanup();
            }
            if (child == 0) {
                inChild_ = true;
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                // Open files share their offsets with the parent's: each is
                // put back where the parent stopped, and the members' bytes
                // go to the child's own files.
                bool ready = ::lseek(archiveFd, archiveAt, SEEK_SET) == archiveAt;
                if (copy != nullptr)
                    ready = ready && ::ftruncate(fileno(copy), copied) == 0 &&
                            ::lseek(fileno(copy), copied, SEEK_SET) == copied;
                for (size_t m = from; m < tails.size() && ready; ++m) {
                    if (tails[m] != nullptr)
                        ready = ::dup2(fileno(tails[m].get()), fileno(prefix_[m].get())) >= 0;
                }
                if (!ready) {
                    reportSystemError(archiveName_);
                    endChild(kReadingSaidWhy);
                }
                return ends[c];
            }
            if (child < 0) {
                reportError("Archive %s: cannot read it up to its likely ends: %s\n",
                            archiveName_.c_str(), std::strerror(errno));
                endRunWithFailure();
            }
            rusage usage{};
            tally_.add(ends[c], childHolds(child, ends[c], usage), std::move(tails));
            if (readings_ == EndReadings::Cheapest)
                childCost = threadTime() - childStarted + processorTime(usage);
            if (readings_ == EndReadings::FirstInChild) childCost = nanoseconds::max();
        }
        ::lseek(archiveFd, archiveAt, SEEK_SET);
        // The bytes taken: each member's from the shared part, then its own.
        if (found_.end >= 0) {
            for (size_t m = found_.firstAffected; m < prefix_.size(); ++m) {
                if (!wanted_[m]) continue;
                if (m >= from && !appendBytes(found_.bytes[m].get(), prefix_[m].get())) {
                    reportNoTemporaryFile(text_.members[m].name, errno);
                    endRunWithFailure();
                }
                found_.bytes[m] = std::move(prefix_[m]);
            }
        }
        throw Parted{};
    }

  private:
    // Thrown in the parent once the readings have parted, to go no further.
    struct Parted {};

    // In a child, after its reading: its bytes written out, it ends with code.
    [[noreturn]] void endChild(int code) {
        for (size_t m = 0; m < prefix_.size(); ++m) {
            if (prefix_[m] != nullptr && std::fflush(prefix_[m].get()) != 0) {
                reportNoTemporaryFile(text_.members[m].name, errno);
                code = kReadingSaidWhy;
            }
        }
        ::_exit(code);
    }

    // In a child, while an exception ends its reading: whether the reason is
    // said, as the run would say it.
    static bool failureSaid() {
        try {
            throw;
        } catch (const RunFailure&) {
            return true;
        } catch (const OutOfMemory&) {
        } catch (const std::bad_alloc&) {
        } catch (...) {
            return false;
        }
        reportError("Out of memory\n");
        return true;
    }

    // Waits for the child reading up to end: whether its reading holds, and
    // in usage what it took. A child that failed ends the run, said as why.
    bool childHolds(pid_t child, int64_t end, rusage& usage) {
        int status = 0;
        while (::wait4(child, &status, 0, &usage) < 0) {
            if (errno != EINTR) {
                reportSystemError(archiveName_);
                endRunWithFailure();
            }
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == kReadingHolds) return true;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kReadingFails) return false;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kReadingSaidWhy) endRunWithFailure();
        if (WIFSIGNALED(status)) {
            reportError("Archive %s: the reading up to byte %" PRId64
                        " of its data was ended by signal %d (%s)\n",
                        archiveName_.c_str(), end, WTERMSIG(status), strsignal(WTERMSIG(status)));
        } else {
            reportError("Archive %s: the reading up to byte %" PRId64
                        " of its data failed with exit code %d\n",
                        archiveName_.c_str(), end, WEXITSTATUS(status));
        }
        // A fuzzer sees only the parent: the child's fault must crash it.
        if (kFuzzing) std::abort();
        endRunWithFailure();
    }

    EndReadings readings_;
    EndTally tally_;
    std::chrono::nanoseconds started_{0};
    // The first end read from the start once the children stop.
    size_t rereadFrom_ = SIZE_MAX;
    FILE* archive_;
    const std::string& archiveName_;
    const TextPart& text_;
    const EndCandidates& candidates_;
    const std::vector<bool>& wanted_;
    DataEnd& found_;
    // The wanted members' bytes as far as the readings agree.
    std::vector<OwnedFile> prefix_;
    const MemberDecoder* decoder_ = nullptr;  // once made
    size_t member_ = 0;                       // the member being decoded
    bool inChild_ = false;
};

}  // namespace

bool sameBytes(FILE* a, FILE* b) {
    std::rewind(a);
    std::rewind(b);
    for (;;) {
        int c = readByte(a);
        if (c != readByte(b)) return false;
        if (c == EOF) return true;
    }
}

uint64_t digestOf(FILE* bytes) {
    std::rewind(bytes);
    ByteDigest digest;
    for (int c; (c = readByte(bytes)) != EOF;) digest.add(c);
    return digest.value;
}

bool madeFileHolds(int rootFd, const std::string& name, ConfinedNewFile* pending, FILE* bytes) {
    if (pending != nullptr) return sameBytes(pending->stream(), bytes);
    OwnedFile file(openConfinedFile(rootFd, name));
    return file != nullptr && sameBytes(file.get(), bytes);
}

bool rewriteMadeFile(int rootFd, const std::string& name, ConfinedNewFile* pending, FILE* bytes) {
    if (pending != nullptr) {
        FILE* stream = pending->stream();
        std::rewind(stream);
        return ::ftruncate(fileno(stream), 0) == 0 && copyBytes(bytes, stream);
    }
    ConfinedNewFile target;
    return target.open(rootFd, name, true) && copyBytes(bytes, target.stream()) && target.commit();
}

int64_t paddingRun(FILE* archive, int64_t dataStart, int64_t archiveSize) {
    int64_t run = 0;
    int padding = -1;
    for (int64_t at = archiveSize - 1; at > dataStart; --at, ++run) {
        fseeko(archive, at, SEEK_SET);
        int c = readByte(archive);
        if (padding < 0 && c != 0 && c != 26) break;
        if (padding >= 0 && c != padding) break;
        padding = c;
    }
    return run;
}

EndSearch neededEndSearch(int32_t readsPastEnd, bool endsAsWritten, bool lastRestored) {
    if (readsPastEnd < 3) return EndSearch::AroundStop;
    if (readsPastEnd > 3 || !endsAsWritten) return EndSearch::PaddingOrLastByte;
    return lastRestored ? EndSearch::None : EndSearch::PaddingOrLastByte;
}

EndCandidates likelyEnds(int64_t dataSize, int64_t padding, int64_t consumed, EndSearch search) {
    const bool aroundStop = search == EndSearch::AroundStop;
    EndCandidates candidates;
    std::vector<int64_t>& ends = candidates.ends;
    auto add = [&](int64_t end) {
        if (end > 0 && end < dataSize && std::find(ends.begin(), ends.end(), end) == ends.end())
            ends.push_back(end);
    };
    // The coded data may itself end in bytes of the padding's value.
    for (int64_t k = 0; padding > 0 && k < 4; ++k) add(dataSize - padding + k);
    add(dataSize - 1);
    if (!aroundStop) candidates.takeable = ends.size();
    // A complete stream is read 3 bytes past its end.
    for (int64_t k : {3, 4, 2}) add(consumed - k);
    for (int64_t k = 5; k <= kEndWindow + 1; ++k) add(consumed - k);
    add(consumed - 1);
    if (aroundStop) candidates.takeable = ends.size();
    return candidates;
}

DataEnd findDataEnd(FILE* archive, const std::string& archiveName, const TextPart& text,
                    const EndCandidates& candidates, const FirstReading& first,
                    const std::vector<bool>& wanted, EndReadings readings) {
    DataEnd found = searchStart(text, candidates, first);
    if (!candidates.ends.empty())
        SharedReading(archive, archiveName, text, candidates, wanted, found, readings).run();
    return found;
}

DataEnd findDataEndByRereading(FILE* archive, const TextPart& text, const EndCandidates& candidates,
                               const FirstReading& first, const std::vector<bool>& wanted) {
    DataEnd found = searchStart(text, candidates, first);
    EndTally tally(found, candidates.takeable, wanted);
    rereadEnds(archive, text, candidates, found.firstAffected, wanted, tally, 0);
    return found;
}

std::optional<DataEnd> searchDataEnd(FILE* archive, const std::string& archiveName,
                                     const TextPart& text, int64_t archiveSize,
                                     const FirstReading& first, EndSearch search,
                                     const std::vector<bool>& wanted, int64_t& bytesAfter) {
    const int64_t dataSize = archiveSize - text.dataStart;
    const EndCandidates candidates = likelyEnds(
        dataSize, paddingRun(archive, text.dataStart, archiveSize), first.consumed, search);
    DataEnd found = findDataEnd(archive, archiveName, text, candidates, first, wanted);
    if (found.end < 0 && search != EndSearch::AroundStop) return std::nullopt;
    bytesAfter = dataSize - (found.end >= 0 ? found.end : first.consumed - 3);
    return found;
}

}  // namespace zelko
