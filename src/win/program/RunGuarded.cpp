#include "RunGuarded.h"

#include <windows.h>

#include <exception>

#include "Dialogs.h"

namespace grinpad {

int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        ShowMessageBox(nullptr, e.what(), "Grinpad", MB_OK | MB_ICONERROR);
    } catch (...) {
        ShowMessageBox(nullptr, "An unexpected error ended Grinpad.", "Grinpad", MB_OK | MB_ICONERROR);
    }
    return 1;
}

}  // namespace grinpad
