// The settings' fault table, on the real registry: every value of both settings keys stored
// with the wrong type, too long or empty; a damaged protected password; the Run key and the
// Options key refusing writes. For each row: what the user sees (a message or nothing),
// what stays stored, and that the program is still usable afterwards (Save mends the
// stored values, the next start is clean).

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <random>

#include "Cipher.h"
#include "DataProtection.h"
#include "MainFormFixture.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

struct TRawValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Bytes;
    bool operator==(const TRawValue&) const = default;
};
using TRawKey = std::map<std::wstring, TRawValue>;

TRawKey Snapshot(const std::string& key) {
    TRawKey values;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0, size = 0;
        if (RegEnumValueW(h, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        TRawValue v{type, std::vector<BYTE>(size)};
        nameLength = 256;
        RegEnumValueW(h, i, name, &nameLength, nullptr, &type, v.Bytes.data(), &size);
        v.Bytes.resize(size);
        values[name] = std::move(v);
    }
    RegCloseKey(h);
    return values;
}

// What a stored value means: texts up to their first NUL, the protected password as the
// text it holds (fresh protection gives fresh bytes each save), the rest as stored.
std::map<std::wstring, std::wstring> Meaning(const TRawKey& key) {
    std::map<std::wstring, std::wstring> meaning;
    for (const auto& [name, v] : key) {
        std::wstring m = std::to_wstring(v.Type) + L":";
        if (v.Type == REG_SZ) {
            std::wstring text(v.Bytes.size() / 2, L'\0');
            std::memcpy(text.data(), v.Bytes.data(), text.size() * 2);
            m += text.substr(0, text.find(L'\0'));
        } else if (v.Type == REG_BINARY && name == L"ProxyPass") {
            const auto plain = UnprotectText(v.Bytes);
            m += plain ? L"protected " + Widen(*plain) : L"unreadable";
        } else {
            for (BYTE b : v.Bytes) m += std::to_wstring(b) + L",";
        }
        meaning[name] = m;
    }
    return meaning;
}

// Texts go through the ANSI functions, as the program stores its own texts.
void WriteRaw(const std::string& key, const std::string& name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY h = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
        ERROR_SUCCESS);
    const BYTE* data = bytes.empty() ? nullptr : bytes.data();
    const auto size = static_cast<DWORD>(bytes.size());
    const LONG r = type == REG_SZ ? RegSetValueExA(h, name.c_str(), 0, type, data, size)
                                  : RegSetValueExW(h, Widen(name).c_str(), 0, type, data, size);
    RegCloseKey(h);
    ASSERT_EQ(r, ERROR_SUCCESS);
}

