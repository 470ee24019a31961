#pragma once
// EmoticonCodes: the 114 Skype emoticon codes in index order. Index i names the same
// emoticon as picture i of the emoticon picture block.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace grinpad {

// A text of at most Capacity characters held in place. Longer texts are truncated on
// construction.
template <std::size_t Capacity>
class TShortString {
public:
    constexpr TShortString() = default;
    constexpr TShortString(std::string_view text) {  // NOLINT(google-explicit-constructor)
        length_ = std::min(text.size(), Capacity);
        for (std::size_t i = 0; i < length_; ++i) chars_[i] = text[i];
    }

    static constexpr std::size_t capacity() { return Capacity; }
    constexpr std::size_t size() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr std::string_view view() const { return {chars_.data(), length_}; }
    constexpr operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
    std::string str() const { return std::string(view()); }

    friend constexpr bool operator==(const TShortString& a, const TShortString& b) { return a.view() == b.view(); }

private:
    std::array<char, Capacity> chars_{};
    std::size_t length_ = 0;
};

constexpr int EmoticonCount = 114;
constexpr std::size_t EmoticonCodeCapacity = 14;

using TEmoticonCode = TShortString<EmoticonCodeCapacity>;

// Read-only after module initialisation (it is constant-initialised). Callers guard the index.
extern const std::array<TEmoticonCode, EmoticonCount> EmoticonCodes;

}  // namespace grinpad
