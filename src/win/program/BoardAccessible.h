#pragma once
// What screen readers see of the emoticon board: a list whose 114 items are the pictures,
// named by their codes and described by their emoji's names. The window itself (parent,
// focus of the window, its own location) is answered by the system's standard object;
// this object adds the items.

#include <oleacc.h>
#include <windows.h>
#include <wrl/client.h>

#include <functional>

namespace grinpad {

// What the accessible object asks of the board it describes.
struct TBoardAccessibleEvents {
    std::function<int()> Current;                           // the current picture, or NoEmoticon
    std::function<void(int Index, bool TakeFocus)> Select;  // make a picture current
    std::function<void(int Index)> Copy;                    // the items' default action
    std::function<int()> CellSize;                          // the board's cell, for its DPI
};

class TBoardAccessible final : public IAccessible, public IOleWindow {
public:
    // Null when the system's standard object for the window cannot be made.
    static Microsoft::WRL::ComPtr<TBoardAccessible> Create(HWND board, TBoardAccessibleEvents events);

    // The board is going: clients that still hold the object get RPC_E_DISCONNECTED.
    void Disconnect();

    // Child id of picture i is i + 1 (0 is the list itself).
    static LONG ChildId(int index) { return index + 1; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: not offered (clients use the IAccessible methods directly).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override;

private:
    TBoardAccessible(HWND board, TBoardAccessibleEvents events, Microsoft::WRL::ComPtr<IAccessible> standard);
    ~TBoardAccessible() = default;
    TBoardAccessible(const TBoardAccessible&) = delete;
    TBoardAccessible& operator=(const TBoardAccessible&) = delete;

    // -1 for the list itself, 0..113 for a picture, -2 for anything else.
    static int IndexOf(const VARIANT& child);
    int CurrentIndex() const;
    RECT CellOnScreen(int index) const;
    int Cell() const;

    LONG refCount_ = 1;
    HWND board_;
    TBoardAccessibleEvents events_;
    Microsoft::WRL::ComPtr<IAccessible> standard_;
};

// Tells accessibility clients that the picture `index` became current on the board: the
// selection moved, and with the board focused, the focus too.
void NotifyBoardCurrentChanged(HWND board, int index, bool focused);

}  // namespace grinpad
