/*
 * Small helpers for the libcurl downloaders: a write callback that swallows a response body, a
 * part file whose stdio buffer lives and dies with it, the narrow form of an address for libcurl,
 * and a log line for refused tuning options.
 */
#include "download/curl_transfer.h"

#include <curl/curl.h>

#include <new>

#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"

namespace DownloadDetail {

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    // Every byte is claimed as handled; a shorter count would make libcurl end the transfer with a
    // write error.
    return size * count;
}

Utils::FileResult BufferedFile::Open(const std::wstring& path, const wchar_t* mode)
{
    // Closing first lets an object that is already open be reopened without keeping the old file.
    Close();
    Utils::SystemError error;
    m_File = Utils::OpenFile(path, mode, &error);
    if (!m_File) {
        return error;
    }
    // When this memory cannot be had, the file keeps the C runtime's default buffer.
    m_Buffer.reset(new (std::nothrow) char[kFileBufferSize]);
    if (m_Buffer) {
        std::setvbuf(m_File.get(), m_Buffer.get(), _IOFBF, kFileBufferSize);
    }
    return {};
}

bool BufferedFile::Close()
{
    const bool closed = Utils::CloseFile(m_File);
    m_Buffer.reset();
    return closed;
}

std::string NarrowUrl(const std::wstring& url)
{
    const bool isFile = url.find(L"file:///") == 0;
    return Utils::ToNarrow(url, isFile ? Utils::kCodePageAnsi : Utils::kCodePageUtf8);
}

const char* CurlErrorText(int code)
{
    // An unknown code gets the library's own "unknown error" text.
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

void LogRefusedTuning(const Utils::CurlOptions& tuning)
{
    if (!tuning.Ok()) {
        QLOG(L"option %d refused (error:%d:%s): the transfer goes on without it\r\n",
             static_cast<int>(tuning.FailedOption()), static_cast<int>(tuning.Result()),
             CurlErrorText(tuning.Result()));
    }
}

}  // namespace DownloadDetail
