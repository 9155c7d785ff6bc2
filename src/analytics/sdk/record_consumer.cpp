/*
 * Queues analytics records in memory, capped at kCapacity with the oldest dropped, and sends them
 * in batches through a BatchSender. A staging file carries unsent records between runs. It is read
 * once, before the first flush or close, and its valid lines go ahead of the queue. It is
 * rewritten from the queue after a batch leaves and again on Close. m_QueueLock guards the queue
 * and the staging state, and m_FlushLock serialises flushes with Close so the sender is never
 * dropped during a post.
 */
#include "analytics/sdk/record_consumer.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "analytics/sdk/record_line.h"

#include "utils/file_system.h"
#include "utils/strings.h"

namespace usage_analytics {

namespace {

// Calls take(line) for every line of in, without its line feed. Lines longer
// than a record can be are skipped without ever being held whole.
template <typename Take>
void ForEachStagedLine(std::FILE* in, Take&& take)
{
    std::string line;
    bool overlong = false;
    std::vector<char> block(64 * 1024);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) {
            break;
        }
        size_t from = 0;
        while (from < got) {
            const void* found = std::memchr(block.data() + from, '\n', got - from);
            const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - block.data()) : got;
            if (!overlong) {
                // A line that would pass kMaxRecordLineLength is dropped at once and its memory
                // freed; the rest of it, up to the next line feed, is then skipped.
                if (line.size() + (end - from) > kMaxRecordLineLength) {
                    overlong = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line.append(block.data() + from, end - from);
                }
            }
            // No line feed in the rest of this block: the partial line carries over to the next
            // read.
            if (!found) {
                break;
            }
            if (!overlong) {
                take(line);
            }
            line.clear();
            overlong = false;
            from = end + 1;
        }
    }
    // A last line without a line feed is still handed over.
    if (!overlong && !line.empty()) {
        take(line);
    }
}

using File = Utils::UniqueFile;

File OpenStaging(const std::string& utf8Path, const wchar_t* mode)
{
    return Utils::OpenFile(Utils::Utf8ToWide(utf8Path), mode);
}

}  // namespace

// On systems other than Windows, backslashes become slashes; on Windows the path is returned
// unchanged.
std::string NativeFileName(const std::string& utf8Path)
{
    std::string path = utf8Path;
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
#endif
    return path;
}

RecordConsumer::RecordConsumer(const Destination& destination)
    : m_StagingPath(destination.stagingPath),
      m_Sender(std::make_unique<BatchSender>(destination.serverUrl, destination.tls))
{
}

RecordConsumer::~RecordConsumer() = default;

void RecordConsumer::Send(const utils::ObjectNode& record)
{
    SendText(utils::ObjectNode::ToJson(record));
}

void RecordConsumer::SendText(std::string record)
{
    std::lock_guard lock(m_QueueLock);
    m_Queue.push_back(std::move(record));
    // Past kCapacity the oldest record is dropped, so the queue never holds more than kCapacity
    // records.
    if (m_Queue.size() > kCapacity) {
        m_Queue.pop_front();
    }
}

void RecordConsumer::LoadStaging()
{
    std::lock_guard lock(m_QueueLock);
    LoadStagingLocked();
}

void RecordConsumer::LoadStagingLocked()
{
    // Only the first call reads the file; later calls return even when that first open failed.
    if (!m_LoadPending) {
        return;
    }
    m_LoadPending = false;
    const File in = OpenStaging(m_StagingPath, L"rb");
    if (!in) {
        return;
    }
    // room is the free space left after this run's queued records; e.g. a capacity of 100 with 98
    // queued leaves 2, so only the last 2 valid staged lines are kept.
    const size_t room = kCapacity - std::min(kCapacity, m_Queue.size());
    std::deque<std::string> staged;
    bool anyText = false;
    ForEachStagedLine(in.get(), [&](std::string& line) {
        anyText = true;
        // Files written on Windows end their lines with CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (room == 0 || !IsRecordLine(line)) {
            return;
        }
        staged.push_back(std::move(line));
        if (staged.size() > room) {
            staged.pop_front();
        }
    });
    // Staged records go before this run's records, since they are older.
    m_Queue.insert(m_Queue.begin(), std::make_move_iterator(staged.begin()), std::make_move_iterator(staged.end()));
    // The file keeps its records until they are sent or written back, so a
    // run that ends without a shutdown loses nothing an earlier run saved.
    m_StagingHolds = anyText;
}

