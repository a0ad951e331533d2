// The command line and the archive's text part on arbitrary bytes: the
// input split at NUL bytes is an argument vector; read by lines it is a
// header line and a file list, and the text-part reader takes it apart.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_header.h"
#include "archive/list_line.h"
#include "archive/read_line.h"
#include "archive/text_part.h"
#include "driver/command_line.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zelko;
    std::vector<std::string> words(1, "zelko");
    words.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += char(data[i]);
        }
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    CommandLine c = parseCommandLine(int(argv.size() - 1), argv.data());
    if (c.verdict == CommandLine::Run && c.names.size() + 2 > words.size()) __builtin_trap();

    FILE* text = fuzz::streamOver(data, size);
    if (std::optional<std::string> header = readLine(text)) {
        std::optional<int> level = headerLevel(*header);
        if (level && (*level < 0 || *level > 9)) __builtin_trap();
    }
    int64_t total = 0;
    while (std::optional<std::string> line = readLine(text)) {
        ListLine entry = parseListLine(*line);
        if (!addListedSize(entry.size, total)) break;
    }
    // The reader of the coming list command takes the same bytes apart.
    std::rewind(text);
    if (std::optional<TextPart> part = readTextPart(text)) {
        int64_t listed = 0;
        for (const TextPartMember& member : part->members)
            if (member.size < 0 || !addListedSize(member.size, listed)) __builtin_trap();
        if (part->complete && (part->dataStart <= 0 || part->dataStart > int64_t(size)))
            __builtin_trap();
    }
    std::fclose(text);
    return 0;
}
