/*
 * Exercises the Iff reader over byte strings built in place. The reader parses a whole buffer or
 * file into a tree of IffNode under a node tagged "ROOT". A cursor then walks that tree with
 * seekForm and seekChunk, exitForm and exitChunk, and reads an opened chunk with readMisc. The
 * reader keeps a stack of entered FORMs, starting with the root, and a current node at the level
 * on top. Helpers build deep nests and list a node's children. Parameterized suites check where
 * FORM extents end and, in death tests, that each malformed file or misuse exits with code 3 and
 * its message.
 */
#include "Core/Iff.h"

#include "Core/MemTrack.h"
#include "CoreTestSupport.h"
#include "IffBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace iffbytes;

// The smallest string table file: FORM "DATA" > FORM "LANG" > chunk "TEXT" with "A" and "BC".
const std::string kTwoStrings = raw("FORM\0\0\0\x1E"
                                    "DATA"
                                    "FORM\0\0\0\x12"
                                    "LANG"
                                    "TEXT\0\0\0\x05"
                                    "A\0BC\0"
                                    "\0");

// A 3-byte chunk with its pad byte, then a 2-byte chunk.
const std::string kOddChunk = raw("FORM\0\0\0\x1A"
                                  "ODDS"
                                  "ODD \0\0\0\x03"
                                  "abc\0"
                                  "NEXT\0\0\0\x02"
                                  "xy");

// Both FORMs counted the usual way (type + children); "LANG" ends with an empty chunk.
const std::string kEmptyChunkAtEnd = raw("FORM\0\0\0\x2C"
                                         "DATA"
                                         "FORM\0\0\0\x16"
                                         "LANG"
                                         "TEXT\0\0\0\x02"
                                         "hi"
                                         "END \0\0\0\0"
                                         "TAIL\0\0\0\x02"
                                         "zz");

// The same, but the length of "LANG" counts its own 8-byte header too.
const std::string kFormCountingItsHeader = raw("FORM\0\0\0\x2C"
                                               "DATA"
                                               "FORM\0\0\0\x1E"
                                               "LANG"
                                               "TEXT\0\0\0\x02"
                                               "hi"
                                               "END \0\0\0\0"
                                               "TAIL\0\0\0\x02"
                                               "zz");

// Chunks "AAAA", "LANG" and "CCCC", then a FORM "LANG", inside FORM "DATA".
const std::string kMixedLevel = raw("FORM\0\0\0\x36"
                                    "DATA"
                                    "AAAA\0\0\0\x01"
                                    "a\0"
                                    "LANG\0\0\0\x01"
                                    "c\0"
                                    "CCCC\0\0\0\0"
                                    "FORM\0\0\0\x0E"
                                    "LANG"
                                    "TEXT\0\0\0\x02"
                                    "in");

// The tag "F001" for level 1, "F002" for level 2, and so on.
uint32_t levelTag(int level)
{
    // Four characters plus the terminator fit; level % 1000 keeps the number at three digits, so
    // level 18 gives "F018" and levels 1 and 1001 share a tag.
    char type[8];
    snprintf(type, sizeof type, "F%03d", level % 1000);
    return iffTag({type[0], type[1], type[2], type[3], '\0'});
}

// count FORMs, each inside the previous, the innermost holding chunk "LEAF"; counted the usual way.
std::string nestedForms(int count)
{
    // Each FORM's length counts its type (4), the FORM header and type of each deeper level (12
    // each) and the 10-byte "LEAF" chunk. For count 2, level 2 gets 4 + 10 = 14 and level 1 gets 4
    // + 12 + 10 = 26.
    std::string file;
    for (int level = 1; level <= count; ++level)
        file += "FORM" + bigEndian(static_cast<uint32_t>(4 + 12 * (count - level) + 10)) +
                bigEndian(levelTag(level));
    return file + raw("LEAF\0\0\0\x02"
                      "ok");
}

