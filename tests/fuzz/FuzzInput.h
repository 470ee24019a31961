#pragma once
// Splits a fuzz input into texts: each text ends at the next 0xFF byte (or at the end).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace grinpad::fuzz {

class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
    std::string_view NextText() {
        const std::size_t cut = rest_.find('\xFF');
        const std::string_view text = rest_.substr(0, cut);
        rest_.remove_prefix(cut == std::string_view::npos ? rest_.size() : cut + 1);
        return text;
    }
    std::uint8_t NextByte() {
        if (rest_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

}  // namespace grinpad::fuzz
