#include "MainForm.h"

#include <shellapi.h>

#include <stdexcept>

#include "AboutText.h"
#include "AppVersion.h"
#include "Application.h"
#include "BoardAccessible.h"
#include "BoardGeometry.h"
#include "BoardPainter.h"
#include "BoardPictures.h"
#include "Clipboard.h"
#include "Connectivity.h"
#include "DataProtection.h"
#include "Dialogs.h"
#include "DragDropWin32.h"
#include "HotKey.h"
#include "OpenAddress.h"
#include "PictureScaling.h"
#include "ProcessStart.h"
#include "Registry.h"
#include "ResourceIds.h"
#include "ScreenDpi.h"
#include "ScreenScale.h"
#include "SettingsSchema.h"
#include "StartupProfile.h"
#include "StoredTexts.h"
#include "TypedInput.h"
#include "UpdatePorts.h"
#include "EmoticonCodes.h"
#include "EmoticonEmoji.h"
#include "Cipher.h"
#include "WinText.h"

namespace grinpad {

// The forms carry the program's icon.
static_assert(IDI_GRINPAD == kProgramIconId);

TFormMain* FormMain = nullptr;

// Enciphered until FormCreate deciphers them.
std::string AboutHeadingText{StoredTexts.AboutHeadingText};
std::string AboutVersionFormat{StoredTexts.AboutVersionFormat};
std::string AboutPlatformFormat{StoredTexts.AboutPlatformFormat};
std::string AboutDateFormat{StoredTexts.AboutDateFormat};
std::string AboutLabelFirst{StoredTexts.AboutLabelFirst};
std::string AboutLabelSecond{StoredTexts.AboutLabelSecond};
std::string AboutLinkTarget{StoredTexts.AboutLinkTarget};
std::string UpdateUrlHead{StoredTexts.UpdateUrlHead};
std::string UpdateUrlTail{StoredTexts.UpdateUrlTail};

namespace {

std::vector<unsigned char> LoadDataResource(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_GRINPAD_DATA));
    if (!info) throw std::runtime_error("Resource not found");
    HGLOBAL loaded = LoadResource(module, info);
    const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, info);
    if (!data || size == 0) throw std::runtime_error("Resource not found");
    return {data, data + size};
}

HFONT LinkLabelFont() {
    static HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_DONTCARE, L"Arial");
    return font;
}

constexpr COLORREF clBlue = 0xFF0000;
constexpr COLORREF clRed = 0x0000FF;

// Runs a handler the way the message dispatcher does: an error is shown, the program goes on.
template <typename F>
void WithDefaultErrorHandling(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

std::string ReadStringOrEmpty(const TRegistry& registry, std::string_view name) {
    return registry.ValueExists(name) ? registry.ReadString(name) : std::string();
}

}  // namespace

// The window as designed: caption, position and client size, border icons system menu and
// minimise (no maximise button), the border sizeable.
TFormMain::TFormMain() : TForm(WS_OVERLAPPEDWINDOW & ~static_cast<DWORD>(WS_MAXIMIZEBOX), "Grinpad", 669, 129, 482, 214) {
    FormMain = this;
    BuildLayout();
    BindEvents();
    profile::Mark("events bound");
    // The window is built: its creation handler runs now.
    if (OnCreate) WithDefaultErrorHandling([&] { OnCreate(this); });
    // Shown in any case, also when the creation handler stopped before it showed it.
    TrayIcon->SetVisible(true);
}

