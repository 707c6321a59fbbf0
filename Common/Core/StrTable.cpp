// The string table itself, kept apart from the search for install.iff so that it also builds
// natively (the fuzz target reads and indexes arbitrary files through it).
#include "Core/StrTable.h"
#include "Core/Iff.h"
#include "Core/MemTrack.h"

namespace {

char* g_text = nullptr;
char** g_index = nullptr;
int g_count = 0;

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

} // namespace

void readStringsFile(const char* path)
{
    Iff reader(path);
    readStrings(reader);
}

void readStrings(Iff& reader)
{
    reader.seekForm(iffTag("DATA"), true);
    reader.seekForm(iffTag("LANG"), true);
    reader.seekChunk(iffTag("TEXT"), true);
    freeStrings();
    uint32_t length = reader.chunkLen();
    g_text = static_cast<char*>(MT_ALLOC(length));
    reader.readMisc(g_text, length);
    reader.exitChunk();
    reader.exitForm();
    reader.exitForm();
    reader.close();
    indexStrings(length);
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
    g_index = nullptr;
    g_text = nullptr;
    g_count = 0;
}

int stringCount()
{
    return g_count;
}
