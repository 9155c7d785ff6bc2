// The URL-moniker downloader: the system's URLDownloadToFileW does the whole
// transfer; a bind-status object turns its progress into notifications.
// Windows only.
#pragma once

#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "download/downloader.h"

class CWinDownloader : public CDownloader {
public:
    // The bind-status object handed to the system. Its life is its owner's, so
    // it counts no references and offers no other interface.
    class CBindCallback : public IBindStatusCallback {
    public:
        CBindCallback() = default;
        virtual ~CBindCallback();

        void SetCallback(InstallEventCallback callback) { m_Callback = std::move(callback); }
        // Makes the next progress report cancel the transfer.
        void Abort() { m_Abort = true; }

        STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
        STDMETHOD_(ULONG, AddRef)() override;
        STDMETHOD_(ULONG, Release)() override;
        STDMETHOD(OnStartBinding)(DWORD reserved, IBinding* binding) override;
        STDMETHOD(GetPriority)(LONG* priority) override;
        STDMETHOD(OnLowResource)(DWORD reserved) override;
        STDMETHOD(OnProgress)(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) override;
        STDMETHOD(OnStopBinding)(HRESULT result, LPCWSTR error) override;
        STDMETHOD(GetBindInfo)(DWORD* flags, BINDINFO* info) override;
        STDMETHOD(OnDataAvailable)(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) override;
        STDMETHOD(OnObjectAvailable)(REFIID riid, IUnknown* object) override;

    private:
        InstallEventCallback m_Callback;
        std::atomic<bool> m_Abort{false};
        IBinding* m_Binding = nullptr;
    };

    // Of the options, only the package's checks (SHA-256, signers) and
    // where the checked package goes apply: the system's transfer knows
    // nothing of the libcurl proxy.
    CWinDownloader(InstallEventCallback callback, std::wstring url, std::wstring filePath,
                   DownloadOptions options = {});
    // Cancels a running transfer and waits for the worker, unless the worker
    // itself is destroying the downloader.
    ~CWinDownloader() override;

    // Begins a run; a Start while a run is going on does nothing, a Start
    // after a run has ended begins a new one.
    void Start() override;

    // UTF-8 bytes 33..126 pass, a space becomes "+", any other byte "%XX".
    static std::wstring PercentEncodeUrl(const std::wstring& url);

private:
    struct State;
    std::shared_ptr<State> m_State;
};
