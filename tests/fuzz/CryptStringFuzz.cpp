// Deciphering any text under any key ends in a text or in EConvertError, nothing else;
// and whatever is enciphered under that key comes back unchanged for every byte the
// cipher can carry (1..254; 0 and 255 are not told apart by design).
//
// Input: first byte = key length (mod 16), then the key, then the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Cipher.h"
#include "Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t keyLength = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::string_view key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

    try {
        const std::string plain = grinpad::CryptString(text, key, false);
        // Each pair after the start value gives one byte.
        if (plain.size() > text.size() / 2) std::abort();
    } catch (const grinpad::EConvertError&) {
        // The one failure deciphering may report.
    }

    std::string carried(text);
    for (char& c : carried) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0 || b == 255) c = '\x01';
    }
    const std::uint8_t start = data[size - 1];
    const std::string cipher = grinpad::CryptStringWithStart(carried, key, start);
    if (cipher.size() != (carried.empty() ? 0 : 2 * carried.size() + 2)) std::abort();
    if (grinpad::CryptString(cipher, key, false) != carried) std::abort();
    return 0;
}
