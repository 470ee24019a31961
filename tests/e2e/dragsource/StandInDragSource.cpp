// dragsource.exe TEXT
// A stand-in for the main window's board: a window titled "Grinpad drag source" whose
// client area at (100, 100) is a 474 x 149 board. A TNativeDragSource is attached to it
// with the real OLE back end, and every drag offers TEXT. It lets the drag path be driven
// from outside without the rest of the program.

#include <windows.h>

#include <shellapi.h>
#include <windowsx.h>

#include <string>

#include "DragDropWin32.h"
#include "NativeDnD.h"

namespace {

// Refers to the board on the stack of wWinMain, since WindowProc is handed only the window and the
// message. WindowProc checks it for null before each use.
grinpad::TMouseEventSource* g_board = nullptr;

// Translates the MK_ bits of a mouse message one by one, so several can be set at once: MK_LBUTTON
// with MK_CONTROL gives ssLeft | ssCtrl.
grinpad::TShiftState ShiftFromKeys(WPARAM keys) {
    grinpad::TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= grinpad::ssShift;
    if (keys & MK_CONTROL) shift |= grinpad::ssCtrl;
    if (keys & MK_LBUTTON) shift |= grinpad::ssLeft;
    if (keys & MK_RBUTTON) shift |= grinpad::ssRight;
    if (keys & MK_MBUTTON) shift |= grinpad::ssMiddle;
    // Mouse messages carry no bit for Alt, so its state is asked for separately; a negative result
    // means the key is down.
    if (GetKeyState(VK_MENU) < 0) shift |= grinpad::ssAlt;
    return shift;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The macros keep the sign, so a low word of 0xFFFB reads as -5 and not 65531. For messages
    // without a position the two values are meaningless and stay unused.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            const auto button = message == WM_LBUTTONDOWN   ? grinpad::TMouseButton::mbLeft
                                : message == WM_RBUTTONDOWN ? grinpad::TMouseButton::mbRight
                                                            : grinpad::TMouseButton::mbMiddle;
            // The client area is the whole board, so client coordinates serve as board coordinates
            // without an offset.
            if (g_board && g_board->OnMouseDown) g_board->OnMouseDown(g_board, button, ShiftFromKeys(wParam), x, y);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (g_board && g_board->OnMouseMove) g_board->OnMouseMove(g_board, ShiftFromKeys(wParam), x, y);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

std::string ToUtf8(const wchar_t* text) {
    // A length of -1 makes the count include the terminator: "(smile)" gives 8 bytes and a string
    // of 7. A failed conversion gives 0 and so an empty string.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(bytes > 0 ? static_cast<std::size_t>(bytes - 1) : 0, '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Declared first so that it is destroyed last, after the drag source and the board.
    grinpad::OleSession ole;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::string text = argv && argc > 1 ? ToUtf8(argv[1]) : std::string("(smile)");
    // The argument has been copied into text by now, so the block holding argv can go.
    LocalFree(argv);

    grinpad::TMouseEventSource board;
    g_board = &board;
    grinpad::TNativeDragSource dragSource(grinpad::ExecuteDragDrop);
    // Holds text by reference, which works because text is declared earlier and outlives
    // dragSource.
    dragSource.OnDragGetStringData = [&text](grinpad::TObject*, std::string& data) { data = text; };
    dragSource.SetControl(&board);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"GrinpadStandInDragSource";
    RegisterClassExW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT bounds{100, 100, 100 + 474, 100 + 149};
    // Grows the rectangle outwards by frame and caption, so the client area, not the outer window,
    // starts at (100, 100).
    AdjustWindowRectEx(&bounds, style, FALSE, 0);
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"Grinpad drag source", style, bounds.left, bounds.top,
                        bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    MSG msg;
    // Both WM_QUIT (0) and an error (-1) end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    dragSource.SetControl(nullptr);
    g_board = nullptr;
    return 0;
}
