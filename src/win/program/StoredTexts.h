#pragma once
// The program's stored texts (the About texts and the update address), enciphered under
// CipherKey. They are build settings, and a build may make several programs with different
// texts: each program links the object of its own texts (variant/StoredTexts.cpp compiled
// against the header that encipher_host wrote for it), so everything else is compiled once.

#include <string_view>

namespace grinpad {

struct TStoredTexts {
    std::string_view CipherKey;
    std::string_view AboutHeadingText;
    std::string_view AboutVersionFormat;
    std::string_view AboutPlatformFormat;
    std::string_view AboutDateFormat;
    std::string_view AboutLabelFirst;
    std::string_view AboutLabelSecond;
    std::string_view AboutLinkTarget;
    std::string_view UpdateUrlHead;
    std::string_view UpdateUrlTail;
};

// Constant-initialised, so it is readable while other globals are initialised.
extern const TStoredTexts StoredTexts;

}  // namespace grinpad
