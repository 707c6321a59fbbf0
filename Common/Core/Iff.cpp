#include "Core/Iff.h"

#include "Core/FileIo.h"
#include "Core/MemTrack.h"

#include <cstring>
#include <fcntl.h>

namespace {

#ifdef _WIN32
constexpr int kReadOnlyBinary = _O_RDONLY | _O_BINARY;
#else
constexpr int kReadOnlyBinary = O_RDONLY;
#endif

constexpr uint32_t kFormId = iffTag("FORM");
constexpr uint32_t kRootTag = iffTag("ROOT");
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kFormHeaderSize = 12;

uint32_t readBig(const unsigned char* at)
{
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | static_cast<uint32_t>(at[3]);
}

// Frees a chain of siblings and everything below them without recursion: a node's first child
// is rotated into the chain ahead of it, so a node is freed only once it has no children left.
void destroyChain(IffNode* node)
{
    while (node) {
        if (IffNode* child = node->firstChild) {
            node->firstChild = child->nextSibling;
            child->nextSibling = node;
            node = child;
        } else {
            IffNode* next = node->nextSibling;
            node->nextSibling = nullptr;
            mtDelete(node);
            node = next;
        }
    }
}

// The FORMs whose children are being read, innermost last. Files may nest FORMs deeper than
// any caller can enter, so the parser keeps this list on the heap instead of recursing.
class OpenForms {
  public:
    struct Entry {
        IffNode* form;
        IffNode* lastChild;
        size_t start;    // offset of the FORM's "FORM" bytes
        uint32_t length; // its length field: children are read while the cursor is below start + length
    };

    OpenForms() = default;
    ~OpenForms() { MT_FREE(entries_); }
    OpenForms(const OpenForms&) = delete;
    OpenForms& operator=(const OpenForms&) = delete;

    bool empty() const { return count_ == 0; }
    Entry& innermost() { return entries_[count_ - 1]; }
    void pop() { --count_; }

    void push(IffNode* form, size_t start)
    {
        if (count_ == capacity_)
            grow();
        entries_[count_++] = Entry{form, nullptr, start, form->length};
    }

  private:
    void grow()
    {
        size_t capacity = capacity_ ? capacity_ * 2 : 32;
        auto* entries = static_cast<Entry*>(MT_ALLOC(capacity * sizeof(Entry)));
        if (count_)
            memcpy(entries, entries_, count_ * sizeof(Entry));
        MT_FREE(entries_);
        entries_ = entries;
        capacity_ = capacity;
    }

