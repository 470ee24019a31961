/*
 * Checks the PNG decoder against files built by a small encoder here and against the pictures kept
 * with the source. MakePng filters the rows, wraps them in a zlib stream of stored blocks and cuts
 * that stream into chunks. The decoder must undo these layers and return premultiplied ARGB, which
 * Expected works out separately from the source pixels. The damage cases change one good file and
 * check which failure comes back: Damaged for a broken file, OtherForm for a PNG variant that the
 * decoder does not take.
 */
#include "PngPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Inflate.h"

namespace grinpad {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so callers notice it through a
// failed decode or a size check.
TBytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the high byte first, as PNG's lengths and checksums and zlib's Adler-32 need: 0x01020304
// becomes 1, 2, 3, 4.
void Put32(TBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A zlib stream of stored blocks (no compression), as simple to write as it is to check.
TBytes StoredZlib(const TBytes& data, std::size_t blockSize = 65535) {
    // The two-byte zlib header. Read as one big-endian number it must be divisible by 31: 0x7801
    // is 30721, or 31 * 991.
    TBytes out{0x78, 0x01};
    std::size_t at = 0;
    // The loop body runs before the test, so that empty data still gets one final block of length
    // 0; a stream without a final block would be incomplete.
    do {
        const std::size_t n = std::min(blockSize, data.size() - at);
        // The lowest bit marks the last block and the two type bits stay 0 for stored. Stored data
        // begins on a byte boundary, so the header can fill a whole byte.
        out.push_back(at + n == data.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is followed by its complement, both low byte first: 97 is written as 61 00 9E
        // FF in hex. The 16-bit field is also why a block can't exceed 65535 bytes.
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    // The checksum covers the data before it was cut into blocks, and unlike the block lengths it
    // goes high byte first.
    Put32(out, Adler32(data));
    return out;
}

// The length counts the body alone, while the CRC covers the type and the body. That is why the
// two are joined before the CRC is taken.
void Chunk(TBytes& png, const char* type, const TBytes& body) {
    Put32(png, static_cast<std::uint32_t>(body.size()));
    TBytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Put32(png, Crc32(typed));
}

struct TRgba {
    std::uint8_t R, G, B, A;
};

// The PNG filter of one byte (the encoder's side): what the decoder must undo.
std::uint8_t Filtered(int type, int x, int left, int above, int corner) {
    // Picks the neighbour closest to left + above - corner, with ties going to left, then above.
    // With 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and above, 20, wins.
    const auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    const int predicted = type == 1 ? left : type == 2 ? above : type == 3 ? (left + above) / 2 : type == 4 ? paeth(left, above, corner) : 0;
    // The difference wraps modulo 256: 5 with a prediction of 10 is stored as 251, and the
    // decoder's 251 + 10 = 261 wraps back to 5.
    return static_cast<std::uint8_t>(x - predicted);
}

// An RGBA (or, without alpha, RGB) PNG of the pixels, row y filtered with filters[y % size].
TBytes MakePng(int width, int height, const std::vector<TRgba>& pixels, bool alpha, const std::vector<int>& filters) {
    const int channels = alpha ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // The unfiltered bytes are kept apart, because predictions use the original neighbours; these
    // are what the decoder has already rebuilt when it reaches a byte.
    std::vector<TBytes> plain(static_cast<std::size_t>(height), TBytes(stride));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TRgba& p = pixels[static_cast<std::size_t>(y * width + x)];
            const std::uint8_t bytes[4] = {p.R, p.G, p.B, p.A};
            for (int c = 0; c < channels; ++c) plain[y][static_cast<std::size_t>(x * channels + c)] = bytes[c];
        }
    TBytes rows;
    for (int y = 0; y < height; ++y) {
        const int type = filters[static_cast<std::size_t>(y) % filters.size()];
        rows.push_back(static_cast<std::uint8_t>(type));
        for (std::size_t i = 0; i < stride; ++i) {
            // Left means the same channel of the previous pixel, so it lies 3 or 4 bytes back.
            // Neighbours outside the picture count as 0.
            const int left = i >= static_cast<std::size_t>(channels) ? plain[y][i - channels] : 0;
            const int above = y > 0 ? plain[y - 1][i] : 0;
            const int corner = y > 0 && i >= static_cast<std::size_t>(channels) ? plain[y - 1][i - channels] : 0;
            rows.push_back(Filtered(type, plain[y][i], left, above, corner));
        }
    }
    TBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    // Eight bits per channel, colour type 6 for RGBA or 2 for RGB, then compression, filter method
    // and interlacing, all 0.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", header);
    // A chunk that carries no pixels, which the decoder has to step over.
    Chunk(png, "tEXt", TBytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
    // The pixel data split over two IDAT chunks, as encoders may.
    const TBytes stream = StoredZlib(rows, 97);
    // The cut is made by byte count, regardless of rows or blocks, so the decoder must join the
    // chunk bodies before it inflates them.
    Chunk(png, "IDAT", TBytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2)));
    Chunk(png, "IDAT", TBytes(stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2), stream.end()));
    Chunk(png, "IEND", {});
    return png;
}

// The channels wrap at 256 and change at different rates, so mixed-up channels or rows show. Alpha
// is 0 along the first row and column, which also covers fully clear pixels.
std::vector<TRgba> Gradient(int width, int height) {
    std::vector<TRgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(255 - x * 13),
                              static_cast<std::uint8_t>(y * 53 + 7), static_cast<std::uint8_t>((x * y * 29) % 256)});
    return pixels;
}

// Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100. Without
// alpha the pixel's A is ignored, since an RGB file does not carry it.
std::uint32_t Expected(const TRgba& p, bool alpha) {
    const unsigned a = alpha ? p.A : 255;
    auto times = [a](unsigned c) { return (c * a + 127) / 255; };
    return a << 24 | times(p.R) << 16 | times(p.G) << 8 | times(p.B);
}

struct TFilterCase {
    const char* Name;
    std::vector<int> Filters;
    bool Alpha;
};

class PngFilters : public testing::TestWithParam<TFilterCase> {};

TEST_P(PngFilters, EveryRowIsUnfilteredAndPremultiplied) {
    // Six rows against a list of five filters use all five and come back to the first one.
    const int width = 7, height = 6;
    const std::vector<TRgba> pixels = Gradient(width, height);
    TPngPicture picture;
    ASSERT_EQ(DecodePng(MakePng(width, height, pixels, GetParam().Alpha, GetParam().Filters), picture), TPngResult::Decoded);
    ASSERT_EQ(picture.Width, width);
    ASSERT_EQ(picture.Height, height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(picture.Pixels[i], Expected(pixels[i], GetParam().Alpha)) << "pixel " << i;
}

// The single-filter cases isolate a fault to one filter, and their first row checks that the
// missing row above counts as zero. The mixed cases also need a filter to work on rows rebuilt by
// another, and the RGB case moves the left neighbour from 4 bytes back to 3.
INSTANTIATE_TEST_SUITE_P(Cases, PngFilters,
                         testing::Values(TFilterCase{"None", {0}, true}, TFilterCase{"Sub", {1}, true},
                                         TFilterCase{"Up", {2}, true}, TFilterCase{"Average", {3}, true},
                                         TFilterCase{"Paeth", {4}, true}, TFilterCase{"MixedRgba", {4, 0, 3, 1, 2}, true},
                                         TFilterCase{"MixedRgb", {3, 4, 2, 1, 0}, false}),
                         [](const testing::TestParamInfo<TFilterCase>& info) { return std::string(info.param.Name); });

// The pictures the program carries: the 24-pixel strip is, pixel for pixel, the committed
// picture block (its pixels are either opaque or clear), and every committed strip decodes
// to its announced size.
TEST(PngPicture, TheCommittedStripIsThePictureBlock) {
    TPngPicture strip;
    ASSERT_EQ(DecodePng(ReadFile(GRINPAD_SOURCE_DIR "/resources/emoticons-24.png"), strip), TPngResult::Decoded);
    const TBytes block = ReadFile(GRINPAD_SOURCE_DIR "/resources/emoticons.bin");
    ASSERT_GE(block.size(), 16u);
    // Reads four bytes, low byte first, without relying on alignment or on the machine's byte
    // order. The size check above covers the two header words read below.
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 | block[at + 3] << 24);
    };
    const std::uint32_t count = word(2), side = word(6);
    ASSERT_EQ(side, 24u);
    ASSERT_EQ(strip.Width, static_cast<int>(count * side));
    ASSERT_EQ(strip.Height, static_cast<int>(side));
    std::size_t mismatches = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x) {
                // The block stores its pictures one after another, while the strip has them side
                // by side. The first pixel of picture 1 is at 14 + 576 * 4 = 2318 in the block,
                // but is pixel 24 of the strip.
                const std::size_t at = 14 + ((static_cast<std::size_t>(i) * side + y) * side + x) * 4;
                // The block keeps its bytes in the order blue, green, red, alpha and is not
                // premultiplied, so Expected is applied before comparing.
                const TRgba p{block[at + 2], block[at + 1], block[at], block[at + 3]};
                if (strip.Pixels[static_cast<std::size_t>(y) * strip.Width + i * side + x] != Expected(p, true)) ++mismatches;
            }
    EXPECT_EQ(mismatches, 0u);
}

