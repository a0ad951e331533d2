// The archive driver. Create and read runs share one road: the text part is
// checked, the coder started at the data region, and the file list walked
// line by line, each file handed to one per-file operation of its filter.
#include "driver/archive_driver.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coder/coder.h"
#include "driver/archive_header.h"
#include "driver/filter_selection.h"
#include "driver/list_line.h"
#include "driver/messages.h"
#include "driver/read_line.h"
#include "driver/report.h"
#include "driver/storage_order.h"
#include "model/model_state.h"
#include "platform/byte_io.h"
#include "platform/file_opening.h"
#include "platform/wall_clock.h"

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
    // A run ended by a fatal condition still lets go of its archive.
    ~ArchiveRun() {
        if (archive_ != nullptr) std::fclose(archive_);
    }

    int run() {
        archive_ = std::fopen(name_.c_str(), "rb");
        creating_ = archive_ == nullptr;
        if (creating_) {
            writeTextPart();
            archive_ = std::fopen(name_.c_str(), "r+b");
        }
        if (archive_ == nullptr) failWithSystemError(name_);

        int level = checkHeader();
        startModelRun(level);
        listPosition_ = ftello(archive_);
        findDataRegion();
        coder_.start(creating_ ? Encoding : Decoding, archive_);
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
        printTotals(creating_, total_, archiveSize, wallClockMilliseconds() - startMs_);
        std::printf("\n");
        if (std::fclose(std::exchange(archive_, nullptr)) != 0 && creating_) {
            failWithSystemError(name_);
        }
        return outcome_.anyFileFailed ? 1 : 0;
    }

  private:
    [[noreturn]] static void failWithSystemError(const std::string& name) {
        reportSystemError(name);
        endRunWithFailure();
    }

    // Header, file list in storage order and the byte 26, as a new file.
    void writeTextPart() {
        archive_ = std::fopen(name_.c_str(), "wb");
        if (archive_ == nullptr) failWithSystemError(name_);
        writeHeader(archive_, commandLine_.levelCharacter);
        int64_t total = 0;
        for (const auto& entry : orderForStorage(namesToStore())) {
            appendListLine(archive_, entry.second, total);
        }
        writeByte(26, archive_);
        if (std::fclose(std::exchange(archive_, nullptr)) != 0) failWithSystemError(name_);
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
        for (int c; (c = readByte(archive_)) != 26;) {
            if (c == EOF) failIncomplete();
        }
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
            if (entry.size < 0 || entry.size > kLargestTotal - total_) return;
            total_ += entry.size;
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
        if (source == nullptr) failWithSystemError(name);
        filterSelection.activeFilterType = FilterNone;
        std::unique_ptr<Filter> filter = selectFilter(name.c_str(), &coder_);
        bool heldSize = filter->packFile(source, size);
        int readError = std::ferror(source) ? errno : 0;
        checkArchiveWrites();
        std::printf(" -> %4" PRId64 "   \n", ftello(archive_) - dataPosition_);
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
        filterSelection.activeFilterType = FilterNone;
        filterSelection.activeFilterType = coder_.getByte();
        std::unique_ptr<Filter> filter = selectFilter(nullptr, &coder_);
        if (existing != nullptr) {
            filter->compareFile(existing, size);
            std::fclose(existing);
        } else if (!extractTo(*filter, name, size)) {
            outcome_.anyFileFailed = true;
        }
        // Reading went past the end of the archive: the file in hand was not
        // given back (and not left behind), and no later file can be.
        if (coder_.pastArchiveEnd()) failIncomplete();
    }

    // Extracts one file under its stored name; false when it was not restored.
    static bool extractTo(Filter& filter, const std::string& name, int32_t size) {
        if (escapesWorkingDirectory(name)) {
            reportError("%s: name leads outside the working directory, not extracted\n",
                        name.c_str());
            filter.skipFile(size);
            return false;
        }
        FILE* target = createNewFile(name);
        if (target == nullptr) {
            reportSystemError(name);
            filter.skipFile(size);
            return false;
        }
        UnpackOutcome unpacked = filter.unpackFile(target, size);
        if (unpacked == UnpackOutcome::WriteFailed) {
            reportSystemError(name);
            std::printf("not extracted\n");
        }
        if (std::fclose(target) != 0 && unpacked == UnpackOutcome::Extracted) {
            reportSystemError(name);
            return false;
        }
        // A text whose dictionary is missing or whose stream is corrupt would
        // be mostly bytes 255 or cut short, and so would a file that runs
        // past the end of an incomplete archive: neither is left behind.
        const int type = filterSelection.activeFilterType;
        if (unpacked == UnpackOutcome::NotRestored &&
            (type == FilterText || type == FilterBinaryText || filter.archiveEnded()))
            std::remove(name.c_str());
        return unpacked == UnpackOutcome::Extracted;
    }

    // A write to the archive that failed (a full disk) ends the run.
    void checkArchiveWrites() {
        if (std::fflush(archive_) != 0 || std::ferror(archive_)) failWithSystemError(name_);
    }

    const CommandLine& commandLine_;
    const std::string& name_;
    int64_t startMs_;
    bool creating_ = false;
    FILE* archive_ = nullptr;
    ArithmeticCoder coder_;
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
