// libFuzzer target: arbitrary bytes through the IFF reader and the string table of one or several
// languages. A fatal report
// unwinds the input's work instead of ending the process, so the sanitizers also see the
// clean-up after every refused file.
#include "Core/FileIo.h"
#include "Core/Iff.h"
#include "Core/StrTable.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct FatalReport {};

volatile size_t g_textBytes; // keeps the reads of every text

[[noreturn]] void unwind(const char*)
{
    throw FatalReport{};
}

constexpr uint32_t kData = iffTag("DATA");
constexpr uint32_t kLang = iffTag("LANG");
constexpr uint32_t kLcid = iffTag("LCID");
constexpr uint32_t kText = iffTag("TEXT");

void readWith(const uint8_t* data, size_t size, const LanguageWish& wish)
{
    Iff reader(data, size);
    readStrings(reader, wish);
    if (languageCount() > kMaxLanguages)
        __builtin_trap();
    for (int id = -1; id <= stringCount(); ++id)
        g_textBytes = g_textBytes + strlen(getText(id));
}

// What start-up does: construct, enter "DATA", read the languages of its FORMs "LANG", enter the
// chosen one, read "TEXT", index; then every text. Once with no wish (the first table), then once
// for each language the file offers, as the kept one and as the player's.
void readTable(const uint8_t* data, size_t size)
{
    readWith(data, size, LanguageWish());
    std::vector<TableLanguage> languages;
    for (int index = 0; index < languageCount(); ++index)
        languages.push_back(tableLanguage(index));
    for (const TableLanguage& language : languages) {
        readWith(data, size, {language.id, 0, 0});
        readWith(data, size, {0, language.id, language.codePage});
    }
}

void readOpenChunk(Iff& reader)
{
    std::vector<unsigned char> bytes(reader.chunkLen() + 1);
    uint32_t half = reader.chunkLen() / 2;
    reader.readMisc(bytes.data(), half);
    reader.readMisc(bytes.data() + half, reader.chunkLen() - half);
    reader.exitChunk();
}

// A walk that never insists: misses return false, so later nodes and both search passes are
// reached, and every chunk found is read in two parts.
void wander(const uint8_t* data, size_t size)
{
    Iff reader(data, size);
    if (!reader.seekForm(kData, false))
        return;
    for (int round = 0; round < 3; ++round) {
        if (reader.seekForm(kLang, false)) {
            if (reader.seekChunk(kLcid, false))
                readOpenChunk(reader);
            if (reader.seekChunk(kText, false))
                readOpenChunk(reader);
            reader.exitForm();
        }
        if (reader.seekChunk(kText, false))
            readOpenChunk(reader);
    }
    reader.exitForm();
    reader.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setFatalHandler(unwind);
    try {
        readTable(data, size);
    } catch (const FatalReport&) {
    }
    freeStrings();
    try {
        wander(data, size);
    } catch (const FatalReport&) {
    }
    return 0;
}
