#include "Registry.h"

#include "WinText.h"

#include <algorithm>
#include <limits>

namespace grinpad {

namespace {

[[noreturn]] void ThrowInvalidType(std::string_view name)
{
    throw ERegistryException("Invalid registry data type: \"" + std::string(name) + "\"");
}

[[noreturn]] void ThrowWriteFailed(std::string_view name)
{
    throw ERegistryException("Failed to set data for value \"" + std::string(name) + "\"");
}

[[noreturn]] void ThrowReadFailed(std::string_view name, LONG result)
{
    if (result == ERROR_FILE_NOT_FOUND) {
        throw ERegistryException("Registry value \"" + std::string(name) + "\" does not exist");
    }
    throw ERegistryException("Unable to read registry value \"" + std::string(name) + "\"");
}

std::string_view WithoutLeadingBackslash(std::string_view key)
{
    while (!key.empty() && key.front() == '\\') {
        key.remove_prefix(1);
    }
    return key;
}

// The name as the ANSI registry functions must see it to address the same value as the
// Unicode functions do. Value names of the program are plain ASCII and pass unchanged.
std::string AnsiName(std::string_view name)
{
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(name);
    }
    const std::wstring wide = Widen(name);
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), result.data(), length,
                            nullptr, nullptr);
    }
    return result;
}

DWORD CheckedSize(size_t size, std::string_view name)
{
    if (size > std::numeric_limits<DWORD>::max()) {
        ThrowWriteFailed(name);
    }
    return static_cast<DWORD>(size);
}

// Reads a value of an accepted type whole, growing the buffer if it grows meanwhile.
// `query` is RegQueryValueExA or RegQueryValueExW bound to the key and name. Texts are
// accepted as REG_SZ or REG_EXPAND_SZ; the latter is read as it stands, unexpanded.
template <typename Query>
std::vector<uint8_t> ReadTyped(std::string_view name, DWORD acceptedType, Query query)
{
    const auto accepted = [acceptedType](DWORD type) {
        return type == acceptedType || (acceptedType == REG_SZ && type == REG_EXPAND_SZ);
    };
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result = query(&type, nullptr, &size);
    if (result != ERROR_SUCCESS) {
        ThrowReadFailed(name, result);
    }
    if (!accepted(type)) {
        ThrowInvalidType(name);
    }
    std::vector<uint8_t> buffer;
    for (;;) {
        buffer.resize(std::max<DWORD>(size, 1));
        DWORD got = static_cast<DWORD>(buffer.size());
        result = query(&type, buffer.data(), &got);
        if (result == ERROR_MORE_DATA) {
            size = std::max<DWORD>(got, static_cast<DWORD>(buffer.size()) * 2);
            continue;
        }
        if (result != ERROR_SUCCESS) {
            ThrowReadFailed(name, result);
        }
        if (!accepted(type)) {
            ThrowInvalidType(name);
        }
        buffer.resize(got);
        return buffer;
    }
}

TRegistry::TWriteGate& WriteGate()
{
    static TRegistry::TWriteGate gate;
    return gate;
}

// Sets a value unless the write gate refuses it.
LONG SetValue(HKEY key, std::string_view name, auto&& set)
{
    if (WriteGate()) {
        const LONG refused = WriteGate()(name);
        if (refused != ERROR_SUCCESS) {
            return refused;
        }
    }
    return set(key);
}

} // namespace

void TRegistry::SetWriteGate(TWriteGate gate)
{
    WriteGate() = std::move(gate);
}

TRegistry::TRegistry(HKEY rootKey) noexcept : rootKey_(rootKey) {}

bool TRegistry::Open(std::string_view key, bool canCreate, REGSAM access)
{
    const std::wstring path = Widen(WithoutLeadingBackslash(key));
    HKEY opened = nullptr;
    const LONG result = canCreate
        ? RegCreateKeyExW(rootKey_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &opened, nullptr)
        : RegOpenKeyExW(rootKey_, path.c_str(), 0, access, &opened);
    if (result != ERROR_SUCCESS) {
        return false;
    }
    currentKey_.reset(opened);
    currentPath_ = std::string(key);
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key)
{
    return Open(key, false, KEY_READ);
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    return Open(key, canCreate, KEY_READ | KEY_WRITE);
}

void TRegistry::CloseKey() noexcept
{
    currentKey_.reset();
    currentPath_.clear();
}

bool TRegistry::KeyExists(std::string_view key) const
{
    const std::wstring path = Widen(WithoutLeadingBackslash(key));
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExW(rootKey_, path.c_str(), 0, KEY_READ, &opened);
    UniqueHKey owner(opened);
    return result == ERROR_SUCCESS || result == ERROR_ACCESS_DENIED;
}

