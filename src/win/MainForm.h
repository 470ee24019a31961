#pragma once
// TFormMain: the program's one window, its components and its event handlers.

#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "NativeDnD.h"
#include "SettingsSchema.h"
#include "UniqueInstance.h"

namespace grinpad {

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
    void TrayIconClick(TObject* Sender);
    void ApplicationPropertiesQueryEndSession(bool& Cancel);
    void UniqueInstanceOtherInstance(TObject* Sender, int ParamCount, const std::vector<std::string>& Parameters);

    // Emoticon board.
    void PaintBoxPaint(TObject* Sender);
    void PaintBoxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void NativeDragSourceDragGetStringData(TObject* Sender, std::string& StringData);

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

    // Settings store.
    void LoadSettings(bool ApplyBounds);
    void SaveSettings();
    void ResetSettings();

    // State, for the program's other parts and for tests.
    bool SkipCloseConfirm() const { return FSkipCloseConfirm; }
    TWindowState RestoreState() const { return FRestoreState; }
    TObject* ScrollingText() const { return FScrollingText; }

private:
    friend class TFormUpdatePorts;  // the update check ends the program without the close question

    void BuildLayout();
    void BindEvents();
    // The check box that shows an option.
    TCheckBox& OptionCheckBox(settings::TOption option) const;

    bool FSkipCloseConfirm = false;
    TWindowState FRestoreState = TWindowState::wsNormal;
    TObject* FScrollingText = nullptr;
};

// The one main window, set before its creation handler runs.
extern TFormMain* FormMain;

}  // namespace grinpad
