// Filter selection: "MZ" gives the x86 filter, a listed extension none, and
// every other file the word transform when the detector finds it text.
#include "filters/filter_selection.h"

#include <cstdio>

#include "platform/byte_io.h"
#include "platform/directory_listing.h"
#include "platform/file_opening.h"
#include "platform/program_directory.h"
#include "text/dictionary/dictionary_search.h"
#include "text/dictionary/text_detector.h"
#include "text/transform/text_options.h"

namespace zelko {

namespace {

// Kinds of files the word transform is never tried on.
const char* const textExcludedExtensions[] = {".dbf", ".mdb", ".tar", ".c",   ".cpp", ".h",
                                              ".hpp", ".ps",  ".hlp", ".ini", ".inf"};

// The text detector's verdict for an open file: 4 (text) or 3 (binary+text)
// when the word transform is to be tried.
int detectTextFilterType(DictionaryCatalogue& catalogue, TextDictionary& dictionary,
                         DetectionResult& detection, FILE* file) {
    detection.textOptions = 1229;
    if (catalogue.probeWords.empty())
        findDictionaries(catalogue, dictionary, "temp_QORT_dict*.dic", programDirectory() + "./");
    int32_t recordPeriod = 0;
    if (detectText(detection, catalogue, dictionary, file, 10240, 5, recordPeriod) <= 0)
        return FilterNone;
    return (detection.textOptions & textMode) != 0 ? FilterText : FilterBinaryText;
}

}  // namespace

FilterChoice chooseFilter(const std::string& name, DictionaryCatalogue& catalogue,
                          TextDictionary& dictionary, DetectionResult& detection) {
    FilterChoice choice;
    // Only regular files are read: a directory or a FIFO gets type 0 untouched.
    FILE* file = openRegularFile(name);
    if (file == nullptr) return choice;
    if (readByte(file) == 'M' && readByte(file) == 'Z') {
        choice.type = FilterX86;
    } else if (!excludedFromText(fileExtension(name))) {
        choice.type = detectTextFilterType(catalogue, dictionary, detection, file);
        choice.detection = detection;
    }
    std::fclose(file);
    return choice;
}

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

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
    return equalIgnoringAsciiCase(a, b);
}

}  // namespace zelko
