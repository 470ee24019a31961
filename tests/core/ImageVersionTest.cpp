#include "ImageVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace grinpad {
namespace {

// A small program image, laid out as a linker lays out one: DOS and PE headers, one section
// holding the resource tree with a version resource of the given file version. Under Wine the
// same reading is compared with Windows' own version query on real programs.
class TImage {
public:
    explicit TImage(bool pe32Plus = true, std::uint32_t ms = 0x00010000, std::uint32_t ls = 0x00000074) {
        bytes.assign(0x400, '\0');
        Put16(0, 0x5A4D);
        Put32(0x3C, 0x40);
        Put32(0x40, 0x00004550);
        const std::size_t fileHeader = 0x44;
        Put16(fileHeader, pe32Plus ? 0x8664 : 0x14C);
        Put16(fileHeader + 2, 1);                              // one section
        const std::uint16_t optionalSize = pe32Plus ? 240 : 224;  // with 16 data directories
        Put16(fileHeader + 16, optionalSize);
        optional = fileHeader + 20;
        Put16(optional, pe32Plus ? 0x20B : 0x10B);
        const std::size_t directories = optional + (pe32Plus ? 112 : 96);
        Put32(directories - 4, 16);
        Put32(directories + 16, 0x1000);  // the resource directory's address
        Put32(directories + 20, 0x100);
        const std::size_t section = optional + optionalSize;
        Put32(section + 8, 0x200);   // virtual size
        Put32(section + 12, 0x1000);  // virtual address
        Put32(section + 16, 0x200);  // raw size
        Put32(section + 20, 0x200);  // raw offset
        // The tree at 0x200 (address 0x1000): type 16 -> name 1 -> language 0x409 -> data.
        Directory(0x200, 16, 0x80000000u | 0x18);
        Directory(0x218, 1, 0x80000000u | 0x30);
        Directory(0x230, 0x409, 0x48);
        Put32(0x248, 0x1000 + 0x58);  // the data's address
        Put32(0x24C, 92);             // its size
        // VS_VERSIONINFO at 0x258.
        const std::size_t info = 0x258;
        Put16(info, 92);
        Put16(info + 2, 52);
        const std::string key = "VS_VERSION_INFO";
        for (std::size_t i = 0; i < key.size(); ++i) Put16(info + 6 + 2 * i, static_cast<unsigned char>(key[i]));
        fixed = info + 40;
        Put32(fixed, 0xFEEF04BD);
        Put32(fixed + 4, 0x00010000);
        Put32(fixed + 8, ms);
        Put32(fixed + 12, ls);
    }
    void Put16(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
    // A directory with one id entry.
    void Directory(std::size_t at, std::uint32_t id, std::uint32_t data) {
        Put16(at + 14, 1);
        Put32(at + 16, id);
        Put32(at + 20, data);
    }
    std::string bytes;
    std::size_t optional = 0, fixed = 0;
};

TEST(ImageVersionTest, ReadsTheFixedFileVersion) {
    EXPECT_EQ(ImageFileVersion(TImage().bytes), "1.0.0.116");
    EXPECT_EQ(ImageFileVersion(TImage(false).bytes), "1.0.0.116") << "a 32-bit image";
    EXPECT_EQ(ImageFileVersion(TImage(true, 0xFFFF0001, 0x00020003).bytes), "65535.1.2.3");
}

TEST(ImageVersionTest, AnyDamageGivesNoVersion) {
    struct Row {
        const char* what;
        void (*damage)(TImage&);
    };
    const Row rows[] = {
        {"no MZ", [](TImage& i) { i.Put16(0, 0x4D5A); }},
        {"no PE signature", [](TImage& i) { i.Put32(0x40, 0x00004551); }},
        {"PE header beyond the end", [](TImage& i) { i.Put32(0x3C, 0xFFFFFFF0); }},
        {"an unknown optional header", [](TImage& i) { i.Put16(i.optional, 0x107); }},
        {"no resource directory", [](TImage& i) { i.Put32(i.optional + 112 + 16, 0); }},
        {"too few data directories", [](TImage& i) { i.Put32(i.optional + 108, 2); }},
        {"the resources outside every section", [](TImage& i) { i.Put32(i.optional + 112 + 16, 0x5000); }},
        {"no version type", [](TImage& i) { i.Put32(0x210, 3); }},
        {"the type a data entry", [](TImage& i) { i.Put32(0x214, 0x18); }},
        {"the language a directory", [](TImage& i) { i.Put32(0x244, 0x80000000u | 0x48); }},
        {"a directory that loops to itself", [](TImage& i) { i.Put32(0x22C, 0x80000000u | 0x18); }},
        {"the data outside the file", [](TImage& i) { i.Put32(0x248, 0x1000 + 0x1F0); }},
        {"a size beyond the section", [](TImage& i) { i.Put32(0x24C, 0x10000); }},
        {"another key", [](TImage& i) { i.Put16(0x258 + 6, 'W'); }},
        {"no fixed part", [](TImage& i) { i.Put16(0x258 + 2, 0); }},
        {"a wrong signature", [](TImage& i) { i.Put32(i.fixed, 0xFEEF04BC); }},
        {"more entries than the file holds, none of them the version",
         [](TImage& i) {
             i.Put16(0x200 + 14, 0xFFFF);
             i.Put32(0x210, 3);
         }},
    };
    for (const Row& row : rows) {
        TImage image;
        row.damage(image);
        EXPECT_EQ(ImageFileVersion(image.bytes), std::nullopt) << row.what;
    }
}

TEST(ImageVersionTest, ACutImageIsReadNoFurtherThanItsEnd) {
    const std::string whole = TImage().bytes;
    // The version resource ends at 0x258 + 92; any cut before it loses the version.
    const std::size_t needed = 0x258 + 92;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::optional<std::string> version = ImageFileVersion(std::string_view(whole).substr(0, size));
        if (size < needed)
            EXPECT_EQ(version, std::nullopt) << "cut at " << size;
        else
            EXPECT_EQ(version.value_or(""), "1.0.0.116") << "cut at " << size;
    }
}

// The running program reads its own version from the version resource as FindResource gives
// it: the same block, without the image around it.
TEST(ImageVersionTest, ReadsAVersionResourceOnItsOwn) {
    const std::string block = TImage().bytes.substr(0x258, 92);
    EXPECT_EQ(VersionResourceFileVersion(block), "1.0.0.116");
    for (std::size_t size : {0u, 20u, 40u + 15u})  // nothing, half the key, the fixed part without its last byte of version
        EXPECT_EQ(VersionResourceFileVersion(std::string_view(block).substr(0, size)), std::nullopt) << "cut at " << size;
}

}  // namespace
}  // namespace grinpad
