#include "InstanceNotice.h"

namespace grinpad {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> EncodeInstanceNotice(const std::vector<std::u16string>& parameters) {
    std::vector<std::uint8_t> out;
    PutU32(out, static_cast<std::uint32_t>(parameters.size()));
    for (const std::u16string& p : parameters) {
        PutU32(out, static_cast<std::uint32_t>(p.size()));
        for (char16_t unit : p) {
            out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    return out;
}

std::optional<std::vector<std::u16string>> DecodeInstanceNotice(std::span<const std::uint8_t> notice) {
    if (notice.size() < 4 || notice.size() > MaxNoticeBytes) return std::nullopt;
    std::size_t at = 0;
    auto readU32 = [&](std::uint32_t& v) {
        if (notice.size() - at < 4) return false;
        v = static_cast<std::uint32_t>(notice[at]) | static_cast<std::uint32_t>(notice[at + 1]) << 8 |
            static_cast<std::uint32_t>(notice[at + 2]) << 16 | static_cast<std::uint32_t>(notice[at + 3]) << 24;
        at += 4;
        return true;
    };
    std::uint32_t count = 0;
    if (!readU32(count) || count > MaxNoticeParameters) return std::nullopt;
    std::vector<std::u16string> parameters;
    parameters.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!readU32(length)) return std::nullopt;
        if (length > (notice.size() - at) / 2) return std::nullopt;
        std::u16string p(length, u'\0');
        for (std::uint32_t k = 0; k < length; ++k, at += 2)
            p[k] = static_cast<char16_t>(notice[at] | notice[at + 1] << 8);
        parameters.push_back(std::move(p));
    }
    if (at != notice.size()) return std::nullopt;  // trailing bytes: not a notice of ours
    return parameters;
}

}  // namespace grinpad
