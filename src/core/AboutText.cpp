#include "AboutText.h"

#include "Errors.h"

namespace grinpad {

namespace {

[[noreturn]] void InvalidFormat(std::string_view tmpl) {
    throw EConvertError("Format '" + std::string(tmpl) + "' invalid or incompatible with argument");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at `at`; -1 when there is none.
int ReadNumber(std::string_view s, size_t& at) {
    if (at >= s.size() || !IsDigit(s[at])) return -1;
    int value = 0;
    while (at < s.size() && IsDigit(s[at])) {
        if (value > 100000) return 100000;  // far beyond any sensible width; stops overflow
        value = value * 10 + (s[at++] - '0');
    }
    return value;
}

}  // namespace

std::string FormatText(std::string_view Template, const std::vector<std::string_view>& Args) {
    std::string out;
    out.reserve(Template.size() + 32);
    size_t next = 0;  // the argument a plain "%s" takes
    size_t i = 0;
    while (i < Template.size()) {
        const char c = Template[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < Template.size() && Template[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t at = i;
        int number = ReadNumber(Template, at);
        if (number >= 0 && at < Template.size() && Template[at] == ':') {
            next = static_cast<size_t>(number);
            ++at;
            number = -1;
        } else {
            at = i;
        }
        bool left = false;
        if (at < Template.size() && Template[at] == '-') {
            left = true;
            ++at;
        }
        const int width = ReadNumber(Template, at);
        int precision = -1;
        if (at < Template.size() && Template[at] == '.') {
            ++at;
            precision = ReadNumber(Template, at);
            if (precision < 0) InvalidFormat(Template);
        }
        if (at >= Template.size() || (Template[at] != 's' && Template[at] != 'S')) InvalidFormat(Template);
        i = at + 1;
        if (next >= Args.size()) throw EConvertError("No argument for format '" + std::string(Template) + "'");
        std::string_view arg = Args[next++];
        if (precision >= 0 && arg.size() > static_cast<size_t>(precision))
            arg = arg.substr(0, static_cast<size_t>(precision));
        const size_t pad =
            width > 0 && arg.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - arg.size() : 0;
        if (!left) out.append(pad, ' ');
        out += arg;
        if (left) out.append(pad, ' ');
    }
    return out;
}

std::string AboutLabelCaption(const TAboutTexts& Texts) {
    std::string caption;
    caption.reserve(Texts.LabelFirst.size() + 1 + Texts.LabelSecond.size());
    caption += Texts.LabelFirst;
    caption += ' ';
    caption += Texts.LabelSecond;
    return caption;
}

std::string AboutCreditsText(const TAboutTexts& Texts, std::string_view AppVersion) {
    // The formatted lines first, in this order.
    const std::string version = FormatText(Texts.VersionFormat, {AppVersion});
    const std::string date = FormatText(Texts.DateFormat, {AboutReleaseDate});
    const std::string platform = FormatText(Texts.PlatformFormat, {AboutProcessor, AboutTargetSystem});
    constexpr std::string_view CR = "\r";
    std::string text;
    constexpr std::string_view hash = "#";
    constexpr std::string_view blank = " ";
    // The 23 pieces, joined without separators.
    for (std::string_view piece : {hash, Texts.Heading, CR, CR, CR, std::string_view(version), CR,
                                   std::string_view(date), CR, std::string_view(platform), CR, CR, CR, hash,
                                   Texts.LabelFirst, blank, Texts.LabelSecond, CR, CR, Texts.LinkTarget, CR, CR, CR})
        text += piece;
    return text;
}

}  // namespace grinpad
