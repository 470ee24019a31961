#include "VersionInfo.h"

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

}  // namespace grinpad
