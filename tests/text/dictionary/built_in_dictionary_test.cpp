// The built-in dictionary as written to disk: its layout, the words at known
// lines, its numbering under the three-slot load, and how it replaces a file.
#include "text/dictionary/built_in_dictionary.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zelko {
namespace {

// Checks writeBuiltInDictionary from three sides: the bytes and words it writes, the numbers those
// words get under a separate copy of the three-slot rule, and what happens to whatever already
// stands under the name. The fixture gives a test a fresh directory and a target path in it.
// writtenWords() writes there, checks the header and returns the words for the tests of content.
// The tests of replacement and of failed writes also list the directory afterwards, so that a
// leftover temporary file shows up as an extra entry.
const char* kName = "temp_QORT_dict1.dic";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The names come in directory order, without the two dot entries; a directory that cannot be
// opened gives an empty list.
std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

class BuiltInDictionaryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the chosen name in place of the X characters.
        char pattern[] = "/tmp/zelko_dictionary_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        target = dir + "/" + kName;
    }
    void TearDown() override {
        // A test may have left the directory read-only, and nothing in it could be unlinked then.
        chmod(dir.c_str(), 0700);
        removeTree(dir);
    }
    // lstat does not follow links, so a link to a directory is unlinked and its target is not
    // entered. A missing path ends in an unlink that fails without effect, so callers may clear
    // names that do not exist.
    static void removeTree(const std::string& path) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const std::string& name : entriesOf(path)) removeTree(path + "/" + name);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
    // The word lines of the file written to target, after checking its header.
    std::vector<std::string> writtenWords() {
        EXPECT_TRUE(writeBuiltInDictionary(target));
        std::string text = readFile(target);
        const std::string header = "80000\n" + std::string(12, '\n');
        EXPECT_EQ(text.compare(0, header.size(), header), 0);
        std::vector<std::string> words;
        std::istringstream lines(text.substr(header.size()));
        // getline yields no extra empty word after the final newline.
        for (std::string line; std::getline(lines, line);) words.push_back(line);
        return words;
    }

    std::string dir;
    std::string target;
};

TEST_F(BuiltInDictionaryFile, HoldsDistinctLowercaseWordsInTheFileLayout) {
    ASSERT_TRUE(writeBuiltInDictionary(target));
    std::string text = readFile(target);
    // The 18 header bytes and one newline for each of the 43600 words leave 354592 letters.
    EXPECT_EQ(text.size(), 398210u);
    EXPECT_EQ(builtInDictionarySize, 398210);
    EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(builtInDictionary),
                                static_cast<size_t>(builtInDictionarySize)));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Without a final newline the last word would still be read by getline, so the word count
    // alone would not notice the loss.
    ASSERT_EQ(text.back(), '\n');

    std::vector<std::string> words = writtenWords();
    ASSERT_EQ(words.size(), 43600u);
    std::set<std::string> distinct;
    size_t sixToTen = 0;
    for (const std::string& word : words) {
        ASSERT_GE(word.size(), 1u);
        ASSERT_LE(word.size(), 58u);
        for (char c : word) ASSERT_TRUE(c >= 'a' && c <= 'z') << word;
        EXPECT_TRUE(distinct.insert(word).second) << word << " twice";
        if (word.size() >= 6 && word.size() <= 10) ++sixToTen;
    }
    // Doubling avoids a rounded half: more than half of 43600 words means at least 21801 of them.
    EXPECT_GT(sixToTen * 2, words.size());
}

TEST_F(BuiltInDictionaryFile, KnownWordsStandOnTheirLines) {
    std::vector<std::string> words = writtenWords();
    ASSERT_EQ(words.size(), 43600u);
    const char* start[] = {"a",    "an",    "the",   "this",   "that",    "these", "which",
                           "not",  "and",   "or",    "if",     "then",    "as",    "because",
                           "but",  "like",  "is",    "are",    "was",     "were",  "be",
                           "been", "being", "for",   "with",   "without", "of",    "in",
                           "on",   "to",    "from",  "into",   "at",      "by",    "through",
                           "over", "out",   "about", "before", "after"};
    for (size_t i = 0; i < std::size(start); ++i) EXPECT_EQ(words[i], start[i]) << "line " << i + 1;

    // Keys are lines counted from 1, hence the index line - 1. They are not word numbers, which
    // fall one behind after domineering.
    const std::map<int, std::string> lines = {{2139, "world"},           {2641, "beazley"},
                                              {22229, "hello"},          {35710, "domineering"},
                                              {35711, "bioengineering"}, {43600, "daly"}};
    for (const auto& [line, word] : lines) EXPECT_EQ(words[line - 1], word) << "line " << line;

    // The markup words must be among the first 80, but their exact lines are left open.
    std::set<std::string> oneByte(words.begin(), words.begin() + 80);
    for (const char* markup : {"lt", "gt", "id", "timestamp", "quot", "amp"}) {
        EXPECT_EQ(oneByte.count(markup), 1u) << markup;
    }
}