TFormMain::~TFormMain() {
    // Accessibility clients may hold the board's object longer than the board lives.
    if (FBoardAccessible) FBoardAccessible->Disconnect();
    // The window goes first, while every component it reports to is still here.
    NativeDragSource->SetControl(nullptr);
    DestroyHandle();
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::BuildLayout() {
    Name = "FormMain";
    profile::Mark("form window made at its design bounds");

    StatusBar = std::make_unique<TStatusBar>(this);
    StatusBar->Name = "StatusBar";
    StatusBar->SetBounds(0, 194, 482, 20);  // the system's height replaces the design's when the bar is made
    StatusBar->SetAlign(TAlign::alBottom);

    Panel1 = std::make_unique<TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(0, 0, 482, 194);
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetTabOrder(1);

    PageControl = std::make_unique<TPageControl>(Panel1.get());
    PageControl->Name = "PageControl";
    PageControl->SetBounds(0, 0, 482, 175);
    PageControl->SetAlign(TAlign::alClient);
    PageControl->SetTabOrder(0);

    LabelAbout = std::make_unique<TLabel>(Panel1.get(), "", SS_CENTER);
    LabelAbout->Name = "LabelAbout";
    LabelAbout->SetBounds(0, 175, 482, 19);
    LabelAbout->SetAlign(TAlign::alBottom);
    LabelAbout->SetFont(LinkLabelFont());
    LabelAbout->SetFontColor(clBlue);
    LabelAbout->SetHandCursor(true);

    TabSheetMain = std::make_unique<TTabSheet>(PageControl.get(), "Main");
    TabSheetMain->Name = "TabSheetMain";
    TabSheetTools = std::make_unique<TTabSheet>(PageControl.get(), "Tools");
    TabSheetTools->Name = "TabSheetTools";
    TabSheetAbout = std::make_unique<TTabSheet>(PageControl.get(), "About");
    TabSheetAbout->Name = "TabSheetAbout";
    profile::Mark("status bar, panel, page control, link label, pages");

    PaintBox = std::make_unique<TPaintBox>(TabSheetMain.get());
    PaintBox->Name = "PaintBox";
    PaintBox->SetBounds(0, 0, 474, 149);
    PaintBox->SetAlign(TAlign::alClient);
    PaintBox->SetTabOrder(0);  // the board takes the keyboard focus
    profile::Mark("Main page: board");

    // Tools page, in stored order.
    TControl* tools = TabSheetTools.get();
    auto groupBox = [&](std::unique_ptr<TGroupBox>& box, const char* name, const char* caption, TRect r, bool visible,
                        int tabOrder) {
        box = std::make_unique<TGroupBox>(tools, caption);
        box->Name = name;
        box->SetBounds(r.Left, r.Top, r.Width, r.Height);
        box->BorderSpacing = 6;
        box->SetVisible(visible);
        box->SetTabOrder(tabOrder);
    };
    groupBox(GroupBoxOptions, "GroupBoxOptions", "Options", {280, 200, 208, 94}, true, 0);
    PanelLeft = std::make_unique<TPanel>(tools);
    PanelLeft->Name = "PanelLeft";
    PanelLeft->SetBounds(0, 0, 90, 0);  // the full height of the page: aligned left
    PanelLeft->SetAlign(TAlign::alLeft);
    PanelLeft->SetTabOrder(1);
    groupBox(GroupBoxNetwork, "GroupBoxNetwork", "Network", {128, 9, 297, 184}, false, 2);
    groupBox(GroupBoxUpdate, "GroupBoxUpdate", "Update", {128, 200, 140, 105}, false, 3);
    groupBox(GroupBoxWindow, "GroupBoxWindow", "Window", {496, 200, 136, 137}, false, 4);
    groupBox(GroupBoxUninstall, "GroupBoxUninstall", "Uninstall", {432, 9, 200, 185}, false, 5);

    auto place = [](TControl& c, const char* name, TRect r, int tabOrder) {
        c.Name = name;
        c.SetBounds(r.Left, r.Top, r.Width, r.Height);
        c.SetTabOrder(tabOrder);
    };

    ListBoxTools = std::make_unique<TListBox>(
        PanelLeft.get(), std::vector<std::string>{"Options", "  Update", "    Network", "  Window", "Uninstall", "Hotkey",
                                                 "Insert As"},
        13);
    place(*ListBoxTools, "ListBoxTools", {6, 8, 80, 108}, 0);
    ButtonSave = std::make_unique<TButton>(PanelLeft.get(), "Save");
    place(*ButtonSave, "ButtonSave", {6, 128, 80, 25}, 1);
    ButtonCancel = std::make_unique<TButton>(PanelLeft.get(), "Cancel");
    place(*ButtonCancel, "ButtonCancel", {6, 160, 80, 25}, 2);
    ButtonReset = std::make_unique<TButton>(PanelLeft.get(), "Reset");
    place(*ButtonReset, "ButtonReset", {6, 192, 80, 25}, 3);

    CheckBoxAutoRun = std::make_unique<TCheckBox>(GroupBoxOptions.get(), "Auto Run On Windows Startup");
    place(*CheckBoxAutoRun, "CheckBoxAutoRun", {8, 6, 182, 19}, 0);

    CheckBoxUseProxy = std::make_unique<TCheckBox>(GroupBoxNetwork.get(), "Use Network Proxy");
    place(*CheckBoxUseProxy, "CheckBoxUseProxy", {8, 6, 119, 19}, 0);
    ButtonDetectIEProxy = std::make_unique<TButton>(GroupBoxNetwork.get(), "Detect IE Proxy");
    place(*ButtonDetectIEProxy, "ButtonDetectIEProxy", {7, 32, 108, 25}, 1);
    ButtonDetectIEProxy->SetEnabled(false);
    EditProxyHost = std::make_unique<TLabeledEdit>(GroupBoxNetwork.get(), "Host");
    place(*EditProxyHost, "EditProxyHost", {8, 81, 124, 23}, 2);
    EditProxyPort = std::make_unique<TLabeledEdit>(GroupBoxNetwork.get(), "Port");
    place(*EditProxyPort, "EditProxyPort", {142, 81, 50, 23}, 3);
    EditProxyUser = std::make_unique<TLabeledEdit>(GroupBoxNetwork.get(), "Username");
    place(*EditProxyUser, "EditProxyUser", {8, 129, 124, 23}, 4);
    EditProxyPass = std::make_unique<TLabeledEdit>(GroupBoxNetwork.get(), "Password", true);
    place(*EditProxyPass, "EditProxyPass", {142, 129, 124, 23}, 5);

    CheckBoxAutoUpdate = std::make_unique<TCheckBox>(GroupBoxUpdate.get(), "Auto Update");
    place(*CheckBoxAutoUpdate, "CheckBoxAutoUpdate", {8, 6, 87, 19}, 0);
    ButtonCheckNow = std::make_unique<TButton>(GroupBoxUpdate.get(), "Check Now");
    place(*ButtonCheckNow, "ButtonCheckNow", {7, 32, 108, 25}, 1);
    LabelUpdate = std::make_unique<TLabel>(GroupBoxUpdate.get(), "Check For Updates");
    place(*LabelUpdate, "LabelUpdate", {8, 64, 99, 15}, -1);

    CheckBoxAlwaysOnTop = std::make_unique<TCheckBox>(GroupBoxWindow.get(), "Always On Top");
    place(*CheckBoxAlwaysOnTop, "CheckBoxAlwaysOnTop", {8, 6, 100, 19}, 0);
    CheckBoxHideOnMinimize = std::make_unique<TCheckBox>(GroupBoxWindow.get(), "Hide On Minimize");
    place(*CheckBoxHideOnMinimize, "CheckBoxHideOnMinimize", {8, 30, 116, 19}, 2);
    CheckBoxStartIconized = std::make_unique<TCheckBox>(GroupBoxWindow.get(), "Start Iconized");
    place(*CheckBoxStartIconized, "CheckBoxStartIconized", {8, 54, 91, 19}, 1);
    CheckBoxSnapToGrid = std::make_unique<TCheckBox>(GroupBoxWindow.get(), "Snap To Grid");
    place(*CheckBoxSnapToGrid, "CheckBoxSnapToGrid", {8, 78, 88, 19}, 3);

    ButtonUninstallNow = std::make_unique<TButton>(GroupBoxUninstall.get(), "Uninstall Now");
    place(*ButtonUninstallNow, "ButtonUninstallNow", {7, 8, 108, 25}, 0);
    Label2 = std::make_unique<TLabel>(GroupBoxUninstall.get(), "Start the Grinpad Uninstaller.");
    place(*Label2, "Label2", {8, 40, 182, 24}, -1);
    Label2->AnchorRight();  // stretches with its group box
    profile::Mark("Tools page: controls");

    // The summon hotkey: its own group after the others, shown by the list's last item.
    groupBox(GroupBoxHotKey, "GroupBoxHotKey", "Hotkey", {432, 9, 200, 185}, false, 6);
    CheckBoxUseHotKey = std::make_unique<TCheckBox>(GroupBoxHotKey.get(), "Use Hotkey");
    place(*CheckBoxUseHotKey, "CheckBoxUseHotKey", {8, 6, 182, 19}, 0);
    LabelSummonHotKey = std::make_unique<TLabel>(GroupBoxHotKey.get(), "Hotkey");
    place(*LabelSummonHotKey, "LabelSummonHotKey", {8, 32, 150, 15}, -1);
    HotKeySummon = std::make_unique<THotKey>(GroupBoxHotKey.get());
    place(*HotKeySummon, "HotKeySummon", {8, 50, 150, 23}, 1);
    HotKeySummon->SetFocusLabel(LabelSummonHotKey.get());
    LabelHotKey = std::make_unique<TLabel>(GroupBoxHotKey.get(), HotKeyOffText());
    place(*LabelHotKey, "LabelHotKey", {8, 82, 182, 45}, -1);
    LabelHotKey->AnchorRight();
    GroupBoxHotKey->SetAlign(TAlign::alClient);  // the place of the other groups

    // What a picture is handed over as: its own group after the hotkey's, the list's last item.
    groupBox(GroupBoxInsertAs, "GroupBoxInsertAs", "Insert As", {432, 9, 200, 185}, false, 7);
    RadioButtonInsertCode = std::make_unique<TRadioButton>(GroupBoxInsertAs.get(), "Chat code, as (smile)", true);
    place(*RadioButtonInsertCode, "RadioButtonInsertCode", {8, 6, 182, 19}, 0);
    RadioButtonInsertCode->SetChecked(true);
    RadioButtonInsertEmoji = std::make_unique<TRadioButton>(GroupBoxInsertAs.get(), "Emoji character", false);
    place(*RadioButtonInsertEmoji, "RadioButtonInsertEmoji", {8, 30, 182, 19}, 1);
    // The line after the buttons starts a group of its own, so the arrow keys stay on them.
    LabelInsertAs = std::make_unique<TLabel>(
        GroupBoxInsertAs.get(),
        "Chat codes turn into emoticons in chat programs that convert typed codes; the emoji "
        "character works everywhere else.",
        SS_LEFT | WS_GROUP);
    place(*LabelInsertAs, "LabelInsertAs", {8, 56, 182, 75}, -1);
    LabelInsertAs->AnchorRight();
    GroupBoxInsertAs->SetAlign(TAlign::alClient);

    ImageAbout = std::make_unique<TImage>(TabSheetAbout.get());
    ImageAbout->Name = "ImageAbout";
    ImageAbout->SetBounds(132, 72, 200, 200);
    ImageAbout->PictureData = LoadDataResource(IDR_ABOUT_PICTURE);
    profile::Mark("About page: image");

    ApplicationProperties = std::make_unique<TApplicationProperties>();
    UniqueInstance = std::make_unique<TUniqueInstance>();
    // The design's pictures come with the window; those of another size are made when the
    // board first paints at that size.
    if (BoardPictureSize(Dpi()) == PictureSide) ImageList = MakeBoardPictures(PictureSide);
    NativeDragSource = std::make_unique<TNativeDragSource>(&ExecuteDragDrop);
    SetDragThresholdForDpi();
    profile::Mark("image list and drag source");

    TrayIcon = std::make_unique<TTrayIcon>(*this);
    TrayIcon->SetIconResource(IDI_GRINPAD);
    TrayIcon->SetHint(Caption());
    profile::Mark("tray icon");

    // While the window is built, the single-instance component starts listening.
    UniqueInstance->Listen();
    profile::Mark("single-instance listener");
    Realign();
    profile::Mark("layout");
}

void TFormMain::BindEvents() {
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnPaint = [this](TObject* s) { FormPaint(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnWindowStateChange = [this](TObject* s) { FormWindowStateChange(s); };
    OnDpiChanged = [this](TObject* s) { FormDpiChanged(s); };
    OnQueryEndSession = [this](bool& cancel) {
        if (ApplicationProperties->OnQueryEndSession) ApplicationProperties->OnQueryEndSession(cancel);
    };
    OnAppMessage = [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        result = 0;
        return TrayIcon->HandleMessage(msg, wParam, lParam);
    };
    // The icon leaves the notification area with the window it belongs to, and the hotkey
    // is given back while the window it was registered for still exists.
    OnHandleDestroying = [this](TObject*) {
        TrayIcon->RemoveFromShell();
        FSummonHotKey.Unregister();
        // Accessibility clients may keep the board's object: from now on it answers that
        // the board is gone instead of reaching a form without windows.
        if (FBoardAccessible) FBoardAccessible->Disconnect();
    };
    TrayIcon->OnClick = [this](TObject* s) { TrayIconClick(s); };
    ApplicationProperties->OnQueryEndSession = [this](bool& cancel) { ApplicationPropertiesQueryEndSession(cancel); };
    UniqueInstance->OnOtherInstance = [this](TObject* s, int count, const std::vector<std::string>& params) {
        UniqueInstanceOtherInstance(s, count, params);
    };
    PaintBox->OnPaint = [this](TObject* s) { PaintBoxPaint(s); };
    PaintBox->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) {
        if (!AnnouncementHeld(x, y)) PaintBoxMouseMove(s, shift, x, y);
    };
    NativeDragSource->OnDragGetStringData = [this](TObject* s, std::string& data) {
        NativeDragSourceDragGetStringData(s, data);
    };
    NativeDragSource->OnDragGetEightBitStringData = [this](TObject* s, std::string& data) {
        NativeDragSourceDragGetEightBitStringData(s, data);
    };
    PaintBox->OnEnter = [this](TObject* s) { PaintBoxEnter(s); };
    PaintBox->OnExit = [this](TObject* s) { PaintBoxExit(s); };
    PaintBox->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { PaintBoxKeyDown(s, key, shift); };
    PaintBox->OnKeyPress = [this](TObject* s, char32_t& key) { PaintBoxKeyPress(s, key); };
    PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
        PaintBoxMouseUp(s, b, shift, x, y);
    };
    PaintBox->OnContextPopup = [this](TObject* s, POINT at, bool& handled) { PaintBoxContextPopup(s, at, handled); };
    PaintBox->OnGetObject = [this](DWORD flags, LONG objectId) { return PaintBoxGetObject(flags, objectId); };
    OnShortCut = [this](WORD key, TShiftState shift, bool& handled) {
        HotKeyShortCut(key, shift, handled);
        if (!handled) FormShortCut(key, shift, handled);
    };
    OnShortCutRelease = [this](WORD key, TShiftState shift, bool& handled) {
        HotKeyShortCutRelease(key, shift, handled);
    };
    PageControl->OnChange = [this](TObject* s) { PageControlChange(s); };
    LabelAbout->OnClick = [this](TObject* s) { LabelAboutClick(s); };
    LabelAbout->OnMouseEnter = [this](TObject* s) { LabelAboutMouseEnter(s); };
    LabelAbout->OnMouseLeave = [this](TObject* s) { LabelAboutMouseLeave(s); };
    ListBoxTools->OnSelectionChange = [this](TObject* s) { ListBoxToolsSelectionChange(s); };
    ButtonSave->OnClick = [this](TObject* s) { ButtonSaveClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };
    ButtonReset->OnClick = [this](TObject* s) { ButtonResetClick(s); };
    CheckBoxAutoRun->OnChange = [this](TObject* s) { CheckBoxAutoRunChange(s); };
    CheckBoxAlwaysOnTop->OnChange = [this](TObject* s) { CheckBoxAlwaysOnTopChange(s); };
    CheckBoxUseProxy->OnChange = [this](TObject* s) { CheckBoxUseProxyChange(s); };
    ButtonUninstallNow->OnClick = [this](TObject* s) { ButtonUninstallNowClick(s); };
    ButtonDetectIEProxy->OnClick = [this](TObject* s) { ButtonDetectIEProxyClick(s); };
    ButtonCheckNow->OnClick = [this](TObject* s) { ButtonCheckNowClick(s); };
    OnHotKey = [this](int id) { FormHotKey(id); };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    PaintBox->OnDblClick = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
        PaintBoxDblClick(s, b, shift, x, y);
    };
    CheckBoxUseHotKey->OnChange = [this](TObject* s) { CheckBoxUseHotKeyChange(s); };
    HotKeySummon->OnChange = [this](TObject* s) { HotKeySummonChange(s); };
    HotKeySummon->OnExit = [this](TObject* s) { HotKeySummonExit(s); };
    RadioButtonInsertEmoji->OnChange = [this](TObject* s) { RadioButtonInsertEmojiChange(s); };
}

