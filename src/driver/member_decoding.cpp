// Member-by-member decoding of a data region, as reading an archive does it,
// with the outcome kept instead of printed.
#include "driver/member_decoding.h"

#include <memory>

#include "archive/data_region.h"
#include "driver/data_end.h"
#include "driver/messages.h"
#include "filters/filter_table.h"
#include "filters/text_filter.h"
#include "text/dictionary/dictionary_source.h"

namespace zelko {

const char* outcomeText(MemberOutcome outcome) {
    switch (outcome) {
        case MemberOutcome::Whole:
            return "ok";
        case MemberOutcome::TextCorrupted:
            return "corrupted text stream";
        case MemberOutcome::TextNotRestored:
            return "text form does not restore";
        case MemberOutcome::X86NotRestored:
            return "x86 form does not restore";
        case MemberOutcome::NoTemporaryFile:
            return "no temporary file for its text form";
        case MemberOutcome::ArchiveEnded:
            return "archive incomplete";
        case MemberOutcome::EndUncertain:
            return "may differ at its end";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new outcome lacks its words.
    return "";
}

MemberDecoder::MemberDecoder(FILE* archive, const TextPart& text, int64_t limit, bool quiet,
                             ReadLimitListener* listener, bool lanes)
    : session_(text.level, listedBytes(text)), catalogue_{builtInDictionaryEntry()}, quiet_(quiet) {
    // Lanes are chosen before the coder starts on the session, and the archive is positioned at
    // the data region before the coder is handed the stream.
    if (lanes) session_.decodeOnLanes();
    fseeko(archive, text.dataStart, SEEK_SET);
    coder_.start(session_, Decoding, archive, limit, listener);
}

FILE* MemberDecoder::formBeingCopied() const {
    // Between members filter_ is null and the cast gives null too, so the answer is null without a
    // separate test. Once transformedFile is set the copying is over, and ownCopy is no longer
    // given out.
    auto* text = dynamic_cast<const TextFilter*>(filter_);
    return text != nullptr && text->transformedFile == nullptr ? text->ownCopy : nullptr;
}

MemberOutcome MemberDecoder::decodeNext(const TextPartMember& member, FILE* target) {
    const int32_t size = int32_t(member.size);
    // The type byte comes out of the same coder just ahead of the member's bytes. That is why
    // members must be decoded in order, and an unwanted one still has to be decoded, with a null
    // target, to reach the next.
    const int type = getTypeByte(coder_);
    std::unique_ptr<Filter> filter =
        makeFilter(type, &coder_, TextWork{dictionary_, catalogue_, detection_, quiet_});
    // Known while it decodes, however decodeNext is left.
    filter_ = filter.get();
    // Clears filter_ on every way out, exceptions included. Being declared after filter, it is
    // destroyed first, so filter_ never points to a filter already gone.
    struct Forget {
        const Filter*& held;
        ~Forget() { held = nullptr; }
    } forget{filter_};
    ByteDigest digest;
    // A filter may run dry before size bytes, for example after 60 of 100. The digest and the
    // target then hold just those 60, and the checks below find the reason.
    for (int32_t i = 0; i < size && !filter->givesNoMore(); ++i) {
        int c = filter->decode();
        digest.add(c);
        if (target != nullptr) writeByte(c & 255, target);
        if (!quiet_) showProgress(i);
    }
    digest_ = digest.value;
    // The order of these checks decides which cause is named. The archive's end goes first,
    // because a member cut off there may also fail to restore, and callers stop decoding on
    // ArchiveEnded. A missing temporary file is likewise named ahead of the general restoreFailed.
    if (coder_.pastArchiveEnd()) return MemberOutcome::ArchiveEnded;
    if (filter->temporaryFileError != 0) {
        reportNoTemporaryFile(member.name, filter->temporaryFileError);
        return MemberOutcome::NoTemporaryFile;
    }
    if (!filter->restoreFailed) return MemberOutcome::Whole;
    if (type == FilterX86) return MemberOutcome::X86NotRestored;
    // A dictionary that cannot be loaded has been named on standard error.
    if (auto* text = dynamic_cast<const TextFilter*>(filter.get()))
        return text->streamDamaged() ? MemberOutcome::TextCorrupted
                                     : MemberOutcome::TextNotRestored;
    // An unfiltered form fails only where the archive ends.
    return MemberOutcome::ArchiveEnded;
}

}  // namespace zelko
