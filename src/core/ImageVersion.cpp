#include "ImageVersion.h"

#include <cstdint>

#include "VersionInfo.h"

namespace grinpad {

namespace {

// Little-endian reads that fail, rather than read past the end.
class TReader {
public:
    explicit TReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint32_t> U16(std::size_t at) const { return Read(at, 2); }
    std::optional<std::uint32_t> U32(std::size_t at) const { return Read(at, 4); }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::optional<std::uint32_t> Read(std::size_t at, std::size_t width) const {
        if (at > bytes_.size() || bytes_.size() - at < width) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
        return value;
    }
    std::string_view bytes_;
};

constexpr std::uint32_t ResourceDirectoryIndex = 2;
constexpr std::uint32_t VersionResourceType = 16;  // RT_VERSION
constexpr std::uint32_t SubdirectoryBit = 0x80000000u;
constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BDu;

struct TSection {
    std::uint32_t VirtualAddress, VirtualSize, RawOffset, RawSize;
};

// Where an address of the loaded image (a relative virtual address) lies in the file, with at
// least `length` bytes there.
std::optional<std::size_t> FileOffset(const TReader& r, std::size_t sections, std::uint32_t count, std::uint32_t rva,
                                      std::uint32_t length) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = sections + 40u * i;
        const auto virtualSize = r.U32(at + 8), virtualAddress = r.U32(at + 12), rawSize = r.U32(at + 16),
                   rawOffset = r.U32(at + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return std::nullopt;
        const std::uint64_t start = *virtualAddress;
        const std::uint64_t span = *rawSize;  // what the file holds of it
        if (rva < start || std::uint64_t{rva} + length > start + span) continue;
        const std::uint64_t offset = std::uint64_t{*rawOffset} + (rva - start);
        if (offset + length > r.Size()) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }
    return std::nullopt;
}

// The entry of a resource directory (at `dir` in the file, offsets relative to `base`) with
// the given id, or its first entry when id is 0. Its OffsetToData word.
std::optional<std::uint32_t> DirectoryEntry(const TReader& r, std::size_t dir, std::uint32_t id) {
    const auto named = r.U16(dir + 12), ids = r.U16(dir + 14);
    if (!named || !ids) return std::nullopt;
    const std::uint32_t total = *named + *ids;
    for (std::uint32_t i = 0; i < total; ++i) {
        const std::size_t entry = dir + 16 + 8u * i;
        const auto name = r.U32(entry), data = r.U32(entry + 4);
        if (!name || !data) return std::nullopt;
        if (id == 0) return data;
        if (i >= *named && *name == id) return data;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ImageFileVersion(std::string_view image) {
    const TReader r(image);
    if (r.U16(0) != 0x5A4Du) return std::nullopt;  // "MZ"
    const auto pe = r.U32(0x3C);
    if (!pe || r.U32(*pe) != 0x00004550u) return std::nullopt;  // "PE\0\0"
    const std::size_t fileHeader = std::size_t{*pe} + 4;
    const auto sectionCount = r.U16(fileHeader + 2), optionalSize = r.U16(fileHeader + 16);
    if (!sectionCount || !optionalSize) return std::nullopt;
    const std::size_t optional = fileHeader + 20;
    const auto magic = r.U16(optional);
    if (!magic || (*magic != 0x10B && *magic != 0x20B)) return std::nullopt;
    const std::size_t directories = optional + (*magic == 0x20B ? 112 : 96);
    const auto directoryCount = r.U32(directories - 4);
    if (!directoryCount || *directoryCount <= ResourceDirectoryIndex) return std::nullopt;
    if (directories + 8u * (ResourceDirectoryIndex + 1) > optional + *optionalSize) return std::nullopt;
    const auto resourceRva = r.U32(directories + 8u * ResourceDirectoryIndex);
    if (!resourceRva || *resourceRva == 0) return std::nullopt;
    const std::size_t sections = optional + *optionalSize;

    const auto root = FileOffset(r, sections, *sectionCount, *resourceRva, 16);
    if (!root) return std::nullopt;
    // Type, name, language: two directories, then the data entry.
    std::size_t dir = *root;
    int level = 0;
    for (const std::uint32_t id : {VersionResourceType, 0u, 0u}) {
        const auto word = DirectoryEntry(r, dir, id);
        if (!word) return std::nullopt;
        const bool isDirectory = (*word & SubdirectoryBit) != 0;
        if (isDirectory != (level < 2)) return std::nullopt;
        const auto next = FileOffset(r, sections, *sectionCount, *resourceRva + (*word & ~SubdirectoryBit), 16);
        if (!next) return std::nullopt;
        dir = *next;
        ++level;
    }
    // The data entry: the resource's own address and size.
    const auto dataRva = r.U32(dir), dataSize = r.U32(dir + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    const auto block = FileOffset(r, sections, *sectionCount, *dataRva, *dataSize);
    if (!block) return std::nullopt;
    return VersionResourceFileVersion(image.substr(*block, *dataSize));
}

std::optional<std::string> VersionResourceFileVersion(std::string_view block) {
    // VS_VERSIONINFO: its length, the fixed part's length, a type, the key "VS_VERSION_INFO"
    // in UTF-16 with its zero, padding to 32 bits, then VS_FIXEDFILEINFO.
    const TReader info(block);
    const auto valueLength = info.U16(2);
    if (!valueLength || *valueLength < 52) return std::nullopt;
    constexpr std::string_view key = "VS_VERSION_INFO";
    for (std::size_t i = 0; i <= key.size(); ++i) {
        const auto c = info.U16(6 + 2 * i);
        if (!c || *c != (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u)) return std::nullopt;
    }
    const std::size_t fixed = (6 + 2 * (key.size() + 1) + 3) & ~std::size_t{3};
    if (info.U32(fixed) != FixedInfoSignature) return std::nullopt;
    const auto ms = info.U32(fixed + 8), ls = info.U32(fixed + 12);
    if (!ms || !ls) return std::nullopt;
    return VersionText(*ms, *ls);
}

}  // namespace grinpad
