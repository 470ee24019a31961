#pragma once
// One running copy per executable file name within the user's session. The first copy
// listens on a hidden message window; a later copy hands it its parameters and ends.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Object.h"
#include "ScopedHandles.h"

namespace grinpad {

using TOnOtherInstance =
    std::function<void(TObject* Sender, int ParamCount, const std::vector<std::string>& Parameters)>;

class TUniqueInstance : public TObject {
public:
    TUniqueInstance() = default;
    ~TUniqueInstance() override;

    bool Enabled = true;
    // Empty: the identity is the running executable's file name.
    std::string Identifier;
    TOnOtherInstance OnOtherInstance;

    // Starts listening for later copies (when enabled).
    void Listen();
    bool Listening() const { return listener_ != nullptr; }

    // The identity of copies: the given identifier, or the executable's file name.
    static std::wstring Identity(const std::string& identifier);

    // Claims the identity for this process. False when another copy already holds it.
    static bool ClaimIdentity(const std::wstring& identity);

    // Sends the running copy the parameter count and parameters; false when no running
    // copy answered.
    static bool NotifyRunningInstance(const std::wstring& identity, const std::vector<std::wstring>& parameters);

    // Tag of the WM_COPYDATA that carries a notice.
    static constexpr ULONG_PTR NoticeTag = 0x47524E50;  // "GRNP"

private:
    static LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND listener_ = nullptr;
};

}  // namespace grinpad