bool TRegistry::DeleteKey(std::string_view key)
{
    const std::string_view relative = WithoutLeadingBackslash(key);
    if (relative.empty()) {
        return false;
    }
    const std::wstring path = Widen(relative);
    return RegDeleteTreeW(rootKey_, path.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::ValueExists(std::string_view name) const
{
    if (!currentKey_) {
        return false;
    }
    const std::wstring wideName = Widen(name);
    return RegQueryValueExW(currentKey_.get(), wideName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(std::string_view name) const
{
    if (!currentKey_) {
        return TRegDataType::None;
    }
    const std::wstring wideName = Widen(name);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(currentKey_.get(), wideName.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) {
        return TRegDataType::None;
    }
    switch (type) {
    case REG_DWORD:
        return TRegDataType::Integer;
    case REG_SZ:
        return TRegDataType::String;
    case REG_EXPAND_SZ:
        return TRegDataType::ExpandString;
    case REG_BINARY:
        return TRegDataType::Binary;
    default:
        return TRegDataType::Other;
    }
}

int32_t TRegistry::ReadInteger(std::string_view name) const
{
    const std::wstring wideName = Widen(name);
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExW(currentKey_.get(), wideName.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &size);
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
        ThrowReadFailed(name, result);
    }
    if (result == ERROR_MORE_DATA || type != REG_DWORD || size != sizeof(value)) {
        ThrowInvalidType(name);
    }
    return static_cast<int32_t>(value);
}

bool TRegistry::ReadBool(std::string_view name) const
{
    return ReadInteger(name) != 0;
}

std::string TRegistry::ReadString(std::string_view name) const
{
    const std::string ansiName = AnsiName(name);
    HKEY key = currentKey_.get();
    const std::vector<uint8_t> bytes = ReadTyped(name, REG_SZ, [&](DWORD* type, BYTE* data, DWORD* size) {
        return RegQueryValueExA(key, ansiName.c_str(), nullptr, type, data, size);
    });
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

std::wstring TRegistry::ReadStringW(std::string_view name) const
{
    const std::wstring wideName = Widen(name);
    HKEY key = currentKey_.get();
    const std::vector<uint8_t> bytes = ReadTyped(name, REG_SZ, [&](DWORD* type, BYTE* data, DWORD* size) {
        return RegQueryValueExW(key, wideName.c_str(), nullptr, type, data, size);
    });
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::copy_n(bytes.begin(), text.size() * sizeof(wchar_t), reinterpret_cast<uint8_t*>(text.data()));
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos) {
        text.resize(end);
    }
    return text;
}

std::vector<uint8_t> TRegistry::ReadBinaryData(std::string_view name) const
{
    const std::wstring wideName = Widen(name);
    HKEY key = currentKey_.get();
    return ReadTyped(name, REG_BINARY, [&](DWORD* type, BYTE* data, DWORD* size) {
        return RegQueryValueExW(key, wideName.c_str(), nullptr, type, data, size);
    });
}

void TRegistry::WriteInteger(std::string_view name, int32_t value)
{
    const std::wstring wideName = Widen(name);
    const DWORD data = static_cast<DWORD>(value);
    if (SetValue(currentKey_.get(), name, [&](HKEY key) {
            return RegSetValueExW(key, wideName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                  sizeof(data));
        }) != ERROR_SUCCESS) {
        ThrowWriteFailed(name);
    }
}

void TRegistry::WriteBool(std::string_view name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    const std::string ansiName = AnsiName(name);
    const std::string terminated(value); // c_str() supplies the terminating NUL
    const DWORD size = CheckedSize(terminated.size() + 1, name);
    if (SetValue(currentKey_.get(), name, [&](HKEY key) {
            return RegSetValueExA(key, ansiName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()),
                                  size);
        }) != ERROR_SUCCESS) {
        ThrowWriteFailed(name);
    }
}

void TRegistry::WriteStringW(std::string_view name, std::wstring_view value)
{
    const std::wstring wideName = Widen(name);
    const std::wstring terminated(value);
    const DWORD size = CheckedSize((terminated.size() + 1) * sizeof(wchar_t), name);
    if (SetValue(currentKey_.get(), name, [&](HKEY key) {
            return RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()),
                                  size);
        }) != ERROR_SUCCESS) {
        ThrowWriteFailed(name);
    }
}

void TRegistry::WriteBinaryData(std::string_view name, std::span<const uint8_t> data)
{
    const std::wstring wideName = Widen(name);
    const DWORD size = CheckedSize(data.size(), name);
    static const BYTE empty = 0;
    const BYTE* bytes = data.empty() ? &empty : data.data();
    if (SetValue(currentKey_.get(), name,
                 [&](HKEY key) { return RegSetValueExW(key, wideName.c_str(), 0, REG_BINARY, bytes, size); }) !=
        ERROR_SUCCESS) {
        ThrowWriteFailed(name);
    }
}

bool TRegistry::DeleteValue(std::string_view name)
{
    if (!currentKey_) {
        return false;
    }
    const std::wstring wideName = Widen(name);
    const LONG result = RegDeleteValueW(currentKey_.get(), wideName.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

} // namespace grinpad
