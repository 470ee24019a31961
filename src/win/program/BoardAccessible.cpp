#include "BoardAccessible.h"

#include <utility>

#include "BoardGeometry.h"
#include "BoardKeyboard.h"
#include "EmoticonCodes.h"
#include "EmoticonEmoji.h"
#include "WinText.h"

namespace grinpad {

namespace {

constexpr int SelfIndex = -1;
constexpr int InvalidIndex = -2;

HRESULT PutBstr(BSTR* out, const std::wstring& text) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void PutChild(VARIANT* out, LONG childId) {
    out->vt = VT_I4;
    out->lVal = childId;
}

HRESULT PutNothing(VARIANT* out) {
    VariantInit(out);
    return S_FALSE;
}

}  // namespace

Microsoft::WRL::ComPtr<TBoardAccessible> TBoardAccessible::Create(HWND board, TBoardAccessibleEvents events) {
    Microsoft::WRL::ComPtr<IAccessible> standard;
    if (FAILED(CreateStdAccessibleObject(board, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(standard.GetAddressOf()))) ||
        !standard)
        return nullptr;
    Microsoft::WRL::ComPtr<TBoardAccessible> object;
    // Takes over the creator's reference.
    *object.GetAddressOf() = new TBoardAccessible(board, std::move(events), std::move(standard));
    return object;
}

TBoardAccessible::TBoardAccessible(HWND board, TBoardAccessibleEvents events,
                                   Microsoft::WRL::ComPtr<IAccessible> standard)
    : board_(board), events_(std::move(events)), standard_(std::move(standard)) {}

void TBoardAccessible::Disconnect() {
    board_ = nullptr;
    events_ = {};
    standard_.Reset();
}

int TBoardAccessible::IndexOf(const VARIANT& child) {
    if (child.vt != VT_I4) return InvalidIndex;
    if (child.lVal == CHILDID_SELF) return SelfIndex;
    const LONG index = child.lVal - 1;
    return IsEmoticonIndex(index) ? static_cast<int>(index) : InvalidIndex;
}

int TBoardAccessible::CurrentIndex() const {
    const int index = events_.Current ? events_.Current() : NoEmoticon;
    return IsEmoticonIndex(index) ? index : NoEmoticon;
}

int TBoardAccessible::Cell() const { return events_.CellSize ? events_.CellSize() : CellSize; }

RECT TBoardAccessible::CellOnScreen(int index) const {
    RECT client{};
    GetClientRect(board_, &client);
    const int cell = Cell();
    const TGridPoint at = CellTopLeft(index, client.right, cell);
    POINT origin{at.X, at.Y};
    ClientToScreen(board_, &origin);
    return {origin.x, origin.y, origin.x + cell, origin.y + cell};
}

// ---------------------------------------------------------------------------------------
// IUnknown and IDispatch

HRESULT TBoardAccessible::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IDispatch)) ||
        IsEqualIID(riid, __uuidof(IAccessible))) {
        *object = static_cast<IAccessible*>(this);
    } else if (IsEqualIID(riid, __uuidof(IOleWindow))) {
        *object = static_cast<IOleWindow*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TBoardAccessible::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

ULONG TBoardAccessible::Release() {
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

HRESULT TBoardAccessible::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TBoardAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TBoardAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT TBoardAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

HRESULT TBoardAccessible::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = board_;
    return board_ ? S_OK : RPC_E_DISCONNECTED;
}

HRESULT TBoardAccessible::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// ---------------------------------------------------------------------------------------
// IAccessible

HRESULT TBoardAccessible::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!standard_) return RPC_E_DISCONNECTED;
    return standard_->get_accParent(parent);
}

HRESULT TBoardAccessible::get_accChildCount(LONG* count) {
    if (!count) return E_POINTER;
    if (!board_) return RPC_E_DISCONNECTED;
    *count = EmoticonCount;
    return S_OK;
}

HRESULT TBoardAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!board_) return RPC_E_DISCONNECTED;
    // The pictures are simple elements: their parent answers for them.
    return IndexOf(child) >= 0 ? S_FALSE : E_INVALIDARG;
}

HRESULT TBoardAccessible::get_accName(VARIANT child, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (!board_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return PutBstr(name, L"Emoticons");
    return PutBstr(name, Widen(EmoticonCodes[static_cast<size_t>(index)].view()));
}

HRESULT TBoardAccessible::get_accValue(VARIANT child, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (!board_) return RPC_E_DISCONNECTED;
    return IndexOf(child) == InvalidIndex ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
}

HRESULT TBoardAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return standard_->get_accDescription(child, description);
    // An item is named by its code; its description is the emoji's own name ("winking face").
    return PutBstr(description, Widen(EmoticonEmoji[static_cast<size_t>(index)].Name));
}

HRESULT TBoardAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (!role) return E_POINTER;
    VariantInit(role);
    if (!board_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    PutChild(role, index == SelfIndex ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM);
    return S_OK;
}

HRESULT TBoardAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return standard_->get_accState(child, state);

    LONG flags = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (index == CurrentIndex()) {
        flags |= STATE_SYSTEM_SELECTED;
        if (GetFocus() == board_) flags |= STATE_SYSTEM_FOCUSED;
    }
    // A picture the window is too small to show, or a hidden board.
    RECT client{};
    GetClientRect(board_, &client);
    const int size = Cell();
    const TGridPoint at = CellTopLeft(index, client.right, size);
    const RECT cell{at.X, at.Y, at.X + size, at.Y + size};
    RECT shown{};
    if (!IsWindowVisible(board_) || !IntersectRect(&shown, &cell, &client))
        flags |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    PutChild(state, flags);
    return S_OK;
}

