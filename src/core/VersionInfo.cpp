#include "VersionInfo.h"

#include <string_view>

namespace grinpad {

std::string VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS) {
    std::string text = std::to_string(fileVersionMS >> 16);
    text += '.';
    text += std::to_string(fileVersionMS & 0xFFFFu);
    text += '.';
    text += std::to_string(fileVersionLS >> 16);
    text += '.';
    text += std::to_string(fileVersionLS & 0xFFFFu);
    return text;
}

namespace {

std::uint32_t Word(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t DoubleWord(const unsigned char* p) { return Word(p) | Word(p + 2) << 16; }

}  // namespace

std::optional<TFileVersion> FixedFileVersion(const unsigned char* block, std::size_t size) {
    // wLength, wValueLength, wType, then the key and its terminating zero, padded to a
    // 32-bit boundary; the fixed part follows.
    constexpr std::u16string_view key = u"VS_VERSION_INFO";
    constexpr std::size_t keyAt = 6;
    constexpr std::size_t fixedAt = (keyAt + (key.size() + 1) * 2 + 3) / 4 * 4;
    constexpr std::size_t fixedSize = 13 * 4;
    constexpr std::uint32_t signature = 0xFEEF04BD;
    if (!block || size < fixedAt + fixedSize) return std::nullopt;
    if (Word(block) < fixedAt + fixedSize || Word(block) > size) return std::nullopt;
    if (Word(block + 2) < fixedSize) return std::nullopt;
    for (std::size_t i = 0; i <= key.size(); ++i) {
        const char16_t expected = i < key.size() ? key[i] : u'\0';
        if (Word(block + keyAt + 2 * i) != expected) return std::nullopt;
    }
    const unsigned char* fixed = block + fixedAt;
    if (DoubleWord(fixed) != signature) return std::nullopt;
    return TFileVersion{DoubleWord(fixed + 8), DoubleWord(fixed + 12)};
}

}  // namespace grinpad