// The tags of a node's children, FORMs marked with '*': "*LANG,END ,TAIL".
std::string childTags(const IffNode* node)
{
    std::string tags;
    // Follows firstChild, then nextSibling until null; a node without children gives an empty
    // string.
    for (const IffNode* child = node->firstChild; child; child = child->nextSibling) {
        if (!tags.empty())
            tags += ',';
        tags += (child->isForm ? "*" : "") + std::string(Iff::tagName(child->tag));
    }
    return tags;
}

std::string readAll(Iff& reader)
{
    // Sized by chunkLen, which excludes the pad byte, so the whole chunk is read and no more;
    // readMisc needs the chunk to be open and refuses reads past its end.
    std::string text(reader.chunkLen(), '\0');
    reader.readMisc(&text[0], static_cast<uint32_t>(text.size()));
    return text;
}

class IffTest : public ::testing::Test {
  protected:
    void SetUp() override { MemTrack::enable(); }
};

TEST_F(IffTest, TwoStringFileParsesIntoTheExpectedTree)
{
    // Parses the buffer in place; chunk data points into kTwoStrings, which therefore has to
    // outlive the reader.
    Iff reader(kTwoStrings.data(), kTwoStrings.size());
    const IffNode* root = reader.rootNode();
    EXPECT_STREQ(Iff::tagName(root->tag), "ROOT");
    EXPECT_FALSE(root->isForm);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(childTags(root), "*DATA");
    const IffNode* data = root->firstChild;
    EXPECT_EQ(data->tag, 0x44415441u); // tags read big-endian
    // The stored length: 4 for "DATA" plus the inner FORM's 8-byte header and its 18 bytes.
    EXPECT_EQ(data->length, 0x1Eu);
    EXPECT_EQ(data->parent, root);
    EXPECT_EQ(data->data, nullptr);
    EXPECT_EQ(childTags(data), "*LANG");
    const IffNode* text = data->firstChild->firstChild;
    EXPECT_EQ(childTags(data->firstChild), "TEXT");
    EXPECT_EQ(text->length, 5u);
    // 32 = 8 (outer header) + 4 ("DATA") + 8 (inner header) + 4 ("LANG") + 8 ("TEXT" header).
    EXPECT_EQ(text->data, reinterpret_cast<const unsigned char*>(kTwoStrings.data()) + 32); // no copy
    EXPECT_FALSE(text->ownsData);
    EXPECT_EQ(reader.currentNode(), data); // a fresh reader stands on the file's FORM
    EXPECT_EQ(reader.stackDepth(), 1);
}

TEST_F(IffTest, TypicalReadWalksInAndOut)
{
    Iff reader(kTwoStrings.data(), kTwoStrings.size());
    ASSERT_TRUE(reader.seekForm(iffTag("DATA"), true));
    ASSERT_TRUE(reader.seekForm(iffTag("LANG"), true));
    ASSERT_TRUE(reader.seekChunk(iffTag("TEXT"), true));
    // Each seekForm pushed one level onto the root's; opening the chunk did not push.
    EXPECT_EQ(reader.stackDepth(), 3);
    char bytes[6] = "#####";
    EXPECT_EQ(reader.readMisc(bytes, 2), 2u);
    // Reads continue where the last one stopped: 2 + 3 is the chunk's 5 bytes.
    EXPECT_EQ(reader.readMisc(bytes + 2, 3), 3u); // exactly up to the end is allowed
    EXPECT_EQ(std::string(bytes, 5), raw("A\0BC\0"));
    EXPECT_EQ(bytes[5], '\0'); // canary: nothing written past the count
    // Leaving the chunk moves to its next sibling at the same level.
    reader.exitChunk();
    EXPECT_EQ(reader.currentNode(), nullptr); // "TEXT" was the last node of "LANG"
    // Each exitForm pops one level, "LANG" and then "DATA".
    reader.exitForm();
    reader.exitForm();
    EXPECT_EQ(reader.stackDepth(), 1);
    // Frees the tree and leaves only the root on the stack, as the next lines check.
    reader.close();
    EXPECT_EQ(reader.currentNode(), reader.rootNode());
    EXPECT_EQ(reader.rootNode()->firstChild, nullptr);
    // Without mustExist a miss returns false instead of ending the program.
    EXPECT_FALSE(reader.seekForm(iffTag("DATA"), false)); // nothing of the file is left to find
    EXPECT_EQ(reader.stackDepth(), 1);
}

