#include "support/collector_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "support/loopback_request.h"
#include "support/text_lines.h"
#include "utils/platform.h"

namespace QuillonTest {

namespace {

// The longest a call on the collector may take.
constexpr long kCallSeconds = 10;

int ReadPort()
{
    // The fixture keeps the port beside the build's bin/ folder; a benchmark
    // run by hand names the file instead.
    if (const auto given = Utils::GetEnv(L"QUILLON_COLLECTOR_PORT_FILE")) {
        return ReadPortFile(*given);
    }
    return FixturePort("analytics-collector");
}

}  // namespace

CollectorChannel::CollectorChannel()
    : CollectorChannel(std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "/" +
                       testing::UnitTest::GetInstance()->current_test_info()->name())
{
}

CollectorChannel::CollectorChannel(const std::string& name) : m_Port(ReadPort()), m_Path("/t/" + name + "/sa")
{
    EXPECT_GT(m_Port, 0) << "the collector fixture is not running";
    if (m_Port > 0) {
        // A rerun of the same test starts from an empty channel.
        Call("/control?clear=1&channel=" + QueryEscape(m_Path), true);
    }
}

std::string CollectorChannel::Call(const std::string& pathAndQuery, bool post) const
{
    const std::string url = "http://127.0.0.1:" + std::to_string(m_Port) + pathAndQuery;
    const std::optional<std::string> body = LoopbackRequest(url, post, kCallSeconds);
    EXPECT_TRUE(body) << url;
    return body.value_or("");
}

std::string CollectorChannel::Url() const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + m_Path + "?project=pc";
}

std::vector<std::string> CollectorChannel::Records() const
{
    return SplitLines(Call("/records?channel=" + QueryEscape(m_Path), false));
}

int CollectorChannel::Requests() const
{
    return std::atoi(Call("/requests?channel=" + QueryEscape(m_Path), false).c_str());
}

void CollectorChannel::Answer(int status, int delayMs, bool close) const
{
    Call("/control?channel=" + QueryEscape(m_Path) + "&status=" + std::to_string(status) +
             "&delay_ms=" + std::to_string(delayMs) + (close ? "&close=1" : ""),
         true);
}

std::string UnreachableUrl()
{
    // Port 9 (discard) has no listener on a test machine.
    return "http://127.0.0.1:9/sa?project=pc";
}

}  // namespace QuillonTest
