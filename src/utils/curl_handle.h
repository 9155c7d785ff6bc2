// Owners of libcurl's easy handles, header lists, parsed addresses and the
// texts it hands out.
#pragma once

#include <curl/curl.h>

#include "utils/unique_handle.h"

namespace Utils {

// An easy handle, cleaned up when the owner ends. Empty when curl_easy_init
// failed.
using CurlEasy = UniqueHandle<PointerHandleTraits<CURL*, &curl_easy_cleanup>>;

// A parsed address (curl_url), cleaned up when the owner ends.
using CurlUrl = UniqueHandle<PointerHandleTraits<CURLU*, &curl_url_cleanup>>;

// A text libcurl allocated for the caller (curl_url_get's parts), freed with
// curl_free.
using CurlText = UniqueHandle<PointerHandleTraits<char*, &curl_free>>;

// A request's extra header lines (CURLOPT_HTTPHEADER), freed when the owner
// ends; it must outlive every transfer that uses it. Move only.
class CurlHeaderList {
public:
    // Adds line; false (the list as it was) when libcurl has no memory for it.
    bool Append(const char* line)
    {
        curl_slist* longer = curl_slist_append(m_List.get(), line);
        if (longer == nullptr) {
            return false;
        }
        // The list grew in place: its head stays, or becomes the new item.
        m_List.release();
        m_List.reset(longer);
        return true;
    }
    // Null while the list is empty.
    curl_slist* get() const { return m_List.get(); }

private:
    UniqueHandle<PointerHandleTraits<curl_slist*, &curl_slist_free_all>> m_List;
};

}  // namespace Utils
