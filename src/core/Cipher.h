#pragma once
// Cipher: the text cipher CryptString that keeps the stored texts and the proxy password.

#include <cstdint>
#include <string>
#include <string_view>

namespace grinpad {

// The key that stands in for an empty cipher key (only its first letter takes part).
// A build setting, the same wherever the cipher runs.
std::string_view DefaultCipherKey();

// Enciphers (Encode true) or deciphers (Encode false) Source under Key. Enciphering
// draws a random start value; the cipher text is upper-case hexadecimal, two digits a
// byte, the start value first. Deciphering throws EConvertError when a pair is not
// hexadecimal (also when the pair after the start value is missing).
std::string CryptString(std::string_view Source, std::string_view Key, bool Encode);

// Enciphers Source under Key with the given start value; CryptString(…, true) is this
// with a random start.
std::string CryptStringWithStart(std::string_view Source, std::string_view Key, std::uint8_t Start);

}  // namespace grinpad
