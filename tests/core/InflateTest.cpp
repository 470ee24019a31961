/*
 * Checks the program's own zlib decompressor, ZlibInflate, and its Adler32 checksum. Small streams
 * are first written bit by bit with TStreamWriter, so that one rule of the format can be met or
 * broken at a time. Where zlib is available, its output is then unpacked over several kinds of
 * data, and damaged streams must be taken or refused just as zlib does. ZlibInflate gets a size
 * limit with each stream and returns no value when it refuses one.
 */
#include "Inflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#if __has_include(<zlib.h>) && !defined(_WIN32)
#include <zlib.h>
// Guards the comparisons with zlib at the end; without it the hand-written streams are still
// tested.
#define GRINPAD_HAVE_ZLIB 1
#endif

namespace grinpad {
namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

TEST(Adler32, KnownValues) {
    // The low sum starts at 1 and the high sum at 0, so empty input gives 1.
    EXPECT_EQ(Adler32({}), 1u);
    // The low half, 0x0398 or 920, is 1 plus the sum of the nine byte values, 919.
    EXPECT_EQ(Adler32(Bytes("Wikipedia")), 0x11E60398u);
    // Long enough for the sums to wrap many times (the value Python's zlib.adler32 gives).
    EXPECT_EQ(Adler32(TBytes(100000, 0xFF)), 0x149A302Cu);
}

// Streams written out bit by bit, so that each case says what it holds.
class TStreamWriter {
public:
    // Plain numbers go least significant bit first, the opposite of Huffman codes. Using the wrong
    // one of the two writers gives a different stream without any error.
    void Bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A Huffman code: its bits go most significant first.
    void Code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    // Fills each byte from its lowest bit up. Bits(1, 1) followed by Bits(1, 2) writes 1, 1, 0 and
    // so leaves 3 in the first byte.
    void Bit(unsigned b) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(b << used_);
        used_ = (used_ + 1) % 8;
    }
    // Wraps the bits in a zlib header and the checksum of the content given, which need not be
    // what the bits decode to. Unused bits of the last byte stay zero, so the checksum starts on a
    // whole byte.
    TBytes Zlib(const TBytes& content) {
        TBytes out{0x78, 0x9C};
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        const std::uint32_t adler = Adler32(content);
        // The checksum goes highest byte first, unlike the bit order of the blocks.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
        return out;
    }

private:
    TBytes bytes_;
    // Bits already used in the last byte; 0 means that the next bit opens a new one.
    int used_ = 0;
};

// Fixed-code literal of a byte below 144: eight bits, 0x30 + byte.
void FixedLiteral(TStreamWriter& w, std::uint8_t byte) { w.Code(0x30u + byte, 8); }

TEST(ZlibInflate, AFixedBlockWithALiteralAndAnOverlappingCopy) {
    // "ab", then a copy of length 7 from distance 2: "ababababa".
    TStreamWriter w;
    w.Bits(1, 1);  // last block
    w.Bits(1, 2);  // fixed codes
    FixedLiteral(w, 'a');
    FixedLiteral(w, 'b');
    w.Code(257 - 256 + 4, 7);  // length code 261: length 7
    // The distance is shorter than the length, so the copy has to read bytes it has just written.
    // Moving seven bytes as one block would read past the two that exist.
    w.Code(1, 5);              // distance code 1: distance 2
    w.Code(0, 7);              // end of block (256)
    const TBytes expected = Bytes("ababababa");
    const auto out = ZlibInflate(w.Zlib(expected), 100);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, expected);
}

struct TBadStream {
    const char* Name;
    // A function, so that the stream is built when its test runs and not while the list of cases
    // is being set up.
    std::function<TBytes()> Make;
};

class ZlibInflateRefuses : public testing::TestWithParam<TBadStream> {};

// The limit of 1000 matters to LargerThanAllowed alone; the other streams hold a few bytes at most
// and must be refused for their own fault.
TEST_P(ZlibInflateRefuses, ItsStream) { EXPECT_FALSE(ZlibInflate(GetParam().Make(), 1000).has_value()); }

