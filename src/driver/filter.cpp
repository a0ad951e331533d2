// The per-file operations that move one file through its filter into or out
// of the archive's data region, and the progress counter they show.
#include "driver/filter.h"

#include <cerrno>
#include <cinttypes>

#include "driver/filter_selection.h"
#include "platform/byte_io.h"
#include "platform/temporary_file.h"

namespace zelko {

void showProgress(int32_t i) {
    if (i > 0 && i % 16384 == 0) {
        std::printf("%10d \b\b\b\b\b\b\b\b\b\b\b", i);
        std::fflush(stdout);
    }
}

void DefaultFilter::encode(FILE* source, int32_t length) {
    for (int32_t i = 0; i < length; ++i) writeByte(readByte(source) & 255, transformedFile);
}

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
    coder->putByte(FilterNone);
    for (int32_t i = 0; i < length; ++i) {
        showProgress(i);
        coder->putByte(reader.next());
    }
}

const char* formName(int type) {
    switch (type) {
        case FilterX86:
            return "x86";
        case FilterText:
            return "text";
        default:
            return "binary+text";
    }
}

}  // namespace

bool Filter::packFile(FILE* source, int32_t length) {
    SourceReader reader{source};
    int& type = filterSelection.activeFilterType;
    if (type == FilterNone) {
        storeUnfiltered(coder, reader, length);
        return reader.heldExactly();
    }

    // Without room for the filtered form the file is stored as it is.
    transformedFile = openTemporaryFile();
    if (transformedFile == nullptr) {
        temporaryFileError = errno;
        type = FilterNone;
        storeUnfiltered(coder, reader, length);
        return reader.heldExactly();
    }
    encode(source, length);
    if (std::fflush(transformedFile) != 0 || std::ferror(transformedFile)) {
        temporaryFileError = errno != 0 ? errno : EIO;
        std::fclose(transformedFile);
        transformedFile = nullptr;
        reader.restart();
        type = FilterNone;
        storeUnfiltered(coder, reader, length);
        return reader.heldExactly();
    }
    int64_t formLength = ftello(transformedFile);
    std::rewind(transformedFile);
    reader.restart();

    // A form the archive's signed 32-bit sizes cannot hold is not kept.
    bool verified = formLength <= INT32_MAX;
    for (int32_t i = 0; verified && i < length; ++i) {
        int a = reader.next();
        int b = decode();
        if (a != b) {
            std::printf("filter %d failed at %d: %d -> %d, skipping\n", type, i, a, b);
            verified = false;
            break;
        }
    }
    if (verified && fetchCount != formLength) {
        std::printf("filter %d reads %d/%" PRId64 " bytes, skipping\n", type, fetchCount,
                    formLength);
        verified = false;
    }

    if (verified) {
        std::rewind(transformedFile);
        std::printf("-> %" PRId64 " (%s) ", formLength, formName(type));
        coder->putByte(type);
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
    return reader.heldExactly();
}

// The reading loops stop where an incomplete archive ends: what would follow
// is made up, and a damaged size must not make them run on for gigabytes.
UnpackOutcome Filter::unpackFile(FILE* target, int32_t length) {
    for (int32_t i = 0; i < length && !archiveEnded(); ++i) {
        writeByte(decode() & 255, target);
        showProgress(i);
    }
    if (std::fflush(target) != 0 || std::ferror(target)) return UnpackOutcome::WriteFailed;
    if (restoreFailed || archiveEnded()) {
        std::printf("not restored\n");
        return UnpackOutcome::NotRestored;
    }
    std::printf("extracted  \n");
    return UnpackOutcome::Extracted;
}

bool Filter::compareFile(FILE* existing, int32_t length) {
    bool differs = false;
    for (int32_t i = 0; i < length; ++i) {
        showProgress(i);
        int a = differs ? -1 : readByte(existing);
        if (archiveEnded()) {
            // The archive has nothing more for this file: as at level 0, -1.
            if (!differs) std::printf("differ at %d: file=%d archive=-1\n", i, a);
            return false;
        }
        int b = decode();
        if (a != b && !differs) {
            std::printf("differ at %d: file=%d archive=%d\n", i, a, b);
            differs = true;
        }
    }
    if (differs) return false;
    bool identical = readByte(existing) == EOF;
    std::printf(identical ? "identical  \n" : "file is longer\n");
    return identical;
}

void Filter::skipFile(int32_t length) {
    for (int32_t i = 0; i < length && !archiveEnded(); ++i) {
        decode();
        showProgress(i);
    }
    std::printf("skipped    \n");
}

}  // namespace zelko
