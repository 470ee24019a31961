#pragma once
// Comparing two dotted version texts ("1.0.0.115") by their weights.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace grinpad {

// An item of a list was asked for that the list does not have.
// Message: "List index (<index>) out of bounds".
class EListError : public std::runtime_error {
public:
    explicit EListError(int index);
};

// True when Online weighs more than Current. Each text is split at every "." (an empty
// part counts); the parts of Online and then of Current form one list, and
// A = 1000000*item0 + 100000*item1 + 10000*item2 + item3 is compared with B, made the same
// way of items 4 to 7, in 32-bit arithmetic as unsigned numbers. A text without a dot
// gives false at once. Throws EConvertError for an item that is not an integer and
// EListError when fewer than eight items exist, whichever is met first from item 0 on.
bool IsNewerVersion(std::string_view Online, std::string_view Current);

// The four fields of a version text as a version resource holds them: exactly four parts
// joined by dots, each decimal digits only (no sign, no blank) with a value of 0 to 65535.
// Nothing for any other text.
using TVersionFields = std::array<std::uint16_t, 4>;
std::optional<TVersionFields> VersionFields(std::string_view text);

// Field by field, most significant first: true when both texts are versions (VersionFields)
// and the first field that differs is larger in Newer. Unlike the weights of
// IsNewerVersion, no field spills into another: 1.1.0.0 is newer than 1.0.11.0.
bool IsNewerByFields(std::string_view Newer, std::string_view Older);
// True when both texts are versions with the same four fields (1.0.0.116 and 1.0.0.0116).
bool IsSameVersionByFields(std::string_view a, std::string_view b);

}  // namespace grinpad
