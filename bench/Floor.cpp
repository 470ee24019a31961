// The floor Grinpad is measured against: one sizeable window with a status bar and a tray
// icon, built by the same toolchain with the same flags, and nothing else. Sent
// AnimateMessage, it starts the least a 30-frames-a-second animation needs: a 33 ms timer
// that moves a line of text in an off-screen bitmap and repaints the area, as large as the
// About page's credits, by one copy. That is the floor for the About page.
//
// Built with GRINPAD_FLOOR_CHECK_HOST, GRINPAD_FLOOR_CHECK_PORT and GRINPAD_FLOOR_CHECK_PATH it
// is the floor of a start with Auto Update on: before it shows its window it makes the same
// https request with WinHTTP and reads the whole answer, and pays what that costs (under
// Wine above all the process's first certificate check), and nothing else.
//
// Built with GRINPAD_FLOOR_HOTKEY it is the floor of summon by hotkey: it starts hidden, holds
// Ctrl+Shift+F11 (as Grinpad does by default), shows and activates its window when the chord
// comes, and on Enter hides again, gives the program that was in front back the foreground
// and types "(wink)" into it with one SendInput call: the least that job needs.
//
// With GRINPAD_PROFILE naming a file it writes the end of each of its start-up steps there
// in the form of Grinpad's own start-up profile (bench/profile.sh), so that the two can be
// compared step by step; without it, it reads one environment variable and nothing else.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <iterator>

#ifdef GRINPAD_FLOOR_CHECK_HOST
#include <winhttp.h>
#endif

