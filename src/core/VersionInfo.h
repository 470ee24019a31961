#pragma once
// The program's version as text, from the two file-version words of a version resource.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace grinpad {

// "major.minor.release.build" in decimal without leading zeros: the high and low 16 bits
// of the most significant word, then of the least significant word.
std::string VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);

// The two file-version words of a version resource as it lies in an executable (a
// VS_VERSIONINFO block: its length, the length of its fixed part, its type, the key
// "VS_VERSION_INFO" in UTF-16, then the fixed file information, which starts with the
// signature 0xFEEF04BD). Nothing when the block is cut short, names another key or carries
// no fixed part with that signature.
struct TFileVersion {
    std::uint32_t MS;
    std::uint32_t LS;
};
std::optional<TFileVersion> FixedFileVersion(const unsigned char* block, std::size_t size);

}  // namespace grinpad
