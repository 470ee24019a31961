#pragma once
// A downloaded setup program, from its creation to its start: saved in a private folder of
// its own, then held so that the file that was verified is the file that starts.

#include <windows.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "ScopedHandles.h"
#include "Trust.h"

namespace grinpad {

// "Unable to create file "<path>"".
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& path);
};

// The temporary folder as the environment names it: TEMP, or TMP when TEMP is empty.
std::string EnvironmentTempFolder();

// What the user is told when the program the system loaded for the setup is not the held file.
extern const char* const SetupNotTheCheckedFileText;

// Removes the folders that earlier updates left in tempFolder (a setup that was started stays
// while it runs): each "Grinpad-" folder of TSetupFile's naming whose files can all be
// deleted. A folder whose setup still runs, or that holds anything else, stays. Returns how
// many went.
int RemoveEarlierSetupFolders(const std::wstring& tempFolder);

class TSetupFile {
public:
    // Creates a new folder with a random name under tempFolder (never one that is already
    // there), for the current user alone, and the file `name` in it, created new and open for
    // writing; nobody else can write to it, replace it or delete it. Throws EFCreateError when
    // either cannot be created, or when the name is no file's name (empty, "..", a device such
    // as "NUL", a control character or a character no file name may hold).
    TSetupFile(const std::wstring& tempFolder, const std::wstring& name);
    // Lets the file go (see Keep).
    ~TSetupFile();
    TSetupFile(const TSetupFile&) = delete;
    TSetupFile& operator=(const TSetupFile&) = delete;

    const std::wstring& Path() const { return path_; }
    const std::wstring& Folder() const { return folder_; }

    // Appends bytes; false when they cannot be written.
    bool Write(const unsigned char* data, std::size_t size);
    // Ends writing and holds the file for reading only, denying writers and deleters, with
    // no moment between in which another program could open it for writing. Throws when
    // another program has it open for writing.
    void Hold();
    bool Held() const { return static_cast<bool>(held_); }
    // WinVerifyTrust through the held handle, and the file version read from the held file's
    // bytes (empty when it has none).
    TTrustVerdict Verify() const;
    std::string Version() const;
    // Starts the held file with the whole command line, in its own folder, without waiting,
    // and lets it go once the process exists: the process is made suspended and runs only when
    // the image the system loaded is the held file. False with the system's error code when it
    // cannot be started; throws SetupNotTheCheckedFileText when another image was loaded.
    bool Start(const std::wstring& commandLine, DWORD* error);
    // Lets the file go; it stays where it is.
    void Keep();
    // Lets the file go and deletes it and its folder.
    void Discard();

private:
    std::wstring folder_;
    std::wstring path_;
    UniqueHandle writer_;
    UniqueHandle held_;
};

}  // namespace grinpad
