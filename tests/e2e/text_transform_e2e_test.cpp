// Text files through the program: stored as type 4 when the transform
// verifies, restored in other directories, ordered before executables and
// unfiltered files; forms that cannot be restored are reported and removed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/large_level_lock.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// Reads in binary mode so that CRLF pairs and control bytes arrive unchanged. A file that cannot
// be opened gives an empty string, not an error, so a test that depends on the content has to
// check the size itself.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The length 9 is given because the bytes include zeros, at which a plain C string would end. E8
// with the four bytes 10 00 00 00 is an x86 call with a little-endian displacement of 16.
const std::string smallExe("MZ\x90\xE8\x10\0\0\0\x90", 9);

// Mixes line ends on purpose: the 200 paragraphs end in CRLF, the lines around them in a bare LF,
// and both must come back as they were.
std::string markup() {
    std::string page = "<!DOCTYPE html>\n<html><head><title>Notes</title></head><body>\n";
    for (int i = 0; i < 200; ++i)
        page += "<p>The <em>archive</em> keeps every file; item " + std::to_string(i) +
                " is <a href=\"#x\">here</a>.</p>\r\n";
    return page + "</body></html>\n";
}

// Each accented letter is a two-byte UTF-8 sequence, and one of them starts an otherwise
// upper-case word, so bytes above 127 meet the handling of case.
std::string accented() {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "Le caf\xC3\xA9 na\xC3\xAFve, the cr\xC3\xA8me of the \xC3\x89LITE world.\n";
    return text;
}

// The list lines of an archive, in storage order: the names.
std::vector<std::string> listedNames(const std::string& archive) {
    std::vector<std::string> names;
    // Skips the header line, such as "zelko -0". Each following line is size, tab, name, CRLF, and
    // the byte 0x1A ends the list, so the binary data after it is never searched for names.
    size_t at = archive.find("\r\n") + 2;
    while (at < archive.size() && archive[at] != '\x1a') {
        size_t tab = archive.find('\t', at), end = archive.find("\r\n", at);
        names.push_back(archive.substr(tab + 1, end - tab - 1));
        at = end + 2;
    }
    return names;
}

// What the program printed for one stored file, up to the end of its line.
std::string lineOf(const std::string& out, const std::string& name) {
    // The tab before and the colon after keep a name from matching as the tail of a longer one.
    // The returned text starts with that tab, which callers comparing prefixes must count.
    size_t at = out.find("\t" + name + ": ");
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
}

TEST(TextTransformEndToEnd, MixedSetStoredInKeyOrderAndRestoredElsewhere) {
    const std::string prose = fileText("/usr/share/common-licenses/GPL-3");
    // Stops the test when the licence file is absent or short, since fileText would then give too
    // little prose for the size check below to mean anything.
    ASSERT_GT(prose.size(), 30000u);
    TempDir dir;
    // "binary" and "data.tar" hold the same bytes, so the different treatment expected of them
    // below can only come from their names.
    const std::vector<StoredFile> files = {
        {"setup.exe", smallExe},        {"docs/gpl.txt", prose},  {"data.tar", allByteValues()},
        {"page.html", markup()},        {"cafe.txt", accented()}, {"binary", allByteValues()},
        {"crlf.txt", "one\r\ntwo\r\n"},
    };
    std::vector<std::string> names;
    for (const StoredFile& f : files) {
        dir.write("src/" + f.name, f.bytes);
        names.push_back(f.name);
    }
    std::vector<std::string> arguments = {"-0", "a.zk"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    // Runs inside src so that the names are stored relative to it, "docs/gpl.txt" with its
    // directory.
    RunResult made = runZelko(arguments, {dir.file("src")});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    // Every file but the executable and the .tar is tried as text and kept.
    for (const char* name : {"docs/gpl.txt", "page.html", "cafe.txt", "binary", "crlf.txt"})
        EXPECT_NE(lineOf(made.out, name).find(" (text) "), std::string::npos) << made.out;
    EXPECT_NE(lineOf(made.out, "setup.exe").find(" (x86) "), std::string::npos) << made.out;
    const std::string proseLine = lineOf(made.out, "docs/gpl.txt");
    // Takes the number after the arrow, the stored size; stoul stops at the first character that
    // is not a digit.
    size_t proseForm = std::stoul(proseLine.substr(proseLine.find("-> ") + 3));
    EXPECT_LT(proseForm, prose.size() * 3 / 4) << "English prose shrinks at -0 already";

    // Text first, then the executable, then the unfiltered file.
    std::vector<std::string> order = listedNames(dir.read("src/a.zk"));
    // Must be an ASSERT: with fewer than two names, order.size() - 2 below would wrap round and
    // index outside the vector.
    ASSERT_EQ(order.size(), files.size());
    EXPECT_EQ(order[order.size() - 2], "setup.exe");
    EXPECT_EQ(order.back(), "data.tar");

    // Extracted from another directory, with the archive named from there.
    std::string out = dir.makeDirectory("elsewhere/out");
    RunResult extracted = runZelko({"../../src/a.zk"}, {out});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    for (const StoredFile& f : files) {
        // Compares inside EXPECT_TRUE so that a failure prints the file's name and not its whole
        // content.
        EXPECT_TRUE(dir.read("elsewhere/out/" + f.name) == f.bytes) << f.name;
        EXPECT_NE(lineOf(extracted.out, f.name).find("extracted"), std::string::npos)
            << extracted.out;
    }
    // The same command as before, but the files now exist in the directory, so the program
    // compares them with the archive where it extracted them the first time.
    RunResult compared = runZelko({"../../src/a.zk"}, {out});
    EXPECT_EQ(compared.exitCode, 0);
    for (const StoredFile& f : files)
        EXPECT_NE(lineOf(compared.out, f.name).find("identical"), std::string::npos)
            << compared.out;
}

TEST(TextTransformEndToEnd, CodedLevelsRestoreTextAmongOtherFiles) {
    const std::string prose = fileText("/usr/share/common-licenses/GPL-3");
    const std::vector<StoredFile> files = {
        {"gpl.txt", prose},
        {"page.html", markup()},
        {"cafe.txt", accented()},
        {"crlf.txt", "First line\r\nSecond LINE, the end.\r\n"},
        {"controls", std::string("a\x06\x07\x08\x0C\x0E\x40\x80\xFF\0z", 11)},
        {"setup.exe", smallExe},
        {"data.tar", allByteValues()},
    };
    for (int level : {4, 8}) {
        SCOPED_TRACE(level);
        // Held until the end of this pass of the loop, so it covers both creating and extracting;
        // at levels that are not large it stays null and nothing is locked.
        std::unique_ptr<LargeLevelLock> lock;
        if (isLargeLevel(level)) lock = std::make_unique<LargeLevelLock>();
        TempDir dir;
        std::vector<std::string> arguments = {"-" + std::to_string(level), "a.zk"};
        for (const StoredFile& f : files) {
            dir.write("src/" + f.name, f.bytes);
            arguments.push_back(f.name);
        }
        RunResult made = runZelko(arguments, {dir.file("src")});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_NE(lineOf(made.out, "gpl.txt").find(" (text) "), std::string::npos) << made.out;
        std::string out = dir.makeDirectory("out");
        RunResult extracted = runZelko({"../src/a.zk"}, {out});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
        for (const StoredFile& f : files)
            EXPECT_TRUE(dir.read("out/" + f.name) == f.bytes) << f.name;
    }
}

TEST(TextTransformEndToEnd, FormsThatVerificationRejectsAreStoredAsTheyAre) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // Prose before the run makes the detector keep the case markers.
    const std::string prose = fileText("/usr/share/common-licenses/GPL-3") + "\n";
    // In the second case the offset counts from 0: prose.size() + 1023 is the "a" of "abc", just
    // past the run of Q. It was 97 ('a') and came back as 65 ('A').
    const Case cases[] = {
        {"empty text: the form is never read", "", "filter 4 reads 0/13 bytes, skipping"},
        {"upper-case run cut at 1023 letters", prose + std::string(1023, 'Q') + "abc",
         "filter 4 failed at " + std::to_string(prose.size() + 1023) + ": 97 -> 65, skipping"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("t.txt", c.text);
        RunResult r = runZelko({"-0", "a.zk", "t.txt"}, {dir.path()});
        // A rejected form is no error: the program falls back to storing the file unfiltered and
        // still succeeds.
        EXPECT_EQ(r.exitCode, 0) << c.what;
        // The 8 is the length of the tab, "t.txt", the colon and the space that stand before the
        // message.
        EXPECT_EQ(lineOf(r.out, "t.txt").substr(0, c.message.size() + 8), "\tt.txt: " + c.message)
            << c.what << "\n"
            << r.out;
        // The whole archive is compared, so nothing of the rejected form may be left in it.
        EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"t.txt", c.text}})) << c.what;
    }
}

