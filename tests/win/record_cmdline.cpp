// Test helper: writes how it was started to the file named by GRINPAD_RECORD_FILE, as
// UTF-16 lines: its own module path, its whole command line, its current directory.
// The file is written under a temporary name and then renamed, so a reader never sees it
// half written.
#include "ScopedHandles.h"

#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return buffer;
}

std::wstring CurrentDirectory()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    buffer.resize(length);
    return buffer;
}

} // namespace

int main()
{
    wchar_t target[32768];
    const DWORD targetLength = GetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", target, 32768);
    if (targetLength == 0 || targetLength >= 32768) {
        return 2;
    }
    const std::wstring finalPath(target, targetLength);
    const std::wstring partPath = finalPath + L".part";
    const std::wstring record = ModulePath() + L"\n" + GetCommandLineW() + L"\n" + CurrentDirectory() + L"\n";

    {
        const grinpad::UniqueHandle file = grinpad::AdoptFileHandle(
            CreateFileW(partPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            return 3;
        }
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(record.size() * sizeof(wchar_t));
        if (!WriteFile(file.get(), record.data(), size, &written, nullptr) || written != size) {
            return 4;
        }
    }
    return MoveFileExW(partPath.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
