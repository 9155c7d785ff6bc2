// Helpers shared by the libcurl downloaders.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "utils/curl_options.h"
#include "utils/file_system.h"

namespace DownloadDetail {

// libcurl's largest receive buffer: under Wine every receive is a round trip
// to the server process, so small reads cost far more than the bytes.
inline constexpr long kReceiveBufferSize = 512 * 1024;
// The stdio buffer of part files.
inline constexpr size_t kFileBufferSize = 1 << 20;

// The retry budget of a transfer: every failed attempt spends from it, and
// the transfer gives up once it is spent. A body cut short costs one unit,
// because the next attempt resumes where it stopped and such breaks are the
// common case on a poor network; any other failure costs two. Twelve units:
// six hard failures, or twelve broken transfers.
inline constexpr int kRetryBudget = 12;
// CURLE_PARTIAL_FILE, spelt out so that this header needs no libcurl header.
inline constexpr int kPartialFileCode = 18;
inline constexpr int RetryCost(int curlCode)
{
    return curlCode == kPartialFileCode ? 1 : 2;
}

// A write function that accepts and discards everything.
size_t DiscardBody(char* data, size_t size, size_t count, void* user);

// A file opened by its wide path (Utils::OpenFile) with a large stdio buffer
// owned by the object.
class BufferedFile {
public:
    BufferedFile() = default;
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Opens as std::fopen does; when it cannot, the C runtime's reason.
    Utils::FileResult Open(const std::wstring& path, const wchar_t* mode);
    // False when writing out what the buffer held failed (a full disk shows
    // only here, as the buffer is flushed at close).
    bool Close();
    bool IsOpen() const { return static_cast<bool>(m_File); }
    FILE* Get() const { return m_File.get(); }

private:
    // The buffer is declared first: the file, which writes it out as it
    // closes, goes before it.
    std::unique_ptr<char[]> m_Buffer;
    Utils::UniqueFile m_File;
};

// The narrow address handed to libcurl: a "file:///" address in the ANSI
// code page, any other in UTF-8.
std::string NarrowUrl(const std::wstring& url);

// The library's text for a code, also for the client's own negative codes.
const char* CurlErrorText(int code);

// Logs the option tuning refused, if any. Options that tune a transfer
// without deciding what it fetches (keep-alive, buffer size, headers) are set
// apart from the others: one that libcurl refuses is logged and the transfer
// goes on without it.
void LogRefusedTuning(const Utils::CurlOptions& tuning);

}  // namespace DownloadDetail