// ---------------------------------------------------------------------------------------
// Window lifecycle

void TFormMain::FormCreate(TObject*) {
    NativeDragSource->SetControl(PaintBox.get());
    PageControl->SetActivePage(TabSheetMain.get());
    for (TGroupBox* box : {GroupBoxOptions.get(), GroupBoxNetwork.get(), GroupBoxUpdate.get(), GroupBoxWindow.get(),
                           GroupBoxUninstall.get()})
        box->SetAlign(TAlign::alClient);
    ListBoxTools->SetItemIndex(0);

    // The stored texts, deciphered in this order. Each is deciphered from its stored form,
    // so a second window of the process gets the same plain texts.
    const std::string_view key = StoredTexts.CipherKey;
    AboutHeadingText = CryptString(StoredTexts.AboutHeadingText, key, false);
    AboutVersionFormat = CryptString(StoredTexts.AboutVersionFormat, key, false);
    AboutPlatformFormat = CryptString(StoredTexts.AboutPlatformFormat, key, false);
    AboutDateFormat = CryptString(StoredTexts.AboutDateFormat, key, false);
    AboutLabelFirst = CryptString(StoredTexts.AboutLabelFirst, key, false);
    UpdateUrlTail = CryptString(StoredTexts.UpdateUrlTail, key, false);
    UpdateUrlHead = CryptString(StoredTexts.UpdateUrlHead, key, false);
    AboutLinkTarget = CryptString(StoredTexts.AboutLinkTarget, key, false);
    AboutLabelSecond = CryptString(StoredTexts.AboutLabelSecond, key, false);

    SetCaption("Grinpad " + AppVersion + " " + "64 bit");
    TrayIcon->SetHint(Caption());
    TrayIcon->SetIconResource(IDI_GRINPAD);
    // The tray icon goes to the notification area now, once, with its texts and picture: the
    // shell answers every change slowly, and nothing of the window is on screen before.
    TrayIcon->SetVisible(true);
    LabelAbout->SetCaption(AboutLabelFirst + " " + AboutLabelSecond);
    profile::Mark("FormCreate: texts deciphered, caption, tray icon, link label");

    // An error while loading leaves the rest of this handler undone; it is reported by the
    // caller and the window is still shown.
    LoadSettings(true);
    profile::Mark("FormCreate: settings loaded (bounds and options)");
    if (CheckBoxAutoUpdate->Checked()) {
        ButtonCheckNowClick(this);
        profile::Mark("FormCreate: update check");
    }
}

void TFormMain::FormDestroy(TObject*) { SaveSettings(); }

void TFormMain::FormCloseQuery(TObject*, bool& CanClose) {
    if (FSkipCloseConfirm)
        CanClose = true;
    else
        CanClose = AskConfirm(Handle(), "Do you want to close Grinpad now?");
    // Either way the application is minimised first, as the minimise button does.
    Application().Minimize();
}

void TFormMain::ApplicationPropertiesQueryEndSession(bool& Cancel) {
    SaveSettings();
    Cancel = false;
}

void TFormMain::FormPaint(TObject*) { FRestoreState = WindowState(); }

void TFormMain::FormWindowStateChange(TObject*) {
    if (FHotKeyRestoring) return;  // a summoned window going back to the taskbar as it was
    if (WindowState() == TWindowState::wsMinimized) HotKeyTakenOver();
    if (WindowState() == TWindowState::wsMinimized && CheckBoxHideOnMinimize->Checked()) {
        PageControl->SetActivePage(TabSheetMain.get());
        PageControlChange(PageControl.get());  // no scrolling credits behind the tray icon
        Hide();
    }
}

void TFormMain::TrayIconClick(TObject*) {
    HotKeyTakenOver();
    SetWindowState(FRestoreState);
    Show();
}

void TFormMain::UniqueInstanceOtherInstance(TObject*, int, const std::vector<std::string>&) { TrayIconClick(this); }

void TFormMain::SetDragThresholdForDpi() {
    // The design's five pixels at the board's DPI, or the system's drag distance for it when
    // the user has set a larger one.
    const int dpi = Dpi();
    NativeDragSource->DragThreshold = std::max(ScaleForDpi(static_cast<int>(TNativeDragSource::DesignDragThreshold), dpi),
                                               SystemMetricForDpi(SM_CXDRAG, dpi));
}

