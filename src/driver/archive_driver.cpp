// The archive driver. Create and read runs share one road: the text part is
// checked, the coder started at the data region, and the file list walked
// line by line, each file handed to one per-file operation of its filter.
#include "driver/archive_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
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
#include "driver/file_operations.h"
#include "driver/messages.h"
#include "driver/name_expansion.h"
#include "driver/report.h"
#include "filters/filter_selection.h"
#include "filters/filter_table.h"
#include "platform/byte_io.h"
#include "platform/confined_file.h"
#include "platform/file_opening.h"
#include "platform/pending_file.h"
#include "platform/wall_clock.h"
#include "text/dictionary/dictionary_source.h"
#include "filters/text_filter.h"

namespace zelko {

namespace {

// What decides the exit code of a run that reaches its end.
struct RunOutcome {
    // A file was not stored as listed or not restored: the run is no full success.
    bool anyFileFailed = false;
};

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
        // Only a name that does not exist makes a new archive: one that cannot
        // be read is not overwritten, and a FIFO or device is not waited on.
        archive_ = openRegularFile(name_);
        creating_ = archive_ == nullptr && errno == ENOENT;
        if (archive_ == nullptr && !creating_) failWithSystemError(name_);
        if (creating_) writeTextPart();

        session_ = std::make_unique<CodingSession>(checkHeader());
        listPosition_ = ftello(archive_);
        findDataRegion();
        if (!creating_ && !commandLine_.names.empty()) {
            reportError(
                "%s exists: comparing or extracting its files, not creating it; "
                "the names after it are ignored\n",
                name_.c_str());
        }
        coder_.start(*session_, creating_ ? Encoding : Decoding, archive_);
        dataPosition_ = ftello(archive_);

        processFileList();
        // An archive cut short in its last bytes can end before any file does.
        if (!creating_ && coder_.pastArchiveEnd()) failIncomplete();

        fseeko(archive_, dataPosition_, SEEK_SET);
        coder_.finish();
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
        for (const auto& entry : orderForStorage(names, catalogue_, dictionary_, detection_)) {
            reportListing(appendListLine(archive_, name_, entry.second, total), entry.second);
        }
        writeEndOfText(archive_);
        checkArchiveWrites();
        std::rewind(archive_);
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
    }

    [[noreturn]] void failIncomplete() {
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
            // would have turned negative.
            if (!addListedSize(entry.size, total_)) return;
            listPosition_ = ftello(archive_);
            fseeko(archive_, dataPosition_, SEEK_SET);
            FILE* file = openRegularFile(entry.name);
            if (creating_) {
                packOne(file, entry.name, int32_t(entry.size));
            } else {
                readOne(file, entry.name, int32_t(entry.size));
            }
            dataPosition_ = ftello(archive_);
        }
    }

    void packOne(FILE* source, const std::string& name, int32_t size) {
        if (source == nullptr) failKeepingArchive(name);
        const int type = chooseFilter(name, catalogue_, dictionary_, detection_).type;
        std::unique_ptr<Filter> filter = makeFilter(type, &coder_, textWork());
        bool heldSize = packFile(*filter, type, source, size).heldLength;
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

    void readOne(FILE* existing, const std::string& name, int32_t size) {
        const int type = getTypeByte(coder_);
        std::unique_ptr<Filter> filter = makeFilter(type, &coder_, textWork());
        if (existing != nullptr) {
            if (!compareFile(*filter, existing, size)) outcome_.anyFileFailed = true;
            std::fclose(existing);
        } else if (!extractTo(*filter, name, size)) {
            outcome_.anyFileFailed = true;
        }
        noteTemporaryFileFailure(*filter, name);
        // Reading went past the end of the archive: the file in hand was not
        // given back (and not left behind), and no later file can be.
        if (coder_.pastArchiveEnd()) failIncomplete();
    }

    // Extracts one file under its stored name inside the extraction
    // directory; false when it was not restored. The file is written under a
    // temporary name and takes its own only when complete and restored.
    bool extractTo(Filter& filter, const std::string& name, int32_t size) {
        if (escapesWorkingDirectory(name)) {
            reportError("%s: name leads outside the working directory, not extracted\n",
                        name.c_str());
            skipFile(filter, size);
            return false;
        }
        ConfinedNewFile target;
        if (!target.open(extractionRoot(), name)) {
            if (target.throughLink()) {
                reportError("%s: a symbolic link is on its path, not extracted\n", name.c_str());
            } else {
                reportSystemError(name);
            }
            skipFile(filter, size);
            return false;
        }
        UnpackOutcome unpacked = unpackFile(filter, target.stream(), size);
        if (unpacked == UnpackOutcome::WriteFailed) {
            reportSystemError(name);
            std::printf("not extracted\n");
        }
        if (unpacked != UnpackOutcome::Extracted) return false;
        if (!target.commit()) {
            reportSystemError(name);
            return false;
        }
        return true;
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

    TextWork textWork() { return TextWork{dictionary_, catalogue_, detection_}; }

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
    std::unique_ptr<CodingSession> session_;  // the run's one coded stream
    ArithmeticCoder coder_;
    // The text transform's objects for the whole run: the dictionaries found
    // beside the program, the latest detection and the loaded dictionary.
    DictionaryCatalogue catalogue_{builtInDictionaryEntry()};
    DetectionResult detection_;
    TextDictionary dictionary_;
    int64_t listPosition_ = 0;
    int64_t dataPosition_ = 0;
    int64_t total_ = 0;
    RunOutcome outcome_;
};

}  // namespace

int runArchiver(const CommandLine& commandLine, int64_t startMs) {
    return ArchiveRun(commandLine, startMs).run();
}

}  // namespace zelko
