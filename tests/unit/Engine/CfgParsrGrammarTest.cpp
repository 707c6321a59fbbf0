// The install list grammar: which entries a list text gives (read by load() from a file), and
// which texts end the program with which message.
#include "Engine/CfgParsr.h"

#include "Core/CfgGram.h"
#include "Core/MemTrack.h"
#include "Sandbox.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>; // src, completed dest

// Fixture for the list tests: each test gets its own temporary folder in `dir` and turns on memory
// tracking first, and `load` turns a list text into the entries a `ConfigParser` builds from it.
class CfgParsrGrammarTest : public ::testing::Test {
  protected:
    // Memory tracking is on before every test, so the release check below can compare
    // `MemTrack::liveBytes()` before and after the parser's work.
    void SetUp() override { MemTrack::enable(); }

    // Always writes to the same name, list.cfg, so a second call in one test replaces the earlier
    // list.
    std::string writeList(const std::string& text)
    {
        std::string path = dir.file("list.cfg");
        sandbox::writeFile(path, text);
        return path;
    }

    // Writes the text, loads it and walks the parser's linked list from `head` along `next`,
    // giving the pairs in list order. It also checks that no entry was measured and that `count`
    // and `totalSize` agree with the walk.
    Entries load(const std::string& text)
    {
        std::string path = writeList(text);
        ConfigParser parser;
        EXPECT_TRUE(parser.load(path.c_str(), false, true));
        Entries entries;
        for (ConfigEntry* entry = parser.head; entry; entry = entry->next) {
            entries.emplace_back(entry->src, entry->dest);
            EXPECT_EQ(entry->size, 0u); // nothing measured
        }
        // `count` must equal the number of linked entries, so an entry counted but not linked, or
        // linked twice, fails here.
        EXPECT_EQ(parser.count, static_cast<int>(entries.size()));
        EXPECT_EQ(parser.totalSize, 0u);
        return entries;
    }

    sandbox::TempDir dir;
};

// One table row: its name also becomes the test's name, and `entries` holds each source with its
// completed destination.
struct GrammarCase {
    const char* name;
    const char* text;
    Entries entries;
};

// A completed destination is the destination folder, a backslash and the file name part of the
// source. For example, "install\\a.dat data" gives "data\\a.dat", and an empty quoted destination
// gives only "a.dat".
const GrammarCase kGrammarCases[] = {
    {"empty file", "", {}},
    {"blanks and line ends only", " \t\r\n\n  \r\n\t", {}},
    {"first line is an entry", "install\\a.dat data\n", {{"install\\a.dat", "data\\a.dat"}}},
    {"empty destination written as quotes", "install\\a.dat \"\"\n", {{"install\\a.dat", "a.dat"}}},
    {"nested destination folders", "install\\a.dat data\\maps\n", {{"install\\a.dat", "data\\maps\\a.dat"}}},
    {"last entry without line feed", "a.dat x\nb.dat y", {{"a.dat", "x\\a.dat"}, {"b.dat", "y\\b.dat"}}},
    {"comments at the start, after an entry and alone",
     "// minimum\na.dat x // after the fields\n//\n\nb.dat y\n",
     {{"a.dat", "x\\a.dat"}, {"b.dat", "y\\b.dat"}}},
    {"blanks before both fields", "  \t a.dat \t  x\n", {{"a.dat", "x\\a.dat"}}},
    {"quoted source with a space", "\"my file.dat\" x\n", {{"my file.dat", "x\\my file.dat"}}},
    {"closing quote ends the source without a space", "\"q.dat\"x\n", {{"q.dat", "x\\q.dat"}}},
    {"quoted destination with a space", "a.dat \"my dir\"\n", {{"a.dat", "my dir\\a.dat"}}},
    {"quote ends an unquoted field", "a.dat\"x\"\n", {{"a.dat", "x\\a.dat"}}},
    // The tab belongs to the source; the destination then comes from the next line.
    {"tab joins the second word to the source", "a.dat\tx\nb\n", {{"a.dat\tx", "b\\a.dat\tx"}}},
    {"third word begins the next entry",
     "a.dat x b.dat\ny\n",
     {{"a.dat", "x\\a.dat"}, {"b.dat", "y\\b.dat"}}},
    {"names with single dots stay", "v1.0\\a.b.dat .cache\n", {{"v1.0\\a.b.dat", ".cache\\a.b.dat"}}},
};

// Makes GoogleTest print the case's name rather than its raw fields when a case fails.
void PrintTo(const GrammarCase& item, std::ostream* out)
{
    *out << item.name;
}