std::vector<BYTE> AnsiText(const std::string& text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Longer than an edit control takes by typing (30000 characters).
const std::string kLongText(40000, 'h');
const std::string kPassword = "s3cret pass";

// A complete, good set of settings that differs from every default.
void StoreGoodSettings() {
    WriteDword(kMainFormKey, "Top", 120);
    WriteDword(kMainFormKey, "Left", 130);
    WriteDword(kMainFormKey, "Width", 400);
    WriteDword(kMainFormKey, "Height", 250);
    WriteDword(kOptionsKey, "UseProxy", 1);
    WriteText(kOptionsKey, "ProxyHost", "proxy.test");
    WriteText(kOptionsKey, "ProxyPort", "8080");
    WriteText(kOptionsKey, "ProxyUser", "ann");
    WriteBytes(kOptionsKey, "ProxyPass", ProtectText(kPassword));
    for (const char* name : {"AlwaysOnTop", "StartIconized", "SnapToGrid", "AutoRun", "AutoUpdate"})
        WriteDword(kOptionsKey, name, 0);
    WriteDword(kOptionsKey, "HideOnMinimize", 1);
    WriteDword(kOptionsKey, "HotKey", 0x645);  // Ctrl+Shift+E
    WriteDword(kOptionsKey, "UseHotKey", 0);
    WriteDword(kOptionsKey, "InsertAs", 1);
}

enum class TFault { WrongType, TooLong, Empty };
const char* FaultName(TFault f) {
    return f == TFault::WrongType ? "wrong type" : f == TFault::TooLong ? "too long" : "empty";
}

enum class TKind { Number, Text, Password };

struct TValue {
    const std::string* Key;
    const char* Name;
    TKind Kind;
};

const std::vector<TValue>& AllValues() {
    static const std::vector<TValue> values = {
        {&kMainFormKey, "Top", TKind::Number},           {&kMainFormKey, "Left", TKind::Number},
        {&kMainFormKey, "Width", TKind::Number},         {&kMainFormKey, "Height", TKind::Number},
        {&kOptionsKey, "UseProxy", TKind::Number},       {&kOptionsKey, "ProxyHost", TKind::Text},
        {&kOptionsKey, "ProxyPort", TKind::Text},        {&kOptionsKey, "ProxyUser", TKind::Text},
        {&kOptionsKey, "ProxyPass", TKind::Password},    {&kOptionsKey, "AlwaysOnTop", TKind::Number},
        {&kOptionsKey, "HideOnMinimize", TKind::Number}, {&kOptionsKey, "StartIconized", TKind::Number},
        {&kOptionsKey, "SnapToGrid", TKind::Number},     {&kOptionsKey, "AutoRun", TKind::Number},
        {&kOptionsKey, "AutoUpdate", TKind::Number},     {&kOptionsKey, "HotKey", TKind::Number},
        {&kOptionsKey, "UseHotKey", TKind::Number},      {&kOptionsKey, "InsertAs", TKind::Number},
    };
    return values;
}

// Stores the fault; true when loading must report it.
bool StoreFault(const TValue& v, TFault fault) {
    switch (v.Kind) {
        case TKind::Number:
            // Text where a number belongs; a DWORD of eight bytes; a DWORD of none.
            if (fault == TFault::WrongType) WriteRaw(*v.Key, v.Name, REG_SZ, AnsiText("1"));
            if (fault == TFault::TooLong) WriteRaw(*v.Key, v.Name, REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0});
            if (fault == TFault::Empty) WriteRaw(*v.Key, v.Name, REG_DWORD, {});
            return true;
        case TKind::Text:
            if (fault == TFault::WrongType) WriteRaw(*v.Key, v.Name, REG_DWORD, {5, 0, 0, 0});
            if (fault == TFault::TooLong) WriteRaw(*v.Key, v.Name, REG_SZ, AnsiText(kLongText));
            if (fault == TFault::Empty) WriteRaw(*v.Key, v.Name, REG_SZ, {});
            return fault == TFault::WrongType;
        case TKind::Password: {
            if (fault == TFault::WrongType) WriteRaw(*v.Key, v.Name, REG_DWORD, {5, 0, 0, 0});
            if (fault == TFault::TooLong) {
                std::vector<BYTE> noise(64 * 1024);
                std::mt19937 random(7);
                for (BYTE& b : noise) b = static_cast<BYTE>(random());
                WriteRaw(*v.Key, v.Name, REG_BINARY, noise);
            }
            if (fault == TFault::Empty) WriteRaw(*v.Key, v.Name, REG_BINARY, {});
            return fault == TFault::WrongType;
        }
    }
    return false;
}

std::vector<std::string> CheckedOptions(const TFormMain& f) {
    std::vector<std::string> on;
    for (auto* box : {f.CheckBoxUseProxy.get(), f.CheckBoxAlwaysOnTop.get(), f.CheckBoxHideOnMinimize.get(),
                      f.CheckBoxStartIconized.get(), f.CheckBoxSnapToGrid.get(), f.CheckBoxAutoRun.get(),
                      f.CheckBoxAutoUpdate.get()})
        if (box->Checked()) on.push_back(box->Name);
    return on;
}

}  // namespace

class FaultTableTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        boxes->SetAnswer(IDOK);
    }

    // Starts afresh on what is stored: a new window, its messages recorded anew.
    TFormMain& Start() {
        Destroy();
        boxes.reset();
        boxes = std::make_unique<TMessageBoxRecorder>(IDOK);
        return Create();
    }
};

