// IFF files built byte by byte for tests: chunks and forms with big-endian lengths, a chunk of odd
// length padded to an even one. Portable, so the core's tests on the host use it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace iffbytes {

// The bytes of a string literal, embedded zeros included.
template <size_t N> std::string raw(const char (&text)[N])
{
    return std::string(text, N - 1);
}

inline std::string bigEndian(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string chunk(const std::string& id, const std::string& data)
{
    return id + bigEndian(static_cast<uint32_t>(data.size())) + data +
           (data.size() % 2 ? std::string(1, '\0') : std::string());
}

inline std::string form(const std::string& type, const std::string& children)
{
    return "FORM" + bigEndian(static_cast<uint32_t>(4 + children.size())) + type + children;
}

} // namespace iffbytes
