/*
 * Checks a file's Authenticode signature through WinVerifyTrust's generic verify action and names
 * its signer. TrustState fills the WINTRUST structures from the held file's path and open handle
 * and, when it ends, sends the close action, so the provider's state is freed on every return.
 * CheckAuthenticode rewinds the handle, verifies, and maps the result code to a status. On success
 * it takes the first signer's certificate, hashes its encoded bytes for the thumbprint and reads
 * its display name.
 */
#include <windows.h>
// After windows.h.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "utils/authenticode.h"

#include <vector>

#include "utils/held_file.h"
#include "utils/sha256.h"

namespace Utils {

namespace {

// The verify action's state, closed however the check ends.
class TrustState {
public:
    TrustState(const HeldFile& file)
    {
        m_File.cbStruct = sizeof m_File;
        m_File.pcwszFilePath = file.Path().c_str();
        // The provider is handed the held file's handle along with its path.
        m_File.hFile = static_cast<HANDLE>(file.NativeHandle());
        m_Data.cbStruct = sizeof m_Data;
        m_Data.dwUIChoice = WTD_UI_NONE;
        // Revocation is checked over the whole chain, with the flags below limiting it to cached
        // data and leaving out the root.
        m_Data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        m_Data.dwUnionChoice = WTD_CHOICE_FILE;
        m_Data.pFile = &m_File;
        // With the verify action the provider keeps its state in hWVTStateData, which Signer reads
        // and which only the close action below frees.
        m_Data.dwStateAction = WTD_STATEACTION_VERIFY;
        m_Data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    }
    ~TrustState()
    {
        // Sent however Verify ended. INVALID_HANDLE_VALUE as the window means no interaction with
        // a user.
        m_Data.dwStateAction = WTD_STATEACTION_CLOSE;
        ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_Action, &m_Data);
    }
    TrustState(const TrustState&) = delete;
    TrustState& operator=(const TrustState&) = delete;

    LONG Verify() { return ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_Action, &m_Data); }

    // The certificate that signed the file; null when there is none.
    PCCERT_CONTEXT Signer() const
    {
        // Null when no state was kept, for example before Verify ran.
        CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(m_Data.hWVTStateData);
        if (provider == nullptr) {
            return nullptr;
        }
        // Signer 0, not a countersigner.
        CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
        if (signer == nullptr) {
            return nullptr;
        }
        // Certificate 0 of the signer's chain is the signing certificate itself; the context
        // belongs to the provider state and is valid only until this object ends.
        CRYPT_PROVIDER_CERT* certificate = ::WTHelperGetProvCertFromChain(signer, 0);
        return certificate != nullptr ? certificate->pCert : nullptr;
    }

private:
    GUID m_Action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO m_File{};
    WINTRUST_DATA m_Data{};
};

std::wstring SubjectName(PCCERT_CONTEXT certificate)
{
    // The first call answers the length including the terminating null, so 1 means an empty name;
    // for "Example Ltd" it answers 12.
    const DWORD size = ::CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (size <= 1) {
        return {};
    }
    std::vector<wchar_t> name(size);
    ::CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    return name.data();
}

}  // namespace

AuthenticodeSignature CheckAuthenticode(const HeldFile& file)
{
    AuthenticodeSignature result;
    // The trust provider reads the file through the handle from where its
    // pointer stands; a digest read before leaves it at the end.
    LARGE_INTEGER start{};
    ::SetFilePointerEx(static_cast<HANDLE>(file.NativeHandle()), start, nullptr, FILE_BEGIN);
    TrustState state(file);
    const LONG code = state.Verify();
    result.code = code;
    // Only ERROR_SUCCESS goes on to read the signer; each other code returns at once, with the
    // code kept in result for the log.
    switch (code) {
    case ERROR_SUCCESS:
        break;
    case TRUST_E_NOSIGNATURE:
    // A file form without an Authenticode signature, or no provider for it, counts as unsigned,
    // not as a failed signature.
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
        result.status = AuthenticodeSignature::Status::Unsigned;
        return result;
    // Any other code, such as a revoked, distrusted or mismatching signature, counts as invalid.
    default:
        result.status = AuthenticodeSignature::Status::Invalid;
        return result;
    }
    // Read while state lives, since the certificate is freed with it.
    const PCCERT_CONTEXT signer = state.Signer();
    if (signer == nullptr || signer->pbCertEncoded == nullptr || signer->cbCertEncoded == 0) {
        result.status = AuthenticodeSignature::Status::Invalid;
        return result;
    }
    // The thumbprint is the certificate's own SHA-256, taken here: not every
    // system keeps that property on the context.
    Sha256 thumbprint;
    thumbprint.Update(signer->pbCertEncoded, signer->cbCertEncoded);
    result.signerSha256 = thumbprint.FinishHex();
    result.signerName = SubjectName(signer);
    // An empty thumbprint means the hash gave nothing, so the signature is not reported as valid.
    result.status =
        result.signerSha256.empty() ? AuthenticodeSignature::Status::Invalid : AuthenticodeSignature::Status::Valid;
    return result;
}

}  // namespace Utils
