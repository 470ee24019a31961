#pragma once
// The header that carries the program's nine stored texts, enciphered under the cipher
// key, as the build writes it. Each start value is derived from the text itself, so the
// same settings always give the same header.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grinpad {

// The nine stored texts, in the order the header declares them.
inline constexpr std::array<std::string_view, 9> StoredTextNames{
    "AboutHeadingText", "AboutVersionFormat", "AboutPlatformFormat", "AboutDateFormat", "AboutLabelFirst",
    "AboutLabelSecond", "AboutLinkTarget",    "UpdateUrlHead",       "UpdateUrlTail"};

struct TStoredText {
    std::string Name;
    std::string Plain;
};

// The start value used for a stored text: a hash of its name and plain text.
std::uint8_t StoredTextStart(std::string_view name, std::string_view plain);

// Splits "Name=plain text" at the first '='. Throws std::invalid_argument without one.
TStoredText ParseStoredTextArgument(std::string_view argument);

// The header text: namespace grinpad::stored with CipherKey and one cipher text per name.
// Throws std::invalid_argument unless every one of the nine names is given exactly once
// and the key is not empty.
std::string StoredTextsHeader(std::string_view cipherKey, const std::vector<TStoredText>& texts);

}  // namespace grinpad
