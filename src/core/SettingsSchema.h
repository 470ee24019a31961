#pragma once
// Where and how the program keeps its settings: keys and value names under
// HKEY_CURRENT_USER, and the defaults that stand in for what is not stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HotKey.h"
#include "InsertAs.h"

namespace grinpad::settings {

// Keys (under HKEY_CURRENT_USER).
inline constexpr std::string_view ProgramKey = "Software\\Grinpad";
inline constexpr std::string_view MainFormKey = "Software\\Grinpad\\MainForm";
inline constexpr std::string_view OptionsKey = "Software\\Grinpad\\Options";
inline constexpr std::string_view RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Value under RunKey; its data is RunValueData(executable path).
inline constexpr std::string_view RunValueName = "Grinpad";

// Values of MainFormKey (REG_DWORD, signed).
inline constexpr std::string_view TopValue = "Top";
inline constexpr std::string_view LeftValue = "Left";
inline constexpr std::string_view WidthValue = "Width";
inline constexpr std::string_view HeightValue = "Height";

// Values of OptionsKey.
inline constexpr std::string_view UseProxyValue = "UseProxy";    // REG_DWORD
inline constexpr std::string_view ProxyHostValue = "ProxyHost";  // REG_SZ
inline constexpr std::string_view ProxyPortValue = "ProxyPort";  // REG_SZ, kept as typed
inline constexpr std::string_view ProxyUserValue = "ProxyUser";  // REG_SZ
inline constexpr std::string_view ProxyPassValue = "ProxyPass";  // REG_BINARY protected; REG_SZ enciphered (earlier form)

inline constexpr bool UseProxyDefault = false;

// The six option check boxes; all default to on when their value (or the key) is missing.
enum class TOption { AlwaysOnTop, HideOnMinimize, StartIconized, SnapToGrid, AutoRun, AutoUpdate };
inline constexpr bool OptionDefault = true;

// Start-up reads StartIconized on its own, and there a missing value means off.
inline constexpr bool StartIconizedAtStartupDefault = false;

constexpr std::string_view OptionValueName(TOption option) {
    switch (option) {
        case TOption::AlwaysOnTop: return "AlwaysOnTop";
        case TOption::HideOnMinimize: return "HideOnMinimize";
        case TOption::StartIconized: return "StartIconized";
        case TOption::SnapToGrid: return "SnapToGrid";
        case TOption::AutoRun: return "AutoRun";
        case TOption::AutoUpdate: return "AutoUpdate";
    }
    return {};
}

// The orders in which the check boxes are set or stored. Order matters: setting a check box
// runs its change handler (AutoRun writes the Run value, AlwaysOnTop switches the style).
inline constexpr std::array<TOption, 6> OptionLoadOrder{
    TOption::AlwaysOnTop, TOption::HideOnMinimize, TOption::StartIconized,
    TOption::SnapToGrid, TOption::AutoRun, TOption::AutoUpdate};
inline constexpr std::array<TOption, 6> OptionDefaultsOrder{  // when the options key is missing
    TOption::AutoRun, TOption::AlwaysOnTop, TOption::HideOnMinimize,
    TOption::StartIconized, TOption::SnapToGrid, TOption::AutoUpdate};
inline constexpr std::array<TOption, 6> OptionSaveOrder{
    TOption::AutoRun, TOption::AlwaysOnTop, TOption::StartIconized,
    TOption::HideOnMinimize, TOption::SnapToGrid, TOption::AutoUpdate};

// The summon hotkey, loaded after the six options and saved after them (REG_DWORD both).
// HotKey holds EncodeHotKey's form; any number loads, and one that is no usable chord is
// shown on the Tools page with what is wrong with it, and not registered.
inline constexpr std::string_view HotKeyValue = "HotKey";
inline constexpr std::string_view UseHotKeyValue = "UseHotKey";
inline constexpr std::uint32_t HotKeyDefault = EncodeHotKey(DefaultHotKey);
inline constexpr bool UseHotKeyDefault = true;

// What a picture is handed over as, loaded and saved after the hotkey (REG_DWORD): 0 the
// chat code, 1 the emoji. A number no version knows yet loads as the code and is stored
// back as it was until the user saves the Tools page.
inline constexpr std::string_view InsertAsValue = "InsertAs";
inline constexpr std::uint32_t InsertAsDefault = static_cast<std::uint32_t>(TInsertAs::Code);

struct TWindowBounds {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TWindowBounds&, const TWindowBounds&) = default;
};

inline constexpr TWindowBounds BoundsDefaultsValueMissing{100, 100, 483, 215};
inline constexpr TWindowBounds BoundsDefaultsKeyMissing{100, 100, 308, 295};

// What MainFormKey holds: each value if present.
struct TStoredBounds {
    std::optional<std::int32_t> Top;
    std::optional<std::int32_t> Left;
    std::optional<std::int32_t> Width;
    std::optional<std::int32_t> Height;
};

// The bounds to apply: nullopt when the key is missing, else each value or its own default.
TWindowBounds ResolveWindowBounds(const std::optional<TStoredBounds>& stored);

// The Run value's data: the executable's full path in double quotes, without arguments.
std::string RunValueData(std::string_view exePath);

}  // namespace grinpad::settings
