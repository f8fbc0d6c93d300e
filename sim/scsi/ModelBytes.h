// Byte helpers the device models and their driver fronts share: big-endian
// numbers in and out, and blank-padded texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ModelBytes {

inline void putBe(std::vector<unsigned char>& bytes, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * (width - 1 - i))));
    }
}

// A number of `width` bytes from `at`; bytes beyond the data count as 0.
inline std::uint64_t be(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
    }
    return value;
}

inline void padded(std::vector<unsigned char>& out, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<unsigned char>(i < text.size() ? text[i] : ' '));
    }
}

} // namespace ModelBytes
