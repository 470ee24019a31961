#pragma once
// Registry accessor: one key of one root open at a time, closed by CloseKey, by opening
// another key, or when the accessor goes away.
//
// Key paths and value names are UTF-8 and relative to the root key (a leading backslash is
// allowed). Texts are kept in their 8-bit form: WriteString and ReadString go through the
// ANSI registry functions and pass the program's UTF-8 bytes unchanged, so values written by
// earlier versions of the program read back exactly as they were stored. Values that other
// programs read as Unicode, such as the system's Run entry, use WriteStringW and ReadStringW.

#include "ScopedHandles.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grinpad {

// Raised by the accessor: a value of the wrong type ("Invalid registry data type: "Name""),
// a failed write ("Failed to set data for value "Name""), a missing value on read.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TRegDataType {
    None,    // no such value, or no key open
    Integer, // REG_DWORD
    String,  // REG_SZ
    ExpandString, // REG_EXPAND_SZ, read as it stands (nothing is expanded)
    Binary,  // REG_BINARY
    Other,   // any other type, REG_EXPAND_SZ and REG_MULTI_SZ among them
};

class TRegistry {
public:
    explicit TRegistry(HKEY rootKey = HKEY_CURRENT_USER) noexcept;
    ~TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const noexcept { return rootKey_; }
    // The open key, or null.
    HKEY CurrentKey() const noexcept { return currentKey_.get(); }
    // Path of the open key as it was given, or empty.
    const std::string& CurrentPath() const noexcept { return currentPath_; }

    // Opens an existing key for reading; never creates one. On failure the key that was open
    // stays open.
    bool OpenKeyReadOnly(std::string_view key);
    // Opens a key for reading and writing, creating it (and missing parents) when canCreate.
    bool OpenKey(std::string_view key, bool canCreate);
    void CloseKey() noexcept;

    bool KeyExists(std::string_view key) const;
    // Deletes the key with all its values and subkeys. False when it could not be deleted
    // (missing, in use by nothing else but denied, or an empty path).
    bool DeleteKey(std::string_view key);

    // Value operations act on the open key.
    bool ValueExists(std::string_view name) const;
    TRegDataType GetDataType(std::string_view name) const;

    // REG_DWORD only.
    int32_t ReadInteger(std::string_view name) const;
    // REG_DWORD only; any value but 0 is true.
    bool ReadBool(std::string_view name) const;
    // REG_SZ only (REG_EXPAND_SZ is refused), through the ANSI functions. The text ends at
    // its first NUL; a value stored without a terminator is read whole.
    std::string ReadString(std::string_view name) const;
    // REG_SZ only, through the Unicode functions, returned as UTF-16.
    std::wstring ReadStringW(std::string_view name) const;
    // REG_BINARY only.
    std::vector<uint8_t> ReadBinaryData(std::string_view name) const;

    void WriteInteger(std::string_view name, int32_t value);
    // Stored as 1 or 0.
    void WriteBool(std::string_view name, bool value);
    // REG_SZ through the ANSI functions: the UTF-8 bytes are passed unchanged.
    void WriteString(std::string_view name, std::string_view value);
    // REG_SZ through the Unicode functions.
    void WriteStringW(std::string_view name, std::wstring_view value);
    void WriteBinaryData(std::string_view name, std::span<const uint8_t> data);

    // True when the value is gone afterwards; a value that did not exist is no error.
    bool DeleteValue(std::string_view name);

    // Every value write asks this function first, with the value's name; an answer other
    // than ERROR_SUCCESS refuses the write as the system would. It lets tests record the
    // order of writes and refuse one, as a key made read-only by a policy does.
    using TWriteGate = std::function<LONG(std::string_view name)>;
    static void SetWriteGate(TWriteGate gate);

private:
    bool Open(std::string_view key, bool canCreate, REGSAM access);

    HKEY rootKey_;
    UniqueHKey currentKey_;
    std::string currentPath_;
};

} // namespace grinpad
