// Bytes after the end of an archive (padding of a transfer or tape, a line
// feed, a second copy, noise): the run says how many there are and exits 1,
// every file comes back as stored, or is kept and said to be uncertain at
// its end, or is reported as not restored and left out, and no file that
// reads back right is taken away. The read commands say the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/text_part.h"
#include "driver/data_end.h"
#include "driver/member_decoding.h"
#include "support/in_process_run.h"
#include "support/scratch_directory.h"
#include "support/windows_executables.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Words of English in lines, the kind of file the text transform takes.
std::string text(size_t length, unsigned seed) {
    const char* words[] = {"the ",   "archive ", "keeps ", "every ", "word ", "of ",     "this ",
                           "line, ", "and ",     "Reads ", "them ",  "back ", "again. ", "\r\n"};
    std::mt19937 random(seed);
    std::string t;
    while (t.size() < length) t += words[random() % 14];
    t.resize(length);
    return t;
}

std::string noise(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string b;
    for (size_t i = 0; i < length; ++i) b += char(random() % 7 == 0 ? 0 : random());
    return b;
}

// The bytes appended after an archive: a padding byte of either value, a
// line end, the byte the decoder reads past the end, and noise.
struct Tail {
    const char* what;
    std::string bytes;
};

std::vector<Tail> appendedTails() {
    return {{"0x00", std::string(1, '\0')},
            {"0x1A", "\x1a"},
            {"0x0A", "\n"},
            {"0xFF", "\xff"},
            {"100 random bytes", noise(100, 4)}};
}

struct Stored {
    std::string name;
    std::string bytes;
};

// The archive the program writes of files at level.
std::string archiveOf(const std::vector<Stored>& files, const std::string& level) {
    testing::ScratchDirectory dir;
    std::vector<std::string> arguments = {level, "a.zk"};
    for (const Stored& f : files) {
        dir.write(f.name, f.bytes);
        arguments.push_back(f.name);
    }
    testing::InProcessResult made = testing::runInProcess(arguments, dir.path());
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return readWhole(dir.path() + "a.zk");
}

// The end search the run makes of archive after its first reading, with the
// readings parted where they differ, each going on in a child or only the
// first so, and with every end read from the start: they must agree on the
// end taken, every member's bytes and which are uncertain. Returns the last.
DataEnd expectEndSearchesAgree(const std::string& archive) {
    testing::ScratchDirectory dir;
    dir.write("a.zk", archive);
    OwnedFile file(std::fopen((dir.path() + "a.zk").c_str(), "rb"));
    std::optional<TextPart> text = readTextPart(file.get());
    EXPECT_TRUE(text && text->complete && text->level > 0);
    if (!text || !text->complete || text->level == 0) return {};
    FirstReading first;
    EndSearch search = EndSearch::None;
    {
        MemberDecoder decoder(file.get(), *text, INT64_MAX, true);
        bool lastWhole = true;
        for (const TextPartMember& member : text->members) {
            lastWhole = decoder.decodeNext(member, nullptr) == MemberOutcome::Whole;
            first.memberEnds.push_back(decoder.coder().bytesConsumed());
        }
        const ArithmeticCoder& coder = decoder.coder();
        search = neededEndSearch(coder.readsPastEnd(), coder.endsAsWritten(), lastWhole);
        first.consumed = coder.bytesConsumed();
    }
    if (search == EndSearch::None) return {};
    const int64_t size = int64_t(archive.size());
    const EndCandidates candidates =
        likelyEnds(size - text->dataStart, paddingRun(file.get(), text->dataStart, size),
                   first.consumed, search);
    const std::vector<bool> wanted(text->members.size(), true);
    DataEnd reread = findDataEndByRereading(file.get(), *text, candidates, first, wanted);
    for (EndReadings readings : {EndReadings::InChildren, EndReadings::FirstInChild}) {
        SCOPED_TRACE(readings == EndReadings::InChildren ? "every end in a child"
                                                         : "the first end in a child");
        DataEnd parted =
            findDataEnd(file.get(), "a.zk", *text, candidates, first, wanted, readings);
        EXPECT_EQ(parted.end, reread.end);
        EXPECT_EQ(parted.firstAffected, reread.firstAffected);
        EXPECT_EQ(parted.uncertain, reread.uncertain);
        for (size_t m = reread.firstAffected; m < reread.bytes.size(); ++m) {
            SCOPED_TRACE(text->members[m].name);
            const bool given = reread.bytes[m] != nullptr;
            EXPECT_EQ(parted.bytes[m] != nullptr, given);
            if (given && parted.bytes[m] != nullptr) {
                EXPECT_TRUE(testing::contentsOf(parted.bytes[m].get()) ==
                            testing::contentsOf(reread.bytes[m].get()));
            }
        }
    }
    return reread;
}

