// The per-file operations: storing with the check that a form decodes back,
// extracting, comparing and skipping, each printing its word for the file.
#include "driver/file_operations.h"

#include <cerrno>
#include <cinttypes>

#include "archive/data_region.h"
#include "filters/filter_table.h"
#include "platform/byte_io.h"
#include "platform/temporary_file.h"

namespace zelko {

namespace {

// Reads a source that should hold exactly length bytes, noting when it does
// not: a -1 inside the length, or a byte beyond it once the end is checked.
struct SourceReader {
    FILE* source;
    bool endedEarly = false;

    int next() {
        int c = readByte(source);
        if (c == EOF) endedEarly = true;
        return c;
    }
    void restart() {
        std::rewind(source);
        endedEarly = false;
    }
    bool heldExactly() { return !endedEarly && readByte(source) == EOF; }
};

// Stores the source as it is, type 0, padding a short source with 255.
void storeUnfiltered(ArithmeticCoder* coder, SourceReader& reader, int32_t length) {
    putTypeByte(*coder, FilterNone);
    for (int32_t i = 0; i < length; ++i) {
        showProgress(i);
        coder->putByte(reader.next());
    }
}

}  // namespace

PackOutcome packFile(Filter& filter, int type, FILE* source, int32_t length) {
    SourceReader reader{source};
    ArithmeticCoder* coder = filter.coder;
    if (type == FilterNone) {
        storeUnfiltered(coder, reader, length);
        return {FilterNone, reader.heldExactly()};
    }

    // Without room for the filtered form the file is stored as it is.
    FILE*& transformedFile = filter.transformedFile;
    transformedFile = openTemporaryFile();
    if (transformedFile == nullptr) {
        filter.temporaryFileError = errno;
        storeUnfiltered(coder, reader, length);
        return {FilterNone, reader.heldExactly()};
    }
    filter.encode(source, length);
    if (std::fflush(transformedFile) != 0 || std::ferror(transformedFile)) {
        filter.temporaryFileError = errno != 0 ? errno : EIO;
        std::fclose(transformedFile);
        transformedFile = nullptr;
        reader.restart();
        storeUnfiltered(coder, reader, length);
        return {FilterNone, reader.heldExactly()};
    }
    int64_t formLength = ftello(transformedFile);
    std::rewind(transformedFile);
    reader.restart();

    // A form the archive's signed 32-bit sizes cannot hold is not kept.
    bool verified = formLength <= INT32_MAX;
    for (int32_t i = 0; verified && i < length; ++i) {
        int a = reader.next();
        int b = filter.decode();
        if (a != b) {
            std::printf("filter %d failed at %d: %d -> %d, skipping\n", type, i, a, b);
            verified = false;
            break;
        }
    }
    if (verified && filter.fetchCount != formLength) {
        std::printf("filter %d reads %d/%" PRId64 " bytes, skipping\n", type, filter.fetchCount,
                    formLength);
        verified = false;
    }

    if (verified) {
        std::rewind(transformedFile);
        std::printf("-> %" PRId64 " (%s) ", formLength, filterKind(type).name);
        putTypeByte(*coder, type);
        for (int64_t j = 0; j < formLength; ++j) {
            showProgress(int32_t(j));
            coder->putByte(readByte(transformedFile));
        }
    } else {
        reader.restart();
        type = FilterNone;
        storeUnfiltered(coder, reader, length);
    }
    std::fclose(transformedFile);
    transformedFile = nullptr;
    return {type, reader.heldExactly()};
}

// The reading loops stop where an incomplete archive ends: what would follow
// is made up, and a damaged size must not make them run on for gigabytes.
UnpackOutcome restoreFile(Filter& filter, FILE* target, int32_t length, bool quiet) {
    for (int32_t i = 0; i < length && !filter.givesNoMore(); ++i) {
        writeByte(filter.decode() & 255, target);
        if (!quiet) showProgress(i);
    }
    if (std::fflush(target) != 0 || std::ferror(target)) return UnpackOutcome::WriteFailed;
    if (filter.restoreFailed || filter.archiveEnded()) return UnpackOutcome::NotRestored;
    return UnpackOutcome::Extracted;
}

void printUnpackOutcome(UnpackOutcome outcome) {
    if (outcome == UnpackOutcome::NotRestored) std::printf("not restored\n");
    if (outcome == UnpackOutcome::Extracted) std::printf("extracted  \n");
}

UnpackOutcome unpackFile(Filter& filter, FILE* target, int32_t length) {
    UnpackOutcome outcome = restoreFile(filter, target, length, false);
    printUnpackOutcome(outcome);
    return outcome;
}

namespace {

// The bytes a file is compared with: next gives each in turn, 0..255 or -1;
// noMore tells when there are none left for the file.
class ComparedBytes {
  public:
    virtual bool noMore() = 0;
    virtual int next() = 0;

