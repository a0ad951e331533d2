// The archive's text part: header line, file list and the byte 26 that ends
// it; the data region starts right after that byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zelko {

// The byte that ends the text part.
constexpr int kEndOfText = 26;

// Writes the byte that ends the text part.
void writeEndOfText(FILE* archive);

// Reads from the list's start up to and including the byte 26, leaving the
// archive at the start of the data region; false when the archive ends first.
bool skipToDataRegion(FILE* archive);

struct TextPartMember {
    int64_t size = 0;
    std::string name;
};

// The text part of an archive as a reader takes it apart, without decoding.
struct TextPart {
    int level = 4;
    // The listed files in storage order, up to where the list ends.
    std::vector<TextPartMember> members;
    // Offset of the data region's first byte; meaningful only when complete.
    int64_t dataStart = 0;
    // False when the archive ends before its byte 26: it cannot be read.
    bool complete = false;
};

// Parses the text part of the archive from its start. Nothing when the first
// line is no zelko header. Leaves the archive at an unspecified position.
std::optional<TextPart> readTextPart(FILE* archive);

// The total of the listed sizes: about how many bytes the data region codes.
int64_t listedBytes(const TextPart& part);

}  // namespace zelko
