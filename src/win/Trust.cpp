/*
 * Reads who signed a file and asks Windows whether its signature is accepted. These are separate
 * questions: SignerOf only extracts names, VerifyAuthenticode only gives a verdict, and
 * IsTrustedSetup combines them.
 */
#include "Trust.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>

namespace grinpad {

namespace {

struct StoreCloser {
    void operator()(HCERTSTORE store) const noexcept {
        if (store) CertCloseStore(store, 0);
    }
};
struct MsgCloser {
    void operator()(HCRYPTMSG msg) const noexcept {
        if (msg) CryptMsgClose(msg);
    }
};
struct CertFreer {
    void operator()(PCCERT_CONTEXT cert) const noexcept {
        if (cert) CertFreeCertificateContext(cert);
    }
};

}  // namespace

std::optional<TSignerName> SignerOf(const std::wstring& path) {
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMsg = nullptr;
    DWORD encoding = 0, contentType = 0, formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &rawStore, &rawMsg,
                          nullptr))
        return std::nullopt;
    // Owned from here on, so each early return below closes both handles.
    std::unique_ptr<void, StoreCloser> store(rawStore);
    std::unique_ptr<void, MsgCloser> msg(rawMsg);

    DWORD size = 0;
    // Asked twice: first for the size, then for the data. Index 0 is the first signer.
    if (!CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size == 0) return std::nullopt;
    std::vector<unsigned char> signerBuffer(size);
    if (!CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, signerBuffer.data(), &size)) return std::nullopt;
    // The structure's pointers lead into signerBuffer, so the buffer has to outlive `wanted`,
    // which copies only those pointers.
    const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(signerBuffer.data());

    CERT_INFO wanted{};
    wanted.Issuer = signer->Issuer;
    wanted.SerialNumber = signer->SerialNumber;
    // This kind of search compares just issuer and serial number, the two fields filled in above.
    std::unique_ptr<const CERT_CONTEXT, CertFreer> cert(CertFindCertificateInStore(
        store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    if (!cert) return std::nullopt;
    const CERT_NAME_BLOB& subject = cert->pCertInfo->Subject;
    const CERT_NAME_BLOB& issuer = cert->pCertInfo->Issuer;
    // The encoded bytes are copied because the certificate context is freed on return.
    return TSignerName{{subject.pbData, subject.pbData + subject.cbData},
                       {issuer.pbData, issuer.pbData + issuer.cbData}};
}

long VerifyAuthenticode(const std::wstring& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // No state is kept, so none has to be closed afterwards.
    data.dwStateAction = WTD_STATEACTION_IGNORE;
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE in place of a window says that no interactive user is present.
    return WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
}

// The verdict comes first, since names alone prove nothing. Without a publisher an accepted
// signature is enough; with one, a signer that cannot be read counts as a mismatch.
bool IsTrustedSetup(const std::wstring& path, const std::optional<TSignerName>& publisher) {
    if (VerifyAuthenticode(path) != 0) return false;
    if (!publisher) return true;
    const std::optional<TSignerName> signer = SignerOf(path);
    return signer && *signer == *publisher;
}

}  // namespace grinpad
