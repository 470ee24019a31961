#include "Inflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace grinpad {

namespace {

// The stream's bits, least significant first, as deflate packs them. Past the end it reads
// zeros and counts them, so a stream cut short is found once its bits are taken.
class TBits {
public:
    explicit TBits(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint32_t Peek(int n) {
        if (count_ < n) Refill();
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
    }
    void Drop(int n) {
        buffer_ >>= n;
        count_ -= n;
    }
    std::uint32_t Take(int n) {
        const std::uint32_t value = Peek(n);
        Drop(n);
        return value;
    }
    // To the next whole byte, as stored blocks and the check value begin there.
    void AlignToByte() { Drop(count_ % 8); }
    // Whether more bits were taken than the stream has.
    bool Overrun() const { return position_ * 8 - static_cast<std::size_t>(count_) > data_.size() * 8; }
    // The first byte not yet taken, once aligned.
    std::size_t BytePosition() const { return position_ - static_cast<std::size_t>(count_) / 8; }

private:
    // As many whole bytes as the buffer holds.
    void Refill() {
        while (count_ <= 56) {
            const std::uint64_t byte = position_ < data_.size() ? data_[position_] : 0;
            ++position_;
            buffer_ |= byte << count_;
            count_ += 8;
        }
    }

    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

constexpr int MaxBits = 15;
constexpr int FastBits = 9;

// A canonical Huffman code. Codes of up to FastBits bits are found at once in a table indexed
// by the next bits of the stream; longer ones are walked length by length.
class THuffman {
public:
    // False when the lengths give more codes of some length than there is room for, or leave
    // room unused: a code must be complete, but for no code at all or a single one-bit code
    // (allowed where singleCode says so), as zlib has it.
    bool Build(const std::uint8_t* lengths, int symbols, bool singleCode = true) {
        counts_.fill(0);
        fast_.fill(0);
        for (int s = 0; s < symbols; ++s) ++counts_[lengths[s]];
        counts_[0] = 0;
        int left = 1, longest = 0;
        for (int length = 1; length <= MaxBits; ++length) {
            left = left * 2 - counts_[length];
            if (left < 0) return false;
            if (counts_[length]) longest = length;
        }
        if (left > 0 && longest > 0 && !(singleCode && longest == 1)) return false;
        std::array<std::uint16_t, MaxBits + 2> offsets{};
        for (int length = 1; length <= MaxBits; ++length) offsets[length + 1] = offsets[length] + counts_[length];
        for (int s = 0; s < symbols; ++s)
            if (lengths[s]) symbols_[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
        // The fast table: each short code, its bits reversed as they arrive, filled in for
        // every value of the bits after it.
        unsigned code = 0;
        int index = 0;
        for (int length = 1; length <= MaxBits; ++length) {
            for (int k = 0; k < counts_[length]; ++k, ++code, ++index) {
                if (length > FastBits) continue;
                unsigned reversed = 0;
                for (int b = 0; b < length; ++b) reversed |= ((code >> b) & 1u) << (length - 1 - b);
                for (unsigned at = reversed; at < fast_.size(); at += 1u << length)
                    fast_[at] = static_cast<std::uint16_t>(symbols_[index] << 4 | length);
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for bits that are no code.
    int Decode(TBits& bits) const {
        const std::uint16_t entry = fast_[bits.Peek(FastBits)];
        if (entry & 15) {
            bits.Drop(entry & 15);
            return entry >> 4;
        }
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= MaxBits; ++length) {
            code |= static_cast<int>(bits.Take(1));
            const int count = counts_[length];
            if (code - first < count) return symbols_[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    std::array<std::uint16_t, MaxBits + 1> counts_{};
    std::array<std::uint16_t, 320> symbols_{};
    std::array<std::uint16_t, 1u << FastBits> fast_{};
};

constexpr std::array<std::uint16_t, 29> LengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> DistanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                     33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class TInflater {
public:
    TInflater(std::span<const std::uint8_t> data, std::size_t maxSize) : bits_(data), maxSize_(maxSize) {
        // Room for what an image's pixels usually inflate to, without trusting the limit.
        out_.resize(std::min(maxSize, std::max<std::size_t>(4096, data.size() * 4)));
    }

    bool Run() {
        bool last = false;
        while (!last) {
            last = bits_.Take(1) != 0;
            const std::uint32_t type = bits_.Take(2);
            const bool ok = type == 0 ? Stored() : type == 1 ? Fixed() : type == 2 ? Dynamic() : false;
            if (!ok || bits_.Overrun()) return false;
        }
        return true;
    }

    TBits& Bits() { return bits_; }
    // What was inflated (taken once, at the end).
    std::vector<std::uint8_t>& Output() {
        out_.resize(size_);
        return out_;
    }

private:
    bool Stored() {
        bits_.AlignToByte();
        const std::uint32_t length = bits_.Take(16);
        if ((length ^ bits_.Take(16)) != 0xFFFF) return false;
        if (!Room(length)) return false;
        for (std::uint32_t i = 0; i < length; ++i) out_[size_++] = static_cast<std::uint8_t>(bits_.Take(8));
        return true;
    }

    bool Fixed() {
        // All 32 five-bit distance codes, so that the code is complete; 30 and 31 mean nothing.
        std::array<std::uint8_t, 288 + 32> lengths{};
        for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < 32; ++s) lengths[288 + s] = 5;
        return literals_.Build(lengths.data(), 288) && distances_.Build(lengths.data() + 288, 32) && Codes();
    }

    bool Dynamic() {
        const int literalCount = static_cast<int>(bits_.Take(5)) + 257;
        const int distanceCount = static_cast<int>(bits_.Take(5)) + 1;
        const int lengthCodeCount = static_cast<int>(bits_.Take(4)) + 4;
        if (literalCount > 286 || distanceCount > 30) return false;
        static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        std::array<std::uint8_t, 19> lengthCodeLengths{};
        for (int i = 0; i < lengthCodeCount; ++i) lengthCodeLengths[order[i]] = static_cast<std::uint8_t>(bits_.Take(3));
        THuffman lengthCodes;
        if (!lengthCodes.Build(lengthCodeLengths.data(), 19, false)) return false;
        std::array<std::uint8_t, 286 + 30> lengths{};
        const int total = literalCount + distanceCount;
        for (int i = 0; i < total;) {
            const int symbol = lengthCodes.Decode(bits_);
            if (symbol < 0 || bits_.Overrun()) return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (i == 0) return false;
                value = lengths[i - 1];
                repeat = 3 + static_cast<int>(bits_.Take(2));
            } else if (symbol == 17) {
                repeat = 3 + static_cast<int>(bits_.Take(3));
            } else {
                repeat = 11 + static_cast<int>(bits_.Take(7));
            }
            if (i + repeat > total) return false;
            while (repeat--) lengths[i++] = value;
        }
        if (lengths[256] == 0) return false;  // no end of block
        return literals_.Build(lengths.data(), literalCount) &&
               distances_.Build(lengths.data() + literalCount, distanceCount) && Codes();
    }

    // Literals and copies up to the end of the block.
    bool Codes() {
        for (;;) {
            const int symbol = literals_.Decode(bits_);
            if (symbol < 0 || bits_.Overrun()) return false;
            if (symbol < 256) {
                if (!Room(1)) return false;
                out_[size_++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            if (symbol == 256) return true;
            const int lengthIndex = symbol - 257;
            if (lengthIndex >= static_cast<int>(LengthBase.size())) return false;
            const std::size_t length = LengthBase[lengthIndex] + bits_.Take(LengthExtra[lengthIndex]);
            const int distanceIndex = distances_.Decode(bits_);
            if (distanceIndex < 0 || distanceIndex >= static_cast<int>(DistanceBase.size())) return false;
            const std::size_t distance = DistanceBase[distanceIndex] + bits_.Take(DistanceExtra[distanceIndex]);
            if (distance > size_ || !Room(length)) return false;
            std::uint8_t* to = out_.data() + size_;
            const std::uint8_t* from = to - distance;
            if (distance >= length) {
                std::memcpy(to, from, length);
            } else {
                // A copy that overlaps what it writes (a run) goes byte by byte.
                for (std::size_t k = 0; k < length; ++k) to[k] = from[k];
            }
            size_ += length;
        }
    }

    TBits bits_;
    // Room for n more bytes, within the limit; the buffer doubles as it fills.
    bool Room(std::size_t n) {
        if (n > maxSize_ - size_) return false;
        if (size_ + n > out_.size()) out_.resize(std::min(maxSize_, std::max(size_ + n, out_.size() * 2)));
        return true;
    }

    std::size_t maxSize_;
    std::vector<std::uint8_t> out_;
    std::size_t size_ = 0;
    THuffman literals_;
    THuffman distances_;
};

}  // namespace

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    std::uint32_t a = 1, b = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // 5552 bytes is the most that can be summed before b needs its remainder taken.
        const std::size_t end = std::min(bytes.size(), i + 5552);
        for (; i < end; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

std::optional<std::vector<std::uint8_t>> ZlibInflate(std::span<const std::uint8_t> stream, std::size_t maxSize) {
    // Method 8 (deflate) with a window of at most 32 KiB, no preset dictionary, and the
    // header's check that the two bytes are a multiple of 31.
    if (stream.size() < 6) return std::nullopt;
    const unsigned cmf = stream[0], flg = stream[1];
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (flg & 0x20) || (cmf * 256 + flg) % 31 != 0) return std::nullopt;
    TInflater inflater(stream.subspan(2), maxSize);
    if (!inflater.Run()) return std::nullopt;
    TBits& bits = inflater.Bits();
    bits.AlignToByte();
    const std::size_t at = 2 + bits.BytePosition();
    if (at + 4 > stream.size()) return std::nullopt;
    const std::uint32_t expected = static_cast<std::uint32_t>(stream[at]) << 24 | stream[at + 1] << 16 |
                                   stream[at + 2] << 8 | stream[at + 3];
    if (Adler32(inflater.Output()) != expected) return std::nullopt;
    return std::move(inflater.Output());
}

}  // namespace grinpad
