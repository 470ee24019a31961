// droptarget.exe LOGFILE X Y W H
// A plain window at the given screen rectangle that takes OLE drops and appends what it
// sees to LOGFILE, one line per event (see RecordingDropTarget.h). It writes READY once
// the window is shown and registered, so a test knows when to start dragging.

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RecordingDropTarget.h"

namespace {

FILE* g_log = nullptr;

void LogLine(const std::string& line) {
    if (!g_log) return;
    std::fputs(line.c_str(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH brush = CreateSolidBrush(RGB(0xD8, 0xE8, 0xFF));
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, L"Drop target", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DESTROY:
            RevokeDragDrop(hwnd);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 6) {
        MessageBoxW(nullptr, L"usage: droptarget LOGFILE X Y W H", L"droptarget", MB_OK);
        return 2;
    }
    g_log = _wfopen(argv[1], L"ab");
    if (!g_log) return 3;
    const int x = _wtoi(argv[2]), y = _wtoi(argv[3]), w = _wtoi(argv[4]), h = _wtoi(argv[5]);
    LocalFree(argv);

    if (FAILED(OleInitialize(nullptr))) {
        LogLine("ERROR OleInitialize");
        return 4;
    }
    int exitCode = 0;
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"GrinpadTestDropTarget";
        RegisterClassExW(&wc);
        HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Drop target", WS_POPUP | WS_BORDER, x, y, w, h,
                                    nullptr, nullptr, instance, nullptr);
        // RegisterDragDrop keeps its own reference to the target for as long as it needs it.
        Microsoft::WRL::ComPtr<IDropTarget> target;
        *target.GetAddressOf() = new TRecordingDropTarget(LogLine, true);
        if (!hwnd || FAILED(RegisterDragDrop(hwnd, target.Get()))) {
            LogLine("ERROR window or RegisterDragDrop");
            exitCode = 5;
        } else {
            ShowWindow(hwnd, SW_SHOWNORMAL);
            UpdateWindow(hwnd);
            RECT rect;
            GetWindowRect(hwnd, &rect);
            char ready[96];
            std::snprintf(ready, sizeof ready, "READY %ld %ld %ld %ld", rect.left, rect.top, rect.right, rect.bottom);
            LogLine(ready);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    OleUninitialize();
    std::fclose(g_log);
    return exitCode;
}