class GrammarTable : public CfgParsrGrammarTest, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(GrammarTable, GivesTheEntries)
{
    // The whole vector is compared, so order, count and every text must match.
    EXPECT_EQ(load(GetParam().text), GetParam().entries);
}

// Builds each test's name from the case name by turning every character that is not a letter or
// digit into an underscore, since GoogleTest accepts only those in parameter names. For example,
// "empty file" becomes "empty_file".
INSTANTIATE_TEST_SUITE_P(Lists, GrammarTable, ::testing::ValuesIn(kGrammarCases),
                         [](const ::testing::TestParamInfo<GrammarCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Turns each LF into CR LF and copies every other character as it is.
std::string withCrLf(const std::string& text)
{
    std::string result;
    for (char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

TEST_F(CfgParsrGrammarTest, CrLfAndLfGiveTheSameEntries)
{
    // One list holding a comment, a blank line, empty destinations, a quoted source with a space,
    // leading blanks, a trailing comment and a last line without a line feed.
    const std::string list =
        "// game files\n\nAshkeld.exe \"\"\nmovies\\intro.avi movies\n"
        "\"maps\\first map.dat\" data\\maps\n  sound\\a.wav sound // effects\nlast.dat \"\"";
    Entries lf = load(list);
    // Stops here if the LF reading itself is off, before the CR LF comparison.
    ASSERT_EQ(lf.size(), 5u);
    EXPECT_EQ(load(withCrLf(list)), lf);
}

TEST_F(CfgParsrGrammarTest, LoadEmptiesTheParserFirstAndClearReleasesEverything)
{
    // The baseline is taken before the parser exists, so equality at the end needs everything the
    // parser allocated to be released.
    unsigned before = MemTrack::liveBytes();
    ConfigParser parser;
    std::string path = writeList("a.dat x\nb.dat y\n");
    ASSERT_TRUE(parser.load(path.c_str(), false, true));
    // A count of 2 rather than 4 shows that the second load dropped the first load's entries.
    ASSERT_TRUE(parser.load(path.c_str(), false, true)); // the second load replaces the first
    EXPECT_EQ(parser.count, 2);
    EXPECT_STREQ(parser.tail->src, "b.dat");
    EXPECT_EQ(parser.tail->next, nullptr);
    parser.clear();
    EXPECT_EQ(parser.head, nullptr);
    EXPECT_EQ(parser.tail, nullptr);
    EXPECT_EQ(parser.count, 0);
    EXPECT_EQ(MemTrack::liveBytes(), before); // entries and their texts are gone
}

TEST_F(CfgParsrGrammarTest, MissingListWithoutMustExistFailsQuietly)
{
    ConfigParser parser;
    ASSERT_TRUE(parser.load(writeList("a.dat x\n").c_str(), false, true));
    // absent.cfg is never written, and `false` as the third argument lets the open fail without
    // ending the program.
    EXPECT_FALSE(parser.load(dir.file("absent.cfg").c_str(), false, false));
    // The entries of the earlier load are gone even though this load failed.
    EXPECT_EQ(parser.head, nullptr); // emptied before the open failed
    EXPECT_EQ(parser.count, 0);
}

// `text` is a `std::string` so that rows can be built from generated texts, such as 128 repeated
// characters.
struct FatalCase {
    const char* name;
    std::string text;
    const char* message; // GoogleTest simple regex
};

// The number after CFGP tells the kind of failure: bad token, missing fields, bad path or overlong
// path. In the last row, 122 'd', a backslash and "f.dat" make 128 characters, one over the limit.
const FatalCase kFatalCases[] = {
    {"lone slash", "a.dat x\n/x.dat d",
     "\\(CFGP \\(1\\)\\) ConfigParser::load file 'm:\\\\install\\\\list.cfg' found bad token '/x.dat d'"},
    {"comment without final line feed", "a.dat x\n// no end",
     "\\(CFGP \\(1\\)\\) ConfigParser::load file 'm:\\\\install\\\\list.cfg' found bad token '\\(null\\)'"},
    {"missing destination at the start", "a.dat",
     "\\(CFGP \\(2\\)\\) ConfigParser::load !getnextsrcdestfile \\(line 0\\)"},
    // Line feeds between entries and ends of comments count, then one per entry.
    {"unterminated quote", "// c\n\na.dat x\nb.dat \"open",
     "\\(CFGP \\(2\\)\\) ConfigParser::load !getnextsrcdestfile \\(line 3\\)"},
    {"missing destination after CR LF lines", "a.dat x\r\nb.dat y\r\nc.dat",
     "\\(CFGP \\(2\\)\\) ConfigParser::load !getnextsrcdestfile \\(line 4\\)"},
    {"parent folder in the source", "..\\evil.dat x\n",
     "\\(CFGP \\(3\\)\\) ConfigParser::load !bad source path '\\.\\.\\\\evil.dat' \\(line 1\\)"},
    {"parent folder in the destination", "a.dat x\nb.dat ..\n",
     "\\(CFGP \\(3\\)\\) ConfigParser::load !bad destination path '\\.\\.' \\(line 2\\)"},
    {"parent folder deeper in the destination", "a.dat x\\..\\..\\y\n",
     "!bad destination path 'x\\\\\\.\\.\\\\\\.\\.\\\\y' \\(line 1\\)"},
    {"parent folder behind forward slashes", "x/../../e.dat y\n", "!bad source path 'x/\\.\\./\\.\\./e.dat'"},
    {"dots and spaces read as a parent folder", "a.dat \".. \"\n", "!bad destination path '\\.\\. '"},
    {"drive letter in the source", "c:\\boot.ini x\n", "!bad source path 'c:\\\\boot.ini' \\(line 1\\)"},
    {"drive-relative source", "c:evil.dat x\n", "!bad source path 'c:evil.dat'"},
    {"drive letter in the destination", "a.dat \"C:\\Windows\"\n", "!bad destination path 'C:\\\\Windows'"},
    {"absolute source", "\\autoexec.bat x\n", "!bad source path '\\\\autoexec.bat'"},
    {"network destination", "a.dat \\\\server\\share\n", "!bad destination path '\\\\\\\\server\\\\share'"},
    {"source without a file name", "data\\ x\n", "!bad source path 'data\\\\'"},
    {"empty quoted source", "\"\" x\n", "!bad source path ''"},
    // The true line of the refused field, whatever the line ends.
    {"line of a refused entry in a CR LF list", "// c\r\n\r\nok.dat d\r\nbad\\..\\x.dat d\r\n",
     "!bad source path 'bad\\\\\\.\\.\\\\x.dat' \\(line 4\\)"},
    {"destination taken from the next line", "a.dat\n..\n", "!bad destination path '\\.\\.' \\(line 2\\)"},
    {"source over 127 characters", std::string(128, 'a') + " x\n",
     "\\(CFGP \\(4\\)\\) ConfigParser::load !source path longer than 127 characters \\(line 1\\)"},
    {"completed destination over 127 characters", "a.dat x\n" + std::string(122, 'd') + " f.dat\n",
     "\\(CFGP \\(4\\)\\) ConfigParser::load !destination path longer than 127 characters \\(line 2\\)"},
};

void PrintTo(const FatalCase& item, std::ostream* out)
{
    *out << item.name;
}

// The grammar itself, fed from memory: the refused text needs no file (a death test's child
// could not remove one).
class FatalTable : public ::testing::TestWithParam<FatalCase> {};

// Drops every entry, since a fatal case is judged only by how the program ends.
void ignoreEntry(void*, const CfgGrammar::ListEntry&) {}

TEST_P(FatalTable, EndsTheProgram)
{
    // The text is copied into a writable buffer, with one spare byte, because `parse` gets a
    // non-const pointer.
    std::vector<char> text(GetParam().text.begin(), GetParam().text.end());
    text.push_back('#'); // room for the space the reader places after the content
    // The block runs in a child process. There the fatal box goes to stderr, and the child must
    // exit with code 3 and print "BOX[Fatal]: " followed by the case's message. The path is only
    // the name used in messages.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            CfgGrammar::parse(text.data(), text.size() - 1, "m:\\install\\list.cfg", ignoreEntry, nullptr);
        },
        ::testing::ExitedWithCode(3), std::string("BOX\\[Fatal\\]: .*") + GetParam().message);
}

// Same naming rule as the entry table.
INSTANTIATE_TEST_SUITE_P(Lists, FatalTable, ::testing::ValuesIn(kFatalCases),
                         [](const ::testing::TestParamInfo<FatalCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(CfgParsrGrammarTest, ExactLimitsAreAccepted)
{
    std::string source(127, 's');         // a source of 127 characters, its own destination
    std::string folder(127 - 1 - 5, 'd'); // folder + "\" + "f.dat" = 127
    // The first line's empty destination makes the 127-character source its own destination. The
    // second line completes to 121 'd', a backslash and "f.dat", which is exactly 127 characters.
    Entries entries = load(source + " \"\"\nf.dat " + folder + "\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, source);
    // 127 characters is accepted, while the fatal table shows that 128 ends the program.
    EXPECT_EQ(entries[1].second.size(), 127u);
}

} // namespace