// Writes the start of a last block with fixed codes and leaves the rest to the body, which must
// write its own end of block. The content only sets the checksum.
TBytes FixedStream(const std::function<void(TStreamWriter&)>& body, const TBytes& content) {
    TStreamWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    body(w);
    return w.Zlib(content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZlibInflateRefuses,
    testing::Values(
        TBadStream{"DistanceBeforeTheStart", [] {
            return FixedStream([](TStreamWriter& w) {
                FixedLiteral(w, 'a');
                w.Code(257 - 256, 7);  // length 3
                w.Code(1, 5);          // distance 2, but one byte was written
                w.Code(0, 7);
            }, Bytes("aaaa"));
        }},
        TBadStream{"DistanceCodeThatMeansNothing", [] {
            return FixedStream([](TStreamWriter& w) {
                FixedLiteral(w, 'a');
                w.Code(1, 7);
                // Five bits can hold distance codes up to 31, but Deflate gives 30 and 31 no
                // meaning.
                w.Code(30, 5);
                w.Code(0, 7);
            }, Bytes("aaaa"));
        }},
        TBadStream{"LengthCodeThatMeansNothing", [] {
            return FixedStream([](TStreamWriter& w) {
                FixedLiteral(w, 'a');
                // Codes 280 to 287 take eight bits from 0xC0 up, so 286 is 0xC6. It can be
                // written, but stands for no length.
                w.Code(0xC0 + (286 - 280), 8);  // literal/length 286
                w.Code(0, 7);
            }, Bytes("a"));
        }},
        TBadStream{"NoEndOfBlock", [] {
            // The five padding bits and the first two bits of the checksum 0x00620062 are seven
            // zeros, which read as an end of block. Only three whole bytes are then left for a
            // checksum of four.
            return FixedStream([](TStreamWriter& w) { FixedLiteral(w, 'a'); }, Bytes("a"));
        }},
        TBadStream{"WrongCheckValue", [] {
            // The block itself is good and gives "a"; only the comparison with the checksum of "b"
            // can refuse it.
            return FixedStream([](TStreamWriter& w) {
                FixedLiteral(w, 'a');
                w.Code(0, 7);
            }, Bytes("b"));
        }},
        TBadStream{"ReservedBlockType", [] {
            TStreamWriter w;
            w.Bits(1, 1);
            w.Bits(3, 2);
            return w.Zlib({});
        }},
        TBadStream{"StoredLengthsThatDisagree", [] {
            // A stored block gives its length and then the complement of it. For 2 that is FD FF,
            // but here it is FD FE.
            TBytes s{0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFE, 'h', 'i'};
            // The right checksum for "hi", so that the disagreeing lengths are the only reason to
            // refuse.
            s.insert(s.end(), {0x01, 0x3B, 0x00, 0xD2});
            return s;
        }},
        TBadStream{"StoredBlockCutShort", [] { return TBytes{0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'i'}; }},
        TBadStream{"NotDeflate", [] { return TBytes{0x79, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}; }},
        TBadStream{"HeaderCheckWrong", [] { return TBytes{0x78, 0x9D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}; }},
        TBadStream{"PresetDictionary", [] { return TBytes{0x78, 0xBB, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}; }},
        TBadStream{"LargerThanAllowed", [] {
            // 1001 bytes of 'a': a literal and copies of 258, past the limit of 1000.
            return FixedStream([](TStreamWriter& w) {
                FixedLiteral(w, 'a');
                // One literal and four copies make 1 + 4 * 258 = 1033 bytes. Three copies would
                // reach only 775 and stay within the limit.
                for (int i = 0; i < 4; ++i) {
                    w.Code(0xC5, 8);  // length code 285: 258
                    w.Code(0, 5);     // distance 1
                }
                w.Code(0, 7);
            }, TBytes(1033, 'a'));
        }}),
    [](const testing::TestParamInfo<TBadStream>& info) { return std::string(info.param.Name); });

// Empty output is a success and must differ from a refusal: the result has a value, and that value
// is empty.
TEST(ZlibInflate, AnEmptyStoredBlockGivesNothing) {
    const TBytes s{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01};
    const auto out = ZlibInflate(s, 10);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->empty());
}

#ifdef GRINPAD_HAVE_ZLIB
// What zlib itself writes, in every way it writes: each level and strategy, over data that
// compresses well, badly and not at all.
struct TZlibCase {
    int Level;
    int Strategy;
};

class ZlibRoundTrip : public testing::TestWithParam<TZlibCase> {};

