// List, test and extract. List reads the text part alone; test and extract
// decode the data region member by member, with standard output diverted so
// that it carries only what the command exists to print.
#include "driver/read_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "archive/text_part.h"
#include "driver/member_decoding.h"
#include "driver/member_pick.h"
#include "driver/messages.h"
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

// Extracts one member inside root; false (reported) when it did not come out
// whole. The file is written under a temporary name and takes its own only
// when complete and restored.
bool extractMember(MemberDecoder& decoder, const TextPartMember& member, const ExtractionRoot& root,
                   bool force, bool& archiveEnded) {
    // A member that is not written is still decoded, to reach the next one.
    auto skip = [&]() {
        archiveEnded = decoder.decodeNext(member, nullptr) == MemberOutcome::ArchiveEnded;
        return false;
    };
    if (escapesWorkingDirectory(member.name)) {
        reportMember(member, "name leads outside the extraction directory, not extracted");
        return skip();
    }
    ConfinedNewFile target;
    if (!target.open(root.fd(), member.name, force)) {
        if (target.throughLink()) {
            reportMember(member, "a symbolic link is on its path, not extracted");
        } else if (errno == EEXIST) {
            reportMember(member, kExists);
        } else {
            reportSystemError(root.path(member.name));
        }
        return skip();
    }
    MemberOutcome outcome = decoder.decodeNext(member, target.stream());
    archiveEnded = outcome == MemberOutcome::ArchiveEnded;
    if (outcome != MemberOutcome::Whole) {
        reportNotRestored(member, outcome);
        return false;
    }
    if (std::fflush(target.stream()) != 0 || std::ferror(target.stream()) || !target.commit()) {
        // Without -f a file that appeared meanwhile is kept as well.
        if (errno == EEXIST) {
            reportMember(member, kExists);
        } else {
            reportSystemError(root.path(member.name));
        }
        return false;
    }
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
    OpenArchive archive(commandLine.archiveName);
    if (!archive.readable()) return 1;
    const TextPart& text = archive.text();
    StandardOutputDiversion diversion;
    FILE* out = diversion.output();
    MemberDecoder decoder(archive.file(), text);
    bool archiveEnded = false;
    size_t failed = 0;
    int64_t total = 0;
    for (const TextPartMember& member : text.members) {
        MemberOutcome outcome =
            archiveEnded ? MemberOutcome::ArchiveEnded : decoder.decodeNext(member, nullptr);
        archiveEnded = outcome == MemberOutcome::ArchiveEnded;
        if (outcome != MemberOutcome::Whole) ++failed;
        total += member.size;
        std::fprintf(out, "%" PRId64 "\t%s: %s\n", member.size, member.name.c_str(),
                     outcomeText(outcome));
        // Each line as it is known, in order with the messages on standard error.
        std::fflush(out);
    }
    if (failed == 0) {
        std::fprintf(out, "%zu files, %" PRId64 " bytes: all whole\n", text.members.size(), total);
    } else {
        std::fprintf(out, "%zu files, %" PRId64 " bytes: %zu not whole\n", text.members.size(),
                     total, failed);
    }
    bool written = diversion.flush();
    if (archiveEnded) archive.reportIncomplete();
    if (!written) reportOutputFailure();
    return failed == 0 && written ? 0 : 1;
}

int runExtract(const CommandLine& commandLine) {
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
    MemberDecoder decoder(archive.file(), text);
    bool archiveEnded = false;
    // Members after the last one picked need not be decoded.
    for (int m = 0; m <= pick.last && !archiveEnded; ++m) {
        const TextPartMember& member = text.members[size_t(m)];
        if (!pick.picked[size_t(m)]) {
            archiveEnded = decoder.decodeNext(member, nullptr) == MemberOutcome::ArchiveEnded;
            continue;
        }
        if (!toOutput) {
            if (!extractMember(decoder, member, *root, commandLine.force, archiveEnded))
                anyFailed = true;
            continue;
        }
        MemberOutcome outcome = decoder.decodeNext(member, diversion.output());
        archiveEnded = outcome == MemberOutcome::ArchiveEnded;
        if (!diversion.flush()) {
            reportOutputFailure();
            return 1;
        }
        if (outcome != MemberOutcome::Whole) {
            reportNotRestored(member, outcome);
            anyFailed = true;
        }
    }
    if (archiveEnded) {
        archive.reportIncomplete();
        anyFailed = true;
    }
    return anyFailed ? 1 : 0;
}

}  // namespace zelko
