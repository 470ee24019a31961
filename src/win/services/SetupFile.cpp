#include "SetupFile.h"

#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "FileNames.h"
#include "ImageVersion.h"
#include "ProcessStart.h"
#include "UpdateCheck.h"
#include "WinText.h"

namespace grinpad {

namespace {

// A path as a message shows it: a control character (a zero byte, say) would cut the text or
// change what it looks like, so each stands as U+FFFD.
std::string ShownPath(const std::string& path) {
    std::string shown;
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            shown += "\xEF\xBF\xBD";
        else
            shown += c;
    }
    return shown;
}

}  // namespace

EFCreateError::EFCreateError(const std::string& path)
    : std::runtime_error("Unable to create file \"" + ShownPath(path) + "\"") {}

const char* const SetupNotTheCheckedFileText =
    "The program that would have started is not the downloaded setup that was checked, so it was not started.";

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
    // A control character cuts the name short (a zero byte ends it for the file system and for
    // the command line) or is no part of any file's name; nor are these.
    for (const wchar_t c : name)
        if (c < 0x20 || c == 0x7F || std::wstring_view(L"<>\"|?*").find(c) != std::wstring_view::npos) return false;
    // A name such as "NUL" or "com1.exe" names a device in any folder: what is written there
    // is no file.
    return !IsReservedDeviceName(Narrow(name));
}

// Security that lets the current user alone in, not taken from the folder above (a protected
// list), and handed down to what is made inside: nobody else can list, read, plant or replace
// anything in the setup's folder.
class TOwnerOnlySecurity {
public:
    TOwnerOnlySecurity() {
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return;
        const UniqueHandle token(rawToken);
        DWORD size = 0;
        GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
        if (size == 0) return;
        user_.resize((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        if (!GetTokenInformation(token.get(), TokenUser, user_.data(), size, &size)) return;
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
        acl_.resize((aclSize + sizeof(DWORD) - 1) / sizeof(DWORD));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return;
        attributes_ = {sizeof(attributes_), &descriptor_, FALSE};
        ready_ = true;
    }
    // Nothing when the security could not be made: then no folder is made either.
    SECURITY_ATTRIBUTES* Attributes() { return ready_ ? &attributes_ : nullptr; }

private:
    std::vector<DWORD> user_, acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

// Folders of earlier updates are "Grinpad-" and 16 hexadecimal digits, as RandomFolderName
// makes them.
bool IsSetupFolderName(std::wstring_view name) {
    constexpr std::wstring_view prefix = L"Grinpad-";
    if (name.size() != prefix.size() + 16 || name.substr(0, prefix.size()) != prefix) return false;
    return name.find_first_not_of(L"0123456789abcdef", prefix.size()) == std::wstring_view::npos;
}

}  // namespace

int RemoveEarlierSetupFolders(const std::wstring& tempFolder) {
    const std::wstring parent = Widen(TempFolderWithDelimiter(Narrow(tempFolder)));
    if (parent.empty()) return 0;
    int removed = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((parent + L"Grinpad-*").c_str(), FindExInfoBasic, &found, FindExSearchLimitToDirectories,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !IsSetupFolderName(found.cFileName))
            continue;
        const std::wstring folder = parent + found.cFileName;
        // Its files: a setup still running (or a file someone holds) cannot be deleted, and
        // then the folder stays for another time. Nothing below a folder inside is touched.
        WIN32_FIND_DATAW inside;
        HANDLE files = FindFirstFileW((folder + L"\\*").c_str(), &inside);
        if (files != INVALID_HANDLE_VALUE) {
            do {
                if (!(inside.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((folder + L"\\" + inside.cFileName).c_str());
            } while (FindNextFileW(files, &inside));
            FindClose(files);
        }
        if (RemoveDirectoryW(folder.c_str())) ++removed;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return removed;
}

TSetupFile::TSetupFile(const std::wstring& tempFolder, const std::wstring& name) {
    std::wstring parent = tempFolder;
    if (parent.empty()) {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length > 0 && length <= MAX_PATH) parent.assign(temp, length);
    }
    parent = Widen(TempFolderWithDelimiter(Narrow(parent)));
    // A folder of its own, made new and for this user alone: nothing planted beforehand can be
    // next to the setup when it runs, no link laid in advance is followed, and nobody else
    // can reach what is in it.
    TOwnerOnlySecurity security;
    if (!security.Attributes()) throw EFCreateError(Narrow(parent + name));
    for (int attempt = 0; attempt < 16 && folder_.empty(); ++attempt) {
        const std::wstring folder = parent + RandomFolderName();
        if (CreateDirectoryW(folder.c_str(), security.Attributes())) {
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
    // Read through the hold, from the bytes that were verified.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(held_.get(), &size) || size.QuadPart <= 0) return {};
    const UniqueHandle mapping(CreateFileMappingW(held_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return {};
    const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (!view) return {};
    const std::optional<std::string> version =
        ImageFileVersion({static_cast<const char*>(view), static_cast<std::size_t>(size.QuadPart)});
    UnmapViewOfFile(view);
    return version.value_or("");
}

bool TSetupFile::Start(const std::wstring& commandLine, DWORD* error) {
    if (!held_) throw std::logic_error("The setup file is not held");
    // The loader opens it for reading and running, which the hold allows. The setup runs in
    // its own folder, and only once the image the system loaded is known to be the held file.
    const TStartResult result = StartHeldProcess(path_, commandLine, folder_, held_.get(), error);
    held_.reset();
    if (result == TStartResult::OtherImage) throw std::runtime_error(SetupNotTheCheckedFileText);
    return result == TStartResult::Started;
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
