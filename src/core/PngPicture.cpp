#include "PngPicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Inflate.h"

namespace grinpad {

namespace {

constexpr int MaxSide = 16384;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// The Paeth predictor: of left, above and upper left, the one nearest to left + above - upper left.
inline int Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes each row's filter in place; false for a filter type that does not exist.
bool Unfilter(std::vector<std::uint8_t>& rows, int height, std::size_t stride, int bytesPerPixel) {
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * (stride + 1);
        const std::uint8_t filter = row[0];
        std::uint8_t* x = row + 1;
        // Above the first row, and left of the first pixel, the bytes count as zero.
        const std::uint8_t* up = y > 0 ? x - (stride + 1) : nullptr;
        switch (filter) {
        case 0: break;
        case 1:
            for (std::size_t i = bpp; i < stride; ++i) x[i] = static_cast<std::uint8_t>(x[i] + x[i - bpp]);
            break;
        case 2:
            if (up)
                for (std::size_t i = 0; i < stride; ++i) x[i] = static_cast<std::uint8_t>(x[i] + up[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < bpp; ++i) x[i] = static_cast<std::uint8_t>(x[i] + (up ? up[i] : 0) / 2);
            for (std::size_t i = bpp; i < stride; ++i)
                x[i] = static_cast<std::uint8_t>(x[i] + (x[i - bpp] + (up ? up[i] : 0)) / 2);
            break;
        case 4:
            if (!up) {  // with nothing above, Paeth takes the left byte
                for (std::size_t i = bpp; i < stride; ++i) x[i] = static_cast<std::uint8_t>(x[i] + x[i - bpp]);
                break;
            }
            for (std::size_t i = 0; i < bpp; ++i) x[i] = static_cast<std::uint8_t>(x[i] + up[i]);
            for (std::size_t i = bpp; i < stride; ++i)
                x[i] = static_cast<std::uint8_t>(x[i] + Paeth(x[i - bpp], up[i], up[i - bpp]));
            break;
        default: return false;
        }
    }
    return true;
}

std::uint32_t Premultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
    if (a == 255) return 0xFF000000u | r << 16 | g << 8 | b;
    if (a == 0) return 0;
    auto times = [a](unsigned c) { return (c * a + 127) / 255; };
    return a << 24 | times(r) << 16 | times(g) << 8 | times(b);
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    crc = ~crc;
    for (std::uint8_t byte : bytes) crc = CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

TPngResult DecodePng(std::span<const std::uint8_t> data, TPngPicture& picture) {
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < signature.size() || !std::equal(signature.begin(), signature.end(), data.begin()))
        return TPngResult::Damaged;
    int width = 0, height = 0, channels = 0;
    bool header = false, ended = false;
    std::vector<std::uint8_t> compressed;
    for (std::size_t at = signature.size(); !ended;) {
        if (data.size() - at < 12) return TPngResult::Damaged;
        const std::uint32_t length = BigEndian32(&data[at]);
        if (length > data.size() - at - 12) return TPngResult::Damaged;
        const std::string_view type(reinterpret_cast<const char*>(&data[at + 4]), 4);
        const std::span<const std::uint8_t> body = data.subspan(at + 8, length);
        // The pixel data carries a check value of its own (the zlib stream's Adler-32, and
        // inflating finds any damage that one misses): the chunks' CRCs are checked for the rest.
        if (type != "IDAT" && Crc32(data.subspan(at + 4, length + 4)) != BigEndian32(&data[at + 8 + length]))
            return TPngResult::Damaged;
        at += 12 + length;
        if (!header && type != "IHDR") return TPngResult::Damaged;
        if (type == "IHDR") {
            if (header || length != 13) return TPngResult::Damaged;
            header = true;
            const std::uint32_t w = BigEndian32(&body[0]), h = BigEndian32(&body[4]);
            if (w == 0 || h == 0 || body[10] != 0 || body[11] != 0) return TPngResult::Damaged;
            const std::uint8_t depth = body[8], colour = body[9], interlace = body[12];
            if (interlace > 1) return TPngResult::Damaged;
            if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) return TPngResult::OtherForm;
            if (w > MaxSide || h > MaxSide) return TPngResult::OtherForm;
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            channels = colour == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), body.begin(), body.end());
        } else if (type == "IEND") {
            ended = true;
        } else if (type == "PLTE" || type == "tRNS") {
            // A transparency chunk would give an RGB picture a see-through colour.
            if (type == "tRNS") return TPngResult::OtherForm;
        } else if (!(type[0] & 0x20)) {
            return TPngResult::OtherForm;  // a chunk that must be understood to show the picture
        }
    }
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const std::size_t size = static_cast<std::size_t>(height) * (stride + 1);
    std::optional<std::vector<std::uint8_t>> rows = ZlibInflate(compressed, size);
    if (!rows || rows->size() != size || !Unfilter(*rows, height, stride, channels)) return TPngResult::Damaged;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t* out = picture.Pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = rows->data() + static_cast<std::size_t>(y) * (stride + 1) + 1;
        for (int x = 0; x < width; ++x, p += channels)
            *out++ = Premultiplied(p[0], p[1], p[2], channels == 4 ? p[3] : 255u);
    }
    return TPngResult::Decoded;
}

}  // namespace grinpad