void TFormMain::FormDpiChanged(TObject*) {
    // The controls have their new fonts and places and the tray icon its new size: the board's
    // pictures are made again at its new size, at its next paint.
    boardPainter_.reset();
    if (!ImageList || ImageList->Width() != BoardPictureSize(Dpi())) ImageList.reset();
    SetDragThresholdForDpi();
    PaintBox->Invalidate();
    if (FScrollingText) FScrollingText->SetPicture(*AboutPicture());
}

void TFormMain::CheckBoxAlwaysOnTopChange(TObject*) {
    SetFormStyle(CheckBoxAlwaysOnTop->Checked() ? TFormStyle::fsSystemStayOnTop : TFormStyle::fsNormal);
}

// ---------------------------------------------------------------------------------------
// Emoticon board

void TFormMain::PaintBoxPaint(TObject*) {
    // The pictures from the image list, each at its place on the grid for the board's
    // width; the painter keeps the result until the size changes.
    const int cell = BoardCellSize(Dpi());
    if (!ImageList) ImageList = MakeBoardPictures(BoardPictureSize(Dpi()));
    if (!boardPainter_) boardPainter_ = std::make_unique<TBoardPainter>(*ImageList);
    const bool first = profile::Enabled() && boardPainter_->Renders() == 0;
    boardPainter_->Paint(PaintBox->Canvas(), PaintBox->PaintRect(), PaintBox->ClientWidth(), PaintBox->ClientHeight(),
                         GetSysColor(COLOR_BTNFACE), cell);
    HDC canvas = PaintBox->Canvas();
    const int width = PaintBox->ClientWidth();
    // The current picture carries the system's focus mark while the board has the focus,
    // unless the window hides focus marks until the keyboard is used (the user's setting).
    const int current = FBoardKeyboard.Current();
    const bool hideFocus = (SendMessageW(PaintBox->Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
    if (PaintBox->Focused() && !hideFocus && IsEmoticonIndex(current)) {
        const TGridPoint at = CellTopLeft(current, width, cell);
        const RECT focus{at.X, at.Y, at.X + cell, at.Y + cell};
        DrawFocusRect(canvas, &focus);
    }
    if (first) profile::Mark("board first painted (its picture made)");
}

void TFormMain::PaintBoxMouseMove(TObject*, TShiftState, int X, int Y) {
    const int index = EmoticonIndexAt(X, Y, PaintBox->ClientWidth(), BoardCellSize(Dpi()));
    // The board is the status bar's only writer: when the pointer is still over the same
    // picture (or still over none) and the bar still names what it points at, the bar
    // already shows the right text.
    const bool shown = FStatusShowsHover && NativeDragSource->Tag == index &&
                       StatusBar->SimpleText().empty() != IsEmoticonIndex(index);
    NativeDragSource->Tag = index;
    FStatusShowsHover = true;
    if (!shown) StatusBar->SetSimpleText(HoverStatusText(index, InsertAs()));
}

void TFormMain::NativeDragSourceDragGetStringData(TObject*, std::string& StringData) {
    const std::intptr_t index = NativeDragSource->Tag;
    StringData = IsEmoticonIndex(index) ? HandedOverText(static_cast<int>(index), InsertAs()) : std::string();
}

void TFormMain::NativeDragSourceDragGetEightBitStringData(TObject*, std::string& StringData) {
    StringData = DraggedText(NativeDragSource->Tag);
}

TInsertAs TFormMain::InsertAs() const {
    return RadioButtonInsertEmoji->Checked() ? TInsertAs::Emoji : TInsertAs::Code;
}

void TFormMain::RadioButtonInsertEmojiChange(TObject*) {
    // The user's choice replaces a stored number that stood for none.
    FInsertAsKept.reset();
    // The status bar names the hovered picture in the new mode at the next move.
    FStatusShowsHover = false;
}

void TFormMain::FormResize(TObject*) {
    if (!CheckBoxSnapToGrid || !CheckBoxSnapToGrid->Checked()) return;
    // A maximised window keeps the size the system gives it.
    if (WindowState() != TWindowState::wsNormal) return;
    const TGridSize snapped = SnappedWindowSize({Width(), Height()}, {PaintBox->ClientWidth(), PaintBox->ClientHeight()},
                                                BoardCellSize(Dpi()));
    // Both in one step: each step lays the whole window out again.
    if (snapped.Width != Width() || snapped.Height != Height()) SetClientSize(snapped.Width, snapped.Height);
}

// ---------------------------------------------------------------------------------------
// The board by keyboard and for screen readers. The current picture is the keyboard's
// own: the hovered index in NativeDragSource.Tag, which a drag carries, stays the one the
// pointer set.

void TFormMain::InvalidateBoardCell(int index) {
    // Without its window there is nothing to repaint (a null window would mean all of them).
    if (!IsEmoticonIndex(index) || !PaintBox->HandleAllocated()) return;
    const int size = BoardCellSize(Dpi());
    const TGridPoint at = CellTopLeft(index, PaintBox->ClientWidth(), size);
    const RECT cell{at.X, at.Y, at.X + size, at.Y + size};
    InvalidateRect(PaintBox->Handle(), &cell, FALSE);
}

void TFormMain::BoardCurrentChanged(int previous) {
    const int current = FBoardKeyboard.Current();
    InvalidateBoardCell(previous);
    InvalidateBoardCell(current);
    FStatusShowsHover = false;
    StatusBar->SetSimpleText(FHotKeySummon.Active() ? SummonStatusText(current, FHotKeyTargetCaption, InsertAs())
                                                    : HoverStatusText(current, InsertAs()));
    NotifyBoardCurrentChanged(PaintBox->Handle(), current, PaintBox->Focused());
}

void TFormMain::PaintBoxEnter(TObject*) {
    const int previous = FBoardKeyboard.Current();
    FBoardKeyboard.TakeFocus(NativeDragSource->Tag);
    BoardCurrentChanged(previous);
}

void TFormMain::PaintBoxExit(TObject*) { InvalidateBoardCell(FBoardKeyboard.Current()); }

void TFormMain::PaintBoxKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    const bool ctrl = (Shift & ssCtrl) != 0;
    if (Shift & ssAlt) return;
    if (Key == VK_RETURN || (ctrl && (Key == 'C' || Key == VK_INSERT))) {
        CopyEmoticon(FBoardKeyboard.Current());
        Key = 0;
        return;
    }
    if (ctrl) return;
    TBoardMove move;
    switch (Key) {
    case VK_LEFT: move = TBoardMove::Left; break;
    case VK_RIGHT: move = TBoardMove::Right; break;
    case VK_UP: move = TBoardMove::Up; break;
    case VK_DOWN: move = TBoardMove::Down; break;
    case VK_HOME: move = TBoardMove::Home; break;
    case VK_END: move = TBoardMove::End; break;
    case VK_PRIOR: move = TBoardMove::PageUp; break;
    case VK_NEXT: move = TBoardMove::PageDown; break;
    default: return;
    }
    Key = 0;
    const int previous = FBoardKeyboard.Current();
    if (FBoardKeyboard.Move(move, PaintBox->ClientWidth(), PaintBox->ClientHeight(), BoardCellSize(Dpi())))
        BoardCurrentChanged(previous);
}

void TFormMain::PaintBoxKeyPress(TObject*, char32_t& Key) {
    if (Key < 0x20 || Key == 0x7F) return;  // Enter, Ctrl+C and other control characters
    const int previous = FBoardKeyboard.Current();
    if (FBoardKeyboard.Type(Key, GetTickCount64())) BoardCurrentChanged(previous);
    Key = 0;
}

void TFormMain::PaintBoxMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // A click (a press and release without a drag) makes the picture current.
    if (Button != TMouseButton::mbLeft) return;
    const int previous = FBoardKeyboard.Current();
    if (FBoardKeyboard.Select(EmoticonIndexAt(X, Y, PaintBox->ClientWidth(), BoardCellSize(Dpi()))))
        BoardCurrentChanged(previous);
}

