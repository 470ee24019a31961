#include "WinText.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace grinpad {

namespace {

int CheckedLength(size_t length)
{
    if (length > static_cast<size_t>(INT_MAX)) {
        throw std::length_error("Text too long to convert");
    }
    return static_cast<int>(length);
}

} // namespace

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int inLength = CheckedLength(utf8.size());
    const int outLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
    if (outLength <= 0) {
        return {};
    }
    std::wstring result(static_cast<size_t>(outLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, result.data(), outLength);
    return result;
}

std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty()) {
        return {};
    }
    const int inLength = CheckedLength(utf16.size());
    const int outLength = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (outLength <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(outLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLength, result.data(), outLength, nullptr, nullptr);
    return result;
}

std::wstring ExecutablePath()
{
    // GetModuleFileNameW truncates silently when the buffer is too small: grow until the
    // answer is shorter than the buffer.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD capacity = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
        if (length == 0) {
            return {};
        }
        if (length < capacity) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768 * 2) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ExecutableFolder()
{
    std::wstring path = ExecutablePath();
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return {};
    }
    path.resize(separator + 1);
    return path;
}

bool FileExists(const std::wstring& path)
{
    if (path.empty()) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace grinpad
