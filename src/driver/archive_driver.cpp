// The archive driver. Create and read runs share one road: the text part is
// checked, the coder started at the data region, and the file list walked
// line by line, each file handed to one per-file operation of its filter.
#include "driver/archive_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_header.h"
#include "archive/data_region.h"
#include "archive/list_line.h"
#include "archive/read_line.h"
#include "archive/storage_order.h"
#include "archive/text_part.h"
#include "coder/coder.h"
#include "coder/encoding_pipeline.h"
#include "driver/data_end.h"
#include "driver/file_operations.h"
#include "driver/messages.h"
#include "driver/name_expansion.h"
#include "driver/report.h"
#include "driver/thread_count.h"
#include "filters/filter_selection.h"
#include "filters/filter_table.h"
#include "filters/text_filter.h"
#include "platform/byte_io.h"
#include "platform/confined_file.h"
#include "platform/file_opening.h"
#include "platform/pending_file.h"
#include "platform/temporary_file.h"
#include "platform/wall_clock.h"
#include "text/dictionary/dictionary_source.h"

namespace zelko {

namespace {

// What decides the exit code of a run that reaches its end.
struct RunOutcome {
    // A file was not stored as listed or not restored: the run is no full success.
    bool anyFileFailed = false;
};

// A file met while reading an archive.
struct ReadMember {
    std::string name;
    int32_t size = 0;
    bool created = false;   // this run made it (committed, or pending below)
    bool restored = false;  // it stands as extracted
    // Kept, but its last bytes may be wrong: bytes after the archive's end
    // leave that end uncertain.
    bool uncertain = false;
    // The last file's, not yet under its name while the archive's end is checked.
    std::unique_ptr<ConfinedNewFile> pending;
    // Compared with a file that exists: the words its line ended with. The
    // last file's comparison waits for the archive's end, with the bytes the
    // reading gave and the file to compare them with.
    bool compared = false;
    std::string verdict;
    OwnedFile decoded;
    bool decodedEndsFailing = false;
    OwnedFile existing;
};

// A file whose line is printed again, as the end taken reads it: a file made
// from the archive, or one compared, with its new verdict.
struct ChangedLine {
    ReadMember* member;
    std::optional<CompareVerdict> verdict;
};

// The line's last word for a file made from the archive.
void printMadeOutcome(const ReadMember& member) {
    if (member.restored && member.uncertain) {
        std::printf("%s\n", kKeptUncertain);
    } else {
        printUnpackOutcome(member.restored ? UnpackOutcome::Extracted : UnpackOutcome::NotRestored);
    }
}

class ArchiveRun {
  public:
    ArchiveRun(const CommandLine& commandLine, int64_t startMs)
        : commandLine_(commandLine), name_(commandLine.archiveName), startMs_(startMs) {}
    ArchiveRun(const ArchiveRun&) = delete;
    ArchiveRun& operator=(const ArchiveRun&) = delete;
    // A run ended by a fatal condition still lets go of its archive; a new
    // one that was not finished goes with its temporary name.
    ~ArchiveRun() {
        if (archive_ != nullptr && !creating_) std::fclose(archive_);
        if (extractionRoot_ >= 0) ::close(extractionRoot_);
    }