    Entry* entries_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

} // namespace

IffNode::~IffNode()
{
    destroyChain(firstChild);
    destroyChain(nextSibling);
    if (ownsData)
        MT_FREE(const_cast<unsigned char*>(data));
}

Iff::Iff()
{
    root = MT_NEW(IffNode);
    root->tag = kRootTag;
    stack[0] = root;
    depth = 1;
}

Iff::Iff(const char* fileName) : Iff()
{
    FileIo file;
    if (!file.open(fileName, kReadOnlyBinary, false))
        fatalError("Iff::Iff open '%s' = %d", fileName, file.fd());
    int length = file.size();
    if (length < 0)
        fatalError("Iff::Iff(char *) read %d/%d bytes", 0, length);
    ownedBuffer = static_cast<unsigned char*>(MT_ALLOC(static_cast<size_t>(length)));
    int got = file.read(ownedBuffer, length);
    if (got != length)
        fatalError("Iff::Iff(char *) read %d/%d bytes", got, length);
    file.close();
    parse(ownedBuffer, static_cast<size_t>(length));
}

Iff::Iff(const void* bytes, size_t size) : Iff()
{
    parse(static_cast<const unsigned char*>(bytes), size);
}

Iff::~Iff()
{
    mtDelete(root);
    MT_FREE(ownedBuffer);
}

// The file's FORM hangs below the root from the start, so whatever a fatal report interrupts
// is still reachable from the root and freed with it.
void Iff::parse(const unsigned char* bytes, size_t size)
{
    buffer = bytes;
    eofData = bytes + size;
    if (size >= 4 && readBig(bytes) != kFormId)
        fatalError("root != FORM");
    size_t cursor = 0;
    IffNode* form = parseNode(cursor);
    form->parent = root;
    root->firstChild = form;
    parseChildren(form, 0, cursor);
    current = form;
}

// Reads the node at the cursor and moves the cursor to what follows it: the first child of a
// FORM, or the byte after a chunk's data and pad byte.
IffNode* Iff::parseNode(size_t& cursor) const
{
    const size_t left = static_cast<size_t>(eofData - buffer) - cursor;
    const unsigned char* at = buffer + cursor;
    if (left < kChunkHeaderSize)
        fatalError("Iff::Iff truncated header at offset %u (%u bytes left)", static_cast<unsigned>(cursor),
                   static_cast<unsigned>(left));
    const uint32_t id = readBig(at);
    const uint32_t length = readBig(at + 4);
    if (id == kFormId && left < kFormHeaderSize)
        fatalError("Iff::Iff truncated header at offset %u (%u bytes left)", static_cast<unsigned>(cursor),
                   static_cast<unsigned>(left));
    if (id != kFormId && length > left - kChunkHeaderSize)
        fatalError("Iff::Iff chunk '%s' at offset %u runs past the end (%u bytes, %u left)", tagName(id),
                   static_cast<unsigned>(cursor), static_cast<unsigned>(length),
                   static_cast<unsigned>(left - kChunkHeaderSize));

    IffNode* node = MT_NEW(IffNode);
    node->ownsData = false;
    node->length = length;
    if (id == kFormId) {
        node->isForm = true;
        node->tag = readBig(at + 8);
        cursor += kFormHeaderSize;
    } else {
        node->tag = id;
        node->data = at + kChunkHeaderSize;
        cursor += kChunkHeaderSize + length + (length & 1);
    }
    return node;
}

// Reads the children of the FORM that starts at start and, depth first, of every FORM among them.
// A FORM starting at S with length L holds what starts below S + L.
void Iff::parseChildren(IffNode* form, size_t start, size_t& cursor)
{
    const size_t size = static_cast<size_t>(eofData - buffer);
    OpenForms open;
    open.push(form, start);
    while (!open.empty()) {
        OpenForms::Entry& level = open.innermost();
        if (cursor - level.start >= level.length) {
            open.pop();
            continue;
        }
        if (cursor >= size)
            fatalError("offset >= eofData");
        const size_t nodeStart = cursor;
        IffNode* node = parseNode(cursor);
        node->parent = level.form;
        (level.lastChild ? level.lastChild->nextSibling : level.form->firstChild) = node;
        level.lastChild = node;
        if (node->isForm)
            open.push(node, nodeStart);
    }
}

void Iff::close()
{
    if (!root)
        fatalError("Iff::close !root");
    mtDelete(root->firstChild);
    root->firstChild = nullptr;
    stack[0] = root;
    depth = 1;
    current = root;
    offset = nullptr;
}

bool Iff::startSearch()
{
    if (!current)
        current = top()->firstChild;
    return current != nullptr;
}

// First from the current node to the end of the level, then the whole level from its start.
IffNode* Iff::find(bool wantForm, uint32_t tag) const
{
    for (IffNode* node = current; node; node = node->nextSibling)
        if (node->isForm == wantForm && node->tag == tag)
            return node;
    for (IffNode* node = top()->firstChild; node; node = node->nextSibling)
        if (node->isForm == wantForm && node->tag == tag)
            return node;
    return nullptr;
}

bool Iff::seekForm(uint32_t tag, bool mustExist)
{
    if (!startSearch()) {
        if (mustExist)
            fatalError("seekForm('%s') end of data region", tagName(tag));
        return false;
    }
    IffNode* hit = find(true, tag);
    if (!hit) {
        if (mustExist)
            fatalError("!seekForm '%s'", tagName(tag));
        current = current->nextSibling;
        return false;
    }
    if (depth + 1 >= kMaxDepth)
        fatalError("seekChunk stack overflow (%d/%d)", depth + 1, kMaxDepth);
    stack[depth++] = hit;
    current = hit->firstChild;
    return true;
}

int Iff::formCount(uint32_t tag) const
{
    int count = 0;
    for (const IffNode* node = top()->firstChild; node; node = node->nextSibling)
        count += node->isForm && node->tag == tag;
    return count;
}

void Iff::exitForm()
{
    IffNode* form = top();
    if (!form->parent)
        fatalError("!exitForm '%s' has no parent", tagName(form->tag));
    --depth;
    current = form->nextSibling;
}

bool Iff::seekChunk(uint32_t tag, bool mustExist)
{
    if (!startSearch()) {
        if (mustExist)
            fatalError("seekChunk('%s') end of data region", tagName(tag));
        return false;
    }
    IffNode* hit = find(false, tag);
    if (!hit) {
        if (mustExist)
            fatalError("!seekChunk '%s'", tagName(tag));
        return false;
    }
    current = hit;
    offset = hit->data;
    return true;
}

// A node that is not a FORM; the cursor past the end of a level is none either.
void Iff::requireChunk(const char* message) const
{
    if (!current || current->isForm)
        fatalError("%s", message);
}

void Iff::exitChunk()
{
    requireChunk("exitChunk !in chunk");
    offset = nullptr;
    current = current->nextSibling;
}

uint32_t Iff::chunkLen() const
{
    requireChunk("chunkLen !chunk");
    return current->length;
}

// Reads only from a chunk opened by seekChunk, whose read position lies inside its data.
uint32_t Iff::readMisc(void* destination, uint32_t count)
{
    requireChunk("readMisc !in chunk");
    const unsigned char* end = current->data + current->length;
    if (!offset || offset < current->data || offset > end)
        fatalError("readMisc !in chunk");
    if (count > static_cast<size_t>(end - offset))
        fatalError("Iff::readMisc attempt to read past bounds");
    if (count)
        memcpy(destination, offset, count);
    offset += count;
    return count;
}

const char* Iff::tagName(uint32_t tag)
{
    static char name[5];
    name[0] = static_cast<char>(tag >> 24);
    name[1] = static_cast<char>(tag >> 16);
    name[2] = static_cast<char>(tag >> 8);
    name[3] = static_cast<char>(tag);
    name[4] = '\0';
    return name;
}
