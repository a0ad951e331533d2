// Text detection, the text encoder and packFile's verification on arbitrary
// file contents, as a new archive at level 0 takes a text file: selection
// without a coder (detection, dictionary search), then packing with one.
// Whatever the form, what is stored must read back as the file.
#include <string>

#include "coder/coder.h"
#include "driver/file_operations.h"
#include "filters/filter_selection.h"
#include "filters/filter_table.h"
#include "support/fuzz_support.h"
#include "text/dictionary/dictionary_source.h"
#include "filters/text_filter.h"

namespace {

std::string readAll(FILE* f) {
    std::rewind(f);
    std::string bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes += char(c);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zelko;
    fuzz::ScratchDirectory scratch;
    DictionaryCatalogue catalogue(builtInDictionaryEntry());
    TextDictionary dictionary;
    DetectionResult detection;
    const TextWork text{dictionary, catalogue, detection};
    scratch.write("notes", data, size);
    chooseFilter("notes", catalogue, dictionary, detection);

    FILE* archive = std::tmpfile();
    FILE* source = std::fopen("notes", "rb");
    CodingSession writing(0);
    ArithmeticCoder writer;
    writer.start(writing, Encoding, archive);
    const int type = chooseFilter("notes", catalogue, dictionary, detection).type;
    std::unique_ptr<Filter> filter = makeFilter(type, &writer, text);
    packFile(*filter, type, source, int32_t(size));
    filter.reset();
    std::fclose(source);
    std::fflush(stdout);

    // Read the stored file back through the filter of its type byte.
    std::rewind(archive);
    CodingSession reading(0);
    ArithmeticCoder reader;
    reader.start(reading, Decoding, archive);
    std::unique_ptr<Filter> unpacker = makeFilter(reader.getByte(), &reader, text);
    FILE* restored = std::tmpfile();
    if (unpackFile(*unpacker, restored, int32_t(size)) != UnpackOutcome::Extracted)
        __builtin_trap();
    unpacker.reset();
    if (readAll(restored) != std::string(reinterpret_cast<const char*>(data), size))
        __builtin_trap();
    std::fclose(restored);
    std::fclose(archive);
    std::fflush(stdout);
    return 0;
}
