#include "utils/curl_options.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// libcurl's codes are numbers: the first failure is kept as it was, never
// OR-ed with a later one into a third code.
TEST(CurlOptions, TheFirstFailureIsKeptAsItWas)
{
    std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
    ASSERT_NE(handle, nullptr);
    Utils::CurlOptions options(handle.get());
    options.Set(CURLOPT_NOSIGNAL, 1L).Set(CURLOPT_URL, "http://127.0.0.1:1/");
    EXPECT_TRUE(options.Ok());
    EXPECT_EQ(options.Result(), CURLE_OK);

    // A value the option refuses, then an option no libcurl knows.
    options.Set(CURLOPT_MAXREDIRS, -2L).Set(static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999), 1L);
    EXPECT_FALSE(options.Ok());
    EXPECT_EQ(options.Result(), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(options.FailedOption(), CURLOPT_MAXREDIRS);
    static_assert((CURLE_BAD_FUNCTION_ARGUMENT | CURLE_UNKNOWN_OPTION) == CURLE_SSL_CIPHER,
                  "the blend the old OR-ing made");

    // The results of steps that set options themselves count the same way.
    Utils::CurlOptions steps(handle.get());
    steps.Take(CURLE_OK).Take(CURLE_OUT_OF_MEMORY).Take(CURLE_UNKNOWN_OPTION);
    EXPECT_EQ(steps.Result(), CURLE_OUT_OF_MEMORY);
    EXPECT_EQ(steps.FailedOption(), CURLoption{});
}

}  // namespace
