// The text filter: its life cycle, and the copy of its stream out of the
// coder when an archive is read.
#include "filters/text_filter.h"

#include <cerrno>

#include "platform/byte_io.h"
#include "platform/program_directory.h"
#include "platform/temporary_file.h"
#include "text/transform/text_encoder.h"

namespace zelko {

TextFilter::TextFilter(ArithmeticCoder* coder, TextWork work)
    : TextFilter(coder, work, programDirectory() + "./") {}

TextFilter::TextFilter(ArithmeticCoder* coder, TextWork work, std::string directory)
    : Filter(coder), work(work), directory(std::move(directory)) {
    decoder.quiet = work.quiet;
}

TextFilter::~TextFilter() {
    if (ownCopy != nullptr) std::fclose(ownCopy);
    ownCopy = nullptr;
    transformedFile = nullptr;
}

void TextFilter::encode(FILE* source, int32_t length) {
    encodeText(work.dictionary, work.catalogue, work.detection, source, length, transformedFile,
               directory);
}

void TextFilter::copyStreamFromCoder() {
    if (ownCopy != nullptr) std::fclose(ownCopy);
    ownCopy = openTemporaryFile();
    if (ownCopy == nullptr) temporaryFileError = errno;
    // Without a copy the stream is still read to its end, so that the next
    // file starts where it should.
    auto keep = [this](int c) {
        if (ownCopy != nullptr) writeByte(c, ownCopy);
    };
    uint32_t totalLength = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = fetchTransformedByte();
        keep(c);
        totalLength = totalLength << 8 | uint32_t(c & 255);
    }
    const int64_t rest = int64_t(int32_t(totalLength)) - 4;
    // A damaged length may claim gigabytes: the copy ends with the archive.
    for (int64_t i = 0; i < rest && !archiveEnded(); ++i) {
        keep(fetchTransformedByte());
        if (!work.quiet) showProgress(int32_t(i));
    }
    if (ownCopy == nullptr) return;
    if (std::fflush(ownCopy) != 0 || std::ferror(ownCopy)) {
        temporaryFileError = errno != 0 ? errno : EIO;
        std::fclose(ownCopy);
        ownCopy = nullptr;
        return;
    }
    std::rewind(ownCopy);
    transformedFile = ownCopy;
}

int TextFilter::decode() {
    if (firstDecode) {
        if (transformedFile == nullptr) copyStreamFromCoder();
        firstDecode = false;
    }
    if (transformedFile == nullptr) {
        restoreFailed = true;
        return -1;
    }
    // decode is called once per byte of the file: a stream that runs out
    // first cannot give the file back.
    const int c = decodeText(decoder, work.dictionary, work.catalogue.builtIn,
                             TextSource{transformedFile, fetchCount}, directory);
    if (c < 0 || decoder.notRestored) restoreFailed = true;
    return c;
}

}  // namespace zelko
