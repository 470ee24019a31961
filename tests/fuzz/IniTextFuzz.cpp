// The update information is an INI text from the network. Any bytes read as an INI text
// without fault, and a value read back is a line's text, trimmed, with no line break in it.
//
// Input: section, 0xFF, key, 0xFF, the INI text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "UpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    grinpad::fuzz::TFuzzInput input(data, size);
    const std::string_view section = input.NextText();
    const std::string_view key = input.NextText();
    const std::string_view text = input.Rest();
    const grinpad::TIniText ini(text);

    const std::string fallback =
        "\x01"
        "default";
    for (const auto& [s, k] : {std::pair{section, key}, std::pair{grinpad::VersionSection, grinpad::UpdateProductKey},
                               std::pair{grinpad::DownloadSection, grinpad::UpdateProductKey},
                               std::pair{grinpad::SetupFileSection, grinpad::UpdateProductKey}}) {
        const std::string value = ini.ReadString(s, k, fallback);
        if (value == fallback) continue;
        if (value.find_first_of("\r\n") != std::string::npos) std::abort();
        if (!value.empty() &&
            (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
            std::abort();
        if (text.find(value) == std::string_view::npos) std::abort();
    }
    return 0;
}