void RecordConsumer::DumpStaging()
{
    std::lock_guard lock(m_QueueLock);
    DumpStagingLocked();
}

void RecordConsumer::DumpStagingLocked()
{
    // Truncates the file and writes one record per line, so it mirrors the queue; if the open
    // fails, the old file stays as it was.
    const File out = OpenStaging(m_StagingPath, L"wb");
    if (!out) {
        return;
    }
    for (const std::string& record : m_Queue) {
        std::fwrite(record.data(), 1, record.size(), out.get());
        std::fputc('\n', out.get());
    }
}

bool RecordConsumer::FlushBatch()
{
    // Loading first puts staged records at the front of the queue, so they go out in the earliest
    // batches.
    LoadStaging();
    std::lock_guard flushLock(m_FlushLock);
    std::deque<std::string> batch;
    BatchSender* sender = nullptr;
    {
        std::lock_guard queueLock(m_QueueLock);
        const size_t n = std::min(m_Queue.size(), kBatchSize);
        if (n == 0) {
            return true;
        }
        // The batch leaves the queue before the post, so new records can be queued while it is in
        // flight.
        batch.assign(std::make_move_iterator(m_Queue.begin()), std::make_move_iterator(m_Queue.begin() + n));
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + n);
        sender = m_Sender.get();
    }

    SendOutcome outcome = SendOutcome::Failed;
    try {
        std::string text = "[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i) {
                text += ',';
            }
            text += batch[i];
        }
        text += ']';
        // After Close the sender is null and the outcome stays Failed, so the batch goes back into
        // the queue.
        if (sender) {
            outcome = sender->Send(text);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Exception when flush failed: (%s) \n", e.what());
        return false;
    }

    if (outcome != SendOutcome::Failed) {
        // Sent, or refused for good (posting it again would be refused
        // again and hold up every later record): either way it is gone, and
        // the staging file no longer keeps it.
        std::lock_guard queueLock(m_QueueLock);
        if (m_StagingHolds) {
            DumpStagingLocked();
            // m_StagingHolds stays true only while records remain to be written back.
            m_StagingHolds = !m_Queue.empty();
        }
    } else {
        std::lock_guard queueLock(m_QueueLock);
        const size_t room = kCapacity - std::min(kCapacity, m_Queue.size());
        // E.g. 5 batch records with room for 3 put the last 3 back at the front.
        const size_t keep = std::min(batch.size(), room);
        // The newest batch records survive when room is short.
        m_Queue.insert(m_Queue.begin(), std::make_move_iterator(batch.end() - static_cast<ptrdiff_t>(keep)),
                       std::make_move_iterator(batch.end()));
    }
    // A refused batch is dropped, yet the call still returns false.
    return outcome == SendOutcome::Accepted;
}

bool RecordConsumer::FlushAll()
{
    LoadStaging();
    // Stops at the first batch that is not accepted; a failed batch is put back, so retrying it at
    // once would loop forever.
    for (;;) {
        {
            std::lock_guard lock(m_QueueLock);
            if (m_Queue.empty()) {
                return true;
            }
        }
        if (!FlushBatch()) {
            return false;
        }
    }
}

void RecordConsumer::Close()
{
    // The sender is dropped under both locks, so a flush in flight finishes
    // with it before it goes.
    std::lock_guard flushLock(m_FlushLock);
    std::lock_guard lock(m_QueueLock);
    // Loads the staging file first when no flush has done so, so rewriting it below keeps the
    // records an earlier run saved.
    LoadStagingLocked();
    DumpStagingLocked();
    m_Sender.reset();
}

size_t RecordConsumer::Size() const
{
    std::lock_guard lock(m_QueueLock);
    return m_Queue.size();
}

std::deque<std::string> RecordConsumer::Snapshot() const
{
    std::lock_guard lock(m_QueueLock);
    // Returns a copy of the queue, taken under the lock.
    return m_Queue;
}

}  // namespace usage_analytics
