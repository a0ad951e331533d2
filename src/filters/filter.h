// The filter contract: the reversible per-file transform between a file and
// its filtered form in the archive, and the type bytes that name the forms.
#pragma once

#include <cstdint>
#include <cstdio>

#include "coder/coder.h"
#include "platform/byte_io.h"

namespace zelko {

// The per-file transform code stored as the first coded byte of every file.
enum FilterType : int {
    FilterNone = 0,
    FilterX86 = 2,
    FilterBinaryText = 3,
    FilterText = 4,
};

class Filter {
  public:
    explicit Filter(ArithmeticCoder* coder) : coder(coder) {}
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // Writes the whole filtered form of the source (positioned at its start,
    // length bytes long) to transformedFile, leaving it at the form's end.
    virtual void encode(FILE* source, int32_t length) = 0;
    // The next byte of the file, 0..255, or -1 when the filter has no more.
    virtual int decode() = 0;
    // Releases nothing of the base; in particular not transformedFile.
    virtual ~Filter() = default;

    // The next filtered byte: from transformedFile when set (-1 at its end),
    // otherwise from the coder. Counts every byte in fetchCount.
    int fetchTransformedByte() {
        ++fetchCount;
        if (transformedFile != nullptr) return readByte(transformedFile);
        return coder->getByte();
    }

    // True once reading has gone past the end of an incomplete archive: the
    // file in hand cannot be given back, and decoding goes no further.
    bool archiveEnded() const { return coder != nullptr && coder->pastArchiveEnd(); }

    // True once no more of the file can come: the archive has ended, or the
    // form has failed, after which decode reads no more of the archive and
    // whatever it gives is not the file. A damaged size must not then keep
    // decoding running for gigabytes.
    bool givesNoMore() const { return archiveEnded() || restoreFailed; }

    ArithmeticCoder* coder;
    FILE* transformedFile = nullptr;
    int32_t fetchCount = 0;
    // Set by decode when the filtered form cannot give the file back (a form
    // that ends early, a dictionary that cannot be loaded, a corrupt stream):
    // the file is then reported as not restored instead of "extracted".
    bool restoreFailed = false;
    // The errno of a temporary file for the filtered form that could not be
    // made or written: the file was then stored unfiltered, or is not
    // restored. 0 otherwise.
    int temporaryFileError = 0;
};

// Type 0 and every unknown type: the form is the file itself.
class DefaultFilter : public Filter {
  public:
    using Filter::Filter;
    void encode(FILE* source, int32_t length) override;
    // A -1 means the form ended early (a truncated archive at level 0).
    int decode() override {
        int c = fetchTransformedByte();
        if (c < 0) restoreFailed = true;
        return c;
    }
};

// Prints a progress counter at every multiple of 16384 after the first.
void showProgress(int32_t i);

}  // namespace zelko
