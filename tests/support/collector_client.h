// The tests' side of the loopback collector started by the ctest fixture:
// each test posts to a path of its own and reads back what was decoded there.
#pragma once

#include <string>
#include <vector>

namespace QuillonTest {

class CollectorChannel {
public:
    // A channel named after the running test.
    CollectorChannel();
    explicit CollectorChannel(const std::string& name);

    bool Available() const { return m_Port > 0; }
    // The collection URL tests give the sender or the tracker.
    std::string Url() const;
    // Records decoded on this channel, each as the exact text posted.
    std::vector<std::string> Records() const;
    int Requests() const;
    // How the collector answers this channel from now on.
    void Answer(int status, int delayMs = 0, bool close = false) const;

private:
    // A GET or POST on the collector's own addresses; the body of the answer.
    std::string Call(const std::string& pathAndQuery, bool post) const;

    int m_Port = 0;
    std::string m_Path;
};

// An address on loopback where nothing listens.
std::string UnreachableUrl();

}  // namespace QuillonTest