void TFormMain::PaintBoxContextPopup(TObject*, POINT MousePos, bool& Handled) {
    int index = FBoardKeyboard.Current();
    POINT at{};
    if (MousePos.x == -1 && MousePos.y == -1) {
        // From the keyboard: below the current picture.
        if (!IsEmoticonIndex(index)) return;
        const int size = BoardCellSize(Dpi());
        const TGridPoint cell = CellTopLeft(index, PaintBox->ClientWidth(), size);
        at = {cell.X, cell.Y + size};
    } else {
        // A right click names the picture under the pointer; elsewhere there is no menu.
        index = EmoticonIndexAt(MousePos.x, MousePos.y, PaintBox->ClientWidth(), BoardCellSize(Dpi()));
        if (!IsEmoticonIndex(index)) return;
        const int previous = FBoardKeyboard.Current();
        if (FBoardKeyboard.Select(index)) BoardCurrentChanged(previous);
        at = MousePos;
    }
    Handled = true;
    ClientToScreen(PaintBox->Handle(), &at);
    constexpr UINT CopyCommand = 1;
    struct MenuDestroyer {
        void operator()(HMENU menu) const { DestroyMenu(menu); }
    };
    const std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer> menu(CreatePopupMenu());
    if (!menu) return;
    AppendMenuW(menu.get(), MF_STRING, CopyCommand, Widen(CopyMenuText(index, InsertAs())).c_str());
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, Handle(), nullptr));
    if (chosen == CopyCommand) CopyEmoticon(index);
}

bool TFormMain::CopyEmoticon(int Index) {
    if (!IsEmoticonIndex(Index)) return false;
    const bool copied = CopyTextToClipboard(Handle(), CopiedText(Index, InsertAs()));
    FStatusShowsHover = false;
    StatusBar->SetSimpleText(copied ? CopiedStatusText(Index, InsertAs()) : CopyFailedStatusText(Index, InsertAs()));
    return copied;
}

LRESULT TFormMain::PaintBoxGetObject(DWORD Flags, LONG ObjectId) {
    if (ObjectId != OBJID_CLIENT) return 0;
    if (!FBoardAccessible) {
        TBoardAccessibleEvents events;
        events.Current = [this] { return FBoardKeyboard.Current(); };
        events.Select = [this](int index, bool takeFocus) {
            if (takeFocus) PaintBox->SetFocus();
            const int previous = FBoardKeyboard.Current();
            if (FBoardKeyboard.Select(index)) BoardCurrentChanged(previous);
        };
        events.Copy = [this](int index) { CopyEmoticon(index); };
        events.CellSize = [this] { return BoardCellSize(Dpi()); };
        FBoardAccessible = TBoardAccessible::Create(PaintBox->Handle(), std::move(events));
        if (!FBoardAccessible) return 0;
    }
    return LresultFromObject(__uuidof(IAccessible), Flags, static_cast<IAccessible*>(FBoardAccessible.Get()));
}

void TFormMain::FormShortCut(WORD Key, TShiftState Shift, bool& Handled) {
    // The pages turn as in a property sheet: Ctrl+Tab and Ctrl+Page Down forward,
    // Ctrl+Shift+Tab and Ctrl+Page Up back.
    if (!(Shift & ssCtrl) || (Shift & ssAlt)) return;
    const bool shift = (Shift & ssShift) != 0;
    if (Key == VK_TAB) {
        PageControl->SelectNextPage(!shift);
        Handled = true;
    } else if ((Key == VK_NEXT || Key == VK_PRIOR) && !shift) {
        PageControl->SelectNextPage(Key == VK_NEXT);
        Handled = true;
    }
}

// ---------------------------------------------------------------------------------------
// About page and link label

namespace {
TAboutTexts AboutTexts() {
    return {AboutHeadingText, AboutVersionFormat, AboutDateFormat, AboutPlatformFormat,
            AboutLabelFirst,  AboutLabelSecond,   AboutLinkTarget};
}
}  // namespace

void TFormMain::PageControlChange(TObject*) {
    if (PageControl->ActivePageIndex() == TabSheetAbout->PageIndex()) {
        if (FScrollingText) return;  // already running
        // The credits live on the page only while it is shown. The control is kept only
        // once it runs: an error on the way leaves no half-made control behind, and the
        // next visit tries again.
        auto scrollingText = std::make_unique<TScrollingText>(TabSheetAbout.get());
        // A copy of the hidden image's picture; the image keeps its own.
        scrollingText->SetPicture(*AboutPicture());
        scrollingText->Name = "About";
        // Filling the page prepares the buffer at the page's size, which places the text
        // just below the bottom edge before the control is switched on.
        scrollingText->SetAlign(TAlign::alClient);
        scrollingText->SetLinesText(AboutCreditsText(AboutTexts(), AppVersion));
        scrollingText->SetActive(true);
        FScrollingText = std::move(scrollingText);
    } else if (FScrollingText) {
        FScrollingText->SetActive(false);
        FScrollingText.reset();
    }
}

std::unique_ptr<TPicture> TFormMain::AboutPicture() const {
    // The hidden image's picture at the page's DPI: its 200 pixels of the design scaled. A
    // picture that cannot be read is left out, as an empty one is: the credits run without it.
    auto picture = std::make_unique<TPicture>();
    try {
        picture->LoadFromData(ImageAbout->PictureData);
        const int width = Scaled(picture->Width()), height = Scaled(picture->Height());
        if (width != picture->Width() || height != picture->Height()) {
            const std::vector<std::uint32_t> pixels =
                ResizePicture({reinterpret_cast<const std::uint32_t*>(picture->Pixels()), picture->Width(),
                               picture->Height(), picture->Width()},
                              width, height);
            picture->LoadFromPixels(reinterpret_cast<const DWORD*>(pixels.data()), width, height);
        }
    } catch (const std::runtime_error&) {
        picture->Clear();
    }
    return picture;
}

void TFormMain::LabelAboutClick(TObject*) { OpenAddress(AboutLinkTarget); }

void TFormMain::LabelAboutMouseEnter(TObject*) { LabelAbout->SetFontColor(clRed); }

void TFormMain::LabelAboutMouseLeave(TObject*) { LabelAbout->SetFontColor(clBlue); }

// ---------------------------------------------------------------------------------------
// Tools page

void TFormMain::ListBoxToolsSelectionChange(TObject*) {
    const int index = ListBoxTools->ItemIndex();
    GroupBoxOptions->SetVisible(index == 0);
    GroupBoxUpdate->SetVisible(index == 1);
    GroupBoxNetwork->SetVisible(index == 2);
    GroupBoxWindow->SetVisible(index == 3);
    GroupBoxUninstall->SetVisible(index == 4);
    GroupBoxHotKey->SetVisible(index == 5);
    GroupBoxInsertAs->SetVisible(index == 6);
}

void TFormMain::ButtonSaveClick(TObject*) {
    // The user stores what the window and the Tools page show, whatever a load left there,
    // the chord in use among them.
    FBoundsLoaded = true;
    FOptionsLoaded = true;
    FInsertAsKept.reset();
    FHotKeyStored = FHotKeyValue;
    SaveSettings();
}

void TFormMain::ButtonCancelClick(TObject*) { LoadSettings(false); }

void TFormMain::ButtonResetClick(TObject*) {
    ResetSettings();
    LoadSettings(false);
}

void TFormMain::CheckBoxAutoRunChange(TObject*) {
    try {
        TRegistry registry(HKEY_CURRENT_USER);
        if (!registry.OpenKey(settings::RunKey, true)) return;
        if (CheckBoxAutoRun->Checked()) {
            // Written through the Unicode registry API: a path with characters outside the
            // ANSI code page must still start at login.
            registry.WriteStringW(settings::RunValueName, Widen(settings::RunValueData(Narrow(ExecutablePath()))));
        } else {
            registry.DeleteValue(settings::RunValueName);
        }
        registry.CloseKey();
    } catch (const std::exception&) {
        ShowWarning(Handle(), "Unable to set registry autorun value!");
    }
}

void TFormMain::CheckBoxUseProxyChange(TObject*) {
    const bool on = CheckBoxUseProxy->Checked();
    EditProxyHost->SetEnabled(on);
    EditProxyPort->SetEnabled(on);
    EditProxyUser->SetEnabled(on);
    EditProxyPass->SetEnabled(on);
    ButtonDetectIEProxy->SetEnabled(on);
}

void TFormMain::ButtonUninstallNowClick(TObject*) {
    if (!AskConfirm(Handle(), "Do you want to uninstall Grinpad now?")) return;
    FSkipCloseConfirm = true;
    const std::wstring uninstaller = ExecutableFolder() + L"unins000.exe";
    if (FileExists(uninstaller)) {
        const std::wstring commandLine = QuoteCommandLineArg(uninstaller);
        DWORD error = 0;
        // Started in the temporary folder, so that no process keeps the program's own
        // folder as its current directory while the uninstaller removes it.
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring folder = length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : std::wstring();
        if (!StartProcess(uninstaller, commandLine, &error, folder)) throw EProcessError(commandLine, error);
    } else {
        ShowWarning(Handle(), "Uninstaller not found!");
    }
    Close();
}