struct Read {
    RunResult run;
    bool lastRestored = false;  // its bytes are as stored
};

const char kUncertain[] = "kept, may differ at its end";

// The message of a file the bytes after the end leave uncertain.
std::string uncertainMessage(const std::string& name) {
    return name +
           ": its last bytes may be wrong: bytes after the end of archive a.zk leave that "
           "end uncertain\n";
}

// Reads archive in a fresh directory; checks every stored file is either
// extracted and as stored, kept and said to be uncertain, or reported as not
// restored and absent.
Read expectEachFileRestoredOrReported(const std::string& archive,
                                      const std::vector<Stored>& files) {
    TempDir dir;
    dir.write("a.zk", archive);
    Read read{runZelko({"a.zk"}, {dir.path()})};
    const RunResult& r = read.run;
    for (const Stored& f : files) {
        SCOPED_TRACE(f.name);
        const std::string line = std::to_string(f.bytes.size()) + "\t" + f.name + ": ";
        const size_t at = r.out.rfind(line);
        EXPECT_NE(at, std::string::npos) << r.out;
        if (at == std::string::npos) continue;
        // The result word may follow messages of the first reading, such as
        // "File is corrupted!" of a text the bytes after the end spoilt.
        const size_t word = std::min({r.out.find("extracted", at), r.out.find("not restored", at),
                                      r.out.find(kUncertain, at)});
        const std::string result = r.out.substr(at, r.out.find("\n", word) - at);
        const bool toldUncertain = r.err.find(uncertainMessage(f.name)) != std::string::npos;
        if (result.find(kUncertain) != std::string::npos) {
            EXPECT_TRUE(toldUncertain) << r.err;
            read.lastRestored = &f == &files.back() && readWhole(dir.file(f.name)) == f.bytes;
        } else if (result.find("extracted") != std::string::npos) {
            EXPECT_FALSE(toldUncertain) << r.err;
            EXPECT_TRUE(readWhole(dir.file(f.name)) == f.bytes) << "extracted but not as stored";
            read.lastRestored = &f == &files.back();
        } else {
            EXPECT_NE(result.find("not restored"), std::string::npos) << result;
            EXPECT_FALSE(dir.exists(f.name));
        }
    }
    return read;
}

TEST(TrailingBytes, EveryFileIsRestoredOrReportedAndTheRunFails) {
    std::vector<std::string> executables = installedWindowsExecutables(400000);
    // The files are stored in this order: text first, then executables.
    const Stored intro{"intro.txt", text(6000, 1)};
    std::vector<std::vector<Stored>> sets = {
        {intro, {"notes.txt", text(9000, 2)}},
        {intro, {"data.bin", noise(7000, 3)}},
    };
    if (!executables.empty()) {
        sets.push_back({intro, {"runtime.dll", readWhole(executables.front()).substr(0, 30000)}});
    }
    const std::vector<Tail> tails = appendedTails();
    int lastRestored = 0;
    int cases = 0;
    int endsTaken = 0;  // by the end search: the two forms agreed on more than none
    for (const std::string level : {"-1", "-4"}) {
        for (const std::vector<Stored>& files : sets) {
            const std::string archive = archiveOf(files, level);
            for (const Tail& tail : tails) {
                SCOPED_TRACE(level + " " + files.back().name + " + " + tail.what);
                Read read = expectEachFileRestoredOrReported(archive + tail.bytes, files);
                const DataEnd found = expectEndSearchesAgree(archive + tail.bytes);
                endsTaken += found.end >= 0;
                const RunResult& r = read.run;
                EXPECT_EQ(r.exitCode, 1);
                const std::string said = "Archive a.zk has " + std::to_string(tail.bytes.size()) +
                                         " bytes after its end\n";
                // Before it only the messages of files kept as uncertain.
                ASSERT_GE(r.err.size(), said.size()) << r.err;
                EXPECT_EQ(r.err.substr(r.err.size() - said.size()), said) << r.err;
                std::string before = r.err.substr(0, r.err.size() - said.size());
                for (const Stored& f : files) {
                    const size_t at = before.find(uncertainMessage(f.name));
                    if (at != std::string::npos) before.erase(at, uncertainMessage(f.name).size());
                }
                EXPECT_EQ(before, "");
                // The first file ends long before the archive does.
                EXPECT_NE(r.out.find(files.front().name + ": extracted"), std::string::npos)
                    << r.out;
                ++cases;
                lastRestored += read.lastRestored;
            }
        }
    }
    // The last file comes back as stored, told or kept, wherever the bytes
    // after the end are these.
    EXPECT_EQ(lastRestored, cases);
    EXPECT_GT(endsTaken, 0);
}

