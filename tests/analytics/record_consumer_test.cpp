/*
 * Exercises the record queue that collects JSON text records, posts them in batches to a collector
 * and keeps unsent ones in a staging file between runs, along with the sender's body encoding and
 * the test collector's checks. Each consumer test builds a RecordConsumer on a fresh temporary
 * staging path, pointing it either at an unreachable URL or at a CollectorChannel whose answers
 * the test scripts. The assertions pin down capacity, batch size, put-back order after failures,
 * staging-file loading and rewriting, and thread safety. The tests then compare the queue snapshot
 * and the records the collector received against runs of Record(i).
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "analytics/sdk/batch_sender.h"
#include "analytics/sdk/record_consumer.h"
#include "support/collector_client.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "utils/strings.h"

namespace {

using QuillonTest::CollectorChannel;
using usage_analytics::BatchSender;
using usage_analytics::RecordConsumer;

// Builds one compact JSON object per index, with non-ASCII text in it, so that byte-for-byte
// comparisons also cover UTF-8 passing through unchanged.
std::string Record(int i)
{
    return "{\"n\":" + std::to_string(i) + ",\"text\":\"记录 " + std::to_string(i) + "\"}";
}

// Half-open range: Records(30, 35) yields the records for 30, 31, 32, 33 and 34, which matches how
// the tests slice a queue of 35 after a batch of 30.
std::vector<std::string> Records(int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) {
        out.push_back(Record(i));
    }
    return out;
}

// Copies the consumer's snapshot into a vector so that it compares directly with Records() in
// EXPECT_EQ.
std::vector<std::string> Queue(const RecordConsumer& consumer)
{
    const auto snapshot = consumer.Snapshot();
    return {snapshot.begin(), snapshot.end()};
}

class Consumer : public testing::Test {
protected:
    // Each test gets its own temporary directory, so a staging file never carries over from one
    // test to the next.
    std::string Staging() const { return Utils::WideToUtf8(m_Temp / L"app_KRSStaging.txt"); }
    QuillonTest::TempDir m_Temp;
};

TEST_F(Consumer, QueueDropsTheOldestPastCapacity)
{
    RecordConsumer consumer({.serverUrl = QuillonTest::UnreachableUrl(), .stagingPath = Staging()});
    // With 1025 sends into a capacity of 1024, one record has to go, and the expectation of
    // Records(1, 1025) shows it is record 0, the oldest.
    for (int i = 0; i < 1025; ++i) {
        consumer.SendText(Record(i));
    }
    EXPECT_EQ(Queue(consumer), Records(1, 1025));
}

TEST_F(Consumer, EmptyQueueFlushesWithoutARequest)
{
    CollectorChannel channel;
    RecordConsumer consumer({.serverUrl = channel.Url(), .stagingPath = Staging()});
    // An empty queue counts as a successful flush, and the request count of zero shows that no
    // empty batch is posted.
    EXPECT_TRUE(consumer.FlushBatch());
    EXPECT_TRUE(consumer.FlushAll());
    EXPECT_EQ(channel.Requests(), 0);
}

TEST_F(Consumer, BatchesOfThirtyReachTheCollectorByteForByte)
{
    CollectorChannel channel;
    RecordConsumer consumer({.serverUrl = channel.Url(), .stagingPath = Staging()});
    for (int i = 0; i < 31; ++i) {
        consumer.SendText(Record(i));
    }
    // Of 31 queued records, one batch takes exactly the first 30 in a single request and leaves
    // record 30 queued.
    EXPECT_TRUE(consumer.FlushBatch());
    EXPECT_EQ(channel.Requests(), 1);
    EXPECT_EQ(channel.Records(), Records(0, 30));
    EXPECT_EQ(Queue(consumer), Records(30, 31));
    // FlushAll posts the one remaining record as a second request, so the collector ends with all
    // 31 records in order.
    EXPECT_TRUE(consumer.FlushAll());
    EXPECT_EQ(channel.Requests(), 2);
    EXPECT_EQ(channel.Records(), Records(0, 31));
    EXPECT_EQ(consumer.Size(), 0u);
}

TEST_F(Consumer, FailedBatchIsPutBackInOrder)
{
    // Each way a post can fail for now keeps the batch at the front of the
    // queue: server trouble, "not now" answers, a dropped connection.
    const struct {
        int status;
        bool close;
        const char* message;
    } cases[] = {
        {500, false, "UsageAnalytics SDK send failed: status 500 as told\n"},
        {408, false, "UsageAnalytics SDK send failed: status 408 as told\n"},
        {429, false, "UsageAnalytics SDK send failed: status 429 as told\n"},
        {200, true, "UsageAnalytics SDK send failed: "},
    };
    for (const auto& c : cases) {
        // Each case names its channel after its status and close flag, so the four cases do not
        // share one scripted collector.
        CollectorChannel channel(std::string("putback-") + std::to_string(c.status) + (c.close ? "-close" : ""));
        // The third argument drops the connection; with status 200 this yields a transport error
        // rather than an HTTP status, which is why only the message prefix is fixed for that case.
        channel.Answer(c.status, 0, c.close);
        RecordConsumer consumer({.serverUrl = channel.Url(), .stagingPath = Staging()});
        for (int i = 0; i < 35; ++i) {
            consumer.SendText(Record(i));
        }
        testing::internal::CaptureStderr();
        // FlushAll stops at the first failed batch: only one request arrives, and the later five
        // records are not tried.
        EXPECT_FALSE(consumer.FlushAll());
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 only matches at the start, so this is a starts-with check on the
        // logged message.
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(channel.Requests(), 1);
        // The failed batch of 0..29 goes back ahead of 30..34, so the queue is exactly as it was
        // before the flush.
        EXPECT_EQ(Queue(consumer), Records(0, 35));
        EXPECT_TRUE(channel.Records().empty());
    }
}

TEST_F(Consumer, BatchRefusedForGoodIsDroppedAndTheNextOneGoes)
{
    // 400 and 413 mean the collector will never accept this batch, so it is discarded instead of
    // retried.
    for (const int status : {400, 413}) {
        CollectorChannel channel("refused-" + std::to_string(status));
        channel.Answer(status);
        RecordConsumer consumer({.serverUrl = channel.Url(), .stagingPath = Staging()});
        for (int i = 0; i < 35; ++i) {
            consumer.SendText(Record(i));
        }
        testing::internal::CaptureStderr();
        // The flush still reports failure even though the batch is dropped rather than put back.
        EXPECT_FALSE(consumer.FlushBatch()) << status;
        testing::internal::GetCapturedStderr();
        // Only the refused first 30 are gone; the last five wait in the queue and go out once the
        // channel answers 200.
        EXPECT_EQ(Queue(consumer), Records(30, 35)) << status;
        channel.Answer(200);
        EXPECT_TRUE(consumer.FlushAll()) << status;
        EXPECT_EQ(channel.Records(), Records(30, 35)) << status;
    }
}

TEST_F(Consumer, FailedBatchKeepsOnlyWhatStillFits)
{
    CollectorChannel channel;
    // The post stays in flight long enough for the queue to fill meanwhile.
    channel.Answer(503, 700);
    RecordConsumer consumer({.serverUrl = channel.Url(), .stagingPath = Staging()});
    // Loading the (absent) staging file up front means the flush adds nothing from disk, so the
    // in-flight batch is exactly records 0..29.
    consumer.LoadStaging();
    for (int i = 0; i < 30; ++i) {
        consumer.SendText(Record(i));
    }
    bool flushed = true;
    // The flush runs on its own thread so the test can keep sending while the 503 answer is
    // delayed.
    std::thread flusher([&] { flushed = consumer.FlushBatch(); });
    // A post that never arrives fails the test once the flush has given up,
    // instead of holding it for ever.
    if (!QuillonTest::WaitUntil([&] { return channel.Requests() > 0; }, std::chrono::seconds(30),
                                std::chrono::milliseconds(5))) {
        flusher.join();
        FAIL() << "the batch never reached the collector";
    }
    // Sending is never blocked by the post in flight.
    for (int i = 1000; i < 2000; ++i) {
        consumer.SendText(Record(i));
    }
    // The 30 records in flight no longer count toward the size, so the 1000 new records alone make
    // up the queue.
    EXPECT_EQ(consumer.Size(), 1000u);
    testing::internal::CaptureStderr();
    flusher.join();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(flushed);
    // The capacity is 1024 with 1000 slots already taken, so only 24 of the failed 30 fit back in
    // front: the newest ones, 6..29, while 0..5 are dropped.
    std::vector<std::string> expected = Records(6, 30);
    const auto others = Records(1000, 2000);
    expected.insert(expected.end(), others.begin(), others.end());
    EXPECT_EQ(Queue(consumer), expected);
}

TEST_F(Consumer, UnreachableOrSlowServerFailsWithinTheTimeOut)
{
    CollectorChannel slow;
    // The second argument delays the answer well past the time limit the transfer is expected to
    // keep.
    slow.Answer(200, 9000);
    for (const std::string& url : {QuillonTest::UnreachableUrl(), slow.Url()}) {
        RecordConsumer consumer({.serverUrl = url, .stagingPath = Staging()});
        for (int i = 0; i < 3; ++i) {
            consumer.SendText(Record(i));
        }
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(consumer.FlushAll()) << url;
        // Elapsed time covers the whole FlushAll, so a transfer that waited for the 9-second
        // answer would break the 8-second bound below.
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("UsageAnalytics SDK send failed: ", 0), 0u) << err;
        // The transfer is bounded by its 3-second limit, not by the server.
        EXPECT_LT(seconds, 8.0) << url;
        // A timeout counts as a failure that can be retried, so all three records stay queued in
        // order.
        EXPECT_EQ(Queue(consumer), Records(0, 3));
    }
}

TEST_F(Consumer, StagingFileKeepsTheNewestRecordsInFileOrder)
{
    // At over 70 KiB, this line is longer than any record the loader accepts, so it must be
    // skipped even though it is valid JSON.
    const std::string overlong = "{\"big\":\"" + std::string(70 * 1024, 'x') + "\"}";
    std::string file;
    for (int i = 0; i < 2000; ++i) {
        file += Record(i) + "\n";
        if (i == 1500) {
            file += "\n";                           // blank
            file += "{\"cut\":1\n";                 // does not end with }
            file += " {\"lead\":1}\n";              // white space around one object is fine
            file += "{\"crlf\":1}\r\n";             // a Windows line end
            file += "{not json}\n";                 // braces around anything
            file += "{\"a\":1}{\"b\":2}\n";         // two objects
            file += "{\"a\":1,}\n";                 // a trailing comma
            file += "{\"a\":\"\x01\"}\n";           // a raw control character
            file += "{\"a\":[1,{\"b\":null}]}\n";   // nested: kept
            file += overlong + "\n";                // longer than any record
            file += std::string(1, '\0') + "{}\n";  // a torn block of zeros
        }
    }
    m_Temp.WriteFile(L"app_KRSStaging.txt", file);
    RecordConsumer consumer({.serverUrl = QuillonTest::UnreachableUrl(), .stagingPath = Staging()});
    // The expected queue holds the newest 1024 accepted lines: 522 from 979..1500, the 3 valid odd
    // lines, then 499 from 1501..1999, which gives 522 + 3 + 499 = 1024.
    consumer.LoadStaging();
    const auto rest = Records(1501, 2000);
    // Leading white space stays in the stored text, while the CRLF line keeps only the object,
    // without its carriage return.
    std::vector<std::string> expected = Records(979, 1501);
    expected.push_back(" {\"lead\":1}");
    expected.push_back("{\"crlf\":1}");
    expected.push_back("{\"a\":[1,{\"b\":null}]}");
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Queue(consumer), expected);
    // Loading leaves the file alone: its records are not sent yet.
    EXPECT_EQ(QuillonTest::ReadFileBytes(m_Temp / L"app_KRSStaging.txt"), file);
    // Loaded once per run: a second file content is not read again.
    m_Temp.WriteFile(L"app_KRSStaging.txt", Record(5000) + "\n");
    consumer.LoadStaging();
    // A second call adds nothing, so the queue stays at its capacity of 1024 instead of taking in
    // Record(5000).
    EXPECT_EQ(consumer.Size(), 1024u);
}

// A run that loads the staged records and then ends without a shutdown (a
// crash while offline) leaves them in the file; the file gives up each batch
// only once it has been sent.
TEST_F(Consumer, StagedRecordsLeaveTheFileOnlyOnceSent)
{
    std::string file;
    for (int i = 0; i < 35; ++i) {
        file += Record(i) + "\n";
    }
    m_Temp.WriteFile(L"app_KRSStaging.txt", file);
    {
        // This consumer never calls LoadStaging; the FlushAll below still leaves the file byte for
        // byte as written, with record 100 not added to it.
        RecordConsumer offline({.serverUrl = QuillonTest::UnreachableUrl(), .stagingPath = Staging()});
        offline.SendText(Record(100));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(offline.FlushAll());
        testing::internal::GetCapturedStderr();
    }  // no Close: the process went away
    EXPECT_EQ(QuillonTest::ReadFileBytes(m_Temp / L"app_KRSStaging.txt"), file);

    CollectorChannel channel;
    RecordConsumer online({.serverUrl = channel.Url(), .stagingPath = Staging()});
    online.SendText(Record(100));
    // The first batch sent is staged records 0..29, so this consumer loads the staging file ahead
    // of its new record without an explicit LoadStaging.
    EXPECT_TRUE(online.FlushBatch());
    // What is left after the first batch, new records included, is on disk.
    std::string left;
    for (int i = 30; i < 35; ++i) {
        left += Record(i) + "\n";
    }
    left += Record(100) + "\n";
    // After a successful batch the file is rewritten with the whole remaining queue, records
    // 30..34 and then 100, each on its own line.
    EXPECT_EQ(QuillonTest::ReadFileBytes(m_Temp / L"app_KRSStaging.txt"), left);
    EXPECT_TRUE(online.FlushAll());
    // Once every batch is sent, the file is left empty rather than removed.
    EXPECT_EQ(QuillonTest::ReadFileBytes(m_Temp / L"app_KRSStaging.txt"), "");
    std::vector<std::string> sent = Records(0, 35);
    sent.push_back(Record(100));
    EXPECT_EQ(channel.Records(), sent);
}

TEST_F(Consumer, StagedRecordsGoInFrontOfNewOnes)
{
    m_Temp.WriteFile(L"app_KRSStaging.txt", Record(0) + "\n" + Record(1) + "\n");
    RecordConsumer consumer({.serverUrl = QuillonTest::UnreachableUrl(), .stagingPath = Staging()});
    consumer.SendText(Record(2));
    consumer.LoadStaging();
    // Although LoadStaging runs after record 2 was queued, the staged records 0 and 1 are placed
    // before it.
    EXPECT_EQ(Queue(consumer), Records(0, 3));
}

TEST_F(Consumer, CloseKeepsQueuedRecordsForTheNextRun)
{
    {
        RecordConsumer first({.serverUrl = QuillonTest::UnreachableUrl(), .stagingPath = Staging()});
        for (int i = 0; i < 40; ++i) {
            first.SendText(Record(i));
        }
        first.Close();
    }
    CollectorChannel channel;
    RecordConsumer next({.serverUrl = channel.Url(), .stagingPath = Staging()});
    // Close has written all 40 records to the staging file, and the next consumer's FlushAll sends
    // them as a batch of 30 and then one of 10.
    EXPECT_TRUE(next.FlushAll());
    EXPECT_EQ(channel.Records(), Records(0, 40));
    EXPECT_EQ(channel.Requests(), 2);
}

TEST_F(Consumer, ConcurrentSendersAndFlushersLoseNothing)
{
    CollectorChannel channel;
    RecordConsumer consumer({.serverUrl = channel.Url(), .stagingPath = Staging()});
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&consumer, t] {
            for (int i = 0; i < 100; ++i) {
                consumer.SendText(Record(t * 1000 + i));
                // Flushing at i = 0, 25, 50 and 75 interleaves posts with sends from the other
                // threads; these return values are ignored because a flush may find nothing to
                // send.
                if (i % 25 == 0) {
                    consumer.FlushBatch();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The final FlushAll sends whatever the threads left, so all 300 records must have reached the
    // collector by now.
    EXPECT_TRUE(consumer.FlushAll());
    auto received = channel.Records();
    EXPECT_EQ(received.size(), 300u);
    std::sort(received.begin(), received.end());
    // Record numbers t * 1000 + i are unique, so a repeated neighbour after sorting would mean
    // that some record was posted twice.
    EXPECT_EQ(std::adjacent_find(received.begin(), received.end()), received.end());
}

TEST(Collector, RejectsBodiesItCannotDecode)
{
    CollectorChannel channel;
    std::string batch = "[";
    batch += Record(1);
    batch += ']';
    std::string good;
    // A one-record array gives a body that the collector accepts; the first case cuts its last
    // seven characters, which are exactly "&gzip=1".
    ASSERT_TRUE(BatchSender::BuildBody(batch, good));
    const struct {
        std::string body;
        const char* error;
    } cases[] = {
        {good.substr(0, good.size() - 7), "gzip=1 missing"},
        {"data_list=abc&gzip=1", "data_list is not base64"},
        {"data_list=" + BatchSender::PercentEncode(BatchSender::Base64("not gzip")) + "&gzip=1",
         "data_list is not a gzip stream"},
        {[] {
             std::string body;
             BatchSender::BuildBody("{\"not\":\"an array\"}", body);
             return body;
         }(),
         "data_list is not a JSON array of records"},
    };
    // Each malformed body is answered with 400 and a body naming which decoding step failed.
    for (const auto& c : cases) {
        const usage_analytics::PostResult result = BatchSender::Post(channel.Url(), c.body);
        EXPECT_EQ(result.code, 400) << c.error;
        EXPECT_EQ(result.body, c.error);
    }
    EXPECT_TRUE(channel.Records().empty());
    // Nothing from the rejected bodies was recorded, and the well-formed body then delivers just
    // Record(1).
    EXPECT_EQ(BatchSender::Post(channel.Url(), good).code, 200);
    EXPECT_EQ(channel.Records(), Records(1, 2));
}

TEST(BatchSender, BodyIsFormEncodedGzipBase64)
{
    // Enough varied bytes that base64 uses "+", "/" and "=" somewhere.
    std::string batch = "[";
    for (int i = 0; i < 300; ++i) {
        if (i) {
            batch += ',';
        }
        // Multiplying by 7919 modulo 1000 scatters the indices, so the compressed bytes vary
        // enough for base64 to produce every special character.
        batch += Record(i * 7919 % 1000);
    }
    batch += "]";
    std::string compressed;
    ASSERT_TRUE(BatchSender::Gzip(batch, compressed));
    // 0x1f 0x8b is the gzip magic number, so Gzip writes a gzip stream and not a raw deflate
    // stream.
    EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(compressed[1]), 0x8b);
    const std::string base64 = BatchSender::Base64(compressed);
    std::string body;
    ASSERT_TRUE(BatchSender::BuildBody(batch, body));
    EXPECT_EQ(body.rfind("data_list=", 0), 0u);
    EXPECT_TRUE(body.ends_with("&gzip=1"));
    // Skips the 10 characters of "data_list=" and the 7 of "&gzip=1", leaving only the encoded
    // payload.
    const std::string middle = body.substr(10, body.size() - 10 - 7);
    // Base64's "+", "/" and "=" have to be percent-encoded, or a form decoder would read "+" as a
    // space and "=" as a separator.
    EXPECT_EQ(middle.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(middle, BatchSender::PercentEncode(base64));

    EXPECT_EQ(BatchSender::Base64(""), "");
    EXPECT_EQ(BatchSender::Base64("f"), "Zg==");
    EXPECT_EQ(BatchSender::Base64("fo"), "Zm8=");
    EXPECT_EQ(BatchSender::Base64("foo"), "Zm9v");
    // These three bytes are all ones in the 6-bit groups that map to "+" and "/", so the
    // alphabet's last two characters are checked.
    EXPECT_EQ(BatchSender::Base64("\xfb\xff\xbf"), "+/+/");
    // Letters, digits and "-._~" pass through unchanged; every other byte, including the space and
    // non-ASCII 0xE4, becomes % followed by two upper-case hex digits.
    EXPECT_EQ(BatchSender::PercentEncode("aZ09-._~+/= %\xe4"), "aZ09-._~%2B%2F%3D%20%25%E4");
}

}  // namespace