void TFormMain::ButtonDetectIEProxyClick(TObject*) {
    std::string host;
    std::int32_t port = 0;
    GetIEProxy("http", host, port);
    EditProxyHost->SetText(host);
    EditProxyPort->SetText(!host.empty() && port != 0 ? std::to_string(port) : std::string());
}

void TFormMain::ButtonCheckNowClick(TObject*) {
    // The check processes messages, and its question runs a message loop: a click that
    // reaches the handler meanwhile starts no second check inside the first.
    if (FCheckingForUpdate) return;
    FCheckingForUpdate = true;
    struct TCheckDone {
        bool& Running;
        ~TCheckDone() { Running = false; }
    } done{FCheckingForUpdate};
    TFormUpdatePorts ports({*this, *ButtonCheckNow, *LabelUpdate, *TrayIcon,
                            [this] {
                                return TProxyControls{CheckBoxUseProxy->Checked(), EditProxyHost->Text(),
                                                      EditProxyPort->Text(), EditProxyUser->Text(),
                                                      EditProxyPass->Text()};
                            },
                            [this] { FSkipCloseConfirm = true; }});
    CheckForUpdate(ports, UpdateUrlHead + UpdateUrlTail, UpdateCheckLimits);
}

// ---------------------------------------------------------------------------------------
// Settings store

TCheckBox& TFormMain::OptionCheckBox(settings::TOption option) const {
    switch (option) {
    case settings::TOption::AlwaysOnTop: return *CheckBoxAlwaysOnTop;
    case settings::TOption::HideOnMinimize: return *CheckBoxHideOnMinimize;
    case settings::TOption::StartIconized: return *CheckBoxStartIconized;
    case settings::TOption::SnapToGrid: return *CheckBoxSnapToGrid;
    case settings::TOption::AutoRun: return *CheckBoxAutoRun;
    case settings::TOption::AutoUpdate: return *CheckBoxAutoUpdate;
    }
    throw std::logic_error("unknown option");
}

void TFormMain::LoadSettings(bool ApplyBounds) {
    TRegistry registry(HKEY_CURRENT_USER);
    FOptionsLoaded = false;
    if (ApplyBounds) {
        FBoundsLoaded = false;
        // Each stored bound, or its default; a missing key has defaults of its own.
        std::optional<settings::TStoredBounds> stored;
        if (registry.OpenKeyReadOnly(settings::MainFormKey)) {
            auto read = [&](std::string_view name) -> std::optional<std::int32_t> {
                if (!registry.ValueExists(name)) return std::nullopt;
                return registry.ReadInteger(name);
            };
            stored = settings::TStoredBounds{read(settings::TopValue), read(settings::LeftValue),
                                             read(settings::WidthValue), read(settings::HeightValue)};
        }
        // Stored in 96-DPI pixels, as a program that knows nothing of screen scale sees them:
        // scaled for the screen the window is on.
        const settings::TWindowBounds bounds = settings::ResolveWindowBounds(stored);
        SetBoundsAt96(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
        registry.CloseKey();
        FBoundsLoaded = true;
    }

    FOptionsLoaded = false;
    if (registry.OpenKeyReadOnly(settings::OptionsKey)) {
        CheckBoxUseProxy->SetChecked(registry.ValueExists(settings::UseProxyValue)
                                         ? registry.ReadBool(settings::UseProxyValue)
                                         : settings::UseProxyDefault);
        CheckBoxUseProxyChange(CheckBoxUseProxy.get());
        EditProxyHost->SetText(ReadStringOrEmpty(registry, settings::ProxyHostValue));
        EditProxyPort->SetText(ReadStringOrEmpty(registry, settings::ProxyPortValue));
        EditProxyUser->SetText(ReadStringOrEmpty(registry, settings::ProxyUserValue));

        std::string password;
        switch (registry.GetDataType(settings::ProxyPassValue)) {
        case TRegDataType::None: break;
        case TRegDataType::Binary: {
            // Protected for this Windows user on this computer; anything else reads as empty.
            const std::vector<uint8_t> blob = registry.ReadBinaryData(settings::ProxyPassValue);
            password = UnprotectText(blob).value_or(std::string());
            break;
        }
        case TRegDataType::String:
        case TRegDataType::ExpandString:
            // The earlier form: enciphered with the proxy user name as the key.
            password = CryptString(registry.ReadString(settings::ProxyPassValue), EditProxyUser->Text(), false);
            break;
        default:
            throw ERegistryException("Invalid registry data type: \"" + std::string(settings::ProxyPassValue) + "\"");
        }
        EditProxyPass->SetText(password);
        SecureZeroMemory(password.data(), password.size());

        for (settings::TOption option : settings::OptionLoadOrder) {
            const std::string_view name = settings::OptionValueName(option);
            OptionCheckBox(option).SetChecked(registry.ValueExists(name) ? registry.ReadBool(name) : settings::OptionDefault);
        }
        // The chord first, then whether it is on: switching it on registers the chord. The
        // number is kept as stored, all its bits, and judged as it is.
        const std::uint32_t chord = registry.ValueExists(settings::HotKeyValue)
                                        ? static_cast<std::uint32_t>(registry.ReadInteger(settings::HotKeyValue))
                                        : settings::HotKeyDefault;
        FHotKeyStored = FHotKeyValue = chord;
        HotKeySummon->SetHotKey(HotKeyControlValueOfStored(chord));
        SetUseHotKeyLoaded(registry.ValueExists(settings::UseHotKeyValue) ? registry.ReadBool(settings::UseHotKeyValue)
                                                                           : settings::UseHotKeyDefault);
        const std::uint32_t insertAs = registry.ValueExists(settings::InsertAsValue)
                                           ? static_cast<std::uint32_t>(registry.ReadInteger(settings::InsertAsValue))
                                           : settings::InsertAsDefault;
        ShowInsertAs(insertAs);
    } else {
        CheckBoxUseProxy->SetChecked(settings::UseProxyDefault);
        CheckBoxUseProxyChange(CheckBoxUseProxy.get());
        EditProxyHost->SetText("");
        EditProxyPort->SetText("");
        EditProxyUser->SetText("");
        EditProxyPass->SetText("");
        for (settings::TOption option : settings::OptionDefaultsOrder) OptionCheckBox(option).SetChecked(settings::OptionDefault);
        FHotKeyStored = FHotKeyValue = settings::HotKeyDefault;
        HotKeySummon->SetHotKey(HotKeyControlValueOfStored(settings::HotKeyDefault));
        SetUseHotKeyLoaded(settings::UseHotKeyDefault);
        ShowInsertAs(settings::InsertAsDefault);
    }
    registry.CloseKey();
    FOptionsLoaded = true;
}

void TFormMain::SaveSettings() {
    TRegistry registry(HKEY_CURRENT_USER);
    // A group whose load stopped at a damaged value keeps what is stored (see FBoundsLoaded).
    if (FBoundsLoaded && registry.OpenKey(settings::MainFormKey, true)) {
        registry.WriteInteger(settings::TopValue, TopAt96());
        registry.WriteInteger(settings::LeftValue, LeftAt96());
        registry.WriteInteger(settings::WidthValue, WidthAt96());
        registry.WriteInteger(settings::HeightValue, HeightAt96());
    }
    registry.CloseKey();

    if (FOptionsLoaded && registry.OpenKey(settings::OptionsKey, true)) {
        registry.WriteBool(settings::UseProxyValue, CheckBoxUseProxy->Checked());
        if (CheckBoxUseProxy->Checked()) {
            registry.WriteString(settings::ProxyHostValue, EditProxyHost->Text());
            registry.WriteString(settings::ProxyPortValue, EditProxyPort->Text());
            registry.WriteString(settings::ProxyUserValue, EditProxyUser->Text());
            std::string password = EditProxyPass->Text();
            std::vector<uint8_t> blob;
            try {
                blob = ProtectText(password);
            } catch (const EDataProtectionError&) {
                // The password is never stored as typed: without a protected form nothing is
                // written, and that is a refused write like any other.
                SecureZeroMemory(password.data(), password.size());
                throw ERegistryException("Failed to set data for value \"" + std::string(settings::ProxyPassValue) + "\"");
            }
            SecureZeroMemory(password.data(), password.size());
            registry.WriteBinaryData(settings::ProxyPassValue, blob);
        } else {
            registry.WriteString(settings::ProxyHostValue, "");
            registry.WriteString(settings::ProxyPortValue, "");
            registry.WriteString(settings::ProxyUserValue, "");
            registry.WriteString(settings::ProxyPassValue, "");
        }
        for (settings::TOption option : settings::OptionSaveOrder) {
            registry.WriteBool(settings::OptionValueName(option), OptionCheckBox(option).Checked());
        }
        // The chord as stored: only Save stores another (what the field shows while a chord
        // is being typed is never stored).
        registry.WriteInteger(settings::HotKeyValue, static_cast<std::int32_t>(FHotKeyStored));
        registry.WriteBool(settings::UseHotKeyValue, CheckBoxUseHotKey->Checked());
        registry.WriteInteger(settings::InsertAsValue,
                              static_cast<std::int32_t>(FInsertAsKept.value_or(static_cast<std::uint32_t>(InsertAs()))));
    }
    registry.CloseKey();
}

void TFormMain::ShowInsertAs(std::uint32_t stored) {
    const TInsertAs as = InsertAsFromStored(stored);
    (as == TInsertAs::Emoji ? RadioButtonInsertEmoji : RadioButtonInsertCode)->SetChecked(true);
    // Set after the buttons: their change is the program's, not the user's choice.
    FInsertAsKept.reset();
    if (stored != static_cast<std::uint32_t>(as)) FInsertAsKept = stored;
}

void TFormMain::ResetSettings() {
    TRegistry registry(HKEY_CURRENT_USER);
    if (registry.KeyExists(settings::ProgramKey)) registry.DeleteKey(settings::OptionsKey);
}

}  // namespace grinpad

