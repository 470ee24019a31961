#pragma once
// The operating system's per-user data protection for secrets the program stores, such as
// the proxy password: only the same Windows user on the same computer can read them back.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace grinpad {

class EDataProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Protects the text's UTF-8 bytes (CryptProtectData, no additional entropy, never prompts).
// Raises EDataProtectionError when the system refuses.
std::vector<uint8_t> ProtectText(std::string_view utf8);

// The UTF-8 text a protected block holds; nullopt when it cannot be unprotected (damaged,
// or made by another user or on another computer).
std::optional<std::string> UnprotectText(std::span<const uint8_t> protectedData);

} // namespace grinpad
