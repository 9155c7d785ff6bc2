#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace korun::usage {

// The tracker's own log file, opened at init and closed at teardown.
class TrackLogger {
public:
    virtual ~TrackLogger() = default;
    // Creates the file empty when it does not exist.
    virtual bool open(const std::wstring& path) = 0;
    virtual void close() = 0;
    virtual void write(const std::string& line) = 0;
    virtual std::vector<std::string> readLines() = 0;
    virtual void clear() = 0;
};

class NativeTrackLogger : public TrackLogger {
public:
    bool open(const std::wstring& path) override;
    void close() override;
    void write(const std::string& line) override;
    std::vector<std::string> readLines() override;
    void clear() override;

private:
    std::mutex m_Lock;
    std::wstring m_Path;
    bool m_Open = false;
};

}  // namespace korun::usage
