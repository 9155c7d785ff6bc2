#include "analytics/sdk/record_consumer.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "utils/strings.h"

namespace usage_analytics {

namespace {

std::filesystem::path FilePath(const std::string& utf8Path)
{
#ifdef _WIN32
    return std::filesystem::path(Utils::Utf8ToWide(utf8Path));
#else
    return std::filesystem::path(NativeFileName(utf8Path));
#endif
}

}  // namespace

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

RecordConsumer::RecordConsumer(const std::string& serverUrl, const std::string& stagingPath)
    : m_StagingPath(stagingPath), m_Sender(std::make_unique<BatchSender>(serverUrl))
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
    if (!m_LoadPending) {
        return;
    }
    const size_t room = kCapacity - std::min(kCapacity, m_Queue.size());
    if (room != 0) {
        std::deque<std::string> staged;
        std::ifstream in(FilePath(m_StagingPath), std::ios::binary);
        std::string line;
        while (in && std::getline(in, line)) {
            // Files written on Windows end their lines with CR LF.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty() || line.front() != '{' || line.back() != '}') {
                continue;
            }
            staged.push_back(std::move(line));
            if (staged.size() > room) {
                staged.pop_front();
            }
        }
        m_Queue.insert(m_Queue.begin(), std::make_move_iterator(staged.begin()), std::make_move_iterator(staged.end()));
    }
    {
        std::ofstream truncate(FilePath(m_StagingPath), std::ios::binary | std::ios::trunc);
    }
    m_LoadPending = false;
}

void RecordConsumer::DumpStaging()
{
    std::lock_guard lock(m_QueueLock);
    DumpStagingLocked();
}

void RecordConsumer::DumpStagingLocked()
{
    std::ofstream out(FilePath(m_StagingPath), std::ios::binary | std::ios::trunc);
    if (!out) {
        return;
    }
    for (const std::string& record : m_Queue) {
        out << record << '\n';
    }
}

bool RecordConsumer::FlushBatch()
{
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
        batch.assign(std::make_move_iterator(m_Queue.begin()), std::make_move_iterator(m_Queue.begin() + n));
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + n);
        sender = m_Sender.get();
    }

    bool accepted = false;
    try {
        std::string text = "[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i) {
                text += ',';
            }
            text += batch[i];
        }
        text += ']';
        accepted = sender && sender->Send(text);
    } catch (const std::exception& e) {
        std::cerr << "Exception when flush failed: (" << e.what() << ") " << std::endl;
        return false;
    }

    if (!accepted) {
        std::lock_guard queueLock(m_QueueLock);
        const size_t room = kCapacity - std::min(kCapacity, m_Queue.size());
        const size_t keep = std::min(batch.size(), room);
        // The newest batch records survive when room is short.
        m_Queue.insert(m_Queue.begin(), std::make_move_iterator(batch.end() - static_cast<ptrdiff_t>(keep)),
                       std::make_move_iterator(batch.end()));
    }
    return accepted;
}

bool RecordConsumer::FlushAll()
{
    LoadStaging();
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
    return m_Queue;
}

}  // namespace usage_analytics