    int run() {
        // A bad ZELKO_THREADS ends the run before any file is touched.
        std::optional<int> threadsAsked = zelko::threadsAsked();
        // Only a name that does not exist makes a new archive: one that cannot
        // be read is not overwritten, and a FIFO or device is not waited on.
        archive_ = openRegularFile(name_);
        creating_ = archive_ == nullptr && errno == ENOENT;
        if (archive_ == nullptr && !creating_) failWithSystemError(name_);
        if (creating_) writeTextPart();

        level_ = checkHeader();
        streamBytes_ = creating_ ? listedTotal_ : listedBytesAfterHeader();
        session_ = std::make_unique<CodingSession>(level_, streamBytes_);
        // The readings that search for the data's end make sessions of their own.
        if (!creating_ && decodesOnLanes(threadsAsked)) session_->decodeOnLanes();
        listPosition_ = ftello(archive_);
        findDataRegion();
        dataStart_ = ftello(archive_);
        if (!creating_ && !commandLine_.names.empty()) {
            reportError(
                "%s exists: comparing or extracting its files, not creating it; "
                "the names after it are ignored\n",
                name_.c_str());
        }
        coder_.start(*session_, creating_ ? Encoding : Decoding, archive_);
        // Two threads or more: the models of a compression run on threads
        // the session owns. The bytes are the same.
        int threads = threadsForRun(threadsAsked);
        if (creating_ && session_->level() > 0 && threads >= 2) {
            session_->adoptModelling(
                std::make_unique<EncodingPipeline>(coder_, *session_, threads));
            coder_.setModelling(session_->modelling());
        }
        dataPosition_ = ftello(archive_);

        processFileList();
        if (!creating_ && !listCutShort_) checkDataEnd();
        // An archive cut short in its last bytes can end before any file does.
        if (!creating_ && coder_.pastArchiveEnd() && !endFound_) failIncomplete();

        fseeko(archive_, dataPosition_, SEEK_SET);
        coder_.finish();
        coder_.setModelling(nullptr);
        // A reading that looked for the data's end has let its session go.
        if (session_ != nullptr) session_->adoptModelling(nullptr);
        if (creating_) checkArchiveWrites();
        if (!creating_ && !commandLine_.names.empty()) std::printf("No more files to extract\n");
        fseeko(archive_, 0, SEEK_END);
        int64_t archiveSize = ftello(archive_);
        if (creating_) {
            archive_ = nullptr;
            if (!newArchive_.commit()) failWithSystemError(name_);
        } else {
            std::fclose(std::exchange(archive_, nullptr));
        }
        printTotals(creating_, total_, archiveSize, wallClockMilliseconds() - startMs_);
        std::printf("\n");
        return outcome_.anyFileFailed ? 1 : 0;
    }

  private:
    [[noreturn]] static void failWithSystemError(const std::string& name) {
        reportSystemError(name);
        endRunWithFailure();
    }

    // Header, file list in storage order and the byte 26, in a new file
    // under a temporary name beside the archive's, which it takes only when
    // the run has written it whole. Leaves it open at its start.
    void writeTextPart() {
        if (!newArchive_.openBeside(name_, true)) failWithSystemError(name_);
        archive_ = newArchive_.stream();
        writeHeader(archive_, commandLine_.levelCharacter);
        int64_t total = 0;
        // An input left out, walked or listed, makes the run no full success.
        std::vector<std::string> names = expandDirectories(namesToStore(), outcome_.anyFileFailed);
        for (const auto& entry : orderForStorage(names, catalogue_, *dictionary_, detection_)) {
            reportListing(appendListLine(archive_, name_, entry.second, total), entry.second);
        }
        writeEndOfText(archive_);
        checkArchiveWrites();
        std::rewind(archive_);
        listedTotal_ = total;
    }

    // The listed sizes' total of the archive being read, which stays where
    // it was.
    int64_t listedBytesAfterHeader() {
        int64_t position = ftello(archive_);
        std::rewind(archive_);
        std::optional<TextPart> part = readTextPart(archive_);
        fseeko(archive_, position, SEEK_SET);
        return part ? listedBytes(*part) : BitContext::kUnknownStreamBytes;
    }

    // A listed file that is gone by the time it is stored ends the run; the
    // archive is kept as far as it was written, the coder finished there so
    // that every file already stored still extracts, and reads as incomplete.
    [[noreturn]] void failKeepingArchive(const std::string& name) {
        reportSystemError(name);
        reportError("Archive %s ends before %s: it and the files listed after it are not stored\n",
                    name_.c_str(), name.c_str());
        fseeko(archive_, dataPosition_, SEEK_SET);
        coder_.finish();
        checkArchiveWrites();
        archive_ = nullptr;
        if (!newArchive_.commit()) reportSystemError(name_);
        endRunWithFailure();
    }

