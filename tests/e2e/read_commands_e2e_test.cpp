// The commands that read an archive: list, test, extract and standard output,
// on real archives at -0 and -4 of text, an executable and binary bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/windows_executables.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// Runs the program on real archives and checks its exit code, both output streams and the files it
// leaves behind. The parameterized tests get a fresh archive at each level, made from inside src/
// and read from the directory above, where the members do not exist yet. Expected output is
// computed from the source bytes in storage order. The damage tests change an archive at offsets
// counted from its first byte 26, which ends the text part, or back from its end. The last tests
// cover unreadable archives, a wrong option, help and version.
const char kDictionary[] = "temp_QORT_dict1.dic";

std::string prose(const char* subject, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "The " + std::string(subject) + " keeps every file in its order; line " +
                std::to_string(i) + " says so again.\n";
    return text;
}

// The first installed Windows executable, or a small one made by hand.
std::string executable() {
    std::vector<std::string> found = installedWindowsExecutables(200000);
    // The length must be given because the literal holds zero bytes: without it the string would
    // end at the first of them, after 5 bytes instead of 9.
    if (found.empty()) return std::string("MZ\x90\xE8\x10\0\0\0\x90", 9);
    std::ifstream in(found[0], std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The initializers fill every object by themselves, so a test only declares one and then compares
// against the very bytes that went into the archive.
struct Source {
    std::string notes = prose("archive", 60);
    std::string more = prose("program", 20);
    std::string exe = executable();
    std::string data = allByteValues();
};

// src/ holds the files; a.zk is made from them at the level, by walking docs/.
void makeArchive(const TempDir& dir, const Source& s, const char* level) {
    dir.write("src/docs/notes.txt", s.notes);
    dir.write("src/docs/sub/more.txt", s.more);
    dir.write("src/setup.exe", s.exe);
    dir.write("src/data.tar", s.data);
    // Run inside src/, so the stored names start at docs/ and not at src/, while the archive lands
    // beside src/, where the reading commands run.
    RunResult made =
        runZelko({level, "../a.zk", "docs", "setup.exe", "data.tar"}, {dir.file("src")});
    // ASSERT_EQ returns from this helper only, which must therefore return void. When SetUp made
    // the call, GoogleTest skips the test body after such a failure.
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

// The members in storage order (text first, then the executable, then the
// rest), each with its line as the commands print it.
struct Member {
    std::string name;
    // Points into the Source given to inOrder and does not own the bytes; that Source must outlive
    // the member.
    const std::string* bytes;
};
// The expected output of the list and test commands follows this order, so it has to match the
// order in which the archive stores the members. Do not pass a temporary Source: the pointers
// would dangle.
std::vector<Member> inOrder(const Source& s) {
    return {{"docs/notes.txt", &s.notes},
            {"docs/sub/more.txt", &s.more},
            {"setup.exe", &s.exe},
            {"data.tar", &s.data}};
}

// Sums the sizes of the files as they were before storing; the closing lines of -l and -t print
// this number, not the archive's size.
int64_t totalSize(const Source& s) {
    return int64_t(s.notes.size() + s.more.size() + s.exe.size() + s.data.size());
}

// GoogleTest builds a new fixture for each test and level, so a test may add files to dir or
// change it without affecting another.
class ReadCommands : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { makeArchive(dir, source, GetParam()); }
    TempDir dir;
    Source source;
};

INSTANTIATE_TEST_SUITE_P(Levels, ReadCommands, ::testing::Values("-0", "-4"));

TEST_P(ReadCommands, ListShowsLevelMembersAndTotal) {
    RunResult r = runZelko({"-l", "a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Index 1 of the parameter is the digit after the dash: "-4" gives "level 4".
    std::string expected = std::string("level ") + GetParam()[1] + "\n";
    for (const Member& m : inOrder(source)) {
        std::string size = std::to_string(m.bytes->size());
        // Sizes are right-aligned in ten columns: 3950 gets six spaces before it, then two spaces
        // separate it from the name. The subtraction is unsigned, so it holds for sizes of at most
        // ten digits.
        expected += std::string(10 - size.size(), ' ') + size + "  " + m.name + "\n";
    }
    expected += "4 files, " + std::to_string(totalSize(source)) + " bytes\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    // Nothing is decoded: a data region cut to nothing lists the same.
    std::string archive = dir.read("a.zk");
    // The + 1 keeps byte 26 itself, so the text part is whole and only the data after it is gone.
    dir.write("cut.zk", archive.substr(0, archive.find('\x1a') + 1));
    RunResult cut = runZelko({"--list", "cut.zk"}, {dir.path()});
    EXPECT_EQ(cut.exitCode, 0);
    EXPECT_EQ(cut.out, expected);

    // A text part without its byte 26 is an incomplete archive.
    dir.write("half.zk", archive.substr(0, archive.find('\x1a')));
    RunResult half = runZelko({"-l", "half.zk"}, {dir.path()});
    EXPECT_EQ(half.exitCode, 1);
    // Not even the level line may appear: the missing end has to be noticed before anything is
    // printed.
    EXPECT_EQ(half.out, "");
    EXPECT_EQ(half.err, "Archive half.zk is incomplete\n");
    // Creating an archive ran in src/, so a dictionary file in this directory could come only from
    // the listing runs.
    EXPECT_FALSE(dir.exists(kDictionary));
}

TEST_P(ReadCommands, TestDecodesEveryMemberAndWritesNothing) {
    RunResult r = runZelko({"-t", "a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    for (const Member& m : inOrder(source))
        expected += std::to_string(m.bytes->size()) + "\t" + m.name + ": ok\n";
    expected += "4 files, " + std::to_string(totalSize(source)) + " bytes: all whole\n";
    EXPECT_EQ(r.out, expected);
    // The plain read command leaves the dictionary file in its working directory; -t must leave
    // neither that nor a member.
    EXPECT_FALSE(dir.exists(kDictionary));
    EXPECT_FALSE(dir.exists("docs"));
    EXPECT_FALSE(dir.exists("setup.exe"));
}

TEST_P(ReadCommands, TestOfATruncatedArchiveNamesWhereItEnds) {
    std::string archive = dir.read("a.zk");
    // Halfway through the data region lies inside the executable, by far the
    // largest member; the text members before it come back whole.
    const size_t data = archive.find('\x1a') + 1;
    // Keeps the text part and half of the data: with data at 100 and an archive of 1100 bytes, the
    // first 600 bytes stay.
    dir.write("cut.zk", archive.substr(0, data + (archive.size() - data) / 2));
    RunResult r = runZelko({"--test", "cut.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\tdocs/sub/more.txt: ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tsetup.exe: archive incomplete\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tdata.tar: archive incomplete\n"), std::string::npos) << r.out;
    // Two members count as not whole: the executable, which the cut goes through, and data.tar,
    // whose data would start after the cut.
    EXPECT_NE(r.out.find("bytes: 2 not whole\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Archive cut.zk is incomplete\n"), std::string::npos) << r.err;
}

TEST_P(ReadCommands, ExtractPicksMembersByNameOrDirectory) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> extracted;
        int exitCode;
        std::string err;  // the lines that are not about an extracted file
    };
    // A directory name selects everything below it, with or without a trailing slash, and no names
    // select all members. A mere prefix selects nothing: "doc" and "docs/notes" are reported and
    // make the exit code 1, yet data.tar, named between them, is still extracted.
    const std::vector<Case> cases = {
        {{"setup.exe"}, {"setup.exe"}, 0, ""},
        {{"docs"}, {"docs/notes.txt", "docs/sub/more.txt"}, 0, ""},
        {{"docs/sub/"}, {"docs/sub/more.txt"}, 0, ""},
        {{"doc", "data.tar", "docs/notes"},
         {"data.tar"},
         1,
         "doc: not in the archive\ndocs/notes: not in the archive\n"},
        {{}, {"docs/notes.txt", "docs/sub/more.txt", "setup.exe", "data.tar"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& n : c.names) what += n + " ";
        SCOPED_TRACE(what);
        TempDir out;
        std::vector<std::string> args = {"-x", dir.file("a.zk")};
        args.insert(args.end(), c.names.begin(), c.names.end());
        RunResult r = runZelko(args, {out.path()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // The lines about extracted files are left out here, since the files themselves are
        // checked below; what stays must equal the expected messages exactly and in order.
        std::string otherLines;
        for (size_t at = 0, end; at < r.err.size(); at = end + 1) {
            end = r.err.find('\n', at);
            std::string line = r.err.substr(at, end - at + 1);
            if (line.find(": extracted\n") == std::string::npos) otherLines += line;
        }
        EXPECT_EQ(otherLines, c.err);
        // With -x the per-file lines go to standard error, so standard output stays empty even
        // when members are extracted.
        EXPECT_EQ(r.out, "");
        // Goes through all members, not just the selected ones, so a member extracted without
        // being asked for fails the test too.
        for (const Member& m : inOrder(source)) {
            bool picked = false;
            for (const std::string& e : c.extracted) picked = picked || e == m.name;
            EXPECT_EQ(out.exists(m.name), picked) << m.name;
            if (picked) {
                EXPECT_EQ(out.read(m.name), *m.bytes) << m.name;
            }
        }
        EXPECT_FALSE(out.exists(kDictionary));
    }
}

TEST_P(ReadCommands, ExtractIntoANewDirectory) {
    // Neither out nor out/deeper exists yet, so the command has to make both levels. The archive
    // name is still taken from the working directory, not from the one given with -C.
    RunResult r = runZelko({"-x", "-C", "out/deeper", "a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const Member& m : inOrder(source)) {
        EXPECT_EQ(dir.read("out/deeper/" + m.name), *m.bytes);
        EXPECT_FALSE(dir.exists(m.name));
    }
    RunResult other =
        runZelko({"-x", "--directory=" + dir.file("abs"), "a.zk", "data.tar"}, {dir.path()});
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(dir.read("abs/data.tar"), source.data);
}

TEST_P(ReadCommands, ExtractOverwritesOnlyWithForceAndNeverThroughALink) {
    TempDir out;
    out.write("docs/notes.txt", "old notes");
    out.write("victim", "must stay");
    // A relative link target is resolved from the link's own directory, so setup.exe leads to
    // out/victim. Writing through the link would change that file, which the checks on victim
    // would show.
    ASSERT_EQ(::symlink("victim", out.file("setup.exe").c_str()), 0);
    const std::string archive = dir.file("a.zk");

    // Without -f both the plain file and the link count as existing. They are kept and the exit
    // code is 1, but members with no file in the way are still extracted.
    RunResult kept = runZelko({"-x", archive}, {out.path()});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("\tdocs/notes.txt: exists, not overwritten (-f replaces it)\n"),
              std::string::npos)
        << kept.err;
    EXPECT_NE(kept.err.find("\tsetup.exe: exists, not overwritten"), std::string::npos);
    EXPECT_EQ(out.read("docs/notes.txt"), "old notes");
    EXPECT_EQ(out.read("docs/sub/more.txt"), source.more);  // the rest is extracted

    RunResult forced = runZelko({"-x", "-f", archive}, {out.path()});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(out.read("docs/notes.txt"), source.notes);
    // With -f the link itself must give way to a regular file; its old target keeps its bytes.
    EXPECT_EQ(out.read("victim"), "must stay");
    char target[16];
    EXPECT_EQ(::readlink(out.file("setup.exe").c_str(), target, sizeof target), -1)
        << "the link is replaced by the file";
    EXPECT_EQ(out.read("setup.exe"), source.exe);
    // A member that cannot be moved into place leaves no temporary file:
    // a directory stands where data.tar would go.
    std::filesystem::remove(out.file("data.tar"));
    // The forced run above left a plain file at data.tar, which had to go first. The directory
    // inside keeps data.tar from being empty, and a file cannot be renamed over a directory.
    out.makeDirectory("data.tar/inside");
    RunResult blocked = runZelko({"-x", "-f", archive, "data.tar"}, {out.path()});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("data.tar: Is a directory\n"), std::string::npos) << blocked.err;
    // Searching backwards from position 0 can match only at the start of a name, so npos means
    // that the name does not begin with ".zelko-".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".zelko-", 0), std::string::npos)
            << entry.path();

    // Even -f never follows a link on a member's path out of the directory.
    TempDir trap;
    trap.makeDirectory("elsewhere");
    ASSERT_EQ(::symlink("elsewhere", trap.file("docs").c_str()), 0);
    RunResult led = runZelko({"-x", "-f", archive, "docs"}, {trap.path()});
    EXPECT_EQ(led.exitCode, 1);
    EXPECT_NE(led.err.find("\tdocs/notes.txt: a symbolic link is on its path, not extracted\n"),
              std::string::npos)
        << led.err;
    EXPECT_TRUE(std::filesystem::is_empty(trap.file("elsewhere")));
}

TEST_P(ReadCommands, StandardOutputCarriesOnlyTheMembersBytes) {
    struct Case {
        std::vector<std::string> names;
        std::string out;
    };
    // The names select members but do not order them: data.tar is named first in the third case
    // and still comes out after the notes.
    const std::vector<Case> cases = {
        {{"setup.exe"}, source.exe},
        {{"docs"}, source.notes + source.more},
        {{"data.tar", "docs/notes.txt"}, source.notes + source.data},  // archive order
        {{}, source.notes + source.more + source.exe + source.data},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-c", "a.zk"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        RunResult r = runZelko(args, {dir.path()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(r.out == c.out) << "standard output differs from the members' bytes";
    }
    EXPECT_FALSE(dir.exists(kDictionary));
    EXPECT_FALSE(dir.exists("setup.exe"));

    RunResult missing = runZelko({"--stdout", "a.zk", "nothere"}, {dir.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "nothere: not in the archive\n");
}

// Damage that decodes as damage, made in the plain bytes of a level-0 archive.
TEST(ReadCommandsDamage, TestAndStandardOutputNameADamagedMember) {
    TempDir dir;
    Source source;
    makeArchive(dir, source, "-0");
    const std::string archive = dir.read("a.zk");
    // The notes are the first member: type byte, then a form whose first four
    // bytes give its length and whose last four are the trailer.
    const size_t data = archive.find('\x1a') + 1;
    size_t form = 0;
    // Reads the length with its highest byte first: bytes 0, 0, 0x10, 0x2c give 0x102c, or 4140.
    // The cast matters where char is signed, since a byte of 0x80 or more would otherwise set all
    // the higher bits.
    for (int i = 1; i <= 4; ++i) form = form << 8 | (unsigned char)(archive[data + i]);
    std::string badText = archive;
    // The length counts its own four bytes, so the form covers data + 1 to data + form. For a form
    // of 100 bytes the trailer is at data + 97 to data + 100.
    for (size_t i = form - 3; i <= form; ++i) badText[data + i] = '\xff';
    // The executable, third, claims a length of 0 in its x86 form's header.
    const size_t exeAt = archive.size() - source.data.size() - 1 - source.exe.size() - 8 - 1;
    ASSERT_EQ(archive[exeAt], '\x02');
    std::string badExe = archive;
    for (size_t i = 1; i <= 4; ++i) badExe[exeAt + i] = '\0';

    struct Case {
        const char* what;
        std::string archive;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"text trailer", badText, "\tdocs/notes.txt: corrupted text stream\n"},
        {"x86 length", badExe, "\tsetup.exe: x86 form does not restore\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.zk", c.archive);
        RunResult tested = runZelko({"-t", "bad.zk"}, {dir.path()});
        EXPECT_EQ(tested.exitCode, 1);
        EXPECT_NE(tested.out.find(c.line), std::string::npos) << tested.out;
        // This member lies between the two damaged ones, so it shows both that reading goes on
        // after a damaged member and that one before the damage is unaffected.
        EXPECT_NE(tested.out.find("\tdocs/sub/more.txt: ok\n"), std::string::npos);

        RunResult printed = runZelko({"-c", "bad.zk"}, {dir.path()});
        EXPECT_EQ(printed.exitCode, 1);
        // Standard error words the same failure differently: the first ": " is replaced, so
        // "setup.exe: x86 form" becomes "setup.exe: not restored: x86 form".
        EXPECT_NE(
            printed.err.find(std::string(c.line).replace(c.line.find(": "), 2, ": not restored: ")),
            std::string::npos)
            << printed.err;
        // The decoder's own message goes to standard error as well.
        EXPECT_EQ(printed.out.find("File is corrupted!"), std::string::npos);
    }
    // bad.zk still holds the last case, with the damaged executable. Damage in a member that was
    // not asked for must not affect the exit code.
    RunResult printed = runZelko({"-c", "bad.zk", "docs/sub/more.txt"}, {dir.path()});
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_TRUE(printed.out == source.more);
    dir.write("bad.zk", badText);
    RunResult corrupt = runZelko({"-c", "bad.zk", "docs/notes.txt"}, {dir.path()});
    EXPECT_NE(corrupt.err.find("File is corrupted!\n"), std::string::npos) << corrupt.err;
}

// A text form that fails at once under a listed size of 20 MB: every
// command stops reading the member there, without a progress counter for
// bytes that could only be made up, and standard output carries no more
// than the byte decoded when it failed.
TEST(ReadCommandsDamage, ReadingStopsWhereAFormFailsWhateverItsListedSize) {
    TempDir dir;
    // The length 35 is needed because of the zero bytes. After byte 26 come a type byte and a form
    // length of 4, which covers just the length field itself, so the form holds no text and no
    // trailer.
    dir.write("a.zk", std::string("zelko -0\r\n20000000\tnote.txt\r\n\x1a\x04\0\0\0\x04", 35));
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"a.zk"}, "20000000\tnote.txt: File is corrupted!\nnot restored\n"},
        {{"-t", "a.zk"}, "20000000\tnote.txt: corrupted text stream\n"},
        {{"-c", "a.zk"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        RunResult r = runZelko(c.args, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        // Progress counters appear at multiples of 16384, so this number would show that reading
        // went on past the failure.
        EXPECT_EQ(r.out.find("16384"), std::string::npos);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out.substr(0, 200);
        // An empty expected line is found in any output, so for -c this bound is the real check:
        // far below the 20000000 bytes listed.
        EXPECT_LE(r.out.size(), 200u);
    }
    EXPECT_FALSE(dir.exists("note.txt"));
}

// At a coded level a changed byte changes every bit decoded after it; in
// this archive the text member it falls in no longer decodes.
TEST(ReadCommandsDamage, TestNamesADamagedTextMemberAtACodedLevel) {
    TempDir dir;
    Source source;
    makeArchive(dir, source, "-4");
    std::string archive = dir.read("a.zk");
    // Changes the sixth byte after byte 26. An XOR with a nonzero value cannot leave the byte as
    // it was.
    archive[archive.find('\x1a') + 1 + 5] ^= 0x55;
    dir.write("bad.zk", archive);
    RunResult r = runZelko({"-t", "bad.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\tdocs/notes.txt: corrupted text stream\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("File is corrupted!\n"), std::string::npos) << r.err;
}

TEST(ReadCommandsErrors, ArchivesThatCannotBeRead) {
    struct Case {
        std::string archive;  // none written when empty
        std::string err;
    };
    // In order: no file at all, a wrong first line, a text part that ends without byte 26, and a
    // member line with a size of -1. All four commands must give the same message for each, and
    // each run gets its own directory, so nothing is left over from the one before.
    const std::vector<Case> cases = {
        {"", "a.zk: No such file or directory\n"},
        {"hello\n", "a.zk: not a zelko file\n"},
        {"zelko -0\r\n3\tx\r\n", "Archive a.zk is incomplete\n"},
        {"zelko -4\r\n-1\tError: over 2 GB\r\n", "Archive a.zk is incomplete\n"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"-l", "-t", "-x", "-c"}) {
            SCOPED_TRACE(std::string(command) + " " + c.err);
            TempDir dir;
            if (!c.archive.empty()) dir.write("a.zk", c.archive);
            RunResult r = runZelko({command, "a.zk"}, {dir.path()});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
        }
    }
}

TEST(ReadCommandsErrors, CommandWordsUsedWrongly) {
    // The message about the option must be the only one; nothing is said about a.zk, which this
    // test never creates.
    RunResult r = runZelko({"-x", "-q", "a.zk"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zelko -x: unknown option -q (see zelko --help)\n");
    EXPECT_EQ(r.out, "");
}

TEST(HelpAndVersion, PrintTheUsageAndTheVersion) {
    // Without arguments the program prints the short usage. The help must begin with exactly that
    // text, so a change to one has to be made in the other.
    RunResult usage = runZelko({});
    for (const char* word : {"-h", "--help"}) {
        RunResult help = runZelko({word});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.substr(0, usage.out.size()), usage.out);
        for (const char* command :
             {"zelko -l archive", "zelko -t archive", "zelko -x [-f] [-C dir] archive [member...]",
              "zelko -c archive [member...]", "zelko --version"})
            EXPECT_NE(help.out.find(command), std::string::npos) << command;
        EXPECT_EQ(help.err, "");
    }
    RunResult version = runZelko({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // ZELKO_VERSION has to be defined as a string literal, because it is joined to its neighbours
    // when the test is compiled.
    EXPECT_EQ(version.out, "zelko " ZELKO_VERSION "\n");
}

}  // namespace
}  // namespace zelko::test
