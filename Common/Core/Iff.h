// Reader for IFF files: nested FORM groups of tagged, length-prefixed chunks, parsed into a
// tree at once and walked like a cursor. Every error goes to the fatal report.
#pragma once
#include <cstddef>
#include <cstdint>

// A tag as the 32-bit value of its four bytes read big-endian: iffTag("DATA") == 0x44415441.
constexpr uint32_t iffTag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// One FORM or chunk of a file, or the synthetic root. Chunk data points into the reader's buffer.
struct IffNode {
    IffNode() = default;
    ~IffNode(); // destroys the first child and the next sibling with everything below them
    IffNode(const IffNode&) = delete;
    IffNode& operator=(const IffNode&) = delete;

    uint32_t tag = 0;
    bool isForm = false;
    const unsigned char* data = nullptr;
    bool ownsData = true;
    uint32_t length = 0;
    IffNode* parent = nullptr;
    IffNode* firstChild = nullptr;
    IffNode* nextSibling = nullptr;
};

class Iff {
  public:
    static constexpr int kStackSize = 256;
    static constexpr int kMaxDepth = 20;

    Iff();
    explicit Iff(const char* fileName);
    // Parses bytes that the caller keeps alive and unchanged for the reader's lifetime.
    Iff(const void* bytes, size_t size);
    ~Iff();
    Iff(const Iff&) = delete;
    Iff& operator=(const Iff&) = delete;

    void close();
    bool seekForm(uint32_t tag, bool mustExist);
    // The FORMs of this tag at the current level, wherever the cursor stands in it.
    int formCount(uint32_t tag) const;
    void exitForm();
    bool seekChunk(uint32_t tag, bool mustExist);
    void exitChunk();
    uint32_t chunkLen() const;
    uint32_t readMisc(void* destination, uint32_t count);

    static const char* tagName(uint32_t tag);

    // The cursor, for callers and tests that look at the tree.
    const IffNode* rootNode() const { return root; }
    const IffNode* currentNode() const { return current; }
    int stackDepth() const { return depth; }

  private:
    void parse(const unsigned char* bytes, size_t size);
    IffNode* parseNode(size_t& cursor) const;
    void parseChildren(IffNode* form, size_t start, size_t& cursor);
    bool startSearch();
    IffNode* find(bool wantForm, uint32_t tag) const;
    IffNode* top() const { return stack[depth - 1]; }
    void requireChunk(const char* message) const;

    IffNode* root = nullptr;
    IffNode* current = nullptr;
    const unsigned char* offset = nullptr;
    IffNode* stack[kStackSize] = {};
    int depth = 0;
    const unsigned char* buffer = nullptr;
    const unsigned char* eofData = nullptr;
    unsigned char* ownedBuffer = nullptr; // the file contents when the reader read a file
};
