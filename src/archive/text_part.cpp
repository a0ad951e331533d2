// Reading and ending the text part: the byte 26 is searched for from the
// list's start, and the list read line by line until its end.
#include "archive/text_part.h"

#include "archive/archive_header.h"
#include "archive/list_line.h"
#include "archive/read_line.h"
#include "platform/byte_io.h"

namespace zelko {

void writeEndOfText(FILE* archive) { writeByte(kEndOfText, archive); }

bool skipToDataRegion(FILE* archive) {
    for (int c; (c = readByte(archive)) != kEndOfText;) {
        if (c == EOF) return false;
    }
    return true;
}

std::optional<TextPart> readTextPart(FILE* archive) {
    std::optional<std::string> header = readLine(archive);
    std::optional<int> level = header ? headerLevel(*header) : std::nullopt;
    if (!level) return std::nullopt;

    TextPart part;
    part.level = *level;
    const int64_t listStart = ftello(archive);
    part.complete = skipToDataRegion(archive);
    if (part.complete) part.dataStart = ftello(archive);

    fseeko(archive, listStart, SEEK_SET);
    int64_t total = 0;
    while (std::optional<std::string> line = readLine(archive)) {
        ListLine entry = parseListLine(*line);
        if (!addListedSize(entry.size, total)) break;
        part.members.push_back({entry.size, std::move(entry.name)});
    }
    return part;
}

int64_t listedBytes(const TextPart& part) {
    int64_t total = 0;
    for (const TextPartMember& member : part.members) total += member.size;
    return total;
}

}  // namespace zelko