namespace grinpad {

// ---------------------------------------------------------------------------------------
// Summon by hotkey

namespace {

std::string WindowCaption(HWND window) {
    wchar_t text[512] = {};
    if (!window || GetWindowTextW(window, text, 512) <= 0) return {};
    return Narrow(text);
}

TWindowShow ShowOf(TWindowState state) {
    return state == TWindowState::wsMaximized || state == TWindowState::wsFullScreen ? TWindowShow::Maximized
                                                                                     : TWindowShow::Normal;
}

}  // namespace

TWindowLook TFormMain::CurrentLook() const {
    TWindowShow show = TWindowShow::Normal;
    if (!IsWindowVisible(Handle()))
        show = TWindowShow::Hidden;
    else if (IsIconic(Handle()))
        show = TWindowShow::Minimized;
    else if (IsZoomed(Handle()))
        show = TWindowShow::Maximized;
    return {show, PageControl->ActivePageIndex()};
}

void TFormMain::ShowAnnouncedStatus(const std::string& Text) {
    FAnnouncementHeld = GetCursorPos(&FAnnouncedPointer) != FALSE;
    FStatusShowsHover = false;
    StatusBar->SetSimpleText(Text);
    StatusBar->Announce();
}

std::string TFormMain::HotKeyStateText() const {
    if (!CheckBoxUseHotKey->Checked()) return HotKeyOffText();
    const THotKeyChord chord = DecodeHotKey(FHotKeyValue);
    const std::string keyName = LayoutKeyName(chord.Key);
    if (const THotKeyProblem problem = CheckStoredHotKey(FHotKeyValue); problem != THotKeyProblem::None)
        return HotKeyProblemText(chord, problem, keyName);
    if (!FSummonHotKey.Registered()) return HotKeyInUseText(chord, keyName);
    return HotKeyReadyText(chord, keyName);
}

void TFormMain::SayHotKeyProblem(const std::string& Text) {
    // Beside the field the label says it, and screen readers hear it from there; the status
    // bar shows it too. Away from the field the status bar says it.
    if (HotKeySummon->Focused()) {
        FStatusShowsHover = false;
        StatusBar->SetSimpleText(Text);
        LabelHotKey->Announce();
    } else {
        ShowAnnouncedStatus(Text);
    }
}

void TFormMain::ApplyHotKey() {
    FSummonHotKey.Unregister();
    const bool on = CheckBoxUseHotKey->Checked();
    HotKeySummon->SetEnabled(on);
    // Judged on all the stored bits: a chord with the Windows key is not registered without it.
    if (on && CheckStoredHotKey(FHotKeyValue) == THotKeyProblem::None)
        FSummonHotKey.Register(Handle(), SummonHotKeyId, DecodeHotKey(FHotKeyValue));
    const std::string text = HotKeyStateText();
    LabelHotKey->SetCaption(text);
    // Grinpad goes on without it: a chord that cannot be used, or that another program holds,
    // is said in the status bar as well.
    if (on && !FSummonHotKey.Registered()) SayHotKeyProblem(text);
}

void TFormMain::SetUseHotKeyLoaded(bool on) {
    // The check box's change handler applies the chord when the state changes; otherwise the
    // chord just loaded is applied here.
    const bool was = CheckBoxUseHotKey->Checked();
    CheckBoxUseHotKey->SetChecked(on);
    if (was == on) ApplyHotKey();
}

void TFormMain::CheckBoxUseHotKeyChange(TObject*) { ApplyHotKey(); }

void TFormMain::HotKeySummonChange(TObject*) {
    switch (HotKeySummon->LastEdit()) {
    case THotKeyEdit::ByProgram: return;  // the program shows the chord it applies itself
    case THotKeyEdit::Cleared:
        // Backspace or Delete: no chord, and no hotkey, until another is pressed.
        FHotKeyValue = 0;
        ApplyHotKey();
        return;
    case THotKeyEdit::Typed: HotKeyChordTyped(ChordFromHotKeyControl(HotKeySummon->HotKey())); return;
    }
}

void TFormMain::HotKeyChordTyped(THotKeyChord chord) {
    // Modifiers alone (Shift on its way to Shift+Tab) are a chord still being typed: the
    // chord in use stays, and nothing is said yet.
    if (CheckHotKey(chord) == THotKeyProblem::NoKey) return;
    const std::string keyName = LayoutKeyName(chord.Key);
    std::string text;
    if (const THotKeyProblem problem = CheckHotKey(chord); problem != THotKeyProblem::None)
        text = HotKeyProblemText(chord, problem, keyName);
    else if (!FSummonHotKey.Replace(Handle(), SummonHotKeyId, chord))
        text = HotKeyInUseText(chord, keyName);
    if (!text.empty()) {
        // Refused: the chord in use stays registered, and the field shows it again once left.
        LabelHotKey->SetCaption(text);
        SayHotKeyProblem(text);
        return;
    }
    FHotKeyValue = EncodeHotKey(chord);
    LabelHotKey->SetCaption(HotKeyReadyText(chord, keyName));
    LabelHotKey->Announce();
}

void TFormMain::HotKeySummonExit(TObject*) {
    // The field shows the chord in use again (whatever was left half typed or refused in it),
    // and the label says what became of it.
    HotKeySummon->SetHotKey(HotKeyControlValueOfStored(FHotKeyValue));
    LabelHotKey->SetCaption(HotKeyStateText());
}

void TFormMain::FormHotKey(int Id) {
    if (Id != SummonHotKeyId) return;
    // One of Grinpad's own message boxes is open: it is what the user must answer, so it
    // comes to the front, and nothing changes under it.
    if (!IsWindowEnabled(Handle())) {
        HWND box = GetLastActivePopup(Handle());
        if (box && box != Handle()) SetForegroundWindow(box);
        return;
    }
    // Inside the hotkey field the chord is what the user types there.
    if (HotKeySummon->Focused()) {
        HotKeySummon->SetHotKey(HotKeyControlValue(FSummonHotKey.Chord()));
        HotKeyChordTyped(FSummonHotKey.Chord());
        return;
    }
    // The window in front is the target, unless it is Grinpad's own (or one of its boxes).
    HWND front = GetForegroundWindow();
    const bool own = front && (front == Handle() || GetAncestor(front, GA_ROOTOWNER) == Handle());
    switch (FHotKeySummon.ChordPressed(CurrentLook(), own, TabSheetMain->PageIndex())) {
    case TChordAction::Summon:
        FHotKeyTarget = front;
        FHotKeyTargetCaption = WindowCaption(front);
        FHotKeyFocus = ActiveControl() ? ActiveControl()->Handle() : nullptr;
        FHotKeyChordModifiers = FSummonHotKey.Chord().Modifiers;
        ShowSummoned();
        // Windows may refuse the switch to the front: Grinpad is then up behind the program
        // that has the keyboard, and says so.
        if (GetForegroundWindow() != Handle()) ShowAnnouncedStatus(SummonBehindStatusText(FHotKeyTargetCaption));
        break;
    case TChordAction::Return: ReturnFromHotKey(); break;
    case TChordAction::FocusOnly: ShowSummoned(); break;
    }
}

void TFormMain::ShowSummoned() {
    // Where the window is: a hidden or minimised one comes back as a tray click brings it.
    const TWindowLook look =
        THotKeySummon::SummonedLook(CurrentLook(), ShowOf(FRestoreState), TabSheetMain->PageIndex());
    if (!IsWindowVisible(Handle()) || IsIconic(Handle()))
        SetWindowState(look.Show == TWindowShow::Maximized ? TWindowState::wsMaximized : TWindowState::wsNormal);
    Show();
    // Above every window for the summon, topmost ones too (a pinned window, Task Manager on
    // top): the user picks a picture on sight. Its own on-top state comes back afterwards.
    if (FHotKeySummon.Active()) RaiseAboveTopmost();
    if (PageControl->ActivePageIndex() != look.Page) {
        PageControl->SetActivePage(TabSheetMain.get());
        PageControlChange(PageControl.get());
    }
    PaintBox->SetFocus();
    if (FHotKeySummon.Active())
        ShowAnnouncedStatus(SummonStatusText(FBoardKeyboard.Current(), FHotKeyTargetCaption, InsertAs()));
}

void TFormMain::RestoreLook(const TWindowLook& look) {
    const auto& pages = PageControl->Pages();
    if (look.Page >= 0 && look.Page < static_cast<int>(pages.size()) && PageControl->ActivePageIndex() != look.Page) {
        PageControl->SetActivePage(pages[static_cast<size_t>(look.Page)]);
        PageControlChange(PageControl.get());
    }
    switch (look.Show) {
    case TWindowShow::Hidden: Hide(); break;
    case TWindowShow::Minimized:
        FHotKeyRestoring = true;
        ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
        FHotKeyRestoring = false;
        break;
    case TWindowShow::Normal:
    case TWindowShow::Maximized: break;  // stays on screen, behind the target (or above it, on top)
    }
    // The control that had the focus has it again when the window is next activated.
    const HWND focus = FHotKeyFocus;
    FHotKeyFocus = nullptr;
    if (focus && IsWindow(focus)) SetActiveControl(TControl::FromHandle(focus));
}

void TFormMain::ReturnFromHotKey() {
    if (!FHotKeySummon.Active()) return;
    const TWindowLook before = FHotKeySummon.End();
    FSummonKeys.Reset();
    const HWND target = FHotKeyTarget;
    FHotKeyTarget = nullptr;
    // Back to its own on-top state while still in front, so that the target comes above it.
    EndRaise();
    // The target comes to the front first: hiding the active window would hand the
    // activation to whatever window is next.
    if (target && IsWindow(target)) BringToFront(target);
    RestoreLook(before);
    ShowOrdinaryStatus();
}

void TFormMain::HotKeyTakenOver() {
    if (!FHotKeySummon.Active()) return;
    FHotKeySummon.Forget();
    FSummonKeys.Reset();
    FHotKeyTarget = nullptr;
    FHotKeyFocus = nullptr;
    // Its own on-top state again, behind the window the user went to.
    EndRaise(GetForegroundWindow());
}

void TFormMain::ShowOrdinaryStatus() {
    FStatusShowsHover = false;
    StatusBar->SetSimpleText(HoverStatusText(FBoardKeyboard.Current(), InsertAs()));
}

void TFormMain::FormDeactivate(TObject*) {
    // The user went to another program: the round trip ends, and Enter copies again.
    if (!FHotKeySummon.Active()) return;
    HotKeyTakenOver();
    ShowOrdinaryStatus();
}

void TFormMain::TypeIntoTarget(int Index) {
    if (!IsEmoticonIndex(Index)) return;
    const HWND target = FHotKeyTarget;
    const std::string caption = FHotKeyTargetCaption;
    const TInsertAs as = InsertAs();
    auto fallBack = [&](TTypeFailure failure) {
        const bool copied = CopyTextToClipboard(Handle(), CopiedText(Index, as));
        ShowAnnouncedStatus(TypeFailedStatusText(Index, caption, failure, copied, as));
    };
    // Grinpad stays in front to say what happened when the text cannot be typed.
    if (!target || !IsWindow(target)) {
        HotKeyTakenOver();
        fallBack(TTypeFailure::TargetGone);
        return;
    }
    if (RefusesInputFromHere(target)) {
        HotKeyTakenOver();
        fallBack(TTypeFailure::TargetRefused);
        return;
    }
    const unsigned chordModifiers = FHotKeyChordModifiers;
    ReturnFromHotKey();
    if (GetForegroundWindow() == GetAncestor(target, GA_ROOT)) SendModifierRelease(chordModifiers);
    if (GetForegroundWindow() == GetAncestor(target, GA_ROOT) && SendTypedText(Widen(CopiedText(Index, as)))) {
        FStatusShowsHover = false;
        StatusBar->SetSimpleText(TypedStatusText(Index, caption, as));
        return;
    }
    // Refused after all: Grinpad comes back to say so (shown first: taking the focus back
    // names the current picture), with the code on the clipboard.
    SetWindowState(FRestoreState);
    Show();
    fallBack(TTypeFailure::TargetRefused);
}

void TFormMain::PaintBoxDblClick(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != TMouseButton::mbLeft || !FHotKeySummon.Active()) return;
    const int index = EmoticonIndexAt(X, Y, PaintBox->ClientWidth(), BoardCellSize(Dpi()));
    if (!IsEmoticonIndex(index)) return;
    const int previous = FBoardKeyboard.Current();
    if (FBoardKeyboard.Select(index)) BoardCurrentChanged(previous);
    FSummonKeys.Clicked(index);
    HotKeyKeysChanged();
}

