// The program entry: start-up, single instance, and the message loop.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "AppVersion.h"
#include "Application.h"
#include "DragDropWin32.h"
#include "UniqueInstance.h"
#include "MainForm.h"
#include "PublisherPins.h"
#include "RunGuarded.h"
#include "SetupFile.h"
#include "StartupProfile.h"
#include "UpdatePorts.h"
#include "UpdatePrefetch.h"
#include "WinText.h"

using namespace grinpad;

namespace {

std::vector<std::wstring> CommandLineParameters() {
    std::vector<std::wstring> parameters;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return parameters;
    for (int i = 1; i < count; ++i) parameters.emplace_back(args[i]);
    LocalFree(args);
    return parameters;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A program that users run from their Downloads folder loads DLLs from system32 only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    profile::Start();

    return RunGuarded([] {
        AppVersion = GetAppVersion();
        profile::Mark("version read");
        const bool startIconized = ReadStartIconized();
        profile::Mark("start-iconized setting read");

        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
        profile::Mark("common controls initialised");
        Application().Title = "Grinpad";
        if (startIconized) Application().ShowMainForm = false;

        // One running copy per executable name: a later copy hands its parameters to the
        // running one, which brings its window back, and ends without a window of its own.
        const std::wstring identity = TUniqueInstance::Identity({});
        if (!TUniqueInstance::ClaimIdentity(identity)) {
            TUniqueInstance::NotifyRunningInstance(identity, CommandLineParameters());
            return 0;
        }
        profile::Mark("single instance claimed");
        // Setups that earlier updates started stay in the temporary folder while they run; the
        // next start removes what is no longer in use. A build without a pin keeps the setups
        // it saved for the user, as it said.
        if (!PublisherKeyPins().empty()) RemoveEarlierSetupFolders(Widen(EnvironmentTempFolder()));
        // The running copy: the check at start, when the settings ask for one, begins now.
        if (PrefetchWanted()) {
            StartUpdatePrefetch(StoredUpdateAddress(), UpdateCheckLimits.Information);
            profile::Mark("update information: fetch ahead started");
        }

        // Module initialisation: OLE for the drag-and-drop layer (the emoticon codes are
        // constant). The copy that only hands its parameters on does without.
        OleSession ole;
        profile::Mark("OLE initialised");

        auto form = std::make_unique<TFormMain>();
        DropUpdatePrefetch();  // only the check at start takes it
        Application().MainForm = form.get();
        profile::Mark("main window created (FormCreate done)");
        const int exitCode = Application().Run();
        Application().MainForm = nullptr;
        form.reset();
        // No fetch ahead outlives the program's own code.
        DropUpdatePrefetch();
        return exitCode;
    });
}