// The seed is fixed, so each run sees the same data. The order matters too, because
// DamagedStreamsAgreeWithZlib takes the text by its index, 3.
std::vector<TBytes> Samples() {
    std::mt19937 random(7);
    // 70000 bytes are more than the 65535 one stored block can hold, so level 0 needs several
    // blocks.
    TBytes noise(70000), text, runs, pixels;
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 3000; ++i) {
        const std::string word = "smile sad laugh cool wink heart " + std::to_string(i % 97) + "\n";
        text.insert(text.end(), word.begin(), word.end());
    }
    // Runs of 0 to 699 equal bytes, many of them longer than the 258 that one copy can cover.
    for (int i = 0; i < 200; ++i) runs.insert(runs.end(), static_cast<std::size_t>(random() % 700), static_cast<std::uint8_t>(i));
    for (int i = 0; i < 40000; ++i) pixels.push_back(static_cast<std::uint8_t>((i % 96 < 48) ? 0 : (i * 7) % 256));
    return {{}, {'x'}, noise, text, runs, pixels};
}

TEST_P(ZlibRoundTrip, InflatesWhatZlibDeflated) {
    for (const TBytes& sample : Samples()) {
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, GetParam().Level, Z_DEFLATED, 15, 9, GetParam().Strategy), Z_OK);
        // Data that doesn't compress grows a little, and the spare room lets a single call to
        // deflate finish.
        TBytes packed(sample.size() + sample.size() / 8 + 1024);
        z.next_in = const_cast<Bytef*>(sample.data());
        z.avail_in = static_cast<uInt>(sample.size());
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        // The result is kept and checked only after deflateEnd, because a failed ASSERT leaves the
        // function and would leak zlib's state.
        const int finished = deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        ASSERT_EQ(finished, Z_STREAM_END);
        // A limit of exactly the output size must be enough.
        const auto out = ZlibInflate(packed, sample.size());
        ASSERT_TRUE(out.has_value()) << sample.size() << " bytes";
        EXPECT_EQ(*out, sample);
        // One byte less room than it needs is refused.
        if (!sample.empty()) {
            // Empty samples are left out above because 0 - 1 would wrap round to a huge limit.
            EXPECT_FALSE(ZlibInflate(packed, sample.size() - 1).has_value());
        }
    }
}

// The settings lead zlib to different streams: level 0 stores, Z_HUFFMAN_ONLY makes no copies,
// Z_RLE copies from distance 1 only, and Z_FIXED avoids dynamic codes.
INSTANTIATE_TEST_SUITE_P(Cases, ZlibRoundTrip,
                         testing::Values(TZlibCase{0, Z_DEFAULT_STRATEGY}, TZlibCase{1, Z_DEFAULT_STRATEGY},
                                         TZlibCase{6, Z_DEFAULT_STRATEGY}, TZlibCase{9, Z_DEFAULT_STRATEGY},
                                         TZlibCase{9, Z_FILTERED}, TZlibCase{9, Z_HUFFMAN_ONLY}, TZlibCase{9, Z_RLE},
                                         TZlibCase{9, Z_FIXED}));

// Any damage to a stream either is refused or gives what zlib gives for the same bytes.
TEST(ZlibInflate, DamagedStreamsAgreeWithZlib) {
    const TBytes sample = Samples()[3];
    TBytes packed(compressBound(sample.size()));
    uLongf size = packed.size();
    ASSERT_EQ(compress2(packed.data(), &size, sample.data(), sample.size(), 9), Z_OK);
    packed.resize(size);
    std::mt19937 random(11);
    for (int trial = 0; trial < 2000; ++trial) {
        TBytes damaged = packed;
        // One flipped bit may hit the header, a code table, the data or the checksum.
        damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        // Every fifth stream is also cut, possibly down to nothing.
        if (trial % 5 == 0) damaged.resize(random() % damaged.size());
        // Both decoders get the same room, one byte more than the sample, so a difference in
        // limits can't pass for a disagreement.
        TBytes theirs(sample.size() + 1);
        uLongf theirSize = theirs.size();
        const bool zlibTook = uncompress(theirs.data(), &theirSize, damaged.data(), damaged.size()) == Z_OK;
        theirs.resize(theirSize);
        const auto ours = ZlibInflate(damaged, sample.size() + 1);
        ASSERT_EQ(ours.has_value(), zlibTook) << "trial " << trial;
        if (ours) {
            // Compared only when both took the stream; the size uncompress reported has already
            // trimmed its buffer.
            EXPECT_EQ(*ours, theirs) << "trial " << trial;
        }
    }
}
#endif

}  // namespace
}  // namespace grinpad
