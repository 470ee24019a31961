// TPageControl and its pages.
#include "Controls.h"

#include <algorithm>

#include "StartupProfile.h"
#include "WinText.h"

namespace grinpad {

TTabSheet::TTabSheet(TPageControl* pageControl, std::string_view caption) : TPanel(pageControl) {
    pageControl->AddPage(this, caption);
}

TPageControl::TPageControl(TControl* parent) : TControl(parent) {
    SetWindowClass(WC_TABCONTROLW, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                   WS_EX_CONTROLPARENT);
}

void TPageControl::AddPage(TTabSheet* page, std::string_view caption) {
    page->pageIndex_ = static_cast<int>(pages_.size());
    pages_.push_back(page);
    captions_.emplace_back(caption);
    // The first page becomes the current one, as the tab control has it.
    if (activeIndex_ < 0) activeIndex_ = 0;
    if (HandleAllocated()) {
        InsertTab(page->pageIndex_, captions_.back());
        PlacePages();
    }
    ShowActive();
}

void TPageControl::InsertTab(int index, const std::string& caption) {
    std::wstring text = Widen(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(Handle(), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
}

void TPageControl::InitializeWnd() {
    for (size_t i = 0; i < captions_.size(); ++i) InsertTab(static_cast<int>(i), captions_[i]);
    if (activeIndex_ >= 0) SendMessageW(Handle(), TCM_SETCURSEL, activeIndex_, 0);
    PlacePages();
}

bool TPageControl::MadeWithParent(const TControl* child) const {
    const auto* page = dynamic_cast<const TTabSheet*>(child);
    return !page || page->pageIndex_ == ActivePageIndex();
}

void TPageControl::PlacePages() {
    const RECT r = DisplayRect();
    for (TTabSheet* page : pages_) page->SetPixelBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT TPageControl::DisplayRect() const {
    RECT r{};
    GetClientRect(Handle(), &r);
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

int TPageControl::ActivePageIndex() const {
    // Once made, the tabs' own selection (the user turns the pages there).
    if (HandleAllocated()) return static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    return activeIndex_;
}

TTabSheet* TPageControl::ActivePage() const {
    const int index = ActivePageIndex();
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (!page) return;
    activeIndex_ = page->pageIndex_;
    if (HandleAllocated()) SendMessageW(Handle(), TCM_SETCURSEL, page->pageIndex_, 0);
    ShowActive();
}

void TPageControl::ShowActive() {
    activeIndex_ = ActivePageIndex();
    for (TTabSheet* page : pages_) {
        if (page->pageIndex_ != activeIndex_) {
            page->SetVisible(false);
            continue;
        }
        if (!HandleAllocated()) {
            page->visible_ = true;  // shown with the page control
            continue;
        }
        // The page's windows are made hidden, all at once, and then shown.
        if (!page->HandleAllocated()) page->visible_ = false;
        if (!page->Handle()) continue;
        page->CreateChildHandles();
        page->visible_ = true;
        SetWindowPos(page->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
}

void TPageControl::SelectNextPage(bool forward) {
    const int count = static_cast<int>(pages_.size());
    if (count < 2) return;
    TTabSheet* left = ActivePage();
    HWND focus = GetFocus();
    const bool focusInPage =
        left && left->HandleAllocated() && focus && (focus == left->Handle() || IsChild(left->Handle(), focus));
    const int next = (std::max(0, ActivePageIndex()) + (forward ? 1 : count - 1)) % count;
    SendMessageW(Handle(), TCM_SETCURSEL, next, 0);
    ShowActive();
    if (focusInPage) {
        // Into the page shown: its first tab stop, or the tabs when it has none.
        TTabSheet* shown = ActivePage();
        HWND first = shown ? GetNextDlgTabItem(shown->Handle(), nullptr, FALSE) : nullptr;
        const bool usable = first && IsChild(shown->Handle(), first) && IsWindowVisible(first) && IsWindowEnabled(first);
        ::SetFocus(usable ? first : Handle());
    }
    if (OnChange) OnChange(this);
}

bool TPageControl::NotifyNotify(NMHDR* hdr, LRESULT& result) {
    if (hdr->code == TCN_SELCHANGE) {
        TTabSheet* page = ActivePage();
        const std::string name = profile::Enabled() && page ? page->Name : std::string();
        if (profile::Enabled()) profile::detail::Write("turn to " + name + ": asked");
        ShowActive();
        if (profile::Enabled()) profile::detail::Write("turn to " + name + ": page shown");
        if (OnChange) OnChange(this);
        if (profile::Enabled()) {
            profile::detail::Write("turn to " + name + ": change handler done");
            profile::detail::WriteAtIdle("turn to " + name + ": painted, message loop idle");
        }
        result = 0;
        return true;
    }
    return false;
}

bool TPageControl::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_SIZE) PlacePages();
    return false;
}

void TPageControl::DpiChanged() {
    // The tabs are measured by the font, which the control has just taken: so is the page area.
    if (HandleAllocated()) PlacePages();
}

TImage::TImage(TControl* parent) : TControl(parent) { SetWindowClass(L"STATIC", WS_CHILD | SS_LEFT, 0); }

}  // namespace grinpad