TEST(PngPicture, TheOtherCommittedPicturesDecode) {
    for (const char* name : {"/resources/emoticons-48.png", "/resources/about.png"}) {
        TPngPicture picture;
        EXPECT_EQ(DecodePng(ReadFile(std::string(GRINPAD_SOURCE_DIR) + name), picture), TPngResult::Decoded) << name;
        EXPECT_EQ(picture.Pixels.size(), static_cast<std::size_t>(picture.Width) * picture.Height) << name;
    }
}

// Damage may edit the good file in place or replace it altogether, as the unknown filter case
// does.
struct TDamageCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    TPngResult Result;
};

class PngDamage : public testing::TestWithParam<TDamageCase> {};

// Offsets into MakePng's file: the signature (8), IHDR's length and type (16), its body (13).
constexpr std::size_t HeaderBody = 16;

// chunkStart is the offset of the chunk's length field. For IHDR, with 8 and 13, the CRC covers
// bytes 12 to 28 and is stored at 29 to 32. Without this step an edited header would already fail
// on its CRC, and the check of the field itself would not be reached.
void Recrc(TBytes& png, std::size_t chunkStart, std::size_t length) {
    const std::uint32_t crc = Crc32({png.data() + chunkStart + 4, length + 4});
    for (int k = 0; k < 4; ++k) png[chunkStart + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
}

TEST_P(PngDamage, IsToldApart) {
    TBytes png = MakePng(5, 4, Gradient(5, 4), true, {4, 1});
    GetParam().Damage(png);
    TPngPicture picture;
    EXPECT_EQ(DecodePng(png, picture), GetParam().Result);
}

// Cutting 12 bytes removes exactly the IEND chunk; cutting 20 also takes the last IDAT's CRC and 4
// bytes of its body. The byte 30 from the end lies in that body, and its CRC is left as it was. A
// height of 9 needs 9 * 21 = 189 bytes of rows, but the stream holds 4 * 21 = 84. The three
// OtherForm cases change the header's bit depth, colour type and interlace byte and then renew the
// CRC, so that the file is refused for its form and not as damaged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngDamage,
    testing::Values(
        TDamageCase{"NoSignature", [](TBytes& p) { p[1] = 'Q'; }, TPngResult::Damaged},
        TDamageCase{"Empty", [](TBytes& p) { p.clear(); }, TPngResult::Damaged},
        TDamageCase{"CutInAChunk", [](TBytes& p) { p.resize(p.size() - 20); }, TPngResult::Damaged},
        TDamageCase{"NoEnd", [](TBytes& p) { p.resize(p.size() - 12); }, TPngResult::Damaged},
        TDamageCase{"WrongCrc", [](TBytes& p) { p[HeaderBody + 13] ^= 1; }, TPngResult::Damaged},
        TDamageCase{"ChunkDataChanged", [](TBytes& p) { p[p.size() - 30] ^= 0x40; }, TPngResult::Damaged},
        TDamageCase{"ZeroWidth", [](TBytes& p) { p[HeaderBody + 3] = 0; Recrc(p, 8, 13); }, TPngResult::Damaged},
        TDamageCase{"TallerThanItsData", [](TBytes& p) { p[HeaderBody + 7] = 9; Recrc(p, 8, 13); }, TPngResult::Damaged},
        // A filter type that does not exist (the encoder side treats it as none).
        TDamageCase{"UnknownFilter", [](TBytes& p) { p = MakePng(5, 4, Gradient(5, 4), true, {5}); }, TPngResult::Damaged},
        TDamageCase{"SixteenBits", [](TBytes& p) { p[HeaderBody + 8] = 16; Recrc(p, 8, 13); }, TPngResult::OtherForm},
        TDamageCase{"Palette", [](TBytes& p) { p[HeaderBody + 9] = 3; Recrc(p, 8, 13); }, TPngResult::OtherForm},
        TDamageCase{"Interlaced", [](TBytes& p) { p[HeaderBody + 12] = 1; Recrc(p, 8, 13); }, TPngResult::OtherForm}),
    [](const testing::TestParamInfo<TDamageCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace grinpad
