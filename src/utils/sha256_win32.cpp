// SHA-256 through the system's CNG provider.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "utils/log.h"
#include "utils/sha256.h"

namespace Utils {

namespace {

struct ProviderCloser {
    void operator()(BCRYPT_ALG_HANDLE provider) const { BCryptCloseAlgorithmProvider(provider, 0); }
};
struct HashDestroyer {
    void operator()(BCRYPT_HASH_HANDLE hash) const { BCryptDestroyHash(hash); }
};
using ProviderHandle = std::unique_ptr<void, ProviderCloser>;
using HashHandle = std::unique_ptr<void, HashDestroyer>;

}  // namespace

struct Sha256::State {
    // Declared in this order so the hash goes before its object and provider.
    ProviderHandle provider;
    std::vector<UCHAR> object;
    HashHandle hash;
    bool failed = false;  // a call after set-up failed: there is no digest
};

Sha256::Sha256() : m_State(std::make_unique<State>())
{
    State& s = *m_State;
    BCRYPT_ALG_HANDLE provider = nullptr;
    NTSTATUS status = BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
        QLOG(L"SHA-256: BCryptOpenAlgorithmProvider failed 0x%X\r\n", static_cast<unsigned>(status));
        return;
    }
    s.provider.reset(provider);
    // Systems before Windows 7 want the hash object's memory from the caller.
    DWORD objectLength = 0;
    ULONG got = 0;
    status = BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                               sizeof(objectLength), &got, 0);
    if (BCRYPT_SUCCESS(status)) {
        s.object.resize(objectLength);
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    status = BCryptCreateHash(provider, &hash, s.object.empty() ? nullptr : s.object.data(),
                              static_cast<ULONG>(s.object.size()), nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) {
        QLOG(L"SHA-256: BCryptCreateHash failed 0x%X\r\n", static_cast<unsigned>(status));
        return;
    }
    s.hash.reset(hash);
}

Sha256::~Sha256() = default;

bool Sha256::Ready() const
{
    return m_State->hash && !m_State->failed;
}

void Sha256::Update(const void* data, size_t size)
{
    State& s = *m_State;
    if (!Ready()) {
        return;
    }
    // BCryptHashData takes at most a ULONG at a time and a non-const buffer
    // it does not write to.
    auto* in = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
        const NTSTATUS status = BCryptHashData(s.hash.get(), in, piece, 0);
        if (!BCRYPT_SUCCESS(status)) {
            QLOG(L"SHA-256: BCryptHashData failed 0x%X\r\n", static_cast<unsigned>(status));
            s.failed = true;
            return;
        }
        in += piece;
        size -= piece;
    }
}

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    State& s = *m_State;
    if (!Ready()) {
        return digest;
    }
    const NTSTATUS status = BCryptFinishHash(s.hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) {
        QLOG(L"SHA-256: BCryptFinishHash failed 0x%X\r\n", static_cast<unsigned>(status));
        s.failed = true;
        digest.fill(0);
    }
    return digest;
}

}  // namespace Utils
