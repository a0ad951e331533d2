// The per-file operations that move one file through its filter into or out
// of the archive's data region, with what they print for the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "filters/filter.h"

namespace zelko {

// How unpackFile ended; anything but Extracted means the file is not restored.
enum class UnpackOutcome {
    Extracted,    // every byte written; "extracted" printed
    WriteFailed,  // a write to the target failed; nothing printed, errno tells why
    NotRestored,  // the filter could not give the file back; "not restored" printed
};

// What packFile stored.
struct PackOutcome {
    // The type byte written: the chosen one, or 0 when its form was not kept.
    int storedType = FilterNone;
    // False when the source did not hold exactly length bytes.
    bool heldLength = true;
};

// Stores the source as type, through filter unless type is 0; a form that
// does not decode back to the file, or is too long, is stored as type 0, and
// so is the file when its form finds no room (filter.temporaryFileError).
PackOutcome packFile(Filter& filter, int type, FILE* source, int32_t length);
// unpackFile prints the progress and the outcome; restoreFile prints
// nothing of its own when quiet, else the progress only.
UnpackOutcome unpackFile(Filter& filter, FILE* target, int32_t length);
UnpackOutcome restoreFile(Filter& filter, FILE* target, int32_t length, bool quiet);
// The word that ends a file's line for an outcome: "extracted", "not
// restored", or nothing for a failed write (reported with its reason).
void printUnpackOutcome(UnpackOutcome outcome);
// A comparison's outcome: whether the existing file holds exactly the
// stored bytes, and the words that end the file's line.
struct CompareVerdict {
    bool same = false;
    std::string text;
};
// Compares the existing file with the stored bytes, showing the progress.
CompareVerdict compareFile(Filter& filter, FILE* existing, int32_t length);
// compareFile against a copy of the bytes the filter gave (see
// copyFileBytes), printing nothing.
CompareVerdict compareWithCopy(FILE* bytes, bool endsFailing, FILE* existing, int32_t length);
// Decodes the file's bytes into target as compareFile reads them, showing
// the progress; endsFailing tells that the filter's last answer was -1.
// False when a write fails.
bool copyFileBytes(Filter& filter, FILE* target, int32_t length, bool& endsFailing);
// Reads past the file; quiet prints neither progress nor "skipped".
void skipFile(Filter& filter, int32_t length, bool quiet = false);

}  // namespace zelko
