// The command line and the archive's text part on arbitrary bytes: the
// input split at NUL bytes is an argument vector; read by lines it is a
// header line and a file list, and the text-part reader takes it apart.
#include <algorithm>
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

namespace {

using zelko::CommandLine;

void require(bool holds) {
    if (!holds) __builtin_trap();
}

CommandLine parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return zelko::parseCommandLine(int(words.size()), argv.data());
}

// The command words as the usage text gives them, written out again here so
// that the parser is held to them rather than to its own table.
struct Word {
    const char* shortForm;
    const char* longForm;
    CommandLine::Command command;
};
const Word kWords[] = {
    {"-h", "--help", CommandLine::Help},       {"-V", "--version", CommandLine::Version},
    {"-l", "--list", CommandLine::List},       {"-t", "--test", CommandLine::Test},
    {"-x", "--extract", CommandLine::Extract}, {"-c", "--stdout", CommandLine::StandardOutput},
};

const Word* commandWord(const std::string& word) {
    for (const Word& w : kWords)
        if (word == w.shortForm || word == w.longForm) return &w;
    return nullptr;
}

bool sameRun(const CommandLine& a, const CommandLine& b) {
    return a.verdict == b.verdict && a.command == b.command &&
           a.levelCharacter == b.levelCharacter && a.archiveName == b.archiveName &&
           a.names == b.names && a.force == b.force && a.directory == b.directory;
}

// The run spelled out again with every option in one form, "--" before the
// archive: it must parse to the same run.
std::vector<std::string> respelled(const CommandLine& c, bool longForms) {
    std::vector<std::string> words{"zelko"};
    if (c.command == CommandLine::Archive) {
        words.push_back(std::string("-") + c.levelCharacter);
    } else {
        for (const Word& w : kWords)
            if (w.command == c.command) words.push_back(longForms ? w.longForm : w.shortForm);
        if (c.command == CommandLine::Help || c.command == CommandLine::Version) return words;
        if (c.force) words.push_back(longForms ? "--force" : "-f");
        if (!c.directory.empty()) {
            if (longForms) {
                words.push_back("--directory=" + c.directory);
            } else {
                words.push_back("-C");
                words.push_back(c.directory);
            }
        }
        words.push_back("--");
    }
    words.push_back(c.archiveName);
    words.insert(words.end(), c.names.begin(), c.names.end());
    return words;
}

// What the parser promises for any argument vector.
void checkCommandLine(const std::vector<std::string>& words) {
    const CommandLine c = parse(words);
    const std::string& first = words[1];
    const Word* word = commandWord(first);
    require(c.verdict != CommandLine::ShowUsage);  // there is a first argument

    // A command is taken from the first argument only, and only when it is
    // one of the words exactly.
    require(word != nullptr ? c.command == word->command : c.command == CommandLine::Archive);
    require(c.verdict != CommandLine::BadCommand || word != nullptr);
    require((c.verdict == CommandLine::BadCommand) != c.problem.empty());
    if (c.verdict == CommandLine::BadCommand)
        require(c.problem.rfind("zelko " + first + ": ", 0) == 0);
    if (word != nullptr)
        require(c.verdict == CommandLine::Run || c.verdict == CommandLine::BadCommand);

    // The level option: only its second character counts.
    if (c.verdict == CommandLine::BadOption || c.verdict == CommandLine::MissingArchive) {
        require(word == nullptr && first[0] == '-' && c.levelCharacter == first[1]);
        const bool digit = c.levelCharacter >= '0' && c.levelCharacter <= '9';
        require(c.verdict == CommandLine::BadOption ? !digit : digit && words.size() == 2);
    }

    // Only -x takes -f and -C, and -C never leaves the directory empty.
    if (c.command != CommandLine::Extract) require(!c.force && c.directory.empty());
    if (c.verdict != CommandLine::Run) return;

    if (c.command == CommandLine::Help || c.command == CommandLine::Version) {
        require(c.archiveName.empty() && c.names.empty());
        return;
    }
    // The names are the arguments after the archive's, all of them.
    require(c.names.size() + 2 <= words.size());
    const size_t archiveAt = words.size() - c.names.size() - 1;
    require(words[archiveAt] == c.archiveName);
    require(std::equal(c.names.begin(), c.names.end(), words.begin() + archiveAt + 1));
    require(archiveAt >= (c.command == CommandLine::Archive ? 1u : 2u));
    if (c.command == CommandLine::List || c.command == CommandLine::Test) require(c.names.empty());

    require(sameRun(parse(respelled(c, false)), c));
    if (c.command != CommandLine::Archive) require(sameRun(parse(respelled(c, true)), c));
}

// The header line, the list lines and the text-part reader on the same bytes.
void checkTextPart(const uint8_t* data, size_t size) {
    using namespace zelko;
    FILE* text = fuzz::streamOver(data, size);
    if (std::optional<std::string> header = readLine(text)) {
        std::optional<int> level = headerLevel(*header);
        if (level) require(*level >= 0 && *level <= 9);
    }
    int64_t total = 0;
    while (std::optional<std::string> line = readLine(text)) {
        ListLine entry = parseListLine(*line);
        if (!addListedSize(entry.size, total)) break;
    }
    // The reader of the list command takes the same bytes apart.
    std::rewind(text);
    if (std::optional<TextPart> part = readTextPart(text)) {
        int64_t listed = 0;
        for (const TextPartMember& member : part->members)
            require(member.size >= 0 && addListedSize(member.size, listed));
        if (part->complete) require(part->dataStart > 0 && part->dataStart <= int64_t(size));
    }
    std::fclose(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"zelko", ""};
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += char(data[i]);
        }
    }
    checkCommandLine(words);
    checkTextPart(data, size);
    return 0;
}
