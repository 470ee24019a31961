#pragma once
// The update information: an INI text with the newest version, the setup's address and its
// file name, each under the key "Grinpad" in a section of its own.

#include <string>
#include <string_view>
#include <vector>

namespace grinpad {

// A read-only INI text. A UTF-8 byte-order mark at its start (as some editors write one) is
// skipped. Lines end in CR LF, LF or CR; "[name]" starts a section; a line
// "key=value" gives a value, with blanks around key and value dropped; lines starting with
// ";" or "#" and lines without "=" are ignored. Section and key names compare without
// regard to case; the first occurrence of a key in a section counts.
class TIniText {
public:
    explicit TIniText(std::string_view text);
    // The value, or Default when the section or the key is missing.
    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;

private:
    struct TEntry {
        std::string Section;
        std::string Key;
        std::string Value;
    };
    std::vector<TEntry> entries_;
};

inline constexpr std::string_view UpdateProductKey = "Grinpad";
inline constexpr std::string_view VersionSection = "CurrentVersions";
inline constexpr std::string_view DownloadSection = "DownloadURL";
inline constexpr std::string_view SetupFileSection = "SetupFile";

}  // namespace grinpad
