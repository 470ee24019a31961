#include "VersionCompare.h"

#include <cstdint>
#include <vector>

#include "Errors.h"
#include "ProxyText.h"

namespace grinpad {

EListError::EListError(int index) : std::runtime_error("List index (" + std::to_string(index) + ") out of bounds") {}

namespace {

void AppendParts(std::string_view text, std::vector<std::string_view>& parts) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

}  // namespace

bool IsNewerVersion(std::string_view Online, std::string_view Current) {
    std::vector<std::string_view> items;
    if (Online.find('.') == std::string_view::npos) return false;
    AppendParts(Online, items);
    if (Current.find('.') == std::string_view::npos) return false;
    AppendParts(Current, items);

    // Items are read in order, each converted as it is reached, so the first fault met
    // decides which error is raised.
    auto item = [&](int index) -> std::uint32_t {
        if (index >= static_cast<int>(items.size())) throw EListError(index);
        const std::string_view text = items[static_cast<std::size_t>(index)];
        const std::optional<std::int32_t> value = ParseDecimalInt32(text);
        if (!value) throw EConvertError::InvalidInteger(text);
        return static_cast<std::uint32_t>(*value);
    };
    // Unsigned arithmetic wraps as the 32-bit sums do.
    std::uint32_t a = 1000000u * item(0);
    a += 100000u * item(1);
    a += 10000u * item(2);
    a += item(3);
    std::uint32_t b = 1000000u * item(4);
    b += 100000u * item(5);
    b += 10000u * item(6);
    b += item(7);
    return a > b;
}

std::optional<TVersionFields> VersionFields(std::string_view text) {
    TVersionFields fields{};
    std::size_t field = 0;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || field == fields.size()) return std::nullopt;
            fields[field++] = static_cast<std::uint16_t>(value);
            value = 0;
            digits = 0;
            continue;
        }
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFFu) return std::nullopt;
        ++digits;
    }
    if (field != fields.size()) return std::nullopt;
    return fields;
}

bool IsNewerByFields(std::string_view Newer, std::string_view Older) {
    const std::optional<TVersionFields> newer = VersionFields(Newer);
    const std::optional<TVersionFields> older = VersionFields(Older);
    return newer && older && *newer > *older;
}

bool IsSameVersionByFields(std::string_view a, std::string_view b) {
    const std::optional<TVersionFields> first = VersionFields(a);
    const std::optional<TVersionFields> second = VersionFields(b);
    return first && second && *first == *second;
}

}  // namespace grinpad