TEST_F(IffTest, OddLengthChunkSkipsItsPadByte)
{
    Iff reader(kOddChunk.data(), kOddChunk.size());
    ASSERT_TRUE(reader.seekForm(iffTag("ODDS"), true));
    ASSERT_TRUE(reader.seekChunk(iffTag("ODD "), true));
    EXPECT_EQ(reader.chunkLen(), 3u); // the pad byte is not counted
    EXPECT_EQ(readAll(reader), "abc");
    reader.exitChunk();
    ASSERT_NE(reader.currentNode(), nullptr);
    // "NEXT" begins at 8 + 4 + 8 + 3 + 1 = 24; a tag read from the pad byte at 23 would start with
    // a zero byte, so finding "NEXT" shows the parser stepped over it.
    EXPECT_STREQ(Iff::tagName(reader.currentNode()->tag), "NEXT"); // read after the pad byte
    // exitChunk only made "NEXT" current; it still has to be opened before readMisc.
    ASSERT_TRUE(reader.seekChunk(iffTag("NEXT"), true));
    EXPECT_EQ(readAll(reader), "xy");
}

// One file with the child lists expected under "DATA" and under its first child, written as
// childTags gives them.
struct ExtentCase {
    const char* name;
    const std::string* file;
    const char* dataChildren;
    const char* langChildren;
};

// GoogleTest prints a parameter with PrintTo, so a failing case shows its name instead of its
// bytes.
void PrintTo(const ExtentCase& c, std::ostream* os)
{
    *os << c.name;
}

class IffExtentTest : public IffTest, public ::testing::WithParamInterface<ExtentCase> {};

// In kEmptyChunkAtEnd "LANG" starts at offset 12 with length 22, so it holds what starts below 34.
// "TEXT" at 24 is inside it; "END " at 34 is not and goes to "DATA". With length 30 the bound is
// 42, which takes "END " but not "TAIL" at 42.
TEST_P(IffExtentTest, FormHoldsWhatStartsBelowItsStartPlusLength)
{
    const ExtentCase& c = GetParam();
    Iff reader(c.file->data(), c.file->size());
    const IffNode* data = reader.rootNode()->firstChild;
    EXPECT_EQ(childTags(data), c.dataChildren);
    EXPECT_EQ(childTags(data->firstChild), c.langChildren);
    // Also checks that a chunk that fell out of "LANG" is linked to "DATA".
    for (const IffNode* child = data->firstChild; child; child = child->nextSibling)
        EXPECT_EQ(child->parent, data);
}

INSTANTIATE_TEST_SUITE_P(
    Counting, IffExtentTest,
    ::testing::Values(
        // Counted the usual way, the empty chunk in the last 8 bytes falls to the enclosing level.
        ExtentCase{"EmptyChunkAtUsualEnd", &kEmptyChunkAtEnd, "*LANG,END ,TAIL", "TEXT"},
        // A length that counts the header too reaches the FORM's true end.
        ExtentCase{"LengthCountsHeader", &kFormCountingItsHeader, "*LANG,TAIL", "TEXT,END "}),
    [](const ::testing::TestParamInfo<ExtentCase>& info) { return std::string(info.param.name); });

TEST_F(IffTest, EighteenNestedFormsCanBeEntered)
{
    // Eighteen FORMs plus the root give 19 stack entries, one under the 20 at which
    // NineteenNestedForms is refused.
    std::string file = nestedForms(18);
    Iff reader(file.data(), file.size());
    for (int level = 1; level <= 18; ++level)
        ASSERT_TRUE(reader.seekForm(levelTag(level), true)) << level;
    EXPECT_EQ(reader.stackDepth(), 19);
    ASSERT_TRUE(reader.seekChunk(iffTag("LEAF"), true));
    EXPECT_EQ(readAll(reader), "ok");
}