// The load rule, kept apart from the program's loader: a word takes the first
// empty of its three slots, a repeat is skipped, a word with all three slots
// taken gets no number.
uint32_t hashOf(const std::string& word) {
    // The sum may wrap at 32 bits without harm, since the mask keeps just the low 21. For "an" it
    // is 97 * 23 + 110 = 2341.
    uint32_t h = 0;
    for (unsigned char c : word) h = h * 23 + c;
    return h & 0x1FFFFF;
}

// The second and third slots lie 37 and 37 * 37 = 1369 times the word's length past the first,
// wrapping at the end of the table. "an" hashes to 2341 and has length 2, so its slots are 2341,
// 2415 and 5079.
std::vector<uint32_t> slotsOf(const std::string& word) {
    uint32_t h = hashOf(word), length = static_cast<uint32_t>(word.size());
    return {h, (h + 37 * length) & 0x1FFFFF, (h + 1369 * length) & 0x1FFFFF};
}

TEST_F(BuiltInDictionaryFile, OnlyDomineeringFindsItsThreeSlotsTaken) {
    std::vector<std::string> words = writtenWords();
    ASSERT_EQ(words.size(), 43600u);
    std::map<uint32_t, std::string> slotHolder;
    std::map<std::string, int> number;
    std::vector<std::string> unnumbered;
    int count = 0;
    for (const std::string& word : words) {
        bool placed = false, repeat = false;
        for (uint32_t slot : slotsOf(word)) {
            auto held = slotHolder.find(slot);
            // An empty slot proves the word new: slots are never freed, so an earlier copy would
            // have been met before reaching it.
            if (held == slotHolder.end()) {
                slotHolder[slot] = word;
                number[word] = ++count;
                placed = true;
                break;
            }
            if (held->second == word) {
                repeat = true;
                break;
            }
        }
        // Reached with neither flag set when all three slots hold other words. The word uses up no
        // number, so the count runs on without a gap.
        if (!placed && !repeat) unnumbered.push_back(word);
    }
    EXPECT_EQ(unnumbered, std::vector<std::string>{"domineering"});
    EXPECT_EQ(count, 43599);

    std::vector<uint32_t> slots = slotsOf("domineering");
    // These three words took the slots earlier in the list. A free slot would read as an empty
    // string here and fail the comparison.
    EXPECT_EQ(slotHolder[slots[0]], "datum");
    EXPECT_EQ(slotHolder[slots[1]], "subterfuge");
    EXPECT_EQ(slotHolder[slots[2]], "olympics");

    const std::map<std::string, int> numbers = {{"a", 1},
                                                {"the", 3},
                                                {"after", 40},
                                                {"world", 2139},
                                                {"beazley", 2641},
                                                {"hello", 22229},
                                                {"bioengineering", 35710},
                                                {"daly", 43599}};
    for (const auto& [word, expected] : numbers) EXPECT_EQ(number[word], expected) << word;
}

// One way the name can be taken before the write. The lambdas capture nothing, so they convert to
// plain function pointers and receive both paths as arguments.
struct Occupant {
    const char* what;
    void (*plant)(const std::string& target, const std::string& dir);
};

