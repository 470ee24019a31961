// The notice a second start sends arrives from another process: any bytes are either
// refused as a whole or read as parameters that encode back to exactly those bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "InstanceNotice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> notice(data, size);
    const auto parameters = grinpad::DecodeInstanceNotice(notice);
    if (!parameters) return 0;
    if (parameters->size() > grinpad::MaxNoticeParameters || size > grinpad::MaxNoticeBytes) std::abort();
    const auto again = grinpad::EncodeInstanceNotice(*parameters);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}
