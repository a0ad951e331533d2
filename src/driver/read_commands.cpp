// List, test and extract. List reads the text part alone; test and extract
// decode the data region member by member, with standard output diverted so
// that it carries only what the command exists to print.
#include "driver/read_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/text_part.h"
#include "driver/data_end.h"
#include "driver/member_decoding.h"
#include "driver/member_pick.h"
#include "driver/messages.h"
#include "driver/thread_count.h"
#include "platform/confined_file.h"
#include "platform/file_opening.h"
#include "platform/output_diversion.h"

namespace zelko {

namespace {

// The named archive, open for reading, and its text part.
class OpenArchive {
  public:
    explicit OpenArchive(const std::string& name) : name_(name) {
        file_ = openRegularFile(name);
        if (file_ == nullptr) {
            reportSystemError(name);
            return;
        }
        text_ = readTextPart(file_);
        // The messages of a run that reads the archive.
        if (!text_) {
            reportError("%s: not a zelko file\n", name.c_str());
        } else if (!text_->complete) {
            reportIncomplete();
            text_.reset();
        }
    }
    ~OpenArchive() {
        if (file_ != nullptr) std::fclose(file_);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    // False when the archive could not be opened or its text part read (reported).
    bool readable() const { return text_.has_value(); }
    const TextPart& text() const { return *text_; }
    FILE* file() const { return file_; }
    const std::string& name() const { return name_; }

    void reportIncomplete() const { reportError("Archive %s is incomplete\n", name_.c_str()); }

  private:
    const std::string& name_;
    FILE* file_ = nullptr;
    std::optional<TextPart> text_;
};

std::string extractionPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

void reportMember(const TextPartMember& member, const std::string& result) {
    reportError("%" PRId64 "\t%s: %s\n", member.size, member.name.c_str(), result.c_str());
}

void reportNotRestored(const TextPartMember& member, MemberOutcome outcome) {
    reportMember(member, std::string("not restored: ") + outcomeText(outcome));
}

const char kExists[] = "exists, not overwritten (-f replaces it)";

// The bytes after the data region of a coded archive, as the first reading
// of every member to the last left them: nothing when its end needs no
// second look, or when no end holds and no bytes surely follow; otherwise
// the data is read again up to its likely ends (the decoder let go first)
// and bytesAfter says how many bytes follow the end taken.
std::optional<DataEnd> settleDataEnd(const OpenArchive& archive,
                                     std::optional<MemberDecoder>& decoder, FirstReading first,
                                     bool lastWhole, const std::vector<bool>& wanted,
                                     int64_t& bytesAfter) {
    const TextPart& text = archive.text();
    const ArithmeticCoder& coder = decoder->coder();
    const EndSearch search =
        neededEndSearch(coder.readsPastEnd(), coder.endsAsWritten(), lastWhole);
    if (search == EndSearch::None) return std::nullopt;
    first.consumed = coder.bytesConsumed();
    FILE* file = archive.file();
    fseeko(file, 0, SEEK_END);
    const int64_t size = ftello(file);
    decoder.reset();
    return searchDataEnd(file, archive.name(), text, size, first, search, wanted, bytesAfter);
}

// At level 0 the data ends with the last member's last byte: what follows
// where the decoder stands after it.
int64_t levelZeroBytesAfter(const OpenArchive& archive) {
    const int64_t at = ftello(archive.file());
    fseeko(archive.file(), 0, SEEK_END);
    return ftello(archive.file()) - at;
}

// A member's outcome once the data's end is settled: the reading taken
// restored every member; when none holds, what the first reading restored
// may differ at its end.
MemberOutcome settledOutcome(const DataEnd& found, size_t m, MemberOutcome first) {
    if (found.end >= 0)
        return found.uncertain[m] ? MemberOutcome::EndUncertain : MemberOutcome::Whole;
    return first == MemberOutcome::Whole ? MemberOutcome::EndUncertain : first;
}

// The messages that end a reading that met bytes after the archive's end.
void reportEndMessages(const OpenArchive& archive, const std::vector<MemberOutcome>& outcomes,
                       int64_t bytesAfter) {
    for (size_t m = 0; m < outcomes.size(); ++m) {
        if (outcomes[m] == MemberOutcome::EndUncertain)
            reportUncertainEnd(archive.text().members[m].name, archive.name());
    }
    if (bytesAfter > 0) reportBytesAfterEnd(archive.name(), bytesAfter);
}

// The directory members are extracted into, made when missing (following
// links, as any name the user gives), as a descriptor for the confined walk.
class ExtractionRoot {
  public:
    explicit ExtractionRoot(const std::string& directory) : directory_(directory) {
        std::error_code error;
        if (!directory.empty()) std::filesystem::create_directories(directory, error);
        fd_ = ::open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 && error) errno = error.value();
    }
    ~ExtractionRoot() {
        if (fd_ >= 0) ::close(fd_);
    }
    ExtractionRoot(const ExtractionRoot&) = delete;
    ExtractionRoot& operator=(const ExtractionRoot&) = delete;

