#include <gtest/gtest.h>

#include <string>

#include "UpdateInfo.h"

namespace grinpad {
namespace {

struct IniCase {
    const char* name;
    std::string text;
    std::string section;
    std::string expected;  // "<default>" when the default comes back
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class IniTextTest : public testing::TestWithParam<IniCase> {};

TEST_P(IniTextTest, ReadsTheValue) {
    const TIniText ini(GetParam().text);
    EXPECT_EQ(ini.ReadString(GetParam().section, "Grinpad", "<default>"), GetParam().expected);
}

const std::string kFull =
    "[CurrentVersions]\r\nGrinpad=1.0.0.116\r\n"
    "[DownloadURL]\r\nGrinpad=https://updates.grinpad.example/setup.exe\r\n"
    "[SetupFile]\r\nGrinpad=GrinpadSetup.exe\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, IniTextTest,
    testing::Values(
        IniCase{"CrLf", kFull, "CurrentVersions", "1.0.0.116"},
        IniCase{"CrLfMiddleSection", kFull, "DownloadURL", "https://updates.grinpad.example/setup.exe"},
        IniCase{"CrLfLastSection", kFull, "SetupFile", "GrinpadSetup.exe"},
        IniCase{"Lf", "[CurrentVersions]\nGrinpad=2.0.0.0\n[SetupFile]\nGrinpad=s.exe\n", "SetupFile", "s.exe"},
        IniCase{"LoneCr", "[CurrentVersions]\rGrinpad=2.0.0.0\r", "CurrentVersions", "2.0.0.0"},
        IniCase{"LastLineWithoutLineEnd", "[SetupFile]\nGrinpad=setup.exe", "SetupFile", "setup.exe"},
        IniCase{"MissingSection", "[Other]\nGrinpad=1.0.0.0\n", "CurrentVersions", "<default>"},
        IniCase{"MissingKey", "[CurrentVersions]\nOther=1.0.0.0\n", "CurrentVersions", "<default>"},
        IniCase{"KeyInAnotherSection", "[DownloadURL]\nGrinpad=x\n[CurrentVersions]\n", "CurrentVersions", "<default>"},
        IniCase{"KeyBeforeAnySection", "Grinpad=1.0.0.0\n[CurrentVersions]\n", "CurrentVersions", "<default>"},
        IniCase{"EmptyText", "", "CurrentVersions", "<default>"},
        IniCase{"SectionCase", "[currentversions]\nGrinpad=3.0.0.0\n", "CurrentVersions", "3.0.0.0"},
        IniCase{"KeyCase", "[CurrentVersions]\nGRINPAD=3.0.0.1\n", "CurrentVersions", "3.0.0.1"},
        IniCase{"Spacing", "  [ CurrentVersions ]  \n\t Grinpad  =  3.0.0.2 \t\n", "CurrentVersions", "3.0.0.2"},
        IniCase{"EmptyValue", "[CurrentVersions]\nGrinpad=\n", "CurrentVersions", ""},
        IniCase{"FirstOccurrenceCounts", "[CurrentVersions]\nGrinpad=1\nGrinpad=2\n", "CurrentVersions", "1"},
        IniCase{"ValueKeepsEquals", "[DownloadURL]\nGrinpad=http://h/a?b=c\n", "DownloadURL", "http://h/a?b=c"},
        IniCase{"CommentsIgnored", "[CurrentVersions]\n;Grinpad=9.9.9.9\n#Grinpad=8\nGrinpad=1.2.3.4\n",
                "CurrentVersions", "1.2.3.4"},
        // An editor's UTF-8 byte-order mark before the first section is no part of its name.
        IniCase{"ByteOrderMarkBeforeFirstSection", "\xEF\xBB\xBF" + kFull, "CurrentVersions", "1.0.0.116"},
        IniCase{"ByteOrderMarkWithLf", "\xEF\xBB\xBF[SetupFile]\nGrinpad=s.exe\n", "SetupFile", "s.exe"},
        // Only a mark at the very start is one: elsewhere the bytes belong to the line.
        IniCase{"ByteOrderMarkInsideIsText", "[CurrentVersions]\n\xEF\xBB\xBFGrinpad=1.0.0.1\n", "CurrentVersions",
                "<default>"},
        IniCase{"BlankLinesBetween", "\n\n[CurrentVersions]\r\n\r\n\r\nGrinpad=5.0.0.0\r\n", "CurrentVersions",
                "5.0.0.0"}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace grinpad