TEST_F(BuiltInDictionaryFile, ReplacesWhateverStandsUnderTheName) {
    const Occupant occupants[] = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"a longer file", [](const std::string& target,
                             const std::string&) { writeFile(target, std::string(500000, 'x')); }},
        {"a link to a file",
         [](const std::string& target, const std::string& dir) {
             writeFile(dir + "/victim", "keep");
             ASSERT_EQ(symlink((dir + "/victim").c_str(), target.c_str()), 0);
         }},
        {"a dangling link",
         [](const std::string& target, const std::string& dir) {
             ASSERT_EQ(symlink((dir + "/victim").c_str(), target.c_str()), 0);
         }},
    };
    for (const Occupant& occupant : occupants) {
        SCOPED_TRACE(occupant.what);
        // Clears what the previous case left, so the entry count at the end belongs to this case
        // alone. A link is removed without touching its target.
        removeTree(target);
        removeTree(dir + "/victim");
        occupant.plant(target, dir);
        // True just for the link to an existing file; the dangling link names the same path, but
        // nothing stands there.
        bool victimBefore = access((dir + "/victim").c_str(), F_OK) == 0;

        ASSERT_TRUE(writeBuiltInDictionary(target));
        struct stat st;
        // lstat would show a link that was left in place, where stat would report the file behind
        // it.
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The longer occupant has 500000 bytes, so overwriting it without cutting off the tail
        // would show in the size.
        EXPECT_EQ(st.st_size, 398210);
        if (victimBefore) {
            // The link itself must be replaced. Writing through it would change the old contents
            // here, or create the missing file in the dangling case.
            EXPECT_EQ(readFile(dir + "/victim"), "keep");
        } else {
            EXPECT_NE(access((dir + "/victim").c_str(), F_OK), 0);
        }
        std::vector<std::string> left = entriesOf(dir);
        EXPECT_EQ(left.size(), victimBefore ? 2u : 1u) << "a temporary file was left behind";
    }
}

// A regular file of the list's bytes is kept (the same inode); anything else
// that is not quite it is replaced by it.
TEST_F(BuiltInDictionaryFile, KeepsOnlyARegularFileThatHoldsItAlready) {
    const std::string bytes(reinterpret_cast<const char*>(builtInDictionary),
                            static_cast<size_t>(builtInDictionarySize));
    std::string oneByteOff = bytes;
    // The size stays the same and one bit differs in the middle, so neither a size check nor a
    // look at the start can tell the two apart.
    oneByteOff[200000] ^= 1;
    const struct {
        const char* what;
        std::string content;
        bool throughLink;
        bool kept;
    } cases[] = {
        {"the same bytes", bytes, false, true},
        {"one byte changed", oneByteOff, false, false},
        {"one byte short", bytes.substr(1), false, false},
        {"a link to the same bytes", bytes, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removeTree(target);
        removeTree(dir + "/victim");
        const std::string placed = c.throughLink ? dir + "/victim" : target;
        writeFile(placed, c.content);
        if (c.throughLink) {
            ASSERT_EQ(symlink(placed.c_str(), target.c_str()), 0);
        }
        // For the link case this records the link's own inode, not that of the file it leads to.
        struct stat before;
        ASSERT_EQ(lstat(target.c_str(), &before), 0);

        ASSERT_TRUE(writeBuiltInDictionary(target));
        struct stat after;
        ASSERT_EQ(lstat(target.c_str(), &after), 0);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        // A temporary file exists beside the old one until it is renamed over it, so a replacement
        // has a different inode number. An equal number means the file was left in place.
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        EXPECT_EQ(readFile(target), bytes);
        if (c.throughLink) {
            EXPECT_EQ(readFile(placed), c.content);
        }
    }
}

TEST_F(BuiltInDictionaryFile, WritesARelativeNameIntoTheWorkingDirectory) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    bool written = writeBuiltInDictionary(std::string("./") + kName);
    // The working directory belongs to the whole process, so it is restored before the checks,
    // whose paths are absolute.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(readFile(target).size(), 398210u);
}

TEST_F(BuiltInDictionaryFile, FailsCleanlyWhereItCannotWrite) {
    // Under a plain file: no temporary file can be made.
    writeFile(dir + "/plain", "x");
    // Cleared first, so that the value checked afterwards was set during the call.
    errno = 0;
    EXPECT_FALSE(writeBuiltInDictionary(dir + "/plain/" + kName));
    EXPECT_EQ(errno, ENOTDIR);

    // A directory under the name: the temporary file is made, the rename fails,
    // and the temporary file goes again.
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    writeFile(target + "/inside", "x");
    errno = 0;
    EXPECT_FALSE(writeBuiltInDictionary(target));
    EXPECT_NE(errno, 0);
    // The two expected entries are the plain file from the first half and the directory standing
    // under the target name.
    EXPECT_EQ(entriesOf(dir).size(), 2u) << "a temporary file was left behind";
}

TEST_F(BuiltInDictionaryFile, FailsInAReadOnlyDirectory) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    // Reading and searching stay allowed but creating an entry does not. TearDown gives the write
    // permission back.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    errno = 0;
    EXPECT_FALSE(writeBuiltInDictionary(target));
    EXPECT_EQ(errno, EACCES);
}

}  // namespace
}  // namespace zelko