    // Tells why a name was left out of the list, which fails the run; sizes
    // that total 2 GB or more end it.
    void reportListing(Listing listing, const std::string& name) {
        if (listing != Listing::Listed) outcome_.anyFileFailed = true;
        switch (listing) {
            case Listing::Listed:
                return;
            case Listing::UnlistableName:
                reportError("%s: name holds a line break or byte 26, left out\n", name.c_str());
                return;
            case Listing::Unopenable:
                reportSystemError(name);
                return;
            case Listing::ArchiveItself:
                reportError("%s: is the archive itself, left out\n", name.c_str());
                return;
            case Listing::OverLimit:
                reportError("File sizes must total less than 2 gigabytes\n");
                endRunWithFailure();
        }
    }

    // The names after the archive name, or else one per line on standard
    // input up to the first empty line.
    std::vector<std::string> namesToStore() const {
        if (!commandLine_.names.empty()) return commandLine_.names;
        std::printf("Enter names of files to compress, followed by blank line\n");
        std::fflush(stdout);
        std::vector<std::string> names;
        for (auto line = readLine(stdin); line && !line->empty(); line = readLine(stdin)) {
            names.push_back(*line);
        }
        return names;
    }

    // The level of the header line; a file without one ends the run.
    int checkHeader() {
        std::optional<std::string> line = readLine(archive_);
        std::optional<int> level = line ? headerLevel(*line) : std::nullopt;
        if (!level) {
            reportError("%s: not a zelko file\n", name_.c_str());
            endRunWithFailure();
        }
        return *level;
    }

    // Positions the archive at the start of its data region.
    void findDataRegion() {
        if (creating_) {
            fseeko(archive_, 0, SEEK_END);
            return;
        }
        if (!skipToDataRegion(archive_)) failIncomplete();
        int64_t textEnd = ftello(archive_);
        fseeko(archive_, 0, SEEK_END);
        archiveSize_ = ftello(archive_);
        fseeko(archive_, textEnd, SEEK_SET);
    }

    [[noreturn]] void failIncomplete() {
        finishHeldLine();
        reportError("Archive %s is incomplete\n", name_.c_str());
        endRunWithFailure();
    }

    void processFileList() {
        for (;;) {
            fseeko(archive_, listPosition_, SEEK_SET);
            std::optional<std::string> line = readLine(archive_);
            if (!line) return;
            ListLine entry = parseListLine(*line);
            std::printf("%" PRId64 "\t%s", entry.size, entry.name.c_str());
            std::printf(": ");
            // A size or total past 31 bits ends the list where a 32-bit one
            // would have turned negative; the data of the files it leaves
            // out is not said to lie after the archive's end.
            if (!addListedSize(entry.size, total_)) {
                listCutShort_ = true;
                return;
            }
            listPosition_ = ftello(archive_);
            const bool last = !readLine(archive_);
            fseeko(archive_, dataPosition_, SEEK_SET);
            FILE* file = openRegularFile(entry.name);
            if (creating_) {
                packOne(file, entry.name, int32_t(entry.size));
            } else {
                readOne(file, entry.name, int32_t(entry.size), last);
            }
            dataPosition_ = ftello(archive_);
        }
    }

    void packOne(FILE* source, const std::string& name, int32_t size) {
        if (source == nullptr) failKeepingArchive(name);
        const int type = chooseFilter(name, catalogue_, *dictionary_, detection_).type;
        std::unique_ptr<Filter> filter = makeFilter(type, &coder_, textWork());
        bool heldSize = packFile(*filter, type, source, size).heldLength;
        // The file's bytes all in the archive before its size is shown and
        // the list is read again from the same stream.
        coder_.drain();
        int readError = std::ferror(source) ? errno : 0;
        checkArchiveWrites();
        std::printf(" -> %4" PRId64 "   \n", ftello(archive_) - dataPosition_);
        noteTemporaryFileFailure(*filter, name);
        filter.reset();
        std::fclose(source);
        if (readError != 0) {
            errno = readError;
            reportSystemError(name);
            outcome_.anyFileFailed = true;
        } else if (!heldSize) {
            reportError(
                "%s: warning: the file changed size while it was stored; "
                "stored as %d bytes\n",
                name.c_str(), size);
            outcome_.anyFileFailed = true;
        }
    }