bool TFormMain::AnnouncementHeld(int X, int Y) {
    // A window that comes up under a pointer that stands still gets a move all the same: an
    // announced text stays until the pointer really moves.
    if (!FAnnouncementHeld) return false;
    POINT at{X, Y};
    ClientToScreen(PaintBox->Handle(), &at);
    if (at.x == FAnnouncedPointer.x && at.y == FAnnouncedPointer.y) return true;
    FAnnouncementHeld = false;
    return false;
}

// ---------------------------------------------------------------------------------------
// The keys of a summon: Enter and Esc act on their release, and typing waits until no
// modifier key is held (see SummonKeys.h).

void TFormMain::HotKeyShortCut(WORD Key, TShiftState Shift, bool& Handled) {
    if (!FHotKeySummon.Active()) return;
    if (Key == VK_RETURN) {
        // Enter types the current picture, whatever modifier keys are held with it (the
        // hotkey's own, still down; Shift+Enter): they are waited for.
        FSummonKeys.KeyDown(TSummonKey::Enter, FBoardKeyboard.Current());
    } else if (Key == VK_ESCAPE && Shift == 0) {
        FSummonKeys.KeyDown(TSummonKey::Escape, FBoardKeyboard.Current());
    } else {
        return;
    }
    Handled = true;
    HotKeyKeysChanged();
}

void TFormMain::HotKeyShortCutRelease(WORD Key, TShiftState, bool& Handled) {
    if (!FHotKeySummon.Active()) return;
    const bool pressKey = Key == VK_RETURN || Key == VK_ESCAPE;
    // While something waits every release is taken: Alt let go after a double click would
    // open the window menu.
    if (!pressKey && !FSummonKeys.Waiting()) return;
    if (Key == VK_RETURN) FSummonKeys.KeyUp(TSummonKey::Enter);
    if (Key == VK_ESCAPE) FSummonKeys.KeyUp(TSummonKey::Escape);
    Handled = true;
    HotKeyKeysChanged();
}

void TFormMain::HotKeyKeysChanged() {
    switch (FSummonKeys.Next(ModifierKeysHeld())) {
    case TSummonStep::Wait: return;
    case TSummonStep::Return: ReturnFromHotKey(); return;
    case TSummonStep::Type: TypeIntoTarget(FSummonKeys.Index()); return;
    }
}

}  // namespace grinpad