// A level-0 archive holding a type-4 form by hand, then a plain file.
std::string textArchive(const std::string& form, size_t listedSize) {
    // The list gives the size of the restored text, not of the form. Only a decoder that leaves
    // off exactly at the form's end finds the zero type byte and "ok" of after.tar, which is how
    // the tests notice a reading out of step.
    return "zelko -0\r\n" + std::to_string(listedSize) + "\tt.txt\r\n2\tafter.tar\r\n\x1a\x04" +
           form + '\0' + "ok";
}

// Builds a form around body: nine fixed bytes, the suffix that selects the dictionary file, the
// body, then four zero bytes. With '7' the program asks for temp_QORT_dict7.dic.
std::string streamNaming(char suffix, const std::string& body) {
    std::string stream =
        std::string("\0\0\0\0\x5B\x30\0\0\x01", 9) + suffix + body + std::string(4, '\0');
    // Writes the total length, these bytes included, into the last of the first four: a body of 8
    // bytes gives 9 + 1 + 8 + 4 = 22. One byte is set, so the stream must stay below 256 bytes.
    stream[3] = char(stream.size());
    return stream;
}

TEST(TextTransformEndToEnd, TextThatCannotBeRestoredIsReportedAndRemoved) {
    struct Case {
        const char* what;
        std::string form;
        std::string message;
    };
    const Case cases[] = {
        {"dictionary missing", streamNaming('7', "\x82"), "temp_QORT_dict7.dic\n"},
        {"codeword naming no word", streamNaming('1', "\x82\xFF\xEF\xCF"), "File is corrupted!\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.zk", textArchive(c.form, 5));
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        // Unlike a form rejected while creating, one that fails here has no original to fall back
        // on, so the run fails, yet it goes on to the next file.
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("not restored\n"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_FALSE(dir.exists("t.txt")) << c.what;
        EXPECT_EQ(dir.read("after.tar"), "ok") << c.what << ": the data region stays in step";
    }
}

TEST(TextTransformEndToEnd, HelloWorldFormRestoresFromAHandMadeArchive) {
    TempDir dir;
    std::string form = streamNaming('1', "\x40\xF7\xE4\xC4\x20\xE9\xBA\x2E");
    // 12 is the length of "Hello world.", the restored text; the form itself is 22 bytes long.
    dir.write("a.zk", textArchive(form, 12));
    RunResult r = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(dir.read("t.txt"), "Hello world.");
}

}  // namespace
}  // namespace zelko::test