    void readOne(FILE* existing, const std::string& name, int32_t size, bool last) {
        const int type = getTypeByte(coder_);
        std::unique_ptr<Filter> filter = makeFilter(type, &coder_, textWork());
        ReadMember member;
        member.name = name;
        member.size = size;
        if (existing != nullptr) {
            member.compared = true;
            // Like the last file extracted, the last file compared waits for
            // the archive's end, which bytes after it can move.
            if (last && level_ > 0) {
                holdComparison(*filter, member, existing);
            } else {
                CompareVerdict verdict = compareFile(*filter, existing, size);
                endComparedLine(member, verdict);
                std::fclose(existing);
            }
        } else {
            // The last file of a coded archive is decoded up to the archive's
            // end, so it takes its name only once that end is known.
            extractTo(*filter, member, last && level_ > 0);
            if (!member.restored) outcome_.anyFileFailed = true;
        }
        noteTemporaryFileFailure(*filter, name);
        members_.push_back(std::move(member));
        firstReading_.memberEnds.push_back(coder_.bytesConsumed());
        // Reading went past the end of the archive: the file in hand was not
        // given back (and not left behind), and no later file can be. Bytes
        // of padding after the archive can lead the last file's reading astray.
        if (coder_.pastArchiveEnd()) {
            if (!last || level_ == 0 || !settleEnd(EndSearch::PaddingOrLastByte)) failIncomplete();
        }
    }

    // Keeps the bytes the reading gives the last file, to compare once the
    // archive's end is known; where they find no room it is compared at once.
    void holdComparison(Filter& filter, ReadMember& member, FILE* existing) {
        OwnedFile copy(openTemporaryFile());
        if (copy == nullptr) {
            endComparedLine(member, compareFile(filter, existing, member.size));
            std::fclose(existing);
            return;
        }
        member.existing.reset(existing);
        if (!copyFileBytes(filter, copy.get(), member.size, member.decodedEndsFailing)) {
            reportNoTemporaryFile(member.name, errno);
            std::printf("not compared\n");
            outcome_.anyFileFailed = true;
            return;
        }
        member.restored = !filter.givesNoMore();
        member.decoded = std::move(copy);
        heldLine_ = true;
    }

    void endComparedLine(ReadMember& member, const CompareVerdict& verdict) {
        std::fputs(verdict.text.c_str(), stdout);
        member.verdict = verdict.text;
        if (!verdict.same) outcome_.anyFileFailed = true;
    }

    // Extracts one file under its stored name inside the extraction
    // directory, noting in member whether it was made and restored. The file
    // is written under a temporary name and takes its own only when complete
    // and restored; with holdResult that and the line's last word wait for
    // finishHeldLine.
    void extractTo(Filter& filter, ReadMember& member, bool holdResult) {
        const std::string& name = member.name;
        if (escapesWorkingDirectory(name)) {
            reportError("%s: name leads outside the working directory, not extracted\n",
                        name.c_str());
            skipFile(filter, member.size);
            return;
        }
        auto target = std::make_unique<ConfinedNewFile>();
        if (!target->open(extractionRoot(), name, false, holdResult)) {
            if (target->throughLink()) {
                reportError("%s: a symbolic link is on its path, not extracted\n", name.c_str());
            } else {
                reportSystemError(name);
            }
            skipFile(filter, member.size);
            return;
        }
        UnpackOutcome unpacked = restoreFile(filter, target->stream(), member.size, false);
        if (unpacked == UnpackOutcome::NotRestored) anyFormFailed_ = true;
        if (unpacked == UnpackOutcome::WriteFailed) {
            reportSystemError(name);
            std::printf("not extracted\n");
            return;
        }
        if (holdResult) {
            heldLine_ = true;
            member.created = true;
            member.restored = unpacked == UnpackOutcome::Extracted;
            member.pending = std::move(target);
            return;
        }
        printUnpackOutcome(unpacked);
        if (unpacked != UnpackOutcome::Extracted) return;
        if (!target->commit()) {
            reportSystemError(name);
            return;
        }
        member.created = true;
        member.restored = true;
    }

