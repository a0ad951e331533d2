// Filter selection and the storage order of a new archive's files.
#include "driver/filter_selection.h"

#include <cstdio>

#include "filters/exe_filter.h"
#include "platform/byte_io.h"
#include "platform/directory_listing.h"
#include "platform/file_opening.h"
#include "platform/program_directory.h"
#include "text/dictionary/dictionary_search.h"
#include "text/dictionary/text_detector.h"
#include "text/transform/text_filter.h"
#include "text/transform/text_options.h"

namespace zelko {

FilterSelectionState filterSelection;

namespace {

// Kinds of files the word transform is never tried on.
const char* const textExcludedExtensions[] = {".dbf", ".mdb", ".tar", ".c",   ".cpp", ".h",
                                              ".hpp", ".ps",  ".hlp", ".ini", ".inf"};

// The text detector's verdict for an open file: 4 (text) or 3 (binary+text)
// when the word transform is to be tried. The dictionaries beside the program
// are searched on the first detection that finds no probe words yet.
int detectTextFilterType(FILE* file) {
    wrtState.partialMatchMinimum = 5;
    wrtState.textOptions = 1229;
    if (wrtState.probeWords.empty())
        findDictionaries(wrtState, "temp_QORT_dict*.dic", programDirectory() + "./");
    int32_t recordPeriod = 0;
    if (detectText(wrtState, file, 10240, 5, recordPeriod) <= 0) return FilterNone;
    return (wrtState.textOptions & textMode) != 0 ? FilterText : FilterBinaryText;
}

// Decides the type of the named file into activeFilterType.
void chooseFilterType(const std::string& name) {
    filterSelection.activeFilterType = FilterNone;
    // Only regular files are read: a directory or a FIFO gets type 0 untouched.
    FILE* file = openRegularFile(name);
    if (file == nullptr) return;
    if (readByte(file) == 'M' && readByte(file) == 'Z') {
        filterSelection.activeFilterType = FilterX86;
    } else if (!excludedFromText(fileExtension(name))) {
        filterSelection.activeFilterType = detectTextFilterType(file);
    }
    std::fclose(file);
}

}  // namespace

std::string fileExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool excludedFromText(const std::string& extension) {
    for (const char* excluded : textExcludedExtensions) {
        if (sameTextIgnoringCase(extension, excluded)) return true;
    }
    return false;
}

std::unique_ptr<Filter> selectFilter(const char* name, ArithmeticCoder* coder) {
    if (name != nullptr) chooseFilterType(name);
    if (coder == nullptr) return nullptr;
    switch (filterSelection.activeFilterType) {
        case FilterX86:
            return std::make_unique<ExeFilter>(coder);
        case FilterBinaryText:
        case FilterText:
            return std::make_unique<TextFilter>(coder);
        default:
            return std::make_unique<DefaultFilter>(coder);
    }
}

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
    return equalIgnoringAsciiCase(a, b);
}

int32_t orderKey(int32_t chosenDictionary, int32_t activeFilterType, int32_t chosenShortDictionary,
                 int32_t textOptions) {
    // Wrapping 32-bit arithmetic, as the key is defined.
    uint32_t k = 524271u - 16u * uint32_t(chosenDictionary) - 128u * uint32_t(activeFilterType) -
                 uint32_t(chosenShortDictionary);
    return int32_t(k * 2048u - uint32_t(textOptions));
}

}  // namespace zelko
