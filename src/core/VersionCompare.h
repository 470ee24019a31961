#pragma once
// Comparing two dotted version texts ("1.0.0.115") by their weights.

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

}  // namespace grinpad
