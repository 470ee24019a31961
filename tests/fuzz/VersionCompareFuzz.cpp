// IsNewerVersion with any pair of texts: a result or one of its two errors, nothing else;
// a version of four numbers is never newer than itself. Field by field: no text is newer than
// itself, two texts are never each newer than the other, and the same version is never newer.
//
// Input: online version, 0xFF, current version.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Errors.h"
#include "FuzzInput.h"
#include "VersionCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    grinpad::fuzz::TFuzzInput input(data, size);
    const std::string_view online = input.NextText();
    const std::string_view current = input.Rest();
    try {
        grinpad::IsNewerVersion(online, current);
    } catch (const grinpad::EConvertError&) {
    } catch (const grinpad::EListError&) {
    }
    if (grinpad::IsNewerByFields(online, online)) std::abort();
    if (grinpad::IsNewerByFields(online, current) && grinpad::IsNewerByFields(current, online)) std::abort();
    if (grinpad::IsSameVersionByFields(online, current) && grinpad::IsNewerByFields(online, current)) std::abort();
    if (grinpad::IsSameVersionByFields(online, current) != grinpad::IsSameVersionByFields(current, online))
        std::abort();
    if (std::count(online.begin(), online.end(), '.') != 3) return 0;
    try {
        if (grinpad::IsNewerVersion(online, online)) std::abort();
    } catch (const grinpad::EConvertError&) {
    } catch (const grinpad::EListError&) {
    }
    return 0;
}
