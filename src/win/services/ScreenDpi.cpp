#include "ScreenDpi.h"

#include <commctrl.h>

#include "ScreenScale.h"

namespace grinpad {

namespace {

using TGetDpiForSystem = UINT(WINAPI*)();
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using TLoadIconMetric = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);
using TLoadIconWithScaleDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

template <typename F>
F Lookup(const wchar_t* module, const char* name) {
    HMODULE loaded = GetModuleHandleW(module);
    return loaded ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

struct TUser32 {
    TGetDpiForSystem GetDpiForSystem = Lookup<TGetDpiForSystem>(L"user32.dll", "GetDpiForSystem");
    TGetDpiForWindow GetDpiForWindow = Lookup<TGetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
    TGetSystemMetricsForDpi GetSystemMetricsForDpi =
        Lookup<TGetSystemMetricsForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
    TSystemParametersInfoForDpi SystemParametersInfoForDpi =
        Lookup<TSystemParametersInfoForDpi>(L"user32.dll", "SystemParametersInfoForDpi");
    TAdjustWindowRectExForDpi AdjustWindowRectExForDpi =
        Lookup<TAdjustWindowRectExForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
};

const TUser32& User32() {
    static const TUser32 functions;
    return functions;
}

// comctl32 version 6, which the manifest asks for, is loaded with the program.
struct TCommonControls {
    TLoadIconMetric LoadIconMetric = Lookup<TLoadIconMetric>(L"comctl32.dll", "LoadIconMetric");
    TLoadIconWithScaleDown LoadIconWithScaleDown =
        Lookup<TLoadIconWithScaleDown>(L"comctl32.dll", "LoadIconWithScaleDown");
};

const TCommonControls& CommonControls() {
    static const TCommonControls functions;
    return functions;
}

}  // namespace

int SystemDpi() {
    static const int dpi = [] {
        if (User32().GetDpiForSystem) {
            if (const UINT value = User32().GetDpiForSystem(); value > 0) return static_cast<int>(value);
        }
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : DesignDpi;
        if (screen) ReleaseDC(nullptr, screen);
        return value > 0 ? value : DesignDpi;
    }();
    return dpi;
}

int WindowDpi(HWND window) {
    if (window && User32().GetDpiForWindow) {
        if (const UINT value = User32().GetDpiForWindow(window); value > 0) return static_cast<int>(value);
    }
    return SystemDpi();
}

int SystemMetricForDpi(int index, int dpi) {
    if (User32().GetSystemMetricsForDpi) return User32().GetSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    // Without it the system's DPI is the only one; another DPI scales the system's metric.
    const int metric = GetSystemMetrics(index);
    return dpi == SystemDpi() ? metric : ScaleForDpi(UnscaleFromDpi(metric, SystemDpi()), dpi);
}

LOGFONTW MessageLogFontForDpi(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (dpi != SystemDpi() && User32().SystemParametersInfoForDpi &&
        User32().SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                            static_cast<UINT>(dpi)))
        return metrics.lfMessageFont;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    if (dpi != SystemDpi()) font.lfHeight = ScaleForDpi(UnscaleFromDpi(font.lfHeight, SystemDpi()), dpi);
    return font;
}

RECT WindowRectForDpi(const RECT& client, DWORD style, DWORD exStyle, int dpi) {
    RECT r = client;
    if (User32().AdjustWindowRectExForDpi && User32().AdjustWindowRectExForDpi(&r, style, FALSE, exStyle, dpi))
        return r;
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r;
}

HICON LoadIconAtSize(HINSTANCE module, int resourceId, int size) {
    HICON icon = nullptr;
    if (CommonControls().LoadIconWithScaleDown &&
        SUCCEEDED(CommonControls().LoadIconWithScaleDown(module, MAKEINTRESOURCEW(resourceId), size, size, &icon)))
        return icon;
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, size, size, 0));
}

HICON LoadIconAtMetric(HINSTANCE module, int resourceId, bool small) {
    HICON icon = nullptr;
    if (CommonControls().LoadIconMetric &&
        SUCCEEDED(CommonControls().LoadIconMetric(module, MAKEINTRESOURCEW(resourceId), small ? LIM_SMALL : LIM_LARGE,
                                                  &icon)))
        return icon;
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                         GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON),
                                         GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON), 0));
}

}  // namespace grinpad
