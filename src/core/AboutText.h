#pragma once
// The About page's texts: the credits that scroll on the page and the link label's caption,
// put together from the program's stored texts, and the text formatting they use.

#include <string>
#include <string_view>
#include <vector>

namespace grinpad {

// Formats a template with text arguments. Specifiers: "%s" (the next argument), "%N:s"
// (argument N, counting from 0; the following "%s" takes N + 1), an optional "-" (left
// alignment), a minimum width and a ".precision" (at most that many characters), and "%%"
// for a percent sign; the type letter may be capital. Throws EConvertError for anything
// else and for a missing argument.
std::string FormatText(std::string_view Template, const std::vector<std::string_view>& Args);

// The stored texts the About page is made of, deciphered.
struct TAboutTexts {
    std::string_view Heading;
    std::string_view VersionFormat;   // one argument: the program's version
    std::string_view DateFormat;      // one argument: the release date
    std::string_view PlatformFormat;  // two arguments: processor, then target system
    std::string_view LabelFirst;
    std::string_view LabelSecond;
    std::string_view LinkTarget;
};

// Fixed texts the formats are filled with.
inline constexpr std::string_view AboutReleaseDate = "2017/10/01";
inline constexpr std::string_view AboutProcessor = "x86_64";
inline constexpr std::string_view AboutTargetSystem = "Win64";

// The link label's caption: the two halves joined by one blank.
std::string AboutLabelCaption(const TAboutTexts& Texts);

// The credits: a bold heading, the version, date and platform lines, a bold line equal to
// the label caption and the address line, separated by carriage returns so that they split
// into 13 lines with empty ones between.
std::string AboutCreditsText(const TAboutTexts& Texts, std::string_view AppVersion);

}  // namespace grinpad