namespace {

// The start-up profile: milliseconds since the process was created, since the step before.
HANDLE profile = INVALID_HANDLE_VALUE;
double profileBase = 0, profileLast = 0;
LARGE_INTEGER profileOrigin{}, profileFrequency{};

void ProfileMark(const char* step) {
    if (profile == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    const double now = profileBase + static_cast<double>(t.QuadPart - profileOrigin.QuadPart) * 1000.0 /
                                         static_cast<double>(profileFrequency.QuadPart);
    char line[160];
    const int length = wsprintfA(line, "%d.%d %d.%d  %s\r\n", static_cast<int>(now), static_cast<int>(now * 10) % 10,
                                 static_cast<int>(now - profileLast), static_cast<int>((now - profileLast) * 10) % 10, step);
    profileLast = now;
    DWORD written = 0;
    WriteFile(profile, line, static_cast<DWORD>(length), &written, nullptr);
}

void ProfileStart() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"GRINPAD_PROFILE", path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return;
    profile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (profile == INVALID_HANDLE_VALUE) return;
    QueryPerformanceFrequency(&profileFrequency);
    QueryPerformanceCounter(&profileOrigin);
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    profileBase = static_cast<double>(static_cast<LONGLONG>(ticks(now) - ticks(created))) / 10000.0;
    ProfileMark("program entry (DLLs loaded, static initialisation)");
}

#ifdef GRINPAD_FLOOR_CHECK_HOST
// GET over https, the answer read to its end; false when any step failed.
bool FetchOverHttps() {
    HINTERNET session = WinHttpOpen(L"GrinpadFloor", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET connection = session ? WinHttpConnect(session, GRINPAD_FLOOR_CHECK_HOST, GRINPAD_FLOOR_CHECK_PORT, 0) : nullptr;
    HINTERNET request = connection ? WinHttpOpenRequest(connection, L"GET", GRINPAD_FLOOR_CHECK_PATH, L"HTTP/1.0",
                                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                        WINHTTP_FLAG_SECURE)
                                   : nullptr;
    bool ok = request && WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
              WinHttpReceiveResponse(request, nullptr);
    DWORD status = 0, size = sizeof(status);
    ok = ok && WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                                   &status, &size, WINHTTP_NO_HEADER_INDEX) && status == 200;
    char buffer[4096];
    DWORD read = 0;
    while (ok && WinHttpReadData(request, buffer, sizeof(buffer), &read) && read > 0) {
    }
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
    return ok;
}
#endif

#ifdef GRINPAD_FLOOR_HOTKEY
HWND hotKeyTarget = nullptr;

void TypeIntoTarget(HWND hwnd) {
    ShowWindow(hwnd, SW_HIDE);
    SetForegroundWindow(hotKeyTarget);
    // The keys go to whichever window is in front: wait (at most a second) until it is the target.
    for (int i = 0; i < 1000 && GetForegroundWindow() != hotKeyTarget; ++i) Sleep(1);
    const wchar_t text[] = L"(wink)";
    INPUT inputs[2 * (std::size(text) - 1)] = {};
    for (size_t i = 0; i + 1 < std::size(text); ++i) {
        for (int up = 0; up < 2; ++up) {
            INPUT& in = inputs[2 * i + up];
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = text[i];
            in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
        }
    }
    SendInput(static_cast<UINT>(std::size(inputs)), inputs, sizeof(INPUT));
    hotKeyTarget = nullptr;
}
#endif

constexpr UINT TrayMessage = WM_APP + 1;
constexpr UINT AnimateMessage = WM_APP + 2;
constexpr int AnimationWidth = 466, AnimationHeight = 147;
HWND statusBar = nullptr;
HDC buffer = nullptr;
int offset = AnimationHeight;

void Tick(HWND hwnd) {
    const RECT all{0, 0, AnimationWidth, AnimationHeight};
    FillRect(buffer, &all, GetSysColorBrush(COLOR_WINDOW));
    offset = offset < -20 ? AnimationHeight : offset - 1;
    TextOutW(buffer, 180, offset, L"Floor", 5);
    InvalidateRect(hwnd, &all, FALSE);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case AnimateMessage:
        if (!buffer) {
            buffer = CreateCompatibleDC(nullptr);
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
            bi.bmiHeader.biWidth = AnimationWidth;
            bi.bmiHeader.biHeight = -AnimationHeight;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            SelectObject(buffer, CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
            SetBkMode(buffer, TRANSPARENT);
            SetTimer(hwnd, 1, 33, nullptr);
        }
        return 0;
    case WM_TIMER:
        Tick(hwnd);
        return 0;
#ifdef GRINPAD_FLOOR_HOTKEY
    case WM_HOTKEY:
        hotKeyTarget = GetForegroundWindow();
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && hotKeyTarget) TypeIntoTarget(hwnd);
        return 0;
#endif
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (buffer)
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, buffer, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SIZE:
        if (statusBar) SendMessageW(statusBar, WM_SIZE, 0, 0);
        return 0;
    case WM_DESTROY: {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = hwnd;
        data.uID = 1;
        Shell_NotifyIconW(NIM_DELETE, &data);
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ProfileStart();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ProfileMark("common controls initialised");

    HICON icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"GrinpadFloor";
    wc.hIconSm = icon;
    RegisterClassExW(&wc);

    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Floor", WS_OVERLAPPEDWINDOW, 100, 100, 483, 215, nullptr,
                                nullptr, instance, nullptr);
    if (!hwnd) return 1;
    statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd,
                                nullptr, instance, nullptr);
    ProfileMark("window and status bar made");

    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = TrayMessage;
    data.hIcon = icon;
    lstrcpynW(data.szTip, L"Floor", static_cast<int>(std::size(data.szTip)));
    Shell_NotifyIconW(NIM_ADD, &data);
    ProfileMark("tray icon");
#ifdef GRINPAD_FLOOR_CHECK_HOST
    // A check that did not get its answer is no floor for a start that did.
    if (!FetchOverHttps()) return 3;
    ProfileMark("update information fetched over https");
#endif

#ifdef GRINPAD_FLOOR_HOTKEY
    (void)show;
    if (!RegisterHotKey(hwnd, 1, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_F11)) return 4;
#else
    ShowWindow(hwnd, show);
#endif
    ProfileMark("window shown");
    UpdateWindow(hwnd);
    ProfileMark("painted");
    MSG msg;
    bool idleMarked = false;
    for (;;) {
        if (!idleMarked && profile != INVALID_HANDLE_VALUE && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            idleMarked = true;
            ProfileMark("painted, message loop idle");
        }
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
