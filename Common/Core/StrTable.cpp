// The string table itself, kept apart from the search for install.iff so that it also builds
// natively (the fuzz target reads and indexes arbitrary files through it).
#include "Core/StrTable.h"
#include "Core/Fatal.h"
#include "Core/FileIo.h"
#include "Core/Iff.h"
#include "Core/MemTrack.h"

#include <utility>

namespace {

constexpr uint32_t kData = iffTag("DATA");
constexpr uint32_t kLang = iffTag("LANG");
constexpr uint32_t kLcid = iffTag("LCID");
constexpr uint32_t kText = iffTag("TEXT");
constexpr uint32_t kLcidSize = 4;

char* g_text = nullptr;
char** g_index = nullptr;
int g_count = 0;
TableLanguage g_languages[kMaxLanguages];
int g_languageCount = 0;
int g_loaded = -1;
char* g_path = nullptr; // the file the table came from; none for a table read from memory

// Entry k points just past the k-th NUL. Bytes after the last NUL are no string: a chunk that
// does not end in NUL loses that tail, and an empty chunk gives an empty table.
void indexStrings(uint32_t length)
{
    int count = 0;
    for (uint32_t at = 0; at < length; ++at)
        count += g_text[at] == '\0';
    g_index = static_cast<char**>(MT_ALLOC(static_cast<size_t>(count) * sizeof(char*)));
    int entry = 0;
    uint32_t start = 0;
    for (uint32_t at = 0; at < length; ++at) {
        if (g_text[at] == '\0') {
            g_index[entry++] = g_text + start;
            start = at + 1;
        }
    }
    g_count = count;
}

uint16_t readBig16(const unsigned char* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

// The language the entered FORM "LANG" names; none without a chunk "LCID".
TableLanguage readLanguage(Iff& reader)
{
    TableLanguage language;
    if (!reader.seekChunk(kLcid, false))
        return language;
    if (reader.chunkLen() != kLcidSize)
        fatalError("readStrings 'LCID' of %u bytes, not %u", static_cast<unsigned>(reader.chunkLen()),
                   static_cast<unsigned>(kLcidSize));
    unsigned char bytes[kLcidSize];
    reader.readMisc(bytes, kLcidSize);
    reader.exitChunk();
    language.id = readBig16(bytes);
    language.codePage = readBig16(bytes + 2);
    return language;
}

// Reads the languages of the FORMs "LANG" in the entered FORM "DATA" into languages (room for
// kMaxLanguages), then stands at its start again. A FORM "DATA" without one is refused as it
// always was.
int readLanguages(Iff& reader, TableLanguage* languages)
{
    int forms = reader.formCount(kLang);
    if (forms == 0)
        reader.seekForm(kLang, true);
    int count = forms < kMaxLanguages ? forms : kMaxLanguages;
    for (int index = 0; index < count; ++index) {
        reader.seekForm(kLang, true);
        languages[index] = readLanguage(reader);
        reader.exitForm();
    }
    reader.exitForm();
    reader.seekForm(kData, true);
    return count;
}

// Enters the FORM "LANG" of that index: each search goes on after the form left before it.
void enterLanguage(Iff& reader, int index)
{
    for (int skipped = 0; skipped < index; ++skipped) {
        reader.seekForm(kLang, true);
        reader.exitForm();
    }
    reader.seekForm(kLang, true);
}

// Reads the table the wish chooses in place of the strings read before. With exact, only a table
// of the kept language is read: false, and the strings as they were, when the file has none.
bool readChosen(Iff& reader, const LanguageWish& wish, bool exact)
{
    reader.seekForm(kData, true);
    TableLanguage languages[kMaxLanguages];
    int count = readLanguages(reader, languages);
    int chosen = LangPick::choose(languages, count, wish);
    if (exact && languages[chosen].id != wish.kept) {
        reader.close();
        return false;
    }
    freeStrings();
    for (int index = 0; index < count; ++index)
        g_languages[index] = languages[index];
    g_languageCount = count;
    enterLanguage(reader, chosen);
    reader.seekChunk(kText, true);
    uint32_t length = reader.chunkLen();
    g_text = static_cast<char*>(MT_ALLOC(length));
    reader.readMisc(g_text, length);
    reader.exitChunk();
    reader.exitForm();
    reader.exitForm();
    reader.close();
    indexStrings(length);
    g_loaded = chosen;
    return true;
}

// readChosen from the file at path, which the table then names as its own.
bool readFile(const char* path, const LanguageWish& wish, bool exact)
{
    TrackedText kept(MT_STRDUP(path)); // path may be the table's own name, which reading frees
    bool read;
    {
        Iff reader(kept.get());
        read = readChosen(reader, wish, exact);
    }
    if (read)
        std::swap(g_path, kept.ref());
    return read;
}

} // namespace

void readStringsFile(const char* path, const LanguageWish& wish)
{
    readFile(path, wish, false);
}

bool switchLanguage(uint16_t id)
{
    bool offered = false;
    for (int index = 0; index < g_languageCount; ++index)
        offered = offered || (id != 0 && g_languages[index].id == id);
    if (!offered || !g_path || !FileIo::exists(g_path))
        return false;
    LanguageWish wish;
    wish.kept = id;
    return readFile(g_path, wish, true);
}

void readStrings(Iff& reader, const LanguageWish& wish)
{
    readChosen(reader, wish, false);
}

const char* getText(int id)
{
    if (id < 0 || id >= g_count)
        return kMissingString;
    return g_index[id];
}

void freeStrings()
{
    MT_FREE(g_index);
    MT_FREE(g_text);
    MT_FREE(g_path);
    g_index = nullptr;
    g_text = nullptr;
    g_path = nullptr;
    g_count = 0;
    g_languageCount = 0;
    g_loaded = -1;
}

int stringCount()
{
    return g_count;
}

uint16_t loadedLanguage()
{
    return g_loaded < 0 ? 0 : g_languages[g_loaded].id;
}

int loadedTable()
{
    return g_loaded;
}

int languageCount()
{
    return g_languageCount;
}

const TableLanguage& tableLanguage(int index)
{
    static const TableLanguage none;
    return index >= 0 && index < g_languageCount ? g_languages[index] : none;
}
