// Reading a data region again up to each likely end, as reading an archive
// does when bytes may follow it.
#include "driver/data_end.h"

#include <unistd.h>

#include <algorithm>

#include "driver/member_decoding.h"
#include "driver/messages.h"
#include "platform/byte_io.h"
#include "platform/temporary_file.h"

namespace zelko {

namespace {

// How far below where the first reading's decoder stopped the true end is
// looked for. That decoder reads the same as one that knows the end until
// the first byte after the end enters its window, so it has taken at least
// that byte; from there the bytes after the end lead its last bits astray,
// and it stops mostly up to 7 bytes further, rarely more than 16.
constexpr int64_t kEndWindow = 24;

// Decodes the data region as if it ended after end of its bytes, writing the
// wanted members from first on to new temporary files in bytes. True when
// the reading holds: every member restored, the stream ended as written.
bool readUpTo(FILE* archive, const TextPart& text, int64_t end, size_t first,
              const std::vector<bool>& wanted, std::vector<OwnedFile>& bytes) {
    MemberDecoder decoder(archive, text, end, true);
    for (size_t m = 0; m < text.members.size(); ++m) {
        FILE* target = nullptr;
        if (m >= first && wanted[m]) {
            bytes[m].reset(openTemporaryFile());
            if (bytes[m] == nullptr) {
                reportSystemError("temporary file");
                endRunWithFailure();
            }
            target = bytes[m].get();
        }
        if (decoder.decodeNext(text.members[m], target) != MemberOutcome::Whole) return false;
    }
    return decoder.coder().endsAsWritten();
}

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

namespace {

// Writes the bytes of from, from its start, over to's.
bool copyBytes(FILE* from, FILE* to) {
    std::rewind(from);
    bool written = true;
    for (int c; written && (c = readByte(from)) != EOF;) written = writeByte(c, to) != EOF;
    return written && std::fflush(to) == 0;
}

}  // namespace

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

DataEnd findDataEnd(FILE* archive, const TextPart& text, const EndCandidates& candidates,
                    const FirstReading& first, const std::vector<bool>& wanted) {
    const size_t count = text.members.size();
    DataEnd found;
    found.uncertain.assign(count, false);
    found.bytes.resize(count);
    if (candidates.ends.empty()) return found;
    // A member whose decoding ended before the lowest end was read reads the
    // same up to every end.
    const int64_t lowest = *std::min_element(candidates.ends.begin(), candidates.ends.end());
    size_t& firstAffected = found.firstAffected;
    while (firstAffected < first.memberEnds.size() && first.memberEnds[firstAffected] <= lowest)
        ++firstAffected;
    for (size_t c = 0; c < candidates.ends.size(); ++c) {
        if (found.end < 0 && c >= candidates.takeable) break;
        std::vector<OwnedFile> bytes(count);
        if (!readUpTo(archive, text, candidates.ends[c], firstAffected, wanted, bytes)) continue;
        if (found.end < 0) {
            found.end = candidates.ends[c];
            found.bytes = std::move(bytes);
            continue;
        }
        // Another end holds: the members it gives otherwise are uncertain.
        bool anyCertain = false;
        for (size_t m = firstAffected; m < count; ++m) {
            if (!wanted[m]) continue;
            if (!found.uncertain[m] && !sameBytes(found.bytes[m].get(), bytes[m].get()))
                found.uncertain[m] = true;
            anyCertain = anyCertain || !found.uncertain[m];
        }
        if (!anyCertain) break;
    }
    return found;
}

std::optional<DataEnd> searchDataEnd(FILE* archive, const TextPart& text, int64_t archiveSize,
                                     const FirstReading& first, EndSearch search,
                                     const std::vector<bool>& wanted, int64_t& bytesAfter) {
    const int64_t dataSize = archiveSize - text.dataStart;
    const EndCandidates candidates = likelyEnds(
        dataSize, paddingRun(archive, text.dataStart, archiveSize), first.consumed, search);
    DataEnd found = findDataEnd(archive, text, candidates, first, wanted);
    if (found.end < 0 && search != EndSearch::AroundStop) return std::nullopt;
    bytesAfter = dataSize - (found.end >= 0 ? found.end : first.consumed - 3);
    return found;
}

}  // namespace zelko