HRESULT TBoardAccessible::get_accHelp(VARIANT child, BSTR* help) {
    if (!help) return E_POINTER;
    *help = nullptr;
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    return index == SelfIndex ? standard_->get_accHelp(child, help) : S_FALSE;
}

HRESULT TBoardAccessible::get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = 0;
    if (!board_) return RPC_E_DISCONNECTED;
    return IndexOf(child) == InvalidIndex ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
}

HRESULT TBoardAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    return index == SelfIndex ? standard_->get_accKeyboardShortcut(child, shortcut) : S_FALSE;
}

HRESULT TBoardAccessible::get_accFocus(VARIANT* child) {
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!board_) return RPC_E_DISCONNECTED;
    if (GetFocus() != board_) return S_FALSE;
    const int current = CurrentIndex();
    PutChild(child, current == NoEmoticon ? CHILDID_SELF : ChildId(current));
    return S_OK;
}

HRESULT TBoardAccessible::get_accSelection(VARIANT* children) {
    if (!children) return E_POINTER;
    VariantInit(children);
    if (!board_) return RPC_E_DISCONNECTED;
    const int current = CurrentIndex();
    if (current == NoEmoticon) return S_FALSE;
    PutChild(children, ChildId(current));
    return S_OK;
}

HRESULT TBoardAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (!action) return E_POINTER;
    *action = nullptr;
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return standard_->get_accDefaultAction(child, action);
    return PutBstr(action, L"Copy");
}

HRESULT TBoardAccessible::accSelect(LONG flags, VARIANT child) {
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return standard_->accSelect(flags, child);
    // One picture is current at a time: it can be taken, not added to or removed.
    if (flags & (SELFLAG_EXTENDSELECTION | SELFLAG_REMOVESELECTION)) return E_INVALIDARG;
    if (!(flags & (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION))) return S_OK;
    // A board that is not on screen (another page is current, or the window is hidden in the
    // tray) does not take the focus from where the user left it; the picture still becomes
    // current.
    const bool takeFocus = (flags & SELFLAG_TAKEFOCUS) && IsWindowVisible(board_) && IsWindowEnabled(board_);
    if (events_.Select) events_.Select(index, takeFocus);
    return S_OK;
}

HRESULT TBoardAccessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return standard_->accLocation(left, top, width, height, child);
    const RECT cell = CellOnScreen(index);
    *left = cell.left;
    *top = cell.top;
    *width = cell.right - cell.left;
    *height = cell.bottom - cell.top;
    return S_OK;
}

HRESULT TBoardAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    VariantInit(end);
    if (!standard_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(start);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) {
        if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD)
            return standard_->accNavigate(direction, start, end);
        PutChild(end, ChildId(direction == NAVDIR_FIRSTCHILD ? 0 : EmoticonCount - 1));
        return S_OK;
    }
    RECT client{};
    GetClientRect(board_, &client);
    int to = index;
    switch (direction) {
        case NAVDIR_NEXT:
            to = index + 1;
            break;
        case NAVDIR_PREVIOUS:
            to = index - 1;
            break;
        case NAVDIR_LEFT:
            to = MoveCurrent(index, TBoardMove::Left, client.right, client.bottom, Cell());
            break;
        case NAVDIR_RIGHT:
            to = MoveCurrent(index, TBoardMove::Right, client.right, client.bottom, Cell());
            break;
        case NAVDIR_UP:
            to = MoveCurrent(index, TBoardMove::Up, client.right, client.bottom, Cell());
            break;
        case NAVDIR_DOWN:
            to = MoveCurrent(index, TBoardMove::Down, client.right, client.bottom, Cell());
            break;
        default:
            return E_INVALIDARG;  // first and last child of a picture
    }
    if (to == index || !IsEmoticonIndex(to)) return S_FALSE;
    PutChild(end, ChildId(to));
    return S_OK;
}

HRESULT TBoardAccessible::accHitTest(LONG x, LONG y, VARIANT* child) {
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!board_) return RPC_E_DISCONNECTED;
    POINT at{x, y};
    ScreenToClient(board_, &at);
    RECT client{};
    GetClientRect(board_, &client);
    if (!PtInRect(&client, at)) return PutNothing(child);
    const int index = EmoticonIndexAt(at.x, at.y, client.right, Cell());
    PutChild(child, index == NoEmoticon ? CHILDID_SELF : ChildId(index));
    return S_OK;
}

HRESULT TBoardAccessible::accDoDefaultAction(VARIANT child) {
    if (!board_) return RPC_E_DISCONNECTED;
    const int index = IndexOf(child);
    if (index == InvalidIndex) return E_INVALIDARG;
    if (index == SelfIndex) return DISP_E_MEMBERNOTFOUND;
    if (events_.Copy) events_.Copy(index);
    return S_OK;
}

HRESULT TBoardAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT TBoardAccessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

void NotifyBoardCurrentChanged(HWND board, int index, bool focused) {
    if (!board || !IsEmoticonIndex(index)) return;
    if (focused) NotifyWinEvent(EVENT_OBJECT_FOCUS, board, OBJID_CLIENT, TBoardAccessible::ChildId(index));
    NotifyWinEvent(EVENT_OBJECT_SELECTION, board, OBJID_CLIENT, TBoardAccessible::ChildId(index));
}

}  // namespace grinpad
