#pragma once
// Whether a downloaded program may run: Windows' trust verification of its Authenticode
// signature, and the key of the certificate that verification checked, for comparison
// with the publisher's pinned keys.

#include <windows.h>

#include <string>
#include <vector>

namespace grinpad {

struct TTrustVerdict {
    // WinVerifyTrust's result: 0 when it accepts the signature.
    long Result = -1;
    // SHA-256 of the SubjectPublicKeyInfo of the signer's certificate as WinVerifyTrust
    // checked it, in lower-case hexadecimal; empty when it accepted nothing.
    std::string KeyPin;
};

// WinVerifyTrust with the Authenticode policy on the open file (read through the handle;
// path names it), no user interface and no revocation check. The signer's certificate is
// taken from the verification's own state, so the key is that of the certificate checked.
TTrustVerdict VerifyFileSignature(HANDLE file, const std::wstring& path);

// The pin of a DER-encoded SubjectPublicKeyInfo: its SHA-256 in lower-case hexadecimal.
std::string PublicKeyPin(const std::vector<unsigned char>& subjectPublicKeyInfo);

}  // namespace grinpad
