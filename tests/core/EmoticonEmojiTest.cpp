/*
 * Checks the table of emoji and names against the data file the pictures are drawn from, and the
 * texts offered to the user as code or as emoji. The data file is compiled in as text, split into
 * rows and turned into code points; each table entry is decoded from UTF-8 and compared with its
 * row by index, so the order of the rows matters. The decoder and the emoji check are written
 * here, apart from the code under test, and have a test of their own with sequences they must
 * refuse.
 */
#include "EmoticonEmoji.h"

#include "BoardGeometry.h"
#include "BoardKeyboard.h"
#include "HotKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace grinpad {
namespace {

// resources/emoticons.tsv as the build read it: the file the pictures are drawn from.
constexpr std::string_view DataText =
#include "EmoticonDataText.inc"
    ;

struct TDataRow {
    // In the order of the file's columns, all kept as text. Emoji holds hexadecimal code points
    // with spaces between them.
    std::string Index, Code, Emoji, Name;
};

// Reads the tab-separated rows in file order, leaving out blank lines and those that begin with
// '#'. The caller relies on the order: row i must describe picture i.
std::vector<TDataRow> DataRows() {
    std::vector<TDataRow> rows;
    std::istringstream lines{std::string(DataText)};
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        // getline yields no field after a final tab, so a row whose last column is empty counts as
        // one field short and is reported below.
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        // Reports without stopping, since a fatal assertion cannot be used in a function that
        // returns a value. The resize then pads a short row with empty strings, so the four reads
        // below stay in bounds; fields past the fourth are dropped.
        if (fields.size() < 4) ADD_FAILURE() << "row with " << fields.size() << " fields: " << line;
        fields.resize(4);
        rows.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return rows;
}

// Turns "2764 FE0F" into two code points. A word that does not start as a hexadecimal number makes
// stoul throw, which fails the test that called.
std::vector<char32_t> HexPoints(const std::string& text) {
    std::vector<char32_t> points;
    std::istringstream in(text);
    for (std::string hex; in >> hex;) points.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    return points;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF, no stray bytes.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length. A continuation byte in lead position
        // (0x80 to 0xBF) or a byte from 0xF8 up gives 0, which is refused.
        const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // Comes before the loop reads the following bytes, so a sequence cut short by the end of
        // the text is refused and not read past.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
        // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. Each later
        // byte adds six bits, so F0 9F 98 89 grows from 0 through 0x1F and 0x7D8 to 0x1F609.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length; entry 0 is there only
        // to line the others up. C0 A9 comes to 0x29, below 0x80, so it is refused as overlong.
        constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < Shortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// Unicode's Emoji_Presentation property (emoji-data.txt, Emoji 16.0) from U+2000 on: the
// characters shown as emoji without a variation selector.
bool EmojiPresentation(char32_t c) {
    // Both ends of a pair are included. A character missing here counts as text style, so
    // NotFullyQualified demands a selector after it; an emoji newer than the table needs its range
    // added first.
    static constexpr std::pair<char32_t, char32_t> Ranges[] = {
        {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
        {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
        {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
        {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
        {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
        {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
        {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
        {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
        {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
        {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
        {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
        {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
        {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
        {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
        {0x1FA80, 0x1FA89}, {0x1FA8F, 0x1FAC6}, {0x1FACE, 0x1FADC}, {0x1FADF, 0x1FAE9}, {0x1FAF0, 0x1FAF8},
    };
    for (const auto& [first, last] : Ranges)
        if (c >= first && c <= last) return true;
    return false;
}

// Zero-width joiner: binds the emoji on either side into one picture.
constexpr char32_t Zwj = 0x200D;
// Variation selector 16: asks for the emoji form of a character that is shown as text by default.
constexpr char32_t Vs16 = 0xFE0F;

// Why the sequence is not a fully qualified emoji (zero-width-joined elements, each an emoji
// character followed by the variation selector exactly when it is not shown as emoji by
// default), or empty when it is one.
std::string NotFullyQualified(const std::vector<char32_t>& points) {
    // Without this the loop would not run, and an empty sequence would pass as qualified.
    if (points.empty()) return "empty";
    // True while an emoji character is due: at the start and after each joiner. Otherwise only a
    // joiner may follow.
    bool elementStart = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        const bool last = i + 1 == points.size();
        if (elementStart) {
            if (c == Zwj || c == Vs16) return "joiner or selector where an emoji belongs";
            // The ranges say nothing about these characters, so a letter followed by U+FE0F would
            // otherwise pass as a text-style emoji with its selector.
            if (c < 0x2000) return "a character below U+2000";
            const bool selected = !last && points[i + 1] == Vs16;
            if (!EmojiPresentation(c) && !selected) return "a text-style character without U+FE0F";
            if (EmojiPresentation(c) && selected) return "U+FE0F after a character that needs none";
            // Steps over the selector just accepted, so that the next character seen must be a
            // joiner. In 1F642 200D 2194 FE0F this takes the last two together and the sequence
            // ends complete.
            if (selected) ++i;
            elementStart = false;
        } else if (c == Zwj) {
            // Has to be caught here: after a final joiner the loop ends while still waiting for an
            // emoji.
            if (last) return "ends with a joiner";
            elementStart = true;
        } else {
            // Reached by whatever follows a complete element without a joiner, so a second
            // selector or a skin-tone modifier is refused here too.
            return "two emoji characters without a joiner";
        }
    }
    return {};
}

TEST(EmoticonEmojiTest, EveryEntryIsTheDataFilesSequenceAsValidUtf8OfAFullyQualifiedEmoji) {
    const std::vector<TDataRow> rows = DataRows();
    // Fatal, because the loop indexes the rows by picture number.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(EmoticonCount));
    for (int i = 0; i < EmoticonCount; ++i) {
        const TDataRow& row = rows[static_cast<std::size_t>(i)];
        const TEmoticonEmoji& entry = EmoticonEmoji[static_cast<std::size_t>(i)];
        SCOPED_TRACE("index " + std::to_string(i) + " (" + row.Code + ")");
        // Compared as text, so a skipped, repeated or zero-padded number in the file shows up at
        // its own row.
        EXPECT_EQ(row.Index, std::to_string(i));
        EXPECT_EQ(row.Code, EmoticonCodes[static_cast<std::size_t>(i)].view()) << "the data file is out of step with the codes";
        const auto decoded = DecodeUtf8(entry.Text.view());
        // Fatal, because the lines below dereference the decoded value.
        ASSERT_TRUE(decoded.has_value()) << "not valid UTF-8";
        EXPECT_EQ(*decoded, HexPoints(row.Emoji)) << "not the sequence the picture is drawn from";
        EXPECT_EQ(NotFullyQualified(*decoded), "");
        EXPECT_EQ(entry.Name, row.Name);
        // Needed beside the comparison above, which two empty names would satisfy.
        EXPECT_FALSE(entry.Name.empty());
    }
}

// The bytes are written out here and not taken from the data file, so a fault shared by file and
// table still shows. The entries differ in length, from 4 bytes for wink to 13 for nod, and a text
// cut at a fixed shorter length would fail.
TEST(EmoticonEmojiTest, SequencesWithSelectorsAndJoinersKeepEveryByte) {
    EXPECT_EQ(EmoticonEmoji[5].Text.view(), "\xF0\x9F\x98\x89");                                  // wink U+1F609
    EXPECT_EQ(EmoticonEmoji[5].Name, "winking face");
    EXPECT_EQ(EmoticonEmoji[52].Text.view(), "\xE2\x9D\xA4\xEF\xB8\x8F");                         // heart U+2764 U+FE0F
    EXPECT_EQ(EmoticonEmoji[41].Text.view(), "\xF0\x9F\x98\xAE\xE2\x80\x8D\xF0\x9F\x92\xA8");     // whew, joined
    EXPECT_EQ(EmoticonEmoji[44].Text.view(), "\xF0\x9F\x99\x82\xE2\x80\x8D\xE2\x86\x95\xEF\xB8\x8F");  // nod
    EXPECT_EQ(EmoticonEmoji[113].Name, "rainbow");
}

// Guards the test of the whole table, which would prove nothing if the checks accepted everything.
// Only the presence of a reason is compared, not its wording.
TEST(EmoticonEmojiTest, TheFullyQualifiedCheckCatchesWhatIsNot) {
    const std::vector<std::vector<char32_t>> bad = {
        {0x2764},                    // red heart without its selector: text style
        {0x1F609, Vs16},             // a selector that changes nothing
        {0x1F62E, 0x1F4A8},          // two emoji, no joiner
        {0x1F62E, Zwj},              // a joiner at the end
        {Zwj, 0x1F4A8},              // a joiner first
        {0x41, Vs16},                // not an emoji at all
        {},
    };
    for (const auto& points : bad) EXPECT_NE(NotFullyQualified(points), "") << points.size() << " code points";
    EXPECT_EQ(NotFullyQualified({0x1F642, Zwj, 0x2194, Vs16}), "");
    EXPECT_FALSE(DecodeUtf8("\xC0\xA9").has_value()) << "overlong";
    EXPECT_FALSE(DecodeUtf8("\xED\xA0\xBD").has_value()) << "a surrogate";
    EXPECT_FALSE(DecodeUtf8("\xF0\x9F\x98").has_value()) << "cut short";
}

// An index outside 0 to 113 gives an empty text, tried once on each side and once in each form.
TEST(EmoticonEmojiTest, HandedOverTextIsTheCodeOrTheEmoji) {
    EXPECT_EQ(HandedOverText(5, TInsertAs::Code), "(wink)");
    EXPECT_EQ(HandedOverText(5, TInsertAs::Emoji), "\xF0\x9F\x98\x89");
    EXPECT_EQ(HandedOverText(0, TInsertAs::Emoji), "\xF0\x9F\x99\x82");
    EXPECT_EQ(HandedOverText(-1, TInsertAs::Emoji), "");
    EXPECT_EQ(HandedOverText(114, TInsertAs::Code), "");
}

TEST(EmoticonEmojiTest, TextsSayWhatIsHandedOverInPlainLetters) {
    // The code's texts stay as they were; the emoji's name the picture by its code.
    struct TRow {
        std::string Code, Emoji;
    };
    // Calls one text function in both forms, so that each row below states its other arguments
    // once.
    auto both = [](auto text) { return TRow{text(TInsertAs::Code), text(TInsertAs::Emoji)}; };
    // Each row pairs what the functions return with what is expected, code first and emoji second.
    // The window title "Untitled - Notepad" must come out as "Notepad", and the flag after the
    // failure chooses between "copied" and "could not copy". The last row joins two texts for
    // indexes without a picture, so both must be empty.
    const std::vector<std::pair<TRow, TRow>> rows = {
        {both([](TInsertAs as) { return HoverStatusText(5, as); }),
         {"Drag and drop (wink) emoticon to Skype chat", "Drag and drop the (wink) emoji"}},
        {both([](TInsertAs as) { return CopiedStatusText(5, as); }),
         {"Copied (wink) to the clipboard", "Copied the (wink) emoji to the clipboard"}},
        {both([](TInsertAs as) { return CopyFailedStatusText(5, as); }),
         {"Could not copy (wink) to the clipboard", "Could not copy the (wink) emoji to the clipboard"}},
        {both([](TInsertAs as) { return CopyMenuText(5, as); }), {"&Copy (wink)", "&Copy the (wink) emoji"}},
        {both([](TInsertAs as) { return SummonStatusText(5, "Untitled - Notepad", as); }),
         {"Enter types (wink) into Notepad", "Enter types the (wink) emoji into Notepad"}},
        {both([](TInsertAs as) { return TypedStatusText(5, "Untitled - Notepad", as); }),
         {"Typed (wink) into Notepad", "Typed the (wink) emoji into Notepad"}},
        {both([](TInsertAs as) { return TypeFailedStatusText(5, "Notepad", TTypeFailure::TargetRefused, true, as); }),
         {"Notepad did not take typed text: copied (wink) to the clipboard",
          "Notepad did not take typed text: copied the (wink) emoji to the clipboard"}},
        {both([](TInsertAs as) { return TypeFailedStatusText(5, "", TTypeFailure::TargetGone, false, as); }),
         {"The window you came from is gone: could not copy (wink) to the clipboard either",
          "The window you came from is gone: could not copy the (wink) emoji to the clipboard either"}},
        {both([](TInsertAs as) { return CopiedText(52, as); }), {"(heart)", "\xE2\x9D\xA4\xEF\xB8\x8F"}},
        {both([](TInsertAs as) { return HoverStatusText(NoEmoticon, as) + CopiedStatusText(114, as); }), {"", ""}},
    };
    for (const auto& [got, want] : rows) {
        EXPECT_EQ(got.Code, want.Code);
        EXPECT_EQ(got.Emoji, want.Emoji);
    }
}

// Only exactly 1 means emoji. Testing for nonzero would take 2 as emoji, and testing the lowest
// bit would take 0xFFFFFFFF.
TEST(EmoticonEmojiTest, StoredNumbersOtherThanOneAreTheCode) {
    EXPECT_EQ(InsertAsFromStored(0), TInsertAs::Code);
    EXPECT_EQ(InsertAsFromStored(1), TInsertAs::Emoji);
    EXPECT_EQ(InsertAsFromStored(2), TInsertAs::Code);
    EXPECT_EQ(InsertAsFromStored(0xFFFFFFFFu), TInsertAs::Code);
}

}  // namespace
}  // namespace grinpad