    int fd() const { return fd_; }
    // Where a member's name leads, for messages.
    std::string path(const std::string& name) const { return extractionPath(directory_, name); }

  private:
    const std::string& directory_;
    int fd_ = -1;
};

// Gives a member's file its name; false (reported) when that fails.
bool commitMember(ConfinedNewFile& target, const TextPartMember& member,
                  const ExtractionRoot& root) {
    if (std::fflush(target.stream()) != 0 || std::ferror(target.stream()) || !target.commit()) {
        // Without -f a file that appeared meanwhile is kept as well.
        if (errno == EEXIST) {
            reportMember(member, kExists);
        } else {
            reportSystemError(root.path(member.name));
        }
        return false;
    }
    return true;
}

// A member extracted under a temporary name whose result waits for the
// archive's end: the last member of a coded archive.
struct HeldMember {
    std::unique_ptr<ConfinedNewFile> target;
    MemberOutcome outcome = MemberOutcome::Whole;
};

// Extracts one member inside root; false (reported) when it did not come out
// whole. The file is written under a temporary name and takes its own only
// when complete and restored; given held, it is left there with its outcome,
// unreported.
bool extractMember(MemberDecoder& decoder, const TextPartMember& member, const ExtractionRoot& root,
                   bool force, bool& archiveEnded, HeldMember* held) {
    // A member that is not written is still decoded, to reach the next one.
    auto skip = [&]() {
        archiveEnded = decoder.decodeNext(member, nullptr) == MemberOutcome::ArchiveEnded;
        return false;
    };
    if (escapesWorkingDirectory(member.name)) {
        reportMember(member, "name leads outside the extraction directory, not extracted");
        return skip();
    }
    auto target = std::make_unique<ConfinedNewFile>();
    if (!target->open(root.fd(), member.name, force, held != nullptr)) {
        if (target->throughLink()) {
            reportMember(member, "a symbolic link is on its path, not extracted");
        } else if (errno == EEXIST) {
            reportMember(member, kExists);
        } else {
            reportSystemError(root.path(member.name));
        }
        return skip();
    }
    MemberOutcome outcome = decoder.decodeNext(member, target->stream());
    archiveEnded = outcome == MemberOutcome::ArchiveEnded;
    if (held != nullptr && outcome != MemberOutcome::NoTemporaryFile) {
        held->target = std::move(target);
        held->outcome = outcome;
        return true;
    }
    if (outcome != MemberOutcome::Whole) {
        reportNotRestored(member, outcome);
        return false;
    }
    if (!commitMember(*target, member, root)) return false;
    reportMember(member, "extracted");
    return true;
}

// A reader that has gone (a pager quit, head done) is no news to the user.
void reportOutputFailure() {
    if (errno != EPIPE) reportSystemError("standard output");
}

}  // namespace

int runList(const CommandLine& commandLine) {
    OpenArchive archive(commandLine.archiveName);
    if (!archive.readable()) return 1;
    const TextPart& text = archive.text();
    std::printf("level %d\n", text.level);
    int64_t total = 0;
    for (const TextPartMember& member : text.members) {
        std::printf("%10" PRId64 "  %s\n", member.size, member.name.c_str());
        total += member.size;
    }
    std::printf("%zu files, %" PRId64 " bytes\n", text.members.size(), total);
    return 0;
}

int runTest(const CommandLine& commandLine) {
    // A bad ZELKO_THREADS ends the run before the archive is read.
    const bool onLanes = decodesOnLanes(threadsAsked());
    OpenArchive archive(commandLine.archiveName);
    if (!archive.readable()) return 1;
    const TextPart& text = archive.text();
    StandardOutputDiversion diversion;
    FILE* out = diversion.output();
    std::optional<MemberDecoder> decoder(std::in_place, archive.file(), text, INT64_MAX, false,
                                         nullptr, onLanes);
    const size_t count = text.members.size();
    std::vector<MemberOutcome> outcomes;
    FirstReading first;
    auto printLine = [&](size_t m) {
        const TextPartMember& member = text.members[m];
        std::fprintf(out, "%" PRId64 "\t%s: %s\n", member.size, member.name.c_str(),
                     outcomeText(outcomes[m]));
        // Each line as it is known, in order with the messages on standard error.
        std::fflush(out);
    };
    // At a coded level the last line waits until the data's end is known.
    const bool holdLast = text.level > 0;
    bool archiveEnded = false;
    for (size_t m = 0; m < count; ++m) {
        outcomes.push_back(archiveEnded ? MemberOutcome::ArchiveEnded
                                        : decoder->decodeNext(text.members[m], nullptr));
        if (!archiveEnded) first.memberEnds.push_back(decoder->coder().bytesConsumed());
        archiveEnded = outcomes.back() == MemberOutcome::ArchiveEnded;
        if (m + 1 < count || !holdLast) printLine(m);
    }
    int64_t bytesAfter = 0;
    std::vector<size_t> changed;
    if (holdLast && first.memberEnds.size() == count) {
        const bool lastWhole = count == 0 || outcomes.back() == MemberOutcome::Whole;
        std::optional<DataEnd> found = settleDataEnd(archive, decoder, first, lastWhole,
                                                     std::vector<bool>(count, true), bytesAfter);
        if (found) archiveEnded = false;
        for (size_t m = found ? found->firstAffected : count; m < count; ++m) {
            const MemberOutcome settled = settledOutcome(*found, m, outcomes[m]);
            if (settled != outcomes[m] && m + 1 < count) changed.push_back(m);
            outcomes[m] = settled;
        }
    } else if (!holdLast && std::count(outcomes.begin(), outcomes.end(), MemberOutcome::Whole) ==
                                ptrdiff_t(count)) {
        bytesAfter = levelZeroBytesAfter(archive);
    }
    if (holdLast && count > 0) printLine(count - 1);
    // A member whose result changed gets a line of its own.
    for (size_t m : changed) printLine(m);
    const size_t failed =
        count - size_t(std::count(outcomes.begin(), outcomes.end(), MemberOutcome::Whole));
    int64_t total = 0;
    for (const TextPartMember& member : text.members) total += member.size;
    if (failed == 0) {
        std::fprintf(out, "%zu files, %" PRId64 " bytes: all whole\n", count, total);
    } else {
        std::fprintf(out, "%zu files, %" PRId64 " bytes: %zu not whole\n", count, total, failed);
    }
    bool written = diversion.flush();
    if (archiveEnded) archive.reportIncomplete();
    reportEndMessages(archive, outcomes, bytesAfter);
    if (!written) reportOutputFailure();
    return failed == 0 && bytesAfter == 0 && written ? 0 : 1;
}

int runExtract(const CommandLine& commandLine) {
    // A bad ZELKO_THREADS ends the run before any file is touched.
    const bool onLanes = decodesOnLanes(threadsAsked());
    OpenArchive archive(commandLine.archiveName);
    if (!archive.readable()) return 1;
    const TextPart& text = archive.text();
    const bool toOutput = commandLine.command == CommandLine::StandardOutput;
    MemberPick pick = pickMembers(text.members, commandLine.names);
    bool anyFailed = !pick.unused.empty();
    for (const std::string& name : pick.unused)
        reportError("%s: not in the archive\n", name.c_str());
    std::optional<ExtractionRoot> root;
    if (!toOutput) {
        root.emplace(commandLine.directory);
        if (root->fd() < 0) {
            reportSystemError(commandLine.directory.empty() ? "." : commandLine.directory);
            return 1;
        }
    }

    StandardOutputDiversion diversion;
    std::optional<MemberDecoder> decoder(std::in_place, archive.file(), text, INT64_MAX, false,
                                         nullptr, onLanes);
    const size_t count = text.members.size();
    // Decoding reaches the data's end only when the last member is picked; at
    // a coded level that member waits for the end under its temporary name.
    const bool reachesEnd = count > 0 && size_t(pick.last) + 1 == count;
    const bool holdLast = reachesEnd && text.level > 0 && !toOutput;
    HeldMember held;
    std::vector<MemberOutcome> outcomes(count, MemberOutcome::Whole);
    std::vector<bool> made(count, false);  // written by this run (or held)
    std::vector<uint64_t> digests(count, 0);
    FirstReading first;
    bool archiveEnded = false;
    // Members after the last one picked need not be decoded.
    for (size_t m = 0; int(m) <= pick.last && !archiveEnded; ++m) {
        const TextPartMember& member = text.members[m];
        if (!pick.picked[m]) {
            outcomes[m] = decoder->decodeNext(member, nullptr);
            archiveEnded = outcomes[m] == MemberOutcome::ArchiveEnded;
        } else if (!toOutput) {
            HeldMember* hold = holdLast && m + 1 == count ? &held : nullptr;
            made[m] = extractMember(*decoder, member, *root, commandLine.force, archiveEnded, hold);
            if (!made[m]) anyFailed = true;
            if (archiveEnded) outcomes[m] = MemberOutcome::ArchiveEnded;
        } else {
            outcomes[m] = decoder->decodeNext(member, diversion.output());
            digests[m] = decoder->digest();
            archiveEnded = outcomes[m] == MemberOutcome::ArchiveEnded;
            if (!diversion.flush()) {
                reportOutputFailure();
                return 1;
            }
            if (outcomes[m] != MemberOutcome::Whole) {
                reportNotRestored(member, outcomes[m]);
                anyFailed = true;
            }
        }
        first.memberEnds.push_back(decoder->coder().bytesConsumed());
    }
    if (held.target != nullptr) outcomes.back() = held.outcome;

    int64_t bytesAfter = 0;
    std::optional<DataEnd> found;
    if (reachesEnd && text.level > 0 && first.memberEnds.size() == count) {
        std::vector<bool> wanted = toOutput ? pick.picked : made;
        found = settleDataEnd(archive, decoder, first, outcomes.back() == MemberOutcome::Whole,
                              wanted, bytesAfter);
        if (found) archiveEnded = false;
    } else if (reachesEnd && text.level == 0 && !anyFailed) {
        bytesAfter = levelZeroBytesAfter(archive);
    }
    std::vector<MemberOutcome> settled(count, MemberOutcome::Whole);
    std::vector<size_t> changed;
    std::vector<bool> lost(count, false);  // rewriting it failed (reported)
    for (size_t m = found ? found->firstAffected : count; m < count; ++m) {
        if (!made[m] && !(toOutput && pick.picked[m])) continue;
        settled[m] = settledOutcome(*found, m, outcomes[m]);
        FILE* bytes = found->end >= 0 ? found->bytes[m].get() : nullptr;
        if (toOutput) {
            // What went to standard output cannot be written again.
            if (outcomes[m] != MemberOutcome::Whole) settled[m] = outcomes[m];
            if (settled[m] == MemberOutcome::Whole && digestOf(bytes) != digests[m])
                settled[m] = MemberOutcome::EndUncertain;
            continue;
        }
        ConfinedNewFile* pending = m + 1 == count ? held.target.get() : nullptr;
        const bool agree =
            bytes == nullptr || (outcomes[m] == MemberOutcome::Whole &&
                                 madeFileHolds(root->fd(), text.members[m].name, pending, bytes));
        if (!agree && !rewriteMadeFile(root->fd(), text.members[m].name, pending, bytes)) {
            reportSystemError(root->path(text.members[m].name));
            lost[m] = true;
        }
        if (pending == nullptr && (!agree || settled[m] != MemberOutcome::Whole))
            changed.push_back(m);
        if (pending != nullptr) held.outcome = settled[m];
    }
    if (held.target != nullptr) {
        const TextPartMember& member = text.members.back();
        const bool kept =
            held.outcome == MemberOutcome::Whole || held.outcome == MemberOutcome::EndUncertain;
        bool committed = false;
        if (!kept) {
            reportNotRestored(member, held.outcome);
        } else if (!lost.back() && commitMember(*held.target, member, *root)) {
            committed = true;
            reportMember(member,
                         held.outcome == MemberOutcome::Whole ? "extracted" : kKeptUncertain);
        }
        if (!committed || held.outcome != MemberOutcome::Whole) anyFailed = true;
        held.target.reset();
    }
    // A member whose result changed gets a line of its own.
    for (size_t m : changed) {
        if (!lost[m])
            reportMember(text.members[m],
                         settled[m] == MemberOutcome::Whole ? "extracted" : kKeptUncertain);
    }
    for (size_t m = 0; m < count; ++m) {
        if (settled[m] != MemberOutcome::Whole || lost[m]) anyFailed = true;
    }
    if (archiveEnded) {
        archive.reportIncomplete();
        anyFailed = true;
    }
    reportEndMessages(archive, settled, bytesAfter);
    return anyFailed || bytesAfter > 0 ? 1 : 0;
}

}  // namespace zelko
