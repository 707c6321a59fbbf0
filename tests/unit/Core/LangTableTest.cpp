// String tables of several languages: the choice among them, their reading, and a file of one
// language read as it always was.
#include "Core/Iff.h"
#include "Core/LangPick.h"
#include "Core/MemTrack.h"
#include "Core/StrTable.h"
#include "CoreTestSupport.h"
#include "IffBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace iffbytes;

// The chunk "LCID": LANGID and code page, two bytes each, big-endian.
std::string lcid(uint16_t id, uint16_t codePage)
{
    return chunk("LCID", bigEndian(static_cast<uint32_t>(id) << 16 | codePage));
}

// A FORM "LANG" whose one string is text, naming its language where lcidChunk is not empty.
std::string lang(const std::string& lcidChunk, const std::string& text)
{
    return form("LANG", lcidChunk + chunk("TEXT", text + raw("\0")));
}

// Every text of the table read.
std::vector<std::string> texts()
{
    std::vector<std::string> all;
    for (int id = 0; id < stringCount(); ++id)
        all.push_back(getText(id));
    return all;
}

void readFrom(const std::string& file, const LanguageWish& wish = LanguageWish())
{
    Iff reader(file.data(), file.size());
    readStrings(reader, wish);
}

// The demo disc's five: English first, then German, French, Spanish and Italian, all in 1252,
// and a Polish one in 1250.
const std::vector<TableLanguage> kDisc = {{0x0409, 1252}, {0x0407, 1252}, {0x040C, 1252},
                                          {0x0C0A, 1252}, {0x0410, 1252}, {0x0415, 1250}};