TEST_F(IffTest, SeekChunkFindsAnEarlierChunkInTheSecondPass)
{
    Iff reader(kMixedLevel.data(), kMixedLevel.size());
    ASSERT_TRUE(reader.seekForm(iffTag("DATA"), true));
    ASSERT_TRUE(reader.seekChunk(iffTag("LANG"), true));
    reader.exitChunk(); // the position is now on "CCCC", after "AAAA"
    // The search runs from the current node to the level's end and then again from its first node,
    // where "AAAA" is found.
    ASSERT_TRUE(reader.seekChunk(iffTag("AAAA"), true));
    EXPECT_EQ(readAll(reader), "a");
}

TEST_F(IffTest, FormsAndChunksOfOneTagDoNotMatchEachOther)
{
    Iff reader(kMixedLevel.data(), kMixedLevel.size());
    ASSERT_TRUE(reader.seekForm(iffTag("DATA"), true));
    ASSERT_TRUE(reader.seekChunk(iffTag("LANG"), true));
    EXPECT_FALSE(reader.currentNode()->isForm); // the chunk, although a FORM "LANG" follows
    EXPECT_EQ(readAll(reader), "c");
    ASSERT_TRUE(reader.seekForm(iffTag("LANG"), true)); // the FORM, although the chunk is current
    ASSERT_TRUE(reader.seekChunk(iffTag("TEXT"), true));
    EXPECT_EQ(readAll(reader), "in");
    EXPECT_FALSE(reader.seekChunk(iffTag("text"), false)); // case matters
}

TEST_F(IffTest, MissWithoutMustExistMovesPastTheStartingNode)
{
    Iff reader(kMixedLevel.data(), kMixedLevel.size());
    ASSERT_TRUE(reader.seekForm(iffTag("DATA"), true));
    ASSERT_TRUE(reader.seekChunk(iffTag("AAAA"), true));
    EXPECT_FALSE(reader.seekForm(iffTag("NONE"), false));
    EXPECT_STREQ(Iff::tagName(reader.currentNode()->tag), "LANG"); // the node after "AAAA"
    // The stack still holds only the root and "DATA"; the miss entered nothing.
    EXPECT_EQ(reader.stackDepth(), 2);
    EXPECT_FALSE(reader.seekChunk(iffTag("NONE"), false));
    EXPECT_STREQ(Iff::tagName(reader.currentNode()->tag), "LANG"); // a chunk miss stays put
}

TEST_F(IffTest, FileIsReadOnceAndEverythingIsReleased)
{
    sandbox::TempDir dir;
    sandbox::writeFile(dir.file("two.iff"), kTwoStrings);
    // Measured after the file is written, so only the reader's allocations can change the count.
    unsigned before = MemTrack::liveBytes();
    {
        // The path constructor loads and parses the file; the tree is then walked as with a
        // buffer.
        Iff reader(dir.file("two.iff").c_str());
        EXPECT_EQ(childTags(reader.rootNode()->firstChild), "*LANG");
        ASSERT_TRUE(reader.seekForm(iffTag("DATA"), true));
        ASSERT_TRUE(reader.seekForm(iffTag("LANG"), true));
        ASSERT_TRUE(reader.seekChunk(iffTag("TEXT"), true));
        EXPECT_EQ(readAll(reader), raw("A\0BC\0"));
        reader.close();
        reader.close(); // a second close leaves the root alone on the stack
        EXPECT_EQ(reader.stackDepth(), 1);
    }
    // The reader's destructor, after two closes, left no tracked bytes behind.
    EXPECT_EQ(MemTrack::liveBytes(), before);
}

// Nesting and sibling lists far longer than any real file: neither parsing nor freeing may
// recurse per node.
TEST_F(IffTest, DeepNestingAndLongLevelsNeedNoRecursion)
{
    // levelTag wraps at 1000, so tags repeat; only the structure matters here. The outer length, 4
    // + 12 * 199999 + 10 = 2400002, still fits in 32 bits.
    std::string deep = nestedForms(200000);
    // 4 for "WIDE" plus 200000 empty chunks of 8 header bytes each.
    std::string wide = "FORM" + bigEndian(4 + 8 * 200000) + "WIDE";
    for (int i = 0; i < 200000; ++i)
        wide += raw("NULL\0\0\0\0");
    unsigned before = MemTrack::liveBytes();
    // Each reader is built and destroyed inside the loop, so both parsing and freeing run on the
    // large trees.
    for (const std::string* file : {&deep, &wide}) {
        Iff reader(file->data(), file->size());
        // For deep this is "F002" inside "F001"; for wide it is the first "NULL".
        EXPECT_NE(reader.rootNode()->firstChild->firstChild, nullptr);
    }
    EXPECT_EQ(MemTrack::liveBytes(), before);
}

