#pragma once
// A text's UTF-16 code units as the tests print them, "D83D DE09" for U+1F609: what a
// program received, unit for unit, with nothing a conversion could mend or hide.

#include <cstdio>
#include <string>
#include <string_view>

namespace grinpad::test {

inline std::string Utf16UnitsText(std::wstring_view units) {
    std::string text;
    char unit[8];
    for (wchar_t u : units) {
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(u) & 0xFFFFu);
        if (!text.empty()) text += ' ';
        text += unit;
    }
    return text;
}

}  // namespace grinpad::test