// A second copy of the archive after the first, and padding to a block.
TEST(TrailingBytes, ASecondCopyOrBlockPadding) {
    const std::vector<Stored> files = {{"notes.txt", text(5000, 5)}, {"data.bin", noise(3000, 6)}};
    const std::string archive = archiveOf(files, "-2");
    const std::string padded = archive + std::string(4096 - archive.size() % 4096, '\0');
    for (const std::string& damaged : {archive + archive, padded}) {
        expectEndSearchesAgree(damaged);
        const RunResult r = expectEachFileRestoredOrReported(damaged, files).run;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "Archive a.zk has " + std::to_string(damaged.size() - archive.size()) +
                             " bytes after its end\n");
    }
}

// With the decoding lanes asked for, the first readings run on them and the
// readings of the end search, which fork, on one thread: every command says
// and gives what it does on one thread.
TEST(TrailingBytes, DecodingLanesGiveWhatOneThreadGives) {
    const std::vector<Stored> files = {{"notes.txt", text(5000, 5)}, {"data.bin", noise(3000, 6)}};
    const std::string archive = archiveOf(files, "-4");
    for (const std::string& damaged : {archive + "\n", archive + noise(100, 4)}) {
        std::vector<std::string> seen;
        for (const char* threads : {"1", "2"}) {
            SCOPED_TRACE(threads);
            setenv("ZELKO_THREADS", threads, 1);
            const Read read = expectEachFileRestoredOrReported(damaged, files);
            EXPECT_EQ(read.run.exitCode, 1);
            TempDir dir;
            dir.write("a.zk", damaged);
            const RunResult t = runZelko({"-t", "a.zk"}, {dir.path()});
            const RunResult x = runZelko({"-x", "-C", "out", "a.zk"}, {dir.path()});
            unsetenv("ZELKO_THREADS");
            EXPECT_TRUE(read.lastRestored);
            // The totals line gives the time taken.
            std::string out = read.run.out;
            const size_t totals = out.rfind(" -> ");
            out.erase(out.rfind('\n', totals) + 1,
                      out.find('\n', totals) - out.rfind('\n', totals));
            seen.push_back(out + read.run.err + t.out + t.err + x.err);
            EXPECT_TRUE(dir.read("out/notes.txt") == files[0].bytes);
            EXPECT_TRUE(dir.read("out/data.bin") == files[1].bytes);
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

// Data regions of a few bytes: the lowest end may come before the four
// bytes the decoder reads at its start, or in the first file's type byte.
TEST(TrailingBytes, TinyDataRegionsSearchAlike) {
    for (const std::string level : {"-1", "-4"}) {
        for (const std::string& bytes : {std::string(), std::string("a"), text(40, 3)}) {
            testing::ScratchDirectory dir;
            dir.write("f", bytes);
            ASSERT_EQ(testing::runInProcess({level, "a.zk", "f"}, dir.path()).exitCode, 0);
            const std::string archive = readWhole(dir.path() + "a.zk");
            for (const Tail& tail : appendedTails()) {
                SCOPED_TRACE(level + " " + std::to_string(bytes.size()) + " bytes + " + tail.what);
                expectEndSearchesAgree(archive + tail.bytes);
            }
        }
    }
}

// The readings of the end search show no progress: a run prints the counter
// of a long text as often with bytes after the end as without.
TEST(TrailingBytes, TheEndSearchShowsNoProgress) {
    testing::ScratchDirectory source;
    source.write("notes.txt", text(60000, 7));
    ASSERT_EQ(testing::runInProcess({"-1", "a.zk", "notes.txt"}, source.path()).exitCode, 0);
    const std::string archive = readWhole(source.path() + "a.zk");
    auto counters = [](const std::string& archive) {
        testing::ScratchDirectory dir;
        dir.write("a.zk", archive);
        const std::string out = testing::runInProcess({"a.zk"}, dir.path()).out;
        size_t count = 0;
        for (size_t at = 0; (at = out.find("16384 \b", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    const size_t clean = counters(archive);
    EXPECT_GT(clean, 0u);
    EXPECT_EQ(counters(archive + "\n"), clean);
}

// At level 0 the data ends with the last file's last byte: nothing after it
// belongs to any file, so every file is extracted, and the run still fails.
TEST(TrailingBytes, LevelZeroFilesAreAllExtracted) {
    const std::vector<StoredFile> files = {{"a.tar", "first"}, {"b.tar", "second"}};
    for (const std::string& tail :
         {std::string(1, '\0'), std::string("\n"), std::string(300, 'x')}) {
        TempDir dir;
        dir.write("a.zk", levelZeroArchive(files) + tail);
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.substr(0, 42), "5\ta.tar: extracted  \n6\tb.tar: extracted  \n") << r.out;
        EXPECT_EQ(r.err,
                  "Archive a.zk has " + std::to_string(tail.size()) + " bytes after its end\n");
        EXPECT_EQ(dir.read("a.tar"), "first");
        EXPECT_EQ(dir.read("b.tar"), "second");
    }
}

// The read commands meet the bytes after the end as a run does: they say how
// many follow and exit 1, and give every file as stored when its end can be
// told: the text here reads right only up to one end.
TEST(TrailingBytes, ReadCommandsSayTheBytesAfterTheEnd) {
    const std::vector<Stored> files = {{"intro.txt", text(6000, 1)}, {"notes.txt", text(3000, 10)}};
    TempDir source;
    for (const Stored& f : files) source.write(f.name, f.bytes);
    ASSERT_EQ(runZelko({"-1", "a.zk", "intro.txt", "notes.txt"}, {source.path()}).exitCode, 0);
    const std::string coded = source.read("a.zk");
    const std::string plain =
        levelZeroArchive({{"intro.tar", files[0].bytes}, {"notes.tar", files[1].bytes}});
    struct Case {
        const char* what;
        std::string archive;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"-1 + 0x0A", coded, "\n"},
        {"-1 + 0xFF", coded, "\xff"},
        {"-1 + 100 random bytes", coded, noise(100, 4)},
        {"-0 + 0x00", plain, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool level0 = c.archive == plain;
        const std::string first = level0 ? "intro.tar" : "intro.txt";
        const std::string last = level0 ? "notes.tar" : "notes.txt";
        const std::string said =
            "Archive a.zk has " + std::to_string(c.tail.size()) + " bytes after its end\n";
        if (!level0) expectEndSearchesAgree(c.archive + c.tail);
        TempDir dir;
        dir.write("a.zk", c.archive + c.tail);
        RunResult t = runZelko({"-t", "a.zk"}, {dir.path()});
        EXPECT_EQ(t.exitCode, 1);
        EXPECT_EQ(t.err, said);
        EXPECT_EQ(t.out, "6000\t" + first + ": ok\n3000\t" + last +
                             ": ok\n2 files, 9000 bytes: all whole\n");
        // Bytes already written cannot be taken back: a last file the first
        // reading got wrong is reported, and so are its bytes.
        RunResult o = runZelko({"-c", "a.zk"}, {dir.path()});
        EXPECT_EQ(o.exitCode, 1);
        if (o.out == files[0].bytes + files[1].bytes) {
            EXPECT_EQ(o.err, said);
        } else {
            EXPECT_EQ(o.err.substr(0, 19 + last.size()), "3000\t" + last + ": not restored")
                << o.err;
            EXPECT_EQ(o.err.substr(o.err.size() - said.size()), said);
        }
        RunResult x = runZelko({"-x", "-C", "out", "a.zk"}, {dir.path()});
        EXPECT_EQ(x.exitCode, 1);
        EXPECT_EQ(x.err, "6000\t" + first + ": extracted\n3000\t" + last + ": extracted\n" + said);
        EXPECT_TRUE(dir.read("out/" + first) == files[0].bytes);
        EXPECT_TRUE(dir.read("out/" + last) == files[1].bytes);
        // Members before the last one end long before the data does.
        RunResult picked = runZelko({"-x", "-C", "one", "a.zk", first}, {dir.path()});
        EXPECT_EQ(picked.exitCode, 0) << picked.err;
    }
}

// The words that end a compared file's line, from the last line of the
// file in out; messages of the reading may stand before them.
std::string comparedVerdict(const std::string& out, const Stored& f) {
    const size_t at = out.rfind(std::to_string(f.bytes.size()) + "\t" + f.name + ": ");
    if (at == std::string::npos) return "no line";
    const size_t word =
        std::min({out.find("identical", at), out.find("differ", at), out.find("file is", at)});
    if (word == std::string::npos) return "no verdict";
    return out.substr(word, out.find('\n', word) - word);
}

// Comparing meets the bytes after the end as extracting does: every file is
// compared with what the end taken gives, the last one too, so a file as
// stored is identical and one whose last byte was changed differs there.
TEST(TrailingBytes, ComparingUsesTheEndTaken) {
    const Stored intro{"intro.txt", text(6000, 1)};
    struct Set {
        std::vector<Stored> files;
        bool earlierAffected;  // the ends tried lie in the first file's reading
    };
    const std::vector<Set> sets = {
        {{intro, {"notes.txt", text(3000, 10)}}, false},
        {{intro, {"data.bin", noise(2000, 3)}}, false},
        {{intro, {"one.bin", "x"}}, true},
    };
    for (const Set& set : sets) {
        const std::vector<Stored>& files = set.files;
        const std::string archive = archiveOf(files, "-1");
        for (const Tail& tail : appendedTails()) {
            SCOPED_TRACE(files.back().name + " + " + tail.what);
            if (set.earlierAffected) {
                EXPECT_EQ(expectEndSearchesAgree(archive + tail.bytes).firstAffected, 0u);
            }
            TempDir dir;
            dir.write("a.zk", archive + tail.bytes);
            for (const Stored& f : files) dir.write(f.name, f.bytes);
            const std::string said =
                "Archive a.zk has " + std::to_string(tail.bytes.size()) + " bytes after its end\n";
            const RunResult same = runZelko({"a.zk"}, {dir.path()});
            EXPECT_EQ(same.exitCode, 1);
            EXPECT_EQ(same.err.substr(same.err.size() - std::min(same.err.size(), said.size())),
                      said);
            for (const Stored& f : files) EXPECT_EQ(comparedVerdict(same.out, f), "identical  ");
            const Stored& last = files.back();
            std::string changed = last.bytes;
            changed.back() = char(changed.back() ^ 1);
            dir.write(last.name, changed);
            const RunResult differs = runZelko({"a.zk"}, {dir.path()});
            EXPECT_EQ(differs.exitCode, 1);
            EXPECT_EQ(comparedVerdict(differs.out, last),
                      "differ at " + std::to_string(last.bytes.size() - 1) +
                          ": file=" + std::to_string(uint8_t(changed.back())) +
                          " archive=" + std::to_string(uint8_t(last.bytes.back())));
        }
    }
}

// Where two ends both read as a complete archive and give the last file
// otherwise, neither is called extracted: every command keeps or gives the
// likelier reading, says the file may be wrong at its end and exits 1. A
// real DLL's code with noise after it has such ends.
TEST(TrailingBytes, AnEndThatCannotBeToldIsSaidToBeUncertain) {
    std::vector<std::string> executables = installedWindowsExecutables(400000);
    if (executables.empty()) GTEST_SKIP() << "no Windows DLLs installed";
    const Stored intro{"intro.txt", text(6000, 1)};
    const std::string dll = readWhole(executables[2 % executables.size()]);
    const Stored last{"runtime.dll", dll.substr(0, std::min<size_t>(dll.size(), 11000))};
    TempDir source;
    source.write(intro.name, intro.bytes);
    source.write(last.name, last.bytes);
    ASSERT_EQ(runZelko({"-1", "a.zk", intro.name, last.name}, {source.path()}).exitCode, 0);
    const std::string damaged = source.read("a.zk") + noise(100, 4);
    const DataEnd found = expectEndSearchesAgree(damaged);
    EXPECT_GE(found.end, 0);
    EXPECT_EQ(found.uncertain, std::vector<bool>({false, true}));
    const std::string line = std::to_string(last.bytes.size()) + "\truntime.dll: ";
    struct Case {
        std::string command;  // none: a run that extracts
        std::string lastLine;
    };
    const std::vector<Case> cases = {
        {"", line + kUncertain + "\n"},
        {"-x", line + kUncertain + "\n"},
        {"-t", line + "may differ at its end\n"},
        {"-c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        dir.write("a.zk", damaged);
        std::vector<std::string> arguments = {"a.zk"};
        if (!c.command.empty()) arguments.insert(arguments.begin(), c.command);
        RunResult r = runZelko(arguments, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(uncertainMessage("runtime.dll")), std::string::npos) << r.err;
        // The extracting commands keep the likelier reading under its name.
        if (c.command.empty() || c.command == "-x") {
            EXPECT_EQ(dir.read(last.name).size(), last.bytes.size());
            EXPECT_TRUE(dir.read(intro.name) == intro.bytes);
        }
        if (c.command == "-c") {
            EXPECT_EQ(r.out.size(), intro.bytes.size() + last.bytes.size());
        } else {
            EXPECT_NE((c.command == "-x" ? r.err : r.out).find(c.lastLine), std::string::npos)
                << r.out << r.err;
        }
    }
}

// The sweep: text, real Windows DLL and binary last files at levels 1 and 4,
// each with a line end, padding, 0xFF and 100 random bytes appended, read
// in-process. Every reading keeps the rule for bytes after the end: a file
// called "extracted" is as stored, the run says how many bytes follow and
// exits 1, and a last file that may be right is kept. The one reading that
// may stay silent is an archive that is, byte for byte, what the program
// writes of the files it gave back. Prints the tally of outcomes.

// What one reading did with its last file.
enum class Result {
    Right,
    NotRestored,
    UncertainButRight,
    UncertainAndWrong,
    WrongWithMessage,
    SilentlyWrong
};

const char* resultText(Result r) {
    switch (r) {
        case Result::Right:
            return "right";
        case Result::NotRestored:
            return "not restored";
        case Result::UncertainButRight:
            return "uncertain, right";
        case Result::UncertainAndWrong:
            return "uncertain, wrong";
        case Result::WrongWithMessage:
            return "wrong despite the message";
        case Result::SilentlyWrong:
            return "silently wrong";
    }
    return "";
}

// Reads archive in a fresh directory and checks the rule; the result for the
// last file.
Result readWithTail(const std::string& archive, const std::string& tail,
                    const std::vector<Stored>& files, const std::string& level) {
    expectEndSearchesAgree(archive + tail);
    testing::ScratchDirectory dir;
    dir.write("a.zk", archive + tail);
    testing::InProcessResult r = testing::runInProcess({"a.zk"}, dir.path());
    const std::string said =
        "Archive a.zk has " + std::to_string(tail.size()) + " bytes after its end\n";
    const bool told = r.err.find(said) != std::string::npos;
    std::vector<Stored> given;
    Result last = Result::Right;
    for (const Stored& f : files) {
        const std::string line = std::to_string(f.bytes.size()) + "\t" + f.name + ": ";
        const size_t at = r.out.rfind(line);
        EXPECT_NE(at, std::string::npos) << f.name << "\n" << r.out;
        if (at == std::string::npos) return Result::NotRestored;
        // The result word may follow messages of the first reading, such as
        // "File is corrupted!" of a text the bytes after the end spoilt.
        const size_t word = std::min({r.out.find("extracted", at), r.out.find("not restored", at),
                                      r.out.find(kUncertain, at)});
        const std::string result = r.out.substr(at, r.out.find('\n', word) - at);
        const bool present = std::filesystem::exists(dir.path() + f.name);
        const std::string bytes = present ? readWhole(dir.path() + f.name) : "";
        if (present) given.push_back({f.name, bytes});
        const bool toldUncertain =
            r.err.find(f.name + ": its last bytes may be wrong: ") != std::string::npos;
        Result got = Result::Right;
        if (result.find(kUncertain) != std::string::npos) {
            EXPECT_TRUE(present) << f.name;
            EXPECT_TRUE(toldUncertain) << r.err;
            got = bytes == f.bytes ? Result::UncertainButRight : Result::UncertainAndWrong;
        } else if (result.find("extracted") != std::string::npos) {
            EXPECT_TRUE(present) << f.name;
            EXPECT_FALSE(toldUncertain) << r.err;
            if (bytes != f.bytes)
                got = r.exitCode == 0 ? Result::SilentlyWrong : Result::WrongWithMessage;
        } else {
            EXPECT_NE(result.find("not restored"), std::string::npos) << f.name << ": " << result;
            EXPECT_FALSE(present) << f.name << " left behind though not restored";
            got = Result::NotRestored;
        }
        if (&f == &files.back())
            last = got;
        else
            EXPECT_EQ(got, Result::Right) << f.name << " ends long before the archive";
    }
    if (last == Result::SilentlyWrong) {
        // Only an archive the program itself writes for what it gave back
        // can read as complete; any check that told it would fail that one.
        EXPECT_EQ(archiveOf(given, level), archive + tail)
            << "read as complete but not a real archive: " << r.err;
    } else {
        EXPECT_EQ(r.exitCode, 1);
        // An end taken wrongly counts other bytes as after it.
        if (last == Result::Right || last == Result::UncertainButRight) {
            EXPECT_TRUE(told) << r.err;
        }
        EXPECT_NE(r.err.find(" bytes after its end\n"), std::string::npos) << r.err;
        EXPECT_NE(last, Result::WrongWithMessage) << r.err;
    }
    return last;
}

// Fifteen archives of intro.txt and a last file of the kind, alternately at
// levels 1 and 4, each read with every tail; prints the results.
void sweepLastFilesOfKind(const std::string& kind) {
    std::vector<std::string> dlls = installedWindowsExecutables(400000);
    if (kind == "runtime.dll" && dlls.empty()) GTEST_SKIP() << "no Windows DLLs installed";
    const std::vector<Tail> tails = appendedTails();
    std::map<std::string, std::map<Result, int>> tally;
    for (unsigned variant = 0; variant < 15; ++variant) {
        const std::string level = variant % 2 == 0 ? "-1" : "-4";
        std::string last;
        if (kind == "notes.txt") last = text(3000 + 500 * variant, 10 + variant);
        if (kind == "data.bin") last = noise(2000 + 300 * variant, 40 + variant);
        if (kind == "runtime.dll") {
            const std::string dll = readWhole(dlls[variant % dlls.size()]);
            last = dll.substr(0, std::min<size_t>(dll.size(), 8000 + 1500 * variant));
        }
        const std::vector<Stored> files = {{"intro.txt", text(6000, 1)}, {kind, last}};
        const std::string archive = archiveOf(files, level);
        {
            // Without a tail the archive tests whole, with no message (the
            // progress counter ends no line).
            testing::ScratchDirectory dir;
            dir.write("a.zk", archive);
            testing::InProcessResult clean = testing::runInProcess({"-t", "a.zk"}, dir.path());
            EXPECT_EQ(clean.exitCode, 0) << clean.err;
            EXPECT_EQ(clean.err.find('\n'), std::string::npos) << clean.err;
        }
        for (const Tail& tail : tails) {
            SCOPED_TRACE(level + " " + kind + " variant " + std::to_string(variant) + " + " +
                         tail.what);
            const bool lineEndOrPadding = tail.bytes.size() == 1 && tail.bytes[0] != '\xff';
            const std::string group = lineEndOrPadding ? "one 0x00/0x1A/0x0A" : tail.what;
            ++tally[group][readWithTail(archive, tail.bytes, files, level)];
        }
    }
    for (const auto& [group, counts] : tally) {
        std::printf("%s, %s:", kind.c_str(), group.c_str());
        for (const auto& [result, count] : counts)
            std::printf("  %s %d", resultText(result), count);
        std::printf("\n");
    }
}

TEST(TrailingBytesHeavy, TextLastFiles) { sweepLastFilesOfKind("notes.txt"); }
TEST(TrailingBytesHeavy, WindowsDllLastFiles) { sweepLastFilesOfKind("runtime.dll"); }
TEST(TrailingBytesHeavy, BinaryLastFiles) { sweepLastFilesOfKind("data.bin"); }

}  // namespace
}  // namespace zelko::test