TEST_F(FaultTableTest, EveryValueWrongTypedTooLongOrEmpty) {
    for (const TValue& v : AllValues()) {
        for (TFault fault : {TFault::WrongType, TFault::TooLong, TFault::Empty}) {
            SCOPED_TRACE(std::string(v.Name) + ", " + FaultName(fault));
            Destroy();  // the last row's window saves as it goes; the row's store comes after
            ClearProgramSettings();
            StoreGoodSettings();
            const bool reported = StoreFault(v, fault);
            const TRawKey storedBounds = Snapshot(kMainFormKey);
            const TRawKey storedOptions = Snapshot(kOptionsKey);

            // What the user sees.
            TFormMain& f = Start();
            ASSERT_NE(f.Handle(), nullptr);
            if (reported) {
                EXPECT_EQ(boxes->Shown().size(), 1u);
                if (!boxes->Shown().empty()) {
                    EXPECT_EQ(boxes->Shown()[0].Text, std::string("Invalid registry data type: \"") + v.Name + "\"");
                }
            } else {
                EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown()[0].Text;
                // Loaded in full: every option as stored, the text as stored.
                EXPECT_EQ(CheckedOptions(f), (std::vector<std::string>{"CheckBoxUseProxy", "CheckBoxHideOnMinimize"}));
                if (std::string(v.Name) == "ProxyPass") {
                    EXPECT_EQ(f.EditProxyPass->Text(), "");
                }
                if (v.Kind == TKind::Text) {
                    const TEdit& edit = std::string(v.Name) == "ProxyHost"   ? *f.EditProxyHost
                                        : std::string(v.Name) == "ProxyPort" ? *f.EditProxyPort
                                                                             : *f.EditProxyUser;
                    const std::string text = edit.Text();
                    const std::string& want = fault == TFault::TooLong ? kLongText : std::string();
                    EXPECT_TRUE(text == want) << text.size() << " bytes: " << text.substr(0, 60);
                }
            }

            // What stays stored after the program ends: a damaged value costs no other setting.
            Destroy();
            if (reported) {
                EXPECT_EQ(Meaning(Snapshot(kOptionsKey)), Meaning(storedOptions)) << "the options were written over";
                if (*v.Key == kMainFormKey) {
                    EXPECT_EQ(Meaning(Snapshot(kMainFormKey)), Meaning(storedBounds));
                }
            } else {
                auto expected = Meaning(storedOptions);
                // An unreadable password is read as the empty one and stored so, protected.
                if (v.Kind == TKind::Password) expected[L"ProxyPass"] = std::to_wstring(REG_BINARY) + L":protected ";
                const auto now = Meaning(Snapshot(kOptionsKey));
                for (const auto& [name, meaning] : expected) {
                    const auto it = now.find(name);
                    EXPECT_TRUE(it != now.end() && it->second == meaning)
                        << Narrow(name) << " stored as "
                        << (it == now.end() ? "nothing" : Narrow(it->second.substr(0, 60)));
                }
                EXPECT_EQ(now.size(), expected.size());
            }

            // Still usable: the next start reports the same; Save stores good values; the
            // start after that is clean and shows what was saved.
            TFormMain& again = Start();
            EXPECT_EQ(boxes->Shown().size(), reported ? 1u : 0u);
            Click(*again.ButtonSave);
            EXPECT_EQ(boxes->Shown().size(), reported ? 1u : 0u) << "saving raised an error";
            const std::vector<std::string> shown = CheckedOptions(again);
            const std::string host = again.EditProxyHost->Text();
            const TInsertAs insertAs = again.InsertAs();
            TFormMain& clean = Start();
            EXPECT_TRUE(boxes->Shown().empty()) << "still damaged after Save: " << boxes->Shown()[0].Text;
            EXPECT_EQ(CheckedOptions(clean), shown);
            EXPECT_EQ(clean.EditProxyHost->Text(), host);
            EXPECT_EQ(clean.InsertAs(), insertAs);
            EXPECT_NE(ValueType(*v.Key, v.Name), static_cast<DWORD>(REG_NONE));
        }
    }
}

TEST_F(FaultTableTest, DamagedProtectedPasswordLoadsEmptyAndKeepsTheRest) {
    const std::vector<unsigned char> good = ProtectText(kPassword);
    std::vector<unsigned char> flipped = good;
    flipped.back() ^= 0x5A;
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<unsigned char> header = good;
    header[0] ^= 0xFF;
    for (const auto& [what, blob] : {std::pair{"last byte changed", flipped}, std::pair{"cut in half", cut},
                                     std::pair{"header changed", header}}) {
        SCOPED_TRACE(what);
        Destroy();
        ClearProgramSettings();
        StoreGoodSettings();
        WriteBytes(kOptionsKey, "ProxyPass", blob);
        TFormMain& f = Start();
        EXPECT_TRUE(boxes->Shown().empty());
        EXPECT_EQ(f.EditProxyPass->Text(), "");
        EXPECT_EQ(f.EditProxyUser->Text(), "ann");
        EXPECT_EQ(CheckedOptions(f), (std::vector<std::string>{"CheckBoxUseProxy", "CheckBoxHideOnMinimize"}));
        // The user types it again and saves: it loads back.
        f.EditProxyPass->SetText("typed again");
        Click(*f.ButtonSave);
        EXPECT_EQ(Start().EditProxyPass->Text(), "typed again");
    }
}

