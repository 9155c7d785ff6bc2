#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "analytics/sdk/batch_sender.h"
#include "analytics/sdk/value_node.h"

// Serialised records waiting to be posted: a bounded in-memory queue, a
// staging file that keeps them between runs, and batches of at most 30.

namespace usage_analytics {

class RecordConsumer {
public:
    static constexpr size_t kCapacity = 1024;
    static constexpr size_t kBatchSize = 30;

    // Where the records go.
    struct Destination {
        std::string serverUrl{};
        std::string stagingPath{};  // UTF-8
        Utils::TlsOptions tls{};    // the certificate checks of the posts
    };

    explicit RecordConsumer(const Destination& destination);
    ~RecordConsumer();
    RecordConsumer(const RecordConsumer&) = delete;
    RecordConsumer& operator=(const RecordConsumer&) = delete;

    void Send(const utils::ObjectNode& record);
    // Appends an already serialised record (the queue's own unit).
    void SendText(std::string record);
    // True when nothing was to send or the batch was accepted. A batch the
    // server refuses for good (a 4xx status) is dropped; any other failure
    // puts it back at the front.
    bool FlushBatch();
    // True when the queue became empty, false at the first failed batch.
    bool FlushAll();
    void LoadStaging();
    void DumpStaging();
    // Loads what is still staged, writes everything queued back to the staging
    // file and drops the sender. Later flushes fail; later records are queued.
    void Close();

    size_t Size() const;
    std::deque<std::string> Snapshot() const;

private:
    void LoadStagingLocked();
    void DumpStagingLocked();

    mutable std::mutex m_QueueLock;  // queue, staging file, sender pointer
    std::mutex m_FlushLock;          // one batch in flight; taken before the queue lock
    std::deque<std::string> m_Queue;
    std::string m_StagingPath;
    bool m_LoadPending = true;
    // The staging file still holds records: it is rewritten with what is
    // left each time a batch leaves the queue.
    bool m_StagingHolds = false;
    std::unique_ptr<BatchSender> m_Sender;
};

// Opens files by UTF-8 path with either separator.
std::string NativeFileName(const std::string& utf8Path);

}  // namespace usage_analytics