  protected:
    ~ComparedBytes() = default;
};

class FilterBytes final : public ComparedBytes {
  public:
    explicit FilterBytes(Filter& filter) : filter_(filter) {}
    bool noMore() override { return filter_.givesNoMore(); }
    int next() override { return filter_.decode(); }

  private:
    Filter& filter_;
};

// A copy of what a filter gave, where a last -1 stands as the copy's end.
class CopiedBytes final : public ComparedBytes {
  public:
    CopiedBytes(FILE* bytes, bool endsFailing) : bytes_(bytes), failing_(endsFailing) {}
    bool noMore() override {
        int c = std::getc(bytes_);
        if (c == EOF) return !failing_;
        std::ungetc(c, bytes_);
        return false;
    }
    int next() override {
        int c = readByte(bytes_);
        if (c < 0) failing_ = false;
        return c;
    }

  private:
    FILE* bytes_;
    bool failing_;
};

CompareVerdict compare(ComparedBytes& stored, FILE* existing, int32_t length, bool progress) {
    char text[96];
    bool differs = false;
    for (int32_t i = 0; i < length; ++i) {
        if (progress) showProgress(i);
        int a = differs ? -1 : readByte(existing);
        if (stored.noMore()) {
            // The archive has nothing more for this file: as at level 0, -1.
            if (differs) return {false, text};
            std::snprintf(text, sizeof text, "differ at %d: file=%d archive=-1\n", i, a);
            return {false, text};
        }
        int b = stored.next();
        if (a != b && !differs) {
            std::snprintf(text, sizeof text, "differ at %d: file=%d archive=%d\n", i, a, b);
            differs = true;
        }
    }
    if (differs) return {false, text};
    bool identical = readByte(existing) == EOF;
    return {identical, identical ? "identical  \n" : "file is longer\n"};
}

}  // namespace

CompareVerdict compareFile(Filter& filter, FILE* existing, int32_t length) {
    FilterBytes stored(filter);
    return compare(stored, existing, length, true);
}

CompareVerdict compareWithCopy(FILE* bytes, bool endsFailing, FILE* existing, int32_t length) {
    std::rewind(bytes);
    CopiedBytes stored(bytes, endsFailing);
    return compare(stored, existing, length, false);
}

bool copyFileBytes(Filter& filter, FILE* target, int32_t length, bool& endsFailing) {
    endsFailing = false;
    // As compareFile reads the filter, so that the copy compares alike.
    for (int32_t i = 0; i < length; ++i) {
        showProgress(i);
        if (filter.givesNoMore()) break;
        int c = filter.decode();
        if (c < 0) {
            endsFailing = true;
        } else {
            writeByte(c, target);
        }
    }
    return std::fflush(target) == 0 && !std::ferror(target);
}

void skipFile(Filter& filter, int32_t length, bool quiet) {
    for (int32_t i = 0; i < length && !filter.givesNoMore(); ++i) {
        filter.decode();
        if (!quiet) showProgress(i);
    }
    if (!quiet) std::printf("skipped    \n");
}

}  // namespace zelko
