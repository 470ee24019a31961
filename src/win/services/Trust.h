#pragma once
// Whether a downloaded program may run: Windows' trust verification of its Authenticode
// signature, and the key of the certificate that verification checked, for comparison
// with the publisher's pinned keys.

#include <windows.h>

#include <cstdint>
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

// How long a trust check may take, in milliseconds; tests may shorten it.
extern std::uint32_t TrustCheckDeadlineMs;

// WinVerifyTrust with the Authenticode policy on the open file (read through the handle;
// path names it), no user interface, no revocation check and nothing fetched from the network
// (an issuer missing from the signature is not looked for). The signer's certificate is taken
// from the verification's own state, so the key is that of the certificate checked. A check
// still running after TrustCheckDeadlineMs (where the system fetches all the same, from a
// server that never answers) accepts nothing: it is left to end on its own thread, with a
// handle of the file of its own.
TTrustVerdict VerifyFileSignature(HANDLE file, const std::wstring& path);

// The pin of a DER-encoded SubjectPublicKeyInfo: its SHA-256 in lower-case hexadecimal.
std::string PublicKeyPin(const std::vector<unsigned char>& subjectPublicKeyInfo);

}  // namespace grinpad
