#include "SetupFile.h"

#include <bcrypt.h>

#include <algorithm>

#include "AppVersion.h"
#include "FileNames.h"
#include "ProcessStart.h"
#include "UpdateCheck.h"
#include "WinText.h"

namespace grinpad {

EFCreateError::EFCreateError(const std::string& path) : std::runtime_error("Unable to create file \"" + path + "\"") {}

std::string EnvironmentTempFolder() {
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
        const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
        if (length <= 1) continue;
        std::wstring value(length, L'\0');
        const DWORD got = GetEnvironmentVariableW(name, value.data(), length);
        if (got == 0 || got >= length) continue;
        value.resize(got);
        return Narrow(value);
    }
    return {};
}

namespace {

// "Grinpad-" and 16 random hexadecimal digits.
std::wstring RandomFolderName() {
    unsigned char bytes[8] = {};
    if (BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw std::runtime_error("No random numbers for a folder name");
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = L"Grinpad-";
    for (const unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
}

bool IsFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return false;
    // A name such as "NUL" or "com1.exe" names a device in any folder: what is written there
    // is no file.
    return !IsReservedDeviceName(Narrow(name));
}

}  // namespace

TSetupFile::TSetupFile(const std::wstring& tempFolder, const std::wstring& name) {
    std::wstring parent = tempFolder;
    if (parent.empty()) {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length > 0 && length <= MAX_PATH) parent.assign(temp, length);
    }
    parent = Widen(TempFolderWithDelimiter(Narrow(parent)));
    // A folder of its own, made new: nothing planted beforehand can be next to the setup
    // when it runs, and no link laid in advance is followed.
    for (int attempt = 0; attempt < 16 && folder_.empty(); ++attempt) {
        const std::wstring folder = parent + RandomFolderName();
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            folder_ = folder;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw EFCreateError(Narrow(folder + L"\\" + name));
        }
    }
    if (folder_.empty()) throw EFCreateError(Narrow(parent + name));
    path_ = folder_ + L"\\" + name;
    // Readers may look while it is written; nobody may write, replace or delete it.
    if (IsFileName(name))
        writer_ = AdoptFileHandle(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writer_ || GetFileType(writer_.get()) != FILE_TYPE_DISK) {
        const std::string path = Narrow(path_);
        const bool created = static_cast<bool>(writer_);
        writer_.reset();
        if (created) DeleteFileW(path_.c_str());
        RemoveDirectoryW(folder_.c_str());
        throw EFCreateError(path);
    }
}

TSetupFile::~TSetupFile() = default;

bool TSetupFile::Write(const unsigned char* data, std::size_t size) {
    if (!writer_) return false;
    std::size_t written = 0;
    while (written < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(writer_.get(), data + written, chunk, &done, nullptr) || done == 0) return false;
        written += done;
    }
    return true;
}

void TSetupFile::Hold() {
    if (!writer_) throw std::logic_error("The setup file is not open for writing");
    // From the writer to a reader that still lets the writer be, then the writer closed,
    // then to a reader that lets nobody write. Each new handle is opened from the one before,
    // so it is the same file, and none of them lets the file be deleted or renamed. The last
    // one opens only when nobody holds the file for writing; whatever the file is then, it
    // stays so until it is let go, and only then is it verified.
    UniqueHandle bridge =
        AdoptFileHandle(ReOpenFile(writer_.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    if (!bridge) throw std::runtime_error("The downloaded setup could not be opened for reading");
    writer_.reset();
    held_ = AdoptFileHandle(ReOpenFile(bridge.get(), GENERIC_READ, FILE_SHARE_READ, 0));
    if (!held_) throw std::runtime_error("The downloaded setup is in use by another program, so it was not started.");
}

TTrustVerdict TSetupFile::Verify() const {
    if (!held_) throw std::logic_error("The setup file is not held");
    return VerifyFileSignature(held_.get(), path_);
}

std::string TSetupFile::Version() const {
    if (!held_) throw std::logic_error("The setup file is not held");
    // Read by name: while it is held, the name can only mean this file.
    return GetAppVersion(path_);
}

bool TSetupFile::Start(const std::wstring& commandLine, DWORD* error) {
    if (!held_) throw std::logic_error("The setup file is not held");
    // The loader opens it for reading and running, which the hold allows.
    const bool started = StartProcess(path_, commandLine, error);
    held_.reset();
    return started;
}

void TSetupFile::Keep() {
    writer_.reset();
    held_.reset();
}

void TSetupFile::Discard() {
    Keep();
    DeleteFileW(path_.c_str());
    RemoveDirectoryW(folder_.c_str());
}

}  // namespace grinpad
