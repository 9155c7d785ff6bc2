// The Authenticode signature of an executable file.
#pragma once

#include <string>

namespace Utils {

class HeldFile;

// What the system found of a file's signature.
struct AuthenticodeSignature {
    enum class Status {
        Valid,        // signed, the signature and the file's digest check out
        Unsigned,     // the file carries no signature
        Invalid,      // a signature that fails: altered file, broken or distrusted signature
        Unsupported,  // this system checks no Authenticode signatures
    };
    Status status = Status::Unsupported;
    // The signing certificate's SHA-256 thumbprint (64 lower-case hexadecimal
    // digits); set when Valid.
    std::string signerSha256;
    // The subject of the signing certificate (for the log); set when Valid.
    std::wstring signerName;
    // The system's result code (WinVerifyTrust's), for the log.
    long code = 0;
};

// Checks the signature of the held file with the system's generic verify
// action: no user interface, revocation taken from the cache only (an
// installer on a poor network must not hang on a revocation server).
AuthenticodeSignature CheckAuthenticode(const HeldFile& file);

}  // namespace Utils
