#pragma once
// Whether a downloaded program may run: its Authenticode signature is intact and, when this
// program is signed itself, it comes from the same publisher.

#include <optional>
#include <string>
#include <vector>

namespace grinpad {

// The signer of a file's embedded Authenticode signature, as encoded names.
struct TSignerName {
    std::vector<unsigned char> Subject;
    std::vector<unsigned char> Issuer;
    bool operator==(const TSignerName&) const = default;
};

// The signer certificate's subject and issuer, or nullopt when the file has no readable
// embedded signature. Says nothing about whether the signature is valid.
std::optional<TSignerName> SignerOf(const std::wstring& path);

// WinVerifyTrust with the Authenticode policy, no user interface and no kept state.
// Returns its result (0 when the signature is accepted).
long VerifyAuthenticode(const std::wstring& path);

// True when the file passes VerifyAuthenticode and, if `publisher` is given, its signer
// has the same subject and issuer (a renewed certificate of the same publisher passes).
bool IsTrustedSetup(const std::wstring& path, const std::optional<TSignerName>& publisher);

}  // namespace grinpad