    // Ends the line of the last file, whose result was held, and gives the
    // file its name when it stands as restored.
    void finishHeldLine() {
        if (!std::exchange(heldLine_, false)) return;
        ReadMember& member = members_.back();
        if (member.compared) {
            endComparedLine(member, compareWithCopy(member.decoded.get(), member.decodedEndsFailing,
                                                    member.existing.get(), member.size));
            member.decoded.reset();
            member.existing.reset();
            return;
        }
        if (member.restored && !member.pending->commit()) {
            reportSystemError(member.name);
            member.restored = false;
            outcome_.anyFileFailed = true;
        }
        member.pending.reset();
        printMadeOutcome(member);
    }

    // After the last file: a complete archive ends where its data does. At
    // a coded level the decoder has then read exactly 3 bytes past the end,
    // its window holding the encoder's last byte. Bytes that complete the
    // coded data as another end would cannot be told: the archive is then,
    // byte for byte, the one this program writes of the files it gives.
    void checkDataEnd() {
        if (endFound_) return;
        if (level_ == 0) {
            // A damaged form that gave less than it claims leaves its own
            // bytes behind; those are not after the end.
            if (archiveSize_ > dataPosition_ && !anyFormFailed_)
                reportBytesAfterEnd(archiveSize_ - dataPosition_);
            return;
        }
        if (coder_.pastArchiveEnd()) failIncomplete();
        const EndSearch search = neededEndSearch(coder_.readsPastEnd(), coder_.endsAsWritten(),
                                                 !heldLine_ || members_.back().restored);
        // When no end holds the data is damaged, which only comparing can tell.
        if (search == EndSearch::None || !settleEnd(search)) finishHeldLine();
    }

    // Bytes may follow the coded data: it is read again up to its likely
    // ends (AroundStop: below where the first reading stopped as well), and
    // every file this run made from the data those ends touch is made what
    // the reading that holds gives; one that another end that holds gives
    // otherwise is kept as uncertain. False, with nothing changed, when no
    // end holds, unless bytes surely follow (AroundStop): then the files
    // keep what the first reading gave, those the end touches as uncertain.
    bool settleEnd(EndSearch search) {
        TextPart text;
        text.level = level_;
        text.dataStart = dataStart_;
        text.complete = true;
        std::vector<bool> wanted;
        for (const ReadMember& member : members_) {
            text.members.push_back({member.size, member.name});
            wanted.push_back(member.created || member.compared);
        }
        firstReading_.consumed = coder_.bytesConsumed();
        // The readings each take a session of their own; this one goes first
        // so that two sessions' tables are never held at once.
        session_.reset();
        int64_t bytesAfter = 0;
        std::optional<DataEnd> searched = searchDataEnd(archive_, name_, text, archiveSize_,
                                                        firstReading_, search, wanted, bytesAfter);
        if (!searched) return false;
        DataEnd& found = *searched;
        endFound_ = true;
        std::vector<ChangedLine> changed;
        for (size_t m = found.firstAffected; m < members_.size(); ++m) {
            ReadMember& member = members_[m];
            if (member.compared) {
                if (found.end >= 0) recompare(member, std::move(found.bytes[m]), changed);
                member.uncertain = found.end < 0 || found.uncertain[m];
                if (member.uncertain) outcome_.anyFileFailed = true;
                continue;
            }
            if (!member.created) continue;
            bool agree = true;
            if (found.end >= 0) {
                FILE* bytes = found.bytes[m].get();
                agree = member.restored &&
                        madeFileHolds(extractionRoot(), member.name, member.pending.get(), bytes);
                if (!agree) {
                    member.restored =
                        rewriteMadeFile(extractionRoot(), member.name, member.pending.get(), bytes);
                    if (!member.restored) reportSystemError(member.name);
                }
            }
            member.uncertain = member.restored && (found.end < 0 || found.uncertain[m]);
            if (!member.restored || member.uncertain) outcome_.anyFileFailed = true;
            if ((!agree || member.uncertain) && member.pending == nullptr)
                changed.push_back({&member, std::nullopt});
        }
        finishHeldLine();
        for (const ChangedLine& line : changed) {
            std::printf("%d\t%s: ", line.member->size, line.member->name.c_str());
            if (line.verdict) {
                endComparedLine(*line.member, *line.verdict);
            } else {
                printMadeOutcome(*line.member);
            }
        }
        for (const ReadMember& member : members_) {
            if (member.uncertain) reportUncertainEnd(member.name, name_);
        }
        reportBytesAfterEnd(bytesAfter);
        return true;
    }