// A file, an optional action run on a reader of it, and the report's expected text after the
// "BOX[Fatal]: " prefix.
struct FatalCase {
    const char* name;
    std::string file;
    std::function<void(Iff&)> action;
    const char* message; // GoogleTest's simple regex
};

// mustExist is true throughout, so a missing form or chunk on the way ends the program.
void enterText(Iff& reader)
{
    reader.seekForm(iffTag("DATA"), true);
    reader.seekForm(iffTag("LANG"), true);
    reader.seekChunk(iffTag("TEXT"), true);
}

void PrintTo(const FatalCase& c, std::ostream* os)
{
    *os << c.name;
}

class IffFatalTest : public IffTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(IffFatalTest, EndsTheProgramWithItsMessage)
{
    const FatalCase& c = GetParam();
    // The handler is set in the child that runs the statement, so the report reaches stderr where
    // the regex is matched. The last fprintf is reached only if nothing was fatal, and then shows
    // in the failed test's output.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            Iff reader(c.file.data(), c.file.size());
            if (c.action)
                c.action(reader);
            fprintf(stderr, "no fatal report\n");
        },
        ::testing::ExitedWithCode(3), std::string("BOX\\[Fatal\\]: ") + c.message);
}

// As kTwoStrings, but with the chunk tagged "Text", so a search for "TEXT" finds nothing.
const std::string kTwoStringsWithLowerCaseText = raw("FORM\0\0\0\x1E"
                                                     "DATA"
                                                     "FORM\0\0\0\x12"
                                                     "LANG"
                                                     "Text\0\0\0\x05"
                                                     "A\0BC\0"
                                                     "\0");

