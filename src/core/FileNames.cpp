#include "FileNames.h"

#include <array>

namespace grinpad {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

bool IsReservedDeviceName(std::string_view fileName) {
    // The stem: up to the first dot, without the blanks before it.
    std::string_view stem = fileName.substr(0, fileName.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    for (std::string_view device : plain)
        if (SameText(stem, device)) return true;
    if (stem.size() == 4 && (SameText(stem.substr(0, 3), "com") || SameText(stem.substr(0, 3), "lpt")) &&
        stem[3] >= '1' && stem[3] <= '9')
        return true;
    return false;
}

}  // namespace grinpad