    // A compared file the end taken reads otherwise: the last file's held
    // comparison takes the new bytes; an earlier one, whose line is printed,
    // is compared again and gets a new line when the verdict changes.
    void recompare(ReadMember& member, OwnedFile bytes, std::vector<ChangedLine>& changed) {
        if (bytes == nullptr) return;
        if (member.decoded != nullptr) {
            member.decoded = std::move(bytes);
            member.decodedEndsFailing = false;
            return;
        }
        OwnedFile existing(openRegularFile(member.name));
        if (existing == nullptr) {
            reportSystemError(member.name);
            outcome_.anyFileFailed = true;
            return;
        }
        CompareVerdict verdict = compareWithCopy(bytes.get(), false, existing.get(), member.size);
        if (verdict.text != member.verdict) changed.push_back({&member, std::move(verdict)});
    }

    // Bytes after the end are not part of the archive: a run that meets them
    // does not succeed, so that the damage is noticed.
    void reportBytesAfterEnd(int64_t count) {
        zelko::reportBytesAfterEnd(name_, count);
        outcome_.anyFileFailed = true;
    }

    // The directory files are extracted into: the working directory.
    int extractionRoot() {
        if (extractionRoot_ < 0) {
            extractionRoot_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (extractionRoot_ < 0) failWithSystemError(".");
        }
        return extractionRoot_;
    }

    // A filter that could not make its temporary file fails its file (stored
    // unfiltered, or not restored) but not the run.
    void noteTemporaryFileFailure(const Filter& filter, const std::string& name) {
        if (filter.temporaryFileError == 0) return;
        reportNoTemporaryFile(name, filter.temporaryFileError);
        outcome_.anyFileFailed = true;
    }

    TextWork textWork() { return TextWork{*dictionary_, catalogue_, detection_}; }

    // A write to the archive that failed (a full disk) ends the run.
    void checkArchiveWrites() {
        if (std::fflush(archive_) != 0 || std::ferror(archive_)) failWithSystemError(name_);
    }

    const CommandLine& commandLine_;
    const std::string& name_;
    int64_t startMs_;
    bool creating_ = false;
    PendingFile newArchive_;   // a new archive until the run has written it whole
    FILE* archive_ = nullptr;  // newArchive_'s stream while creating
    int extractionRoot_ = -1;
    int level_ = 0;
    // The listed sizes' total, when creating; the stream's size as the list
    // gives it, which decides how its tables are backed.
    int64_t listedTotal_ = 0;
    int64_t streamBytes_ = BitContext::kUnknownStreamBytes;
    // The stream being read or written; a second reading of the data gets
    // a new one.
    std::unique_ptr<CodingSession> session_;
    ArithmeticCoder coder_;
    // The text transform's objects for the whole run: the dictionaries found
    // beside the program, the latest detection and the loaded dictionary.
    DictionaryCatalogue catalogue_{builtInDictionaryEntry()};
    DetectionResult detection_;
    std::unique_ptr<TextDictionary> dictionary_ = std::make_unique<TextDictionary>();
    int64_t listPosition_ = 0;
    int64_t dataStart_ = 0;
    int64_t dataPosition_ = 0;
    int64_t archiveSize_ = 0;
    int64_t total_ = 0;
    // Reading: every file read so far; whether the last one's line waits for
    // its result; whether a size ended the list before its last line; whether
    // a file was not restored from its form.
    std::vector<ReadMember> members_;
    FirstReading firstReading_;
    // The data's end was looked for again and settled.
    bool endFound_ = false;
    bool heldLine_ = false;
    bool listCutShort_ = false;
    bool anyFormFailed_ = false;
    RunOutcome outcome_;
};

}  // namespace

int runArchiver(const CommandLine& commandLine, int64_t startMs) {
    return ArchiveRun(commandLine, startMs).run();
}

}  // namespace zelko
