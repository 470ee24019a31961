#include "SettingsSchema.h"

namespace grinpad::settings {

TWindowBounds ResolveWindowBounds(const std::optional<TStoredBounds>& stored) {
    if (!stored) return BoundsDefaultsKeyMissing;
    const TWindowBounds& d = BoundsDefaultsValueMissing;
    return {stored->Top.value_or(d.Top), stored->Left.value_or(d.Left), stored->Width.value_or(d.Width),
            stored->Height.value_or(d.Height)};
}

std::string RunValueData(std::string_view exePath) {
    std::string data;
    data.reserve(exePath.size() + 2);
    data += '"';
    data += exePath;
    data += '"';
    return data;
}

}  // namespace grinpad::settings