// Offsets in the messages count from the file's start, and a first child of "DATA" begins at 12.
// The "FORM" of length 0x40 promises 64 bytes where only 12 follow. A nested FORM needs its 8-byte
// header and 4-byte type, so 10 bytes at 12 are too few. The huge length is read unsigned and
// shows as 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Messages, IffFatalTest,
    ::testing::Values(
        FatalCase{"NotFormAtStart",
                  raw("LIST\0\0\0\x04"
                      "DATA"),
                  nullptr, "root != FORM"},
        FatalCase{"FormRunsPastEnd",
                  raw("FORM\0\0\0\x40"
                      "DATA"
                      "NULL\0\0\0\0"),
                  nullptr, "offset >= eofData"},
        FatalCase{"ShorterThanHeader", raw("FORM\0\0"), nullptr,
                  "Iff::Iff truncated header at offset 0 \\(6 bytes left\\)"},
        FatalCase{"EmptyFile", "", nullptr, "Iff::Iff truncated header at offset 0 \\(0 bytes left\\)"},
        FatalCase{"ChildHeaderCut",
                  raw("FORM\0\0\0\x20"
                      "DATA"
                      "TEX"),
                  nullptr, "Iff::Iff truncated header at offset 12 \\(3 bytes left\\)"},
        FatalCase{"NestedFormHeaderCut",
                  raw("FORM\0\0\0\x20"
                      "DATA"
                      "FORM\0\0\0\x14"
                      "LA"),
                  nullptr, "Iff::Iff truncated header at offset 12 \\(10 bytes left\\)"},
        FatalCase{"ChunkDataCut",
                  raw("FORM\0\0\0\x20"
                      "DATA"
                      "TEXT\0\0\0\x0A"
                      "abc"),
                  nullptr, "Iff::Iff chunk 'TEXT' at offset 12 runs past the end \\(10 bytes, 3 left\\)"},
        FatalCase{"ChunkLengthHuge",
                  raw("FORM\0\0\0\x20"
                      "DATA"
                      "TEXT\xFF\xFF\xFF\xFF"),
                  nullptr,
                  "Iff::Iff chunk 'TEXT' at offset 12 runs past the end \\(4294967295 bytes, 0 left\\)"},
        FatalCase{"SeekFormInEmptyForm",
                  raw("FORM\0\0\0\x04"
                      "DATA"),
                  [](Iff& r) {
                      // "DATA" has length 4, only its type, so it has no children.
                      r.seekForm(iffTag("DATA"), true);
                      // With mustExist, an empty level gives its own report, not the one of a
                      // miss.
                      r.seekForm(iffTag("LANG"), true);
                  },
                  "seekForm\\('LANG'\\) end of data region"},
        FatalCase{"SeekChunkInEmptyForm",
                  raw("FORM\0\0\0\x04"
                      "DATA"),
                  [](Iff& r) {
                      r.seekForm(iffTag("DATA"), true);
                      // The chunk search reports the empty level the same way.
                      r.seekChunk(iffTag("TEXT"), true);
                  },
                  "seekChunk\\('TEXT'\\) end of data region"},
        FatalCase{"SeekFormMissing", kTwoStrings, [](Iff& r) { r.seekForm(iffTag("LANG"), true); },
                  "!seekForm 'LANG'"},
        FatalCase{"SeekChunkCaseDiffers", kTwoStringsWithLowerCaseText, enterText, "!seekChunk 'TEXT'"},
        FatalCase{"NineteenNestedForms", nestedForms(19),
                  [](Iff& r) {
                      // The nineteenth entry would make 20 stack entries, which the report shows
                      // as 20/20.
                      for (int level = 1; level <= 19; ++level)
                          r.seekForm(levelTag(level), true);
                  },
                  "seekChunk stack overflow \\(20/20\\)"},
        FatalCase{"ExitFormAtRoot", kTwoStrings, [](Iff& r) { r.exitForm(); },
                  "!exitForm 'ROOT' has no parent"},
        FatalCase{"ExitChunkOnForm", kTwoStrings, [](Iff& r) { r.exitChunk(); }, "exitChunk !in chunk"},
        FatalCase{"ExitChunkPastLevelEnd", kTwoStrings,
                  [](Iff& r) {
                      enterText(r);
                      // Leaves "TEXT"; as it was the last node of "LANG", nothing is current.
                      r.exitChunk();
                      // With no chunk current, the second exit is refused.
                      r.exitChunk();
                  },
                  "exitChunk !in chunk"},
        FatalCase{"ChunkLenOnForm", kTwoStrings, [](Iff& r) { r.chunkLen(); }, "chunkLen !chunk"},
        FatalCase{"ReadOnForm", kTwoStrings,
                  [](Iff& r) {
                      char byte;
                      // A fresh reader stands on FORM "DATA", which has no bytes to read.
                      r.readMisc(&byte, 1);
                  },
                  "readMisc !in chunk"},
        FatalCase{"ReadChunkNotOpened", kOddChunk,
                  [](Iff& r) {
                      r.seekForm(iffTag("ODDS"), true);
                      r.seekChunk(iffTag("ODD "), true);
                      r.exitChunk(); // "NEXT" is current but was never opened
                      char byte;
                      r.readMisc(&byte, 1);
                  },
                  "readMisc !in chunk"},
        FatalCase{"ReadPastChunkEnd", kTwoStrings,
                  [](Iff& r) {
                      enterText(r);
                      char bytes[6];
                      // The chunk holds 5 bytes; its pad byte cannot be read, so 6 goes past
                      // bounds.
                      r.readMisc(bytes, 6);
                  },
                  "Iff::readMisc attempt to read past bounds"}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST_F(IffTest, MissingFileIsFatal)
{
    sandbox::TempDir dir;
    std::string path = dir.file("missing.iff");
    // The path constructor reports the failed open with its result, -1.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            Iff reader(path.c_str());
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: Iff::Iff open '.*missing.iff' = -1");
}

} // namespace
