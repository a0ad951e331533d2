// Fixed inputs for round trips and golden values: streams laid out as the
// archive's data region lays them out, a type byte before each file's bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/model_test_support.h"

namespace zelko {

inline const std::string kEnglish =
    "It was late in the afternoon when the ferry finally left the harbour. The wind had turned\n"
    "during lunch, and the gulls that had followed us all morning now hung back over the pier,\n"
    "waiting for the fishing boats. My sister counted the cars on the lower deck twice and got\n"
    "two different answers, which she said proved that one of them had driven off while we\n"
    "were not looking. Nobody argued with her. The captain announced that the crossing would\n"
    "take about forty minutes, perhaps a little longer if the swell kept rising, and asked\n"
    "passengers to remain seated while the vessel left the breakwater. Of course nobody did.\n";

// Deterministic bytes with no structure a model could find.
inline Bytes noiseBytes(size_t n, uint32_t seed) {
    Bytes bytes(n);
    for (uint8_t& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = uint8_t(seed >> 24);
    }
    return bytes;
}

// One byte repeated past the long-match threshold, then other bytes.
inline Bytes longRunBytes() {
    Bytes bytes(1500, 'a');
    for (char c : std::string("bcd then the run is over.\n")) bytes.push_back(uint8_t(c));
    return bytes;
}

// The data region of an archive holding these files, all unfiltered.
inline Bytes archiveStream(const std::vector<Bytes>& files) {
    Bytes stream;
    for (const Bytes& file : files) {
        stream.push_back(0);
        stream.insert(stream.end(), file.begin(), file.end());
    }
    return stream;
}

// Up to limit bytes of a file, or nothing when it cannot be read.
inline Bytes fileBytes(const std::string& name, size_t limit) {
    std::ifstream in(name, std::ios::binary);
    Bytes bytes;
    for (char c; bytes.size() < limit && in.get(c);) bytes.push_back(uint8_t(c));
    return bytes;
}

// Text and machine code found on every Debian system, up to about limit bytes of each.
inline std::vector<Bytes> realFiles(size_t limit) {
    std::vector<Bytes> files;
    size_t text = 0;
    for (const char* name :
         {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "MPL-2.0", "GFDL-1.3", "Artistic"}) {
        if (text >= limit) break;
        files.push_back(fileBytes(std::string("/usr/share/common-licenses/") + name, limit - text));
        text += files.back().size();
    }
    files.push_back(fileBytes("/usr/bin/perl", limit));
    return files;
}

}  // namespace zelko