TEST_F(FaultTableTest, DamagedEarlierFormPasswordIsReportedAndCostsNoOtherSetting) {
    // The earlier enciphered form with a pair that is not hexadecimal: the cipher's error is
    // shown; nothing else that is stored is lost; Save stores a good protected form.
    ClearProgramSettings();
    StoreGoodSettings();
    WriteText(kOptionsKey, "ProxyPass", "0Azz");
    const TRawKey stored = Snapshot(kOptionsKey);
    TFormMain& f = Start();
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "\"zz\" is an invalid integer");
    EXPECT_NE(f.Handle(), nullptr);
    Destroy();
    EXPECT_EQ(Meaning(Snapshot(kOptionsKey)), Meaning(stored));
    TFormMain& again = Start();
    again.EditProxyPass->SetText("new");
    Click(*again.ButtonSave);
    TFormMain& clean = Start();
    EXPECT_EQ(boxes->Shown().size(), 0u);
    EXPECT_EQ(clean.EditProxyPass->Text(), "new");
    EXPECT_EQ(clean.EditProxyHost->Text(), "proxy.test");
}

TEST_F(FaultTableTest, OptionsKeyThatCannotBeCreatedIsSkippedSilently) {
    // The program's key is volatile, so the system refuses to create a lasting Options key
    // under it; the bounds key already exists and takes writes.
    ClearProgramSettings();
    HKEY program = nullptr, bounds = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Grinpad", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &program, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(program, L"MainForm", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &bounds,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(bounds);
    RegCloseKey(program);
    HKEY probe = nullptr;
    ASSERT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Grinpad\\Options", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &probe, nullptr),
              ERROR_SUCCESS)
        << "the system created the key after all; this row cannot be shown here";

    TFormMain& f = Start();
    f.SetLeft(211);
    f.CheckBoxSnapToGrid->SetChecked(false);
    Click(*f.ButtonSave);
    EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown()[0].Text;
    EXPECT_EQ(ReadDword(kMainFormKey, "Left"), 211u) << "the group that can be written is";
    EXPECT_EQ(ValueType(kOptionsKey, "SnapToGrid"), static_cast<DWORD>(REG_NONE));
    Destroy();  // the save at the end is skipped the same way
    EXPECT_TRUE(boxes->Shown().empty());
    // The program goes on with its defaults.
    TFormMain& again = Start();
    EXPECT_TRUE(boxes->Shown().empty());
    EXPECT_TRUE(again.CheckBoxSnapToGrid->Checked());
    EXPECT_EQ(again.Left(), 211);
    ClearProgramSettings();
}

TEST_F(FaultTableTest, RunKeyRefusingWritesWarnsOnceAndLoadingGoesOn) {
    ClearProgramSettings();
    StoreGoodSettings();
    WriteDword(kOptionsKey, "AutoRun", 1);
    TRegistry::SetWriteGate(
        [](std::string_view name) -> LONG { return name == "Grinpad" ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; });
    TFormMain& f = Start();
    TRegistry::SetWriteGate(nullptr);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "Unable to set registry autorun value!");
    EXPECT_EQ(CheckedOptions(f),
              (std::vector<std::string>{"CheckBoxUseProxy", "CheckBoxHideOnMinimize", "CheckBoxAutoRun"}))
        << "every option after the Run value was loaded";
    EXPECT_EQ(f.EditProxyPass->Text(), kPassword);
    EXPECT_FALSE(ReadText(kRunKey, "Grinpad").has_value());
    // Writable again: unticking and ticking writes it.
    SendMessageW(f.CheckBoxAutoRun->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    Click(*f.CheckBoxAutoRun);
    SendMessageW(f.CheckBoxAutoRun->Handle(), BM_SETCHECK, BST_CHECKED, 0);
    Click(*f.CheckBoxAutoRun);
    EXPECT_TRUE(ReadText(kRunKey, "Grinpad").has_value());
}

TEST_F(FaultTableTest, BoundsFarOutOfRangeOpenAUsableWindow) {
    struct Bounds {
        DWORD top, left, width, height;
    };
    for (const Bounds& b : {Bounds{0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu},
                            Bounds{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFF0u, 0u}, Bounds{100, 100, 100000, 100000}}) {
        SCOPED_TRACE(b.width);
        Destroy();
        ClearProgramSettings();
        StoreGoodSettings();
        WriteDword(kMainFormKey, "Top", b.top);
        WriteDword(kMainFormKey, "Left", b.left);
        WriteDword(kMainFormKey, "Width", b.width);
        WriteDword(kMainFormKey, "Height", b.height);
        TFormMain& f = Start();
        EXPECT_TRUE(boxes->Shown().empty());
        f.Show();
        PumpMessages();
        RedrawWindow(f.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages();
        EXPECT_TRUE(IsWindowVisible(f.Handle()));
        EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown()[0].Text;
        EXPECT_EQ(CheckedOptions(f), (std::vector<std::string>{"CheckBoxUseProxy", "CheckBoxHideOnMinimize"}));
        Destroy();
        EXPECT_TRUE(boxes->Shown().empty());
    }
}
