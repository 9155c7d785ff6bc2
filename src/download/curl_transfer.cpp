#include "download/curl_transfer.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <new>

#include "utils/strings.h"

namespace DownloadDetail {

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

bool BufferedFile::Open(const std::string& path, const char* mode)
{
    Close();
    m_File = std::fopen(path.c_str(), mode);
    if (m_File == nullptr) {
        return false;
    }
    m_Buffer = new (std::nothrow) char[kFileBufferSize];
    if (m_Buffer != nullptr) {
        std::setvbuf(m_File, m_Buffer, _IOFBF, kFileBufferSize);
    }
    return true;
}

bool BufferedFile::Close()
{
    bool closed = true;
    if (m_File != nullptr) {
        closed = std::fclose(m_File) == 0;
        m_File = nullptr;
    }
    delete[] m_Buffer;
    m_Buffer = nullptr;
    return closed;
}

std::string NarrowUrl(const std::wstring& url)
{
    const bool isFile = url.find(L"file:///") == 0;
    return Utils::ToNarrow(url, isFile ? Utils::kCodePageAnsi : Utils::kCodePageUtf8);
}

long long NarrowFileSize(const std::string& path)
{
#ifdef _WIN32
    struct _stati64 info;
    if (_stati64(path.c_str(), &info) != 0) {
        return -1;
    }
#else
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return -1;
    }
#endif
    return static_cast<long long>(info.st_size);
}

const char* CurlErrorText(int code)
{
    // An unknown code gets the library's own "unknown error" text.
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

}  // namespace DownloadDetail
