#pragma once
// TFormMain: the program's one window, its components and its event handlers.

#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BoardKeyboard.h"
#include "Controls.h"
#include "GlobalHotKey.h"
#include "HotKeySummon.h"
#include "InsertAs.h"
#include "NativeDnD.h"
#include "ScrollingTextControl.h"
#include "SettingsSchema.h"
#include "SummonKeys.h"
#include "UniqueInstance.h"

namespace grinpad {

class TBoardPainter;

// The nine texts the executable keeps enciphered; FormCreate deciphers them.
extern std::string AboutHeadingText;
extern std::string AboutVersionFormat;
extern std::string AboutPlatformFormat;
extern std::string AboutDateFormat;
extern std::string AboutLabelFirst;
extern std::string AboutLabelSecond;
extern std::string AboutLinkTarget;
extern std::string UpdateUrlHead;
extern std::string UpdateUrlTail;

// Windows' end-of-session query, as an event of its own.
class TApplicationProperties : public TObject {
public:
    std::function<void(bool& Cancel)> OnQueryEndSession;
};

class TBoardAccessible;

class TFormMain : public TForm {
public:
    TFormMain();
    ~TFormMain() override;

    // Top level.
    std::unique_ptr<TStatusBar> StatusBar;
    std::unique_ptr<TPanel> Panel1;
    std::unique_ptr<TPageControl> PageControl;
    std::unique_ptr<TLabel> LabelAbout;
    std::unique_ptr<TTabSheet> TabSheetMain;
    std::unique_ptr<TTabSheet> TabSheetTools;
    std::unique_ptr<TTabSheet> TabSheetAbout;
    // Main page.
    std::unique_ptr<TPaintBox> PaintBox;
    // Tools page.
    std::unique_ptr<TGroupBox> GroupBoxOptions;
    std::unique_ptr<TPanel> PanelLeft;
    std::unique_ptr<TGroupBox> GroupBoxNetwork;
    std::unique_ptr<TGroupBox> GroupBoxUpdate;
    std::unique_ptr<TGroupBox> GroupBoxWindow;
    std::unique_ptr<TGroupBox> GroupBoxUninstall;
    std::unique_ptr<TListBox> ListBoxTools;
    std::unique_ptr<TButton> ButtonSave;
    std::unique_ptr<TButton> ButtonCancel;
    std::unique_ptr<TButton> ButtonReset;
    std::unique_ptr<TCheckBox> CheckBoxAutoRun;
    std::unique_ptr<TCheckBox> CheckBoxUseProxy;
    std::unique_ptr<TButton> ButtonDetectIEProxy;
    std::unique_ptr<TLabeledEdit> EditProxyHost;
    std::unique_ptr<TLabeledEdit> EditProxyPort;
    std::unique_ptr<TLabeledEdit> EditProxyUser;
    std::unique_ptr<TLabeledEdit> EditProxyPass;
    std::unique_ptr<TCheckBox> CheckBoxAutoUpdate;
    std::unique_ptr<TButton> ButtonCheckNow;
    std::unique_ptr<TLabel> LabelUpdate;
    std::unique_ptr<TCheckBox> CheckBoxAlwaysOnTop;
    std::unique_ptr<TCheckBox> CheckBoxHideOnMinimize;
    std::unique_ptr<TCheckBox> CheckBoxStartIconized;
    std::unique_ptr<TCheckBox> CheckBoxSnapToGrid;
    std::unique_ptr<TButton> ButtonUninstallNow;
    std::unique_ptr<TLabel> Label2;
    // Tools page: the summon hotkey, a group of its own after the others.
    std::unique_ptr<TGroupBox> GroupBoxHotKey;
    std::unique_ptr<TCheckBox> CheckBoxUseHotKey;
    std::unique_ptr<TLabel> LabelSummonHotKey;
    std::unique_ptr<THotKey> HotKeySummon;
    std::unique_ptr<TLabel> LabelHotKey;
    // Tools page: what a picture is handed over as, a group of its own after the hotkey's.
    std::unique_ptr<TGroupBox> GroupBoxInsertAs;
    std::unique_ptr<TRadioButton> RadioButtonInsertCode;
    std::unique_ptr<TRadioButton> RadioButtonInsertEmoji;
    std::unique_ptr<TLabel> LabelInsertAs;
    // About page.
    std::unique_ptr<TImage> ImageAbout;
    // Non-visual components.
    std::unique_ptr<TTrayIcon> TrayIcon;
    std::unique_ptr<TApplicationProperties> ApplicationProperties;
    std::unique_ptr<TUniqueInstance> UniqueInstance;
    std::unique_ptr<TImageList> ImageList;
    std::unique_ptr<TNativeDragSource> NativeDragSource;

