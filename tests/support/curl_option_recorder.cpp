/*
 * Stands in for curl_easy_init, curl_easy_setopt and curl_easy_perform under the linker's wrap
 * option. Each wrapper forwards to the real libcurl function and notes, per handle, the URL, the
 * two certificate-verification levels and whether a CA file or folder was set. Init resets a
 * handle's entry, setopt updates it, and perform copies it into a list that Clear empties and
 * Performed returns. One mutex guards both the per-handle map and the list; entries are never
 * erased from the map, only reset when init returns a reused address.
 */
#include "support/curl_option_recorder.h"

#include <curl/curl.h>

#include <cstdarg>
#include <map>
#include <mutex>

using QuillonTest::PerformedTransfer;

namespace {

// The options last set on one handle; an entry never updated reports libcurl's own defaults and no
// CA.
struct HandleOptions {
    std::string url;
    long verifyPeer = 1;
    long verifyHost = 2;
    bool caGiven = false;
};

std::mutex g_Lock;
std::map<CURL*, HandleOptions> g_Handles;
std::vector<PerformedTransfer> g_Performed;

}  // namespace

extern "C" {

CURL* __real_curl_easy_init();
CURLcode __real_curl_easy_setopt(CURL* handle, CURLoption option, ...);
CURLcode __real_curl_easy_perform(CURL* handle);

CURL* __wrap_curl_easy_init()
{
    CURL* handle = __real_curl_easy_init();
    if (handle != nullptr) {
        // A new handle may reuse a released one's address: it starts from libcurl's defaults.
        std::lock_guard lock(g_Lock);
        g_Handles[handle] = HandleOptions{};
    }
    return handle;
}

CURLcode __wrap_curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    // The option's number says the type of its one argument.
    va_list args;
    va_start(args, option);
    CURLcode result;
    // Long options come first in libcurl's numbering, off_t options lie between CURLOPTTYPE_OFF_T
    // and CURLOPTTYPE_BLOB, and everything else is a pointer; va_arg must read the type the caller
    // passed.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        const long value = va_arg(args, long);
        // The real call runs before the lock is taken, so libcurl never runs while the recorder's
        // mutex is held.
        result = __real_curl_easy_setopt(handle, option, value);
        std::lock_guard lock(g_Lock);
        if (option == CURLOPT_SSL_VERIFYPEER) {
            g_Handles[handle].verifyPeer = value;
        } else if (option == CURLOPT_SSL_VERIFYHOST) {
            g_Handles[handle].verifyHost = value;
        }
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        const curl_off_t value = va_arg(args, curl_off_t);
        result = __real_curl_easy_setopt(handle, option, value);
    } else {
        // Objects, strings, lists, callbacks and blobs all travel as one pointer.
        void* value = va_arg(args, void*);
        result = __real_curl_easy_setopt(handle, option, value);
        std::lock_guard lock(g_Lock);
        if (option == CURLOPT_URL && value != nullptr) {
            // The text is copied into the entry, so the record does not depend on the caller's
            // buffer.
            g_Handles[handle].url = static_cast<const char*>(value);
        } else if (option == CURLOPT_CAINFO || option == CURLOPT_CAPATH) {
            // Either option decides alone: setting CAINFO and then CAPATH to null leaves caGiven
            // false.
            g_Handles[handle].caGiven = value != nullptr;
        }
    }
    va_end(args);
    return result;
}

CURLcode __wrap_curl_easy_perform(CURL* handle)
{
    {
        std::lock_guard lock(g_Lock);
        // operator[] gives a default entry to a handle the wrapped init never saw. The copy is
        // taken before the transfer, so it is recorded even when the transfer fails.
        const HandleOptions& options = g_Handles[handle];
        g_Performed.push_back({options.url, options.verifyPeer, options.verifyHost, options.caGiven});
    }
    // The lock is already released here, because the transfer can take long and its callbacks may
    // reach these wrappers.
    return __real_curl_easy_perform(handle);
}

}  // extern "C"

namespace QuillonTest {

void CurlOptionRecorder::Clear()
{
    std::lock_guard lock(g_Lock);
    // Only the performed list is cleared; per-handle entries stay as they are.
    g_Performed.clear();
}

std::vector<PerformedTransfer> CurlOptionRecorder::Performed()
{
    std::lock_guard lock(g_Lock);
    return g_Performed;
}

}  // namespace QuillonTest
