#include "DataProtection.h"

#include "ScopedHandles.h"

#include <windows.h>
#include <wincrypt.h>

#include <limits>
#include <memory>
#include <string>

namespace grinpad {

namespace {

// Wipes and frees a block that CryptUnprotectData allocated for its plain text.
struct PlainBlockFreer {
    DWORD size;
    void operator()(BYTE* data) const noexcept
    {
        if (data) {
            SecureZeroMemory(data, size);
            LocalFree(data);
        }
    }
};

} // namespace

std::vector<uint8_t> ProtectText(std::string_view utf8)
{
    if (utf8.size() > std::numeric_limits<DWORD>::max()) {
        throw EDataProtectionError("Text too long to protect");
    }
    DATA_BLOB plain{};
    plain.cbData = static_cast<DWORD>(utf8.size());
    // The input is only read; the interface merely lacks const.
    static BYTE empty = 0;
    plain.pbData = utf8.empty() ? &empty : reinterpret_cast<BYTE*>(const_cast<char*>(utf8.data()));
    DATA_BLOB sealed{};
    if (!CryptProtectData(&plain, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed)) {
        throw EDataProtectionError("Unable to protect data (error " + std::to_string(GetLastError()) + ")");
    }
    const UniqueLocal<BYTE> owner(sealed.pbData);
    return std::vector<uint8_t>(sealed.pbData, sealed.pbData + sealed.cbData);
}

std::optional<std::string> UnprotectText(std::span<const uint8_t> protectedData)
{
    if (protectedData.empty() || protectedData.size() > std::numeric_limits<DWORD>::max()) {
        return std::nullopt;
    }
    DATA_BLOB sealed{};
    sealed.cbData = static_cast<DWORD>(protectedData.size());
    sealed.pbData = const_cast<BYTE*>(protectedData.data());
    DATA_BLOB plain{};
    if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) {
        return std::nullopt;
    }
    const std::unique_ptr<BYTE, PlainBlockFreer> owner(plain.pbData, PlainBlockFreer{plain.cbData});
    return std::string(reinterpret_cast<const char*>(plain.pbData), plain.cbData);
}

} // namespace grinpad
