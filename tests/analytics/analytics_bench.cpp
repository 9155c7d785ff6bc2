// Measures the cost of one installer task event and of posting a full queue
// to the loopback collector. Run by hand (not a test):
//   QUILLON_COLLECTOR_PORT_FILE=<port file> quillon_analytics_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "analytics/installer/installer_analytics.h"
#include "analytics/sdk/sdk.h"
#include "support/collector_client.h"
#include "support/tracker_folders.h"
#include "utils/strings.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    QuillonTest::CollectorChannel channel("bench");
    if (!channel.Available()) {
        std::fprintf(stderr, "no collector: set QUILLON_COLLECTOR_PORT_FILE\n");
        return 1;
    }
    QuillonTest::TrackerFolders folders;
    AnalyticsOptions options;
    options.serverUrl = Utils::Utf8ToWide(channel.Url());
    options.environment = folders.Environment();
    InitAnalytics(options);

    // The whole helper: map, context, record, properties, serialisation,
    // queue, and the flush policy's 1 ms pause.
    std::vector<double> helper;
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        SendTaskEvent(L"下载器启动", 0, L"", InstallerAbProperties());
        helper.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Building, serialising and queueing alone: the same record through the SDK.
    usage_analytics::PropertiesNode props;
    props.SetString("kr_task_name", "下载器启动");
    props.SetNumber("kr_task_elapsed", 0);
    props.SetString("kr_task_result", "Success");
    props.SetBool("$is_first_time", true);
    props.SetString("krc_ab", "IN");
    std::vector<double> sdk;
    for (int i = 0; i < 5000; ++i) {
        const auto start = Clock::now();
        usage_analytics::PropertiesNode copy = props;
        usage_analytics::Sdk::Track("KrEventTask", copy);
        sdk.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::printf("SendTaskEvent median: %.1f us (includes the 1 ms pause of the flush policy)\n", Median(helper));
    std::printf("build+serialise+queue median: %.2f us\n", Median(sdk));

    std::printf("queued before flush: %zu\n", usage_analytics::Sdk::QueuedRecords());
    const int before = channel.Requests();
    const auto start = Clock::now();
    const bool flushed = usage_analytics::Sdk::Flush();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("FlushAll of 1024 records: %s in %.1f ms, %d requests, %zu records at the collector\n",
                flushed ? "accepted" : "FAILED", ms, channel.Requests() - before, channel.Records().size());
    ShutdownAnalytics();
    return flushed ? 0 : 1;
}
