// Each dictionary found gives the first 250 of its word lines as probe words,
// with their forms in charset pairs 1..4, tagged by 1500 × its index.
#include "text/dictionary/dictionary_search.h"

#include <cstdio>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/directory_listing.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/dictionary_source.h"

namespace zelko {

namespace {

const std::string mainPrefix = "temp_QORT_dict";
const std::string shortPrefix = "temp_QORT_dict_sh";
const std::string extension = ".dic";

// A-Z and the upper letters of pair 0 (as the tables stand) made lower case.
std::string lowerCaseName(const TextDictionary& dictionary, const std::string& name) {
    std::string lower = name;
    for (char& ch : lower) {
        // The unsigned copy keeps bytes above 127 from turning into negative table indexes.
        unsigned char c = ch;
        int32_t p = dictionary.upperPosition[0][c];
        if (c >= 'A' && c <= 'Z')
            ch = char(c + 32);
        else if (p > 0)
            ch = char(dictionary.lowerLetter[0][p]);
    }
    return lower;
}

// Reads one word line whole (bytes of 32 and above). False when the end of
// the file ends it: such a line is dropped.
bool readWordLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = readByte(file)) != EOF && c >= 32) line.push_back(char(c));
    if (c == EOF) return false;
    // After a CR the next byte is dropped unseen, so a CR LF pair ends one line instead of adding
    // an empty one.
    if (c == '\r') readByte(file);
    return true;
}

// The file must already stand after its first line. Then come charsetPairCount pairs of lines, of
// which the first is skipped and the second gives the lower letters, and after them the word
// lines.
void readProbeWords(DictionaryCatalogue& catalogue, TextDictionary& dictionary, FILE* file,
                    int32_t index) {
    // Every lower line of a dictionary found counts as letters for detection.
    for (int k = 0; k < charsetPairCount; ++k) {
        skipLine(file);
        // readLetterLine counts on from the value it is handed, so the count has to start at 0.
        dictionary.lowerCount[k] = 0;
        readLetterLine(nullptr, file, dictionary.lowerCount[k], dictionary.lowerPosition[k],
                       dictionary.lowerLetter[k]);
        for (int32_t p = 1; p <= dictionary.lowerCount[k] && p <= maxCharsetLetters; ++p)
            catalogue.dictionaryLetter[dictionary.lowerLetter[k][p]] = true;
    }
    // A line uses at most five tags, itself and four converted forms, so 250 lines stay below 1500
    // and tag / 1500 always gives back the index: tag 3007 belongs to dictionary 2.
    int32_t tag = probeTagsPerDictionary * index;
    std::string line, converted;
    for (int32_t count = 0; !std::feof(file);) {
        if (!readWordLine(file, line)) break;
        addProbeWord(catalogue, line, tag);
        if (++count == probeLinesPerDictionary) break;
        auto inPairZero = [&](char c) { return dictionary.lowerPosition[0][uint8_t(c)] > 0; };
        bool hasCharsetLetter = false;
        for (char c : line) hasCharsetLetter |= inPairZero(c);
        // A word without pair 0 letters would convert to itself in each pair, and the copies would
        // make one occurrence count as several hits.
        if (!hasCharsetLetter) continue;
        for (int k = 1; k <= 4; ++k) {
            // An empty pair has no letters to put in place of those of pair 0.
            if (dictionary.lowerCount[k] == 0) continue;
            converted = line;
            for (char& c : converted)
                if (inPairZero(c))
                    c = char(dictionary.lowerLetter[k][dictionary.lowerPosition[0][uint8_t(c)]]);
            addProbeWord(catalogue, converted, tag);
        }
    }
}

}  // namespace

bool isShortDictionaryName(const std::string& name) {
    return name.size() >= shortPrefix.size() &&
           equalIgnoringAsciiCase(name.substr(0, shortPrefix.size()), shortPrefix);
}

int32_t dictionarySuffixLength(const std::string& name) {
    // The short kind is tested first because its names also begin with mainPrefix.
    // "temp_QORT_dict1.dic" gives 19 - 14 - 4 = 1; a name with nothing before the extension gives
    // 0.
    const size_t prefix = isShortDictionaryName(name) ? shortPrefix.size() : mainPrefix.size();
    return int32_t(name.size()) - int32_t(prefix) - int32_t(extension.size());
}

void addProbeWord(DictionaryCatalogue& catalogue, const std::string& word, int32_t& tag) {
    catalogue.probeWords.emplace(word, tag);
    ++tag;
}

void findDictionaries(DictionaryCatalogue& catalogue, TextDictionary& dictionary,
                      const std::string& pattern, const std::string& directory) {
    std::memset(catalogue.dictionaryLetter, 0, sizeof catalogue.dictionaryLetter);
    catalogue.probeWords.clear();
    catalogue.dictionaryFiles.clear();
    catalogue.dictionaryCount = 0;
    for (const std::string& diskName : listDictionaries(catalogue.builtIn, directory, pattern)) {
        if (catalogue.dictionaryCount == maxDictionaryFiles) break;
        FILE* file = openDictionary(catalogue.builtIn, directory, diskName);
        // A file that cannot be opened takes no index, so dictionaryFiles[i] and the tags of
        // dictionary i stay in step.
        if (file == nullptr) continue;
        // The name is lower-cased before the lower tables are cleared, since lowerLetter[0]
        // supplies the replacement letters.
        catalogue.dictionaryFiles.push_back({diskName, lowerCaseName(dictionary, diskName)});
        // Letters left from the previous dictionary would otherwise still be found in the tables
        // and be converted as if this one had them.
        std::memset(dictionary.lowerPosition, 0, sizeof dictionary.lowerPosition);
        std::memset(dictionary.lowerLetter, 0, sizeof dictionary.lowerLetter);
        skipLine(file);
        readProbeWords(catalogue, dictionary, file, catalogue.dictionaryCount);
        ++catalogue.dictionaryCount;
        std::fclose(file);
    }
}

}  // namespace zelko
