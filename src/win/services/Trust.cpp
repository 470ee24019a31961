#include "Trust.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace grinpad {

std::uint32_t TrustCheckDeadlineMs = 20000;

namespace {

struct AlgorithmCloser {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const noexcept {
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};
struct HashDestroyer {
    void operator()(BCRYPT_HASH_HANDLE hash) const noexcept {
        if (hash) BCryptDestroyHash(hash);
    }
};

std::vector<unsigned char> Sha256(const std::vector<unsigned char>& bytes) {
    BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
    std::unique_ptr<void, AlgorithmCloser> algorithm(rawAlgorithm);
    BCRYPT_HASH_HANDLE rawHash = nullptr;
    if (BCryptCreateHash(algorithm.get(), &rawHash, nullptr, 0, nullptr, 0, 0) != 0) return {};
    std::unique_ptr<void, HashDestroyer> hash(rawHash);
    std::vector<unsigned char> digest(32);
    if (BCryptHashData(hash.get(), const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()), 0) != 0 ||
        BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0) != 0)
        return {};
    return digest;
}

// The pin of a certificate's key: its SubjectPublicKeyInfo encoded again as DER, hashed.
std::string KeyPinOf(PCCERT_CONTEXT cert) {
    BYTE* encoded = nullptr;
    DWORD size = 0;
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &cert->pCertInfo->SubjectPublicKeyInfo,
                             CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &size))
        return {};
    const std::vector<unsigned char> info(encoded, encoded + size);
    LocalFree(encoded);
    return PublicKeyPin(info);
}

}  // namespace

std::string PublicKeyPin(const std::vector<unsigned char>& subjectPublicKeyInfo) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : Sha256(subjectPublicKeyInfo)) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

namespace {

TTrustVerdict VerifyNow(HANDLE file, const std::wstring& path) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    // No revocation check: an offline or captive network would refuse every update. A
    // stolen key is answered by the pin of a second key (see the publisher pins). Nor does the
    // check fetch anything (an issuer's certificate that the signature lacks, say): it runs on
    // the window's thread with no deadline of its own, and trust comes from the pin anyway.
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // The state is kept, so that the certificate verification checked can be read, and
    // closed below.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    TTrustVerdict verdict;
    verdict.Result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    if (verdict.Result == 0 && data.hWVTStateData) {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        if (signer && signer->csCertChain > 0 && signer->pasCertChain && signer->pasCertChain[0].pCert)
            verdict.KeyPin = KeyPinOf(signer->pasCertChain[0].pCert);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    return verdict;
}

}  // namespace

TTrustVerdict VerifyFileSignature(HANDLE file, const std::wstring& path) {
    // The check runs on a thread of its own with its own handle of the file, which it closes
    // when it ends, so that one left behind at the deadline reads no handle closed under it.
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return {};
    std::packaged_task<TTrustVerdict()> task([own, path] {
        const TTrustVerdict verdict = VerifyNow(own, path);
        CloseHandle(own);
        return verdict;
    });
    std::future<TTrustVerdict> result = task.get_future();
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::exception&) {
        CloseHandle(own);
        return {};
    }
    if (result.wait_for(std::chrono::milliseconds(TrustCheckDeadlineMs)) != std::future_status::ready) return {};
    return result.get();
}

}  // namespace grinpad