    // Window lifecycle.
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormPaint(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormWindowStateChange(TObject* Sender);
    // The window moved to a screen of another DPI (the controls layer has scaled the layout).
    void FormDpiChanged(TObject* Sender);
    void TrayIconClick(TObject* Sender);
    void ApplicationPropertiesQueryEndSession(bool& Cancel);
    void UniqueInstanceOtherInstance(TObject* Sender, int ParamCount, const std::vector<std::string>& Parameters);

    // Emoticon board.
    void PaintBoxPaint(TObject* Sender);
    void PaintBoxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void NativeDragSourceDragGetStringData(TObject* Sender, std::string& StringData);
    // The 8-bit text of a drag (CF_TEXT): "(" + code + ")" in either mode, the one text that
    // every code page holds.
    void NativeDragSourceDragGetEightBitStringData(TObject* Sender, std::string& StringData);

    // The board by keyboard and for screen readers; copy as a second path beside the drag.
    void PaintBoxEnter(TObject* Sender);
    void PaintBoxExit(TObject* Sender);
    void PaintBoxKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void PaintBoxKeyPress(TObject* Sender, char32_t& Key);
    void PaintBoxMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxContextPopup(TObject* Sender, POINT MousePos, bool& Handled);
    LRESULT PaintBoxGetObject(DWORD Flags, LONG ObjectId);
    void FormShortCut(WORD Key, TShiftState Shift, bool& Handled);
    // The picture the keyboard has made current; NoEmoticon before the board first had the focus.
    int CurrentEmoticon() const { return FBoardKeyboard.Current(); }
    // Puts "(" + code + ")", or the emoji, on the clipboard and says so in the status bar.
    bool CopyEmoticon(int Index);
    // What pictures are handed over as: the Tools page's choice, in effect at once.
    TInsertAs InsertAs() const;

    // About page and link label.
    void PageControlChange(TObject* Sender);
    void LabelAboutClick(TObject* Sender);
    void LabelAboutMouseEnter(TObject* Sender);
    void LabelAboutMouseLeave(TObject* Sender);

    // Tools page.
    void ListBoxToolsSelectionChange(TObject* Sender);
    void ButtonSaveClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonResetClick(TObject* Sender);
    void CheckBoxAutoRunChange(TObject* Sender);
    void CheckBoxAlwaysOnTopChange(TObject* Sender);
    void CheckBoxUseProxyChange(TObject* Sender);
    void ButtonUninstallNowClick(TObject* Sender);
    void ButtonDetectIEProxyClick(TObject* Sender);
    void ButtonCheckNowClick(TObject* Sender);
    void RadioButtonInsertEmojiChange(TObject* Sender);

    // Summon by hotkey: the chord brings the window up over the program in front, with the
    // board focused; Enter or a double click types the code into that program, Esc or the
    // chord again goes back to it. The window returns to the state it was in each time.
    void FormHotKey(int Id);
    void FormDeactivate(TObject* Sender);
    void CheckBoxUseHotKeyChange(TObject* Sender);
    void HotKeySummonChange(TObject* Sender);
    void HotKeySummonExit(TObject* Sender);
    void HotKeyShortCut(WORD Key, TShiftState Shift, bool& Handled);
    void HotKeyShortCutRelease(WORD Key, TShiftState Shift, bool& Handled);
    void PaintBoxDblClick(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    static constexpr int SummonHotKeyId = 1;
    bool Summoned() const { return FHotKeySummon.Active(); }
    HWND HotKeyTarget() const { return FHotKeyTarget; }
    bool HotKeyRegistered() const { return FSummonHotKey.Registered(); }

    // Settings store.
    void LoadSettings(bool ApplyBounds);
    void SaveSettings();
    void ResetSettings();

    // State, for the program's other parts and for tests.
    bool SkipCloseConfirm() const { return FSkipCloseConfirm; }
    TWindowState RestoreState() const { return FRestoreState; }
    // The About page's scrolling credits while that page is current; null otherwise.
    TScrollingText* ScrollingText() const { return FScrollingText.get(); }

private:

    void BuildLayout();
    void BindEvents();
    // Shows a stored InsertAs number on the Tools page.
    void ShowInsertAs(std::uint32_t stored);
    void SetDragThresholdForDpi();
    // The About page's picture for the window's DPI.
    std::unique_ptr<TPicture> AboutPicture() const;
    // The check box that shows an option.
    TCheckBox& OptionCheckBox(settings::TOption option) const;
    // Repaints the focus mark, names the current picture and tells accessibility clients.
    void BoardCurrentChanged(int previous);
    void InvalidateBoardCell(int index);

    // Keeps the board's picture between paints.
    std::unique_ptr<TBoardPainter> boardPainter_;

    bool FSkipCloseConfirm = false;
    // An update check is running.
    bool FCheckingForUpdate = false;
    // Whether the stored bounds and options reached the window in full. A load stopped by a
    // damaged value leaves the rest of its group as designed, not as stored: saving that
    // group then would write over the user's good values, so it is saved only once the
    // user saves on purpose (or a later load succeeds).
    bool FBoundsLoaded = true;
    bool FOptionsLoaded = true;
    // A stored InsertAs number that no choice stands for: shown as the code, and stored back
    // as it was until the user saves the Tools page or makes the choice.
    std::optional<std::uint32_t> FInsertAsKept;
    TWindowState FRestoreState = TWindowState::wsNormal;
    std::unique_ptr<TScrollingText> FScrollingText;
    TBoardKeyboard FBoardKeyboard;
    Microsoft::WRL::ComPtr<TBoardAccessible> FBoardAccessible;
    // Whether the status bar names the hovered picture (and not a keyboard move or a copy).
    bool FStatusShowsHover = true;

    // Summon by hotkey.
    TWindowLook CurrentLook() const;
    void ApplyHotKey();
    // The chord in use as the Tools page says it: off, ready, in use, or what is wrong with it.
    std::string HotKeyStateText() const;
    // A chord the user pressed in the hotkey field (or the hotkey pressed there).
    void HotKeyChordTyped(THotKeyChord chord);
    void SayHotKeyProblem(const std::string& Text);
    void SetUseHotKeyLoaded(bool on);
    void ShowSummoned();
    void ReturnFromHotKey();
    void RestoreLook(const TWindowLook& look);
    void HotKeyTakenOver();
    bool AnnouncementHeld(int X, int Y);
    void TypeIntoTarget(int Index);
    // The keys of a summon changed: types, goes back, or waits for the keys to be let go.
    void HotKeyKeysChanged();
    // The status text of the board when nothing is summoned: the current picture's.
    void ShowOrdinaryStatus();
    // A status text that screen readers are told to read.
    void ShowAnnouncedStatus(const std::string& Text);
    THotKeySummon FHotKeySummon;
    HWND FHotKeyTarget = nullptr;
    std::string FHotKeyTargetCaption;
    TGlobalHotKey FSummonHotKey;
    // The chord in use, in its stored form: as loaded, or as last chosen in the hotkey field.
    std::uint32_t FHotKeyValue = settings::HotKeyDefault;
    // The HotKey number as stored, written back as it is until the user saves another.
    std::uint32_t FHotKeyStored = settings::HotKeyDefault;
    TSummonKeys FSummonKeys;
    // The window that had the keyboard focus before the summon; it gets it back.
    HWND FHotKeyFocus = nullptr;
    // The modifiers of the chord that summoned: the target saw them go down.
    unsigned FHotKeyChordModifiers = 0;
    bool FHotKeyRestoring = false;
    // An announced status text and where the pointer stood when it was shown.
    bool FAnnouncementHeld = false;
    POINT FAnnouncedPointer{};
};

// The one main window, set before its creation handler runs.
extern TFormMain* FormMain;

}  // namespace grinpad
