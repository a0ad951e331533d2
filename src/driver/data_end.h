// Finding where a coded data region ends when bytes may follow it. The
// decoder of a first reading took the bytes after the end as its own; the
// region is read again, with a fresh coding session each time, as if it ended
// at each likely end, and the readings that hold (every member restored, the
// stream ended as an encoder ends one) are compared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/text_part.h"
#include "platform/confined_file.h"

namespace zelko {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

// What the first reading's decoder took: in all, and by the end of each
// member read (missing bytes included).
struct FirstReading {
    int64_t consumed = 0;
    std::vector<int64_t> memberEnds;
};

// The outcome of the search, per member of the text part.
struct DataEnd {
    // The end taken, in bytes of the data region; -1 when no reading holds.
    int64_t end = -1;
    // Members before this one read the same at every end tried: the first
    // reading gave them as well as any.
    size_t firstAffected = 0;
    // From firstAffected on, for each wanted member: the bytes of the
    // reading taken.
    std::vector<OwnedFile> bytes;
    // A reading up to another end that holds as well gives other bytes: which
    // of the two is right cannot be told.
    std::vector<bool> uncertain;
};

// The number of bytes 0 or 26 (the padding of transfers and tapes), all of
// one value, that end the archive, leaving at least one data byte.
int64_t paddingRun(FILE* archive, int64_t dataStart, int64_t archiveSize);

// After the first reading of a coded data region: whether it calls for
// reading again up to other ends, and which. A stream ended as written
// (read 3 bytes past its end, its last byte the encoder's) with its last
// member restored needs none: bytes that complete the coded data as another
// end would make, byte for byte, the archive of what it gave.
enum class EndSearch {
    None,
    PaddingOrLastByte,  // read past the end, or to an end but not restored
    AroundStop,         // bytes surely follow what the decoder took
};
EndSearch neededEndSearch(int32_t readsPastEnd, bool endsAsWritten, bool lastRestored);

// The ends to read up to, most likely first: before the padding, without
// the last byte, then below where the first reading's decoder stopped. Only
// the first takeable of them may be taken; the others are read to find a
// second end that holds.
struct EndCandidates {
    std::vector<int64_t> ends;
    size_t takeable = 0;
};

// With AroundStop an end below where the first reading stopped may be
// taken; otherwise only the padding's and the last byte's.
EndCandidates likelyEnds(int64_t dataSize, int64_t padding, int64_t consumed, EndSearch search);

// How the readings go on from where they part: each in a child process
// while a child costs less than reading the part they share again, the
// rest from the start (the program's way); every one in a child; or the
// first in a child and the rest from the start.
enum class EndReadings { Cheapest, InChildren, FirstInChild };

// Reads the data region of archive (complete text part; dataSize bytes
// after it) up to each candidate end in turn, keeping the bytes of the
// members wanted. The readings are decoded once as far as they read alike,
// then each goes on in a child process of its own; a child that fails is
// reported, under archiveName, and ends the run. No other coding session
// may be held meanwhile, nor any other thread run. A temporary file that
// cannot be made ends the run.
DataEnd findDataEnd(FILE* archive, const std::string& archiveName, const TextPart& text,
                    const EndCandidates& candidates, const FirstReading& first,
                    const std::vector<bool>& wanted, EndReadings readings = EndReadings::Cheapest);

// The same search with every end read by a reading of its own, each from
// the data's start: the plain form that findDataEnd must agree with.
DataEnd findDataEndByRereading(FILE* archive, const TextPart& text, const EndCandidates& candidates,
                               const FirstReading& first, const std::vector<bool>& wanted);

// After a first reading that needs an end search, its decoder let go: the
// data region of archive (archiveSize bytes in all) read again up to its
// likely ends. Nothing when no end holds and bytes do not surely follow;
// otherwise what was found, and in bytesAfter how many bytes follow the end
// taken (where none holds, where the first reading stopped less 3).
std::optional<DataEnd> searchDataEnd(FILE* archive, const std::string& archiveName,
                                     const TextPart& text, int64_t archiveSize,
                                     const FirstReading& first, EndSearch search,
                                     const std::vector<bool>& wanted, int64_t& bytesAfter);

// True when the two streams hold the same bytes from their starts.
bool sameBytes(FILE* a, FILE* b);

// A 64-bit digest of bytes (FNV-1a), to tell afterwards whether bytes
// already written where they cannot be read back are the same.
struct ByteDigest {
    uint64_t value = 14695981039346656037ull;
    void add(int c) { value = (value ^ uint64_t(c & 255)) * 1099511628211ull; }
};
uint64_t digestOf(FILE* bytes);

// A file this run made inside the directory rootFd from the archive, under
// name, or still pending there (not null): whether it holds bytes, and
// making it hold them (replacing what stands under name). False with errno
// set when that fails.
bool madeFileHolds(int rootFd, const std::string& name, ConfinedNewFile* pending, FILE* bytes);
bool rewriteMadeFile(int rootFd, const std::string& name, ConfinedNewFile* pending, FILE* bytes);

}  // namespace zelko