struct ChoiceCase {
    const char* name;
    std::vector<TableLanguage> languages;
    LanguageWish wish; // kept, user interface language, ANSI code page
    int chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class LangChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LangChoiceTest, PicksTheTableToShow)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(LangPick::choose(c.languages.data(), static_cast<int>(c.languages.size()), c.wish), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LangChoiceTest,
    ::testing::Values(
        ChoiceCase{"ExactLanguage", kDisc, {0, 0x0407, 1252}, 1},
        ChoiceCase{"SpanishModernSortIsExact", kDisc, {0, 0x0C0A, 1252}, 3},
        // Swiss German and Canadian French: no exact table, the same primary language is taken.
        ChoiceCase{"SamePrimaryLanguage", kDisc, {0, 0x0807, 1252}, 1},
        ChoiceCase{"SamePrimaryLanguageFrench", kDisc, {0, 0x0C0C, 1252}, 2},
        // Austrian German prefers its own table over the German one listed before it.
        ChoiceCase{
            "ExactBeforePrimary", {{0x0409, 1252}, {0x0407, 1252}, {0x0C07, 1252}}, {0, 0x0C07, 1252}, 2},
        ChoiceCase{"ExactInOtherCodePageGivesWayToPrimary",
                   {{0x0409, 1252}, {0x0407, 1250}, {0x0807, 1252}},
                   {0, 0x0407, 1252},
                   2},
        // Polish texts in 1250 shown on a system whose ANSI code page is 1252 would be wrong.
        ChoiceCase{"CodePageMismatchGivesTheFirst", kDisc, {0, 0x0415, 1252}, 0},
        ChoiceCase{"CodePageMatches", kDisc, {0, 0x0415, 1250}, 5},
        ChoiceCase{"GermanOnAPolishSystemGivesTheFirst", kDisc, {0, 0x0407, 1250}, 0},
        ChoiceCase{"LanguageNotOnDisc", kDisc, {0, 0x0419, 1251}, 0},
        ChoiceCase{"EnglishOnDiscWithEnglishLast", {{0x0407, 1252}, {0x0409, 1252}}, {0, 0x0809, 1252}, 1},
        // A table that names no language is never picked by language, only as the first.
        ChoiceCase{"UnnamedTablesNeverMatch", {{0, 1252}, {0, 0}, {0x0407, 1252}}, {0, 0x0400, 0}, 0},
        ChoiceCase{"UnnamedTablesOnly", {{0, 0}, {0, 0}}, {0, 0x0407, 1252}, 0},
        ChoiceCase{"NoWishAtAll", kDisc, {0, 0, 0}, 0},
        ChoiceCase{"OneTable", {{0x0407, 1252}}, {0, 0x040C, 1252}, 0},
        // The language the game was installed in wins, whatever the player's or the code page.
        ChoiceCase{"KeptLanguage", kDisc, {0x040C, 0x0407, 1252}, 2},
        ChoiceCase{"KeptLanguageInOtherCodePage", kDisc, {0x0415, 0x0409, 1252}, 5},
        ChoiceCase{"KeptLanguageIsExactOnly", kDisc, {0x0807, 0x040C, 1252}, 2},
        ChoiceCase{"KeptLanguageNotInFile", kDisc, {0x0419, 0x0410, 1252}, 4}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

struct OfferCase {
    const char* name;
    std::vector<TableLanguage> languages;
    int shown;
    uint16_t ansiCodePage;
    std::vector<int> offered;
};

void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.name;
}

class LangOfferTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(LangOfferTest, OffersTheTablesTheSystemCanShow)
{
    const OfferCase& c = GetParam();
    std::vector<int> offered(c.languages.size() + 1, -7); // the slot past the tables stays untouched
    int count = LangPick::offered(c.languages.data(), static_cast<int>(c.languages.size()), c.shown,
                                  c.ansiCodePage, offered.data());
    EXPECT_EQ(std::vector<int>(offered.begin(), offered.begin() + count), c.offered);
    EXPECT_EQ(offered.back(), -7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LangOfferTest,
    ::testing::Values(
        OfferCase{"AllInTheCodePage", kDisc, 0, 1252, {0, 1, 2, 3, 4}},
        // English shown on a Polish system: the 1252 tables would show wrong letters.
        OfferCase{"PolishSystem", kDisc, 0, 1250, {0, 5}},
        // The table shown is offered whatever its code page, so the list can select it.
        OfferCase{"ShownInAnotherCodePage", kDisc, 5, 1252, {0, 1, 2, 3, 4, 5}},
        OfferCase{"UnnamedTablesAreNeverOffered", {{0, 1252}, {0x0407, 1252}, {0, 1252}}, 0, 1252, {1}},
        OfferCase{"OneTable", {{0x0407, 1252}}, 0, 1252, {0}}, OfferCase{"NoTable", {}, -1, 1252, {}}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

class LangTableTest : public ::testing::Test {
  protected:
    void SetUp() override { MemTrack::enable(); }
    void TearDown() override { freeStrings(); }
};

// A file of one table, and tables that name no language, read the first table as ever and
// offer no language.
TEST_F(LangTableTest, TablesWithoutLanguageReadTheFirst)
{
    LanguageWish german{0x0407, 0x0407, 1252};
    readFrom(form("DATA", lang("", "one")), german);
    EXPECT_EQ(texts(), std::vector<std::string>{"one"});
    EXPECT_EQ(loadedLanguage(), 0);
    ASSERT_EQ(languageCount(), 1);
    EXPECT_EQ(tableLanguage(0).id, 0);

    readFrom(form("DATA", lang("", "first") + lang("", "second")), german);
    EXPECT_EQ(texts(), std::vector<std::string>{"first"});
    EXPECT_EQ(loadedLanguage(), 0);
    EXPECT_EQ(languageCount(), 2);
}

TEST_F(LangTableTest, LanguagesAreReadAndTheChosenTableLoaded)
{
    std::string file =
        form("DATA", chunk("VERS", "1") + lang(lcid(0x0409, 1252), "English") + chunk("NOTE", "x") +
                         lang(lcid(0x0407, 1252), "Deutsch") + lang(lcid(0x0415, 1250), "Polski"));
    readFrom(file);
    EXPECT_EQ(texts(), std::vector<std::string>{"English"}); // no wish: the first
    EXPECT_EQ(loadedLanguage(), 0x0409);
    ASSERT_EQ(languageCount(), 3);
    EXPECT_EQ(tableLanguage(1).id, 0x0407);
    EXPECT_EQ(tableLanguage(1).codePage, 1252);
    EXPECT_EQ(tableLanguage(2).id, 0x0415);
    EXPECT_EQ(tableLanguage(2).codePage, 1250);
    EXPECT_EQ(tableLanguage(3).id, 0); // past the list

    readFrom(file, {0, 0x0407, 1252});
    EXPECT_EQ(texts(), std::vector<std::string>{"Deutsch"});
    EXPECT_EQ(loadedLanguage(), 0x0407);
    readFrom(file, {0, 0x0415, 1250});
    EXPECT_EQ(texts(), std::vector<std::string>{"Polski"});
    readFrom(file, {0x0415, 0x0407, 1252});
    EXPECT_EQ(texts(), std::vector<std::string>{"Polski"});
    EXPECT_EQ(languageCount(), 3);
}

// A table without "LCID" among named ones stays first only by its place; "LCID" after "TEXT" is
// still its table's.
TEST_F(LangTableTest, EachTableKeepsItsOwnLanguage)
{
    std::string file = form("DATA", lang("", "plain") +
                                        lang(lcid(0x040C, 1252), "Fran\xE7"
                                                                 "ais") +
                                        form("LANG", chunk("TEXT", raw("Italiano\0")) + lcid(0x0410, 1252)));
    readFrom(file, {0, 0x0410, 1252});
    EXPECT_EQ(texts(), std::vector<std::string>{"Italiano"});
    readFrom(file, {0, 0x0409, 1252});
    EXPECT_EQ(texts(), std::vector<std::string>{"plain"});
    EXPECT_EQ(loadedLanguage(), 0);
}

// However many tables a file holds, the list stays bounded; the tables past it are never read.
TEST_F(LangTableTest, TablesPastTheLimitAreNotOffered)
{
    std::string tables;
    for (int index = 0; index <= kMaxLanguages; ++index)
        tables += lang(lcid(static_cast<uint16_t>(0x0401 + index), 1252), "t" + std::to_string(index));
    std::string file = form("DATA", tables);
    readFrom(file, {0, static_cast<uint16_t>(0x0401 + kMaxLanguages - 1), 1252});
    EXPECT_EQ(languageCount(), kMaxLanguages);
    EXPECT_EQ(texts(), std::vector<std::string>{"t" + std::to_string(kMaxLanguages - 1)});
    readFrom(file, {0, static_cast<uint16_t>(0x0401 + kMaxLanguages), 1252});
    EXPECT_EQ(texts(), std::vector<std::string>{"t0"});
}

// A table read from a file can be switched to another language of that file; a language the
// file lacks, a file that has gone, or a table read from memory leave the table as it was.
TEST_F(LangTableTest, SwitchReadsAnotherLanguageOfTheSameFile)
{
    sandbox::TempDir dir;
    std::string path = dir.file("install.iff");
    sandbox::writeFile(
        path, form("DATA", lang(lcid(0x0409, 1252), "English") + lang(lcid(0x0407, 1252), "Deutsch")));
    readStringsFile(path.c_str());
    EXPECT_TRUE(switchLanguage(0x0407));
    EXPECT_EQ(texts(), std::vector<std::string>{"Deutsch"});
    EXPECT_EQ(loadedTable(), 1);
    EXPECT_EQ(languageCount(), 2);
    EXPECT_FALSE(switchLanguage(0x040C));
    EXPECT_FALSE(switchLanguage(0));
    EXPECT_EQ(texts(), std::vector<std::string>{"Deutsch"});
    EXPECT_TRUE(switchLanguage(0x0409));
    EXPECT_EQ(texts(), std::vector<std::string>{"English"});

    // another disc in the drive, without German: the table stays as it was
    sandbox::writeFile(path,
                       form("DATA", lang(lcid(0x0409, 1252), "Other") + lang(lcid(0x040C, 1252), "Autre")));
    EXPECT_FALSE(switchLanguage(0x0407));
    EXPECT_EQ(texts(), std::vector<std::string>{"English"});
    EXPECT_EQ(tableLanguage(1).id, 0x0407);

    remove(path.c_str());
    EXPECT_FALSE(switchLanguage(0x0407));
    EXPECT_EQ(texts(), std::vector<std::string>{"English"});

    readFrom(form("DATA", lang(lcid(0x0409, 1252), "memory") + lang(lcid(0x0407, 1252), "Speicher")));
    EXPECT_FALSE(switchLanguage(0x0407));
    EXPECT_EQ(texts(), std::vector<std::string>{"memory"});
}

TEST_F(LangTableTest, FreeForgetsTheLanguages)
{
    unsigned before = MemTrack::liveBytes();
    readFrom(form("DATA", lang(lcid(0x0407, 1252), "Deutsch")));
    freeStrings();
    EXPECT_EQ(MemTrack::liveBytes(), before);
    EXPECT_EQ(languageCount(), 0);
    EXPECT_EQ(loadedLanguage(), 0);
}

struct RefusedCase {
    const char* name;
    std::string file;
    const char* message; // GoogleTest's simple regex
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class LangTableRefusedTest : public LangTableTest, public ::testing::WithParamInterface<RefusedCase> {};

// A malformed "LANG" is refused as the reader refuses every fault, whichever table the wish picks.
TEST_P(LangTableRefusedTest, IsFatal)
{
    const RefusedCase& c = GetParam();
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            readFrom(c.file);
            fprintf(stderr, "no fatal report\n");
        },
        ::testing::ExitedWithCode(3), std::string("BOX\\[Fatal\\]: ") + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LangTableRefusedTest,
    ::testing::Values(
        RefusedCase{"LcidTooShort", form("DATA", lang(chunk("LCID", raw("\x04\x07\x04")), "a")),
                    "readStrings 'LCID' of 3 bytes, not 4"},
        RefusedCase{"LcidTooLong", form("DATA", lang(chunk("LCID", raw("\x04\x07\x04\xE4\0\0")), "a")),
                    "readStrings 'LCID' of 6 bytes, not 4"},
        RefusedCase{"LcidEmpty", form("DATA", lang(chunk("LCID", ""), "a")),
                    "readStrings 'LCID' of 0 bytes, not 4"},
        // The second table's fault is found although the first would be read.
        RefusedCase{"LcidBadInLaterTable",
                    form("DATA", lang(lcid(0x0409, 1252), "a") + lang(chunk("LCID", raw("\x04\x07")), "b")),
                    "readStrings 'LCID' of 2 bytes, not 4"},
        RefusedCase{"ChosenTableWithoutText",
                    form("DATA", form("LANG", lcid(0x0409, 1252)) + lang(lcid(0x0407, 1252), "b")),
                    "!seekChunk 'TEXT'"},
        RefusedCase{"NoLangForm", form("DATA", chunk("LANG", "x")), "!seekForm 'LANG'"},
        RefusedCase{"EmptyData", form("DATA", ""), "seekForm\\('LANG'\\) end of data region"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace
