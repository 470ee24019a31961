#include "Cipher.h"

#include <random>

#include "Errors.h"

#ifndef GRINPAD_DEFAULT_CIPHER_KEY
#error "GRINPAD_DEFAULT_CIPHER_KEY must be set by the build"
#endif

namespace grinpad {

namespace {

constexpr std::string_view DefaultKeyText = GRINPAD_DEFAULT_CIPHER_KEY;

constexpr bool IsAsciiLetters(std::string_view text) {
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}
static_assert(DefaultKeyText.size() == 9 && IsAsciiLetters(DefaultKeyText),
              "GRINPAD_DEFAULT_CIPHER_KEY must be nine ASCII letters");

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned value) {
    out += HexDigits[(value >> 4) & 0xF];
    out += HexDigits[value & 0xF];
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the (at most two) digits at zero-based offset pos; a piece cut short by the end
// of the text is read as it is, an empty piece is an error like any other non-number.
unsigned ReadHexPiece(std::string_view source, std::size_t pos) {
    const std::string_view piece = pos < source.size() ? source.substr(pos, 2) : std::string_view{};
    if (piece.empty()) throw EConvertError::InvalidInteger(piece);
    unsigned value = 0;
    for (char c : piece) {
        const int digit = HexDigitValue(c);
        if (digit < 0) throw EConvertError::InvalidInteger(piece);
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// The key cycle: index 1..m, back to 1 after m; with an empty key (m = 0) always 1,
// taken from the default key.
class TKeyCycle {
public:
    explicit TKeyCycle(std::string_view key)
        : key_(key.empty() ? DefaultKeyText : key), length_(key.size()) {}

    unsigned Next() {
        index_ = index_ < length_ ? index_ + 1 : 1;
        return static_cast<unsigned char>(key_[index_ - 1]);
    }

private:
    std::string_view key_;
    std::size_t length_;
    std::size_t index_ = 0;
};

std::string Decipher(std::string_view source, std::string_view key) {
    std::string result;
    if (source.empty()) return result;
    TKeyCycle cycle(key);
    unsigned prev = ReadHexPiece(source, 0);
    std::size_t j = 2;  // zero-based position of the next pair
    do {
        const unsigned v = ReadHexPiece(source, j);
        const unsigned t = v ^ cycle.Next();
        const unsigned p = t > prev ? t - prev : t + 255 - prev;
        result += static_cast<char>(static_cast<unsigned char>(p));
        prev = v;
        j += 2;
    } while (j + 1 < source.size());  // one-based j < length
    return result;
}

std::uint8_t RandomStart() {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> distribution(0, 255);
    return static_cast<std::uint8_t>(distribution(generator));
}

}  // namespace

std::string_view DefaultCipherKey() { return DefaultKeyText; }

std::string CryptStringWithStart(std::string_view Source, std::string_view Key, std::uint8_t Start) {
    std::string result;
    if (Source.empty()) return result;
    result.reserve(2 * Source.size() + 2);
    TKeyCycle cycle(Key);
    unsigned prev = Start;
    AppendHexByte(result, prev);
    for (char c : Source) {
        const unsigned b = static_cast<unsigned char>(c);
        const unsigned v = ((b + prev) % 255) ^ cycle.Next();
        AppendHexByte(result, v);
        prev = v;
    }
    return result;
}

std::string CryptString(std::string_view Source, std::string_view Key, bool Encode) {
    if (!Encode) return Decipher(Source, Key);
    if (Source.empty()) return {};
    return CryptStringWithStart(Source, Key, RandomStart());
}

}  // namespace grinpad
