// Executables through the program: stored as type 2 with the x86 form, put in
// order before unfiltered files, restored, and damaged forms reported.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/windows_executables.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// "MZ", a NOP, a call with displacement 10 (hex), a NOP: the call ends at offset 8.
const std::string smallExe("MZ\x90\xE8\x10\0\0\0\x90", 9);
// Its x86 form: length 9, limit 9, the displacement made absolute (10 + 8).
const std::string smallExeForm("\0\0\0\x09\0\0\0\x09MZ\x90\xE8\x18\0\0\0\x90", 17);

// The type byte of the only file of a level-0 archive: the byte after the 26.
char onlyTypeByte(const std::string& archive) {
    size_t end = archive.find('\x1a');
    return end == std::string::npos || end + 1 >= archive.size() ? '?' : archive[end + 1];
}

// A level-0 archive holding one file of the listed size as type 2 with the given form.
std::string typeTwoArchive(const std::string& name, size_t listedSize, const std::string& form) {
    return "zelko -0\r\n" + std::to_string(listedSize) + "\t" + name + "\r\n\x1a\x02" + form;
}

TEST(X86FilterEndToEnd, ExecutableStoredAsTypeTwoAndRestored) {
    TempDir dir;
    dir.write("setup.exe", smallExe);
    RunResult r = runZelko({"-0", "a.zk", "setup.exe"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("a.zk"), "zelko -0\r\n9\tsetup.exe\r\n\x1a\x02" + smallExeForm);
    EXPECT_EQ(r.out.substr(0, 37), "9\tsetup.exe: -> 17 (x86)  ->   18   \n") << r.out;

    RunResult compared = runZelko({"a.zk"}, {dir.path()});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_EQ(compared.out.substr(0, 25), "9\tsetup.exe: identical  \n");

    std::string work = dir.makeDirectory("work");
    RunResult extracted = runZelko({"../a.zk"}, {work});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(extracted.out.substr(0, 25), "9\tsetup.exe: extracted  \n");
    EXPECT_EQ(dir.read("work/setup.exe"), smallExe);
}

TEST(X86FilterEndToEnd, FirstBytesDecideBeforeTheExtension) {
    struct TypeCase {
        const char* name;
        std::string content;
        char type;
    };
    const TypeCase cases[] = {
        {"setup.EXE", smallExe, '\x02'},
        {"x.ini", smallExe, '\x02'},     // "MZ" is tested first
        {"old.d/readme", "MZ", '\x02'},  // the shortest form still verifies
        {"data.TAR", "plain words and more words", '\0'},
        {"Main.CPP", "int main() { return 0; }\n", '\0'},
        {"mz.exe", "mz lower case", '\x04'},  // not "MZ": tried as text
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.name, c.content);
        RunResult r = runZelko({"-0", "a.zk", c.name}, {dir.path()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string archive = dir.read("a.zk");
        EXPECT_EQ(onlyTypeByte(archive), c.type);
        if (c.type != '\x04') {
            EXPECT_EQ(archive.size(),
                      (c.type == '\x02' ? 8 : 0) + c.content.size() + archive.find('\x1a') + 2);
        }
        std::string work = dir.makeDirectory("work");
        RunResult extracted = runZelko({"../a.zk"}, {work});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
        EXPECT_EQ(dir.read(std::string("work/") + c.name), c.content);
    }
}

TEST(X86FilterEndToEnd, ExecutablesStoredBeforeUnfilteredFiles) {
    TempDir dir;
    dir.write("c.tar", "tar");
    dir.write("z.bin", "MZ second executable");
    dir.write("b.txt", "some text");
    dir.write("a.exe", smallExe);
    RunResult r = runZelko({"-0", "a.zk", "c.tar", "z.bin", "b.txt", "a.exe"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Text first, then executables, each kind in the order named, then the rest.
    const std::string list = "zelko -0\r\n9\tb.txt\r\n20\tz.bin\r\n9\ta.exe\r\n3\tc.tar\r\n\x1a";
    std::string archive = dir.read("a.zk");
    EXPECT_EQ(archive.substr(0, list.size()), list);
    EXPECT_EQ(archive.substr(list.size(), 1), "\x04");

    std::string work = dir.makeDirectory("work");
    RunResult extracted = runZelko({"../a.zk"}, {work});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const char* name : {"c.tar", "z.bin", "b.txt", "a.exe"}) {
        EXPECT_EQ(dir.read(std::string("work/") + name), dir.read(name)) << name;
    }
}

TEST(X86FilterEndToEnd, DamagedFormsAreNotReportedAsExtracted) {
    struct DamageCase {
        const char* what;
        std::string form;
        bool incomplete;  // the form runs into the archive's end
    };
    const DamageCase cases[] = {
        {"length field shorter than listed",
         std::string("\0\0\0\x05", 4) + smallExeForm.substr(4), false},
        {"negative length field", std::string("\x80\0\0\0", 4) + smallExeForm.substr(4), false},
        {"form cut short", smallExeForm.substr(0, 14), true},
        {"length field longer than listed", std::string("\0\0\0\x0C", 4) + smallExeForm.substr(4),
         true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("a.zk", typeTwoArchive("setup.exe", 9, c.form));
        RunResult r = runZelko({"a.zk"}, {dir.path()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.substr(0, 26), "9\tsetup.exe: not restored\n") << r.out;
        // A file that did not come back is not left under its name.
        EXPECT_FALSE(dir.exists("setup.exe"));
        EXPECT_EQ(r.err, c.incomplete ? "Archive a.zk is incomplete\n" : "");
        // An incomplete archive ends the run there.
        if (c.incomplete) {
            EXPECT_EQ(r.out, "9\tsetup.exe: not restored\n");
        }
    }
}

// The filter on real code; a copy whose first byte is changed is not taken for
// an executable and is stored as it is.
TEST(X86FilterEndToEnd, RealExecutableRoundTrips) {
    std::vector<std::string> paths = installedWindowsExecutables(400000);
    if (paths.empty()) GTEST_SKIP() << "no i686 Windows DLLs installed";
    std::ifstream in(paths.front(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 2u) << paths.front();
    TempDir dir;
    dir.write("code.dll", bytes);
    std::string plain = bytes;
    plain[0] = 'N';
    dir.write("plain.tar", plain);  // .tar: not tried as text either
    RunResult r = runZelko({"-0", "a.zk", "plain.tar", "code.dll"}, {dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string size = std::to_string(bytes.size());
    EXPECT_NE(r.out.find(size + "\tcode.dll: -> " + std::to_string(bytes.size() + 8) + " (x86) "),
              std::string::npos)
        << r.out;
    std::string archive = dir.read("a.zk");
    std::string text = "zelko -0\r\n" + size + "\tcode.dll\r\n" + size + "\tplain.tar\r\n\x1a";
    ASSERT_EQ(archive.size(), text.size() + 1 + 8 + bytes.size() + 1 + bytes.size());
    EXPECT_EQ(archive.substr(0, text.size() + 1), text + "\x02");
    EXPECT_NE(archive.substr(text.size() + 9, bytes.size()), bytes);  // transformed
    EXPECT_EQ(archive[text.size() + 9 + bytes.size()], '\0');

    std::string work = dir.makeDirectory("work");
    RunResult extracted = runZelko({"../a.zk"}, {work});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_TRUE(dir.read("work/code.dll") == bytes);
    EXPECT_TRUE(dir.read("work/plain.tar") == plain);
}

}  // namespace
}  // namespace zelko::test
