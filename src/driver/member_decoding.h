// Decoding the members of an archive one after another, for the commands that
// test, extract or print them: each member's bytes go to a stream or nowhere,
// and the outcome says whether it came back whole and, if not, why.
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/text_part.h"
#include "coder/coder.h"
#include "filters/filter.h"
#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/text_detector.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

enum class MemberOutcome {
    Whole,
    TextCorrupted,    // the word-transformed stream is found damaged
    TextNotRestored,  // it ends early, or a dictionary it names cannot be loaded
    X86NotRestored,   // the x86 form ends early or does not fit its length
    NoTemporaryFile,  // the text form found no room to be copied to
    ArchiveEnded,     // the archive ends before the member does
    EndUncertain,     // bytes after the end leave its last bytes uncertain
};

// The words for an outcome on a member's line: "ok", or why not.
const char* outcomeText(MemberOutcome outcome);

// The data region of one open archive, decoded member by member in order.
class MemberDecoder {
  public:
    // archive holds the complete text part; starts a coding session at its
    // level and the decoder at its data region. Given a limit, the decoder
    // reads as if the data region ended limit bytes in. Quiet, it shows
    // neither progress nor the text decoder's messages. A listener is told
    // when the decoder first asks for the byte at the limit. With lanes the
    // session decodes on model lanes: never for a reading that may fork.
    MemberDecoder(FILE* archive, const TextPart& text, int64_t limit = INT64_MAX,
                  bool quiet = false, ReadLimitListener* listener = nullptr, bool lanes = false);
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    // Decodes the next member, writing its bytes to target unless it is
    // null. After ArchiveEnded no later member can be decoded. A temporary
    // file that cannot be made is reported here, with its reason.
    MemberOutcome decodeNext(const TextPartMember& member, FILE* target);

    // The decoder's view of the data's end, after the last member; see
    // ArithmeticCoder.
    const ArithmeticCoder& coder() const { return coder_; }
    // The digest of the bytes the last member decoded gave.
    uint64_t digest() const { return digest_; }
    // While a text form is being copied out of the coder, the temporary file
    // it goes to; null otherwise.
    FILE* formBeingCopied() const;

  private:
    CodingSession session_;
    ArithmeticCoder coder_;
    // The text transform's objects for the run, as an archive run holds them.
    DictionaryCatalogue catalogue_;
    DetectionResult detection_;
    TextDictionary dictionary_;
    bool quiet_;
    uint64_t digest_ = 0;
    // The filter of the member being decoded, during decodeNext.
    const Filter* filter_ = nullptr;
};

}  // namespace zelko
