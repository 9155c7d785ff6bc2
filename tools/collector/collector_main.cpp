// quillon_collector: a loopback collection server for analytics batches.
//
//   quillon_collector [--port N] [--port-file FILE] [--out FILE.jsonl]
//                     [--status N] [--delay-ms N] [--close] [--quiet]
//
// Accepts POSTs on any path, decodes "data_list" (percent-encoding, base64,
// gzip) into its JSON records, appends each record as one line to the output
// file and keeps it in memory by the request path ("channel"), then answers
// 200 — or, when told, another status, a late answer or a closed connection.
// Tests isolate themselves by posting to a path of their own and drive the
// server through:
//   POST /control?channel=PATH[&status=N][&delay_ms=N][&close=1]  (reset with no options)
//   GET  /records?channel=PATH    the channel's records, one per line
//   GET  /requests?channel=PATH   posts received on the channel
// It binds to 127.0.0.1 only.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "batch_decoder.h"

namespace {

// Says how a channel answers: the status to send, a wait in milliseconds before answering, and
// whether to break the connection instead. The defaults answer 200 at once.
struct Behaviour {
    int status = 200;
    int delayMs = 0;
    bool close = false;
};

// State kept per request path: the behaviour in force, the records of accepted posts in arrival
// order, and a count of every post received, rejected ones included.
struct Channel {
    Behaviour behaviour;
    std::vector<std::string> records;
    int requests = 0;
};

// Handler threads share one instance. Every access to m_Channels happens under m_Lock, while
// delays and decoding run outside it.
class Collector {
public:
    Collector(Behaviour defaults, std::string outPath, bool quiet)
        : m_Defaults(defaults), m_OutPath(std::move(outPath)), m_Quiet(quiet)
    {
    }

    void Handle(const httplib::Request& req, httplib::Response& res)
    {
        const std::string channel = req.path;
        Behaviour behaviour;
        {
            std::lock_guard lock(m_Lock);
            auto it = m_Channels.find(channel);
            // A path not seen before takes the command-line defaults. The behaviour is copied, so
            // a /control call made meanwhile does not change this request.
            behaviour = it == m_Channels.end() ? m_Defaults : it->second.behaviour;
            // try_emplace creates the channel only when it is absent. The post is counted before
            // decoding, so delayed, closed, malformed and status-overridden posts all appear in
            // /requests.
            ++m_Channels.try_emplace(channel, Channel{m_Defaults, {}, 0}).first->second.requests;
        }
        if (behaviour.delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(behaviour.delayMs));
        }
        // A channel told to close never decodes the body, so nothing is stored whatever the post
        // held.
        if (behaviour.close) {
            // Headers promise a body that never comes: the client sees the
            // connection end mid-answer.
            res.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        std::vector<std::string> records;
        std::string error;
        // Decoding comes before the told status, so a malformed body always gets 400 and the
        // failing stage's message, even on a channel told to answer otherwise.
        if (!collector::DecodeBody(req.body, records, error)) {
            res.status = 400;
            res.set_content(error, "text/plain");
            if (!m_Quiet) {
                std::fprintf(stderr, "rejected %s: %s\n", channel.c_str(), error.c_str());
            }
            return;
        }
        // A told status other than 200 answers a well-formed batch without storing any of its
        // records.
        if (behaviour.status != 200) {
            res.status = behaviour.status;
            res.set_content("status " + std::to_string(behaviour.status) + " as told", "text/plain");
            return;
        }
        {
            std::lock_guard lock(m_Lock);
            // operator[] finds the entry made by try_emplace above. The output file is opened in
            // append mode for each request under the lock, so lines from concurrent posts never
            // interleave; records are kept in memory even when the file cannot be opened.
            Channel& target = m_Channels[channel];
            std::ofstream out;
            if (!m_OutPath.empty()) {
                out.open(m_OutPath, std::ios::app | std::ios::binary);
            }
            for (const std::string& record : records) {
                target.records.push_back(record);
                if (out) {
                    out << record << '\n';
                }
                if (!m_Quiet) {
                    PrintSummary(channel, record);
                }
            }
        }
        res.status = 200;
        res.set_content("{\"code\":0}", "application/json");
    }

    // Each call replaces the channel's whole behaviour. Options left out fall back to 200, no
    // delay and no close, not to the command-line defaults, so a bare channel= resets it. Records
    // and the count are cleared only with clear=1. An unknown channel is created here, and its
    // first post then uses this behaviour.
    void Control(const httplib::Request& req, httplib::Response& res)
    {
        const std::string channel = req.get_param_value("channel");
        Behaviour behaviour;
        if (req.has_param("status")) {
            behaviour.status = std::stoi(req.get_param_value("status"));
        }
        if (req.has_param("delay_ms")) {
            behaviour.delayMs = std::stoi(req.get_param_value("delay_ms"));
        }
        behaviour.close = req.get_param_value("close") == "1";
        std::lock_guard lock(m_Lock);
        Channel& target = m_Channels[channel];
        target.behaviour = behaviour;
        if (req.get_param_value("clear") == "1") {
            target.records.clear();
            target.requests = 0;
        }
        res.set_content("ok", "text/plain");
    }

    // Answers the stored records one per line in arrival order. An unknown channel gives an empty
    // body, not an error.
    void Records(const httplib::Request& req, httplib::Response& res)
    {
        std::string text;
        std::lock_guard lock(m_Lock);
        auto it = m_Channels.find(req.get_param_value("channel"));
        if (it != m_Channels.end()) {
            for (const std::string& record : it->second.records) {
                text += record;
                text += '\n';
            }
        }
        res.set_content(text, "application/x-ndjson");
    }

    void Requests(const httplib::Request& req, httplib::Response& res)
    {
        std::lock_guard lock(m_Lock);
        auto it = m_Channels.find(req.get_param_value("channel"));
        // An unknown channel counts as 0 posts.
        res.set_content(std::to_string(it == m_Channels.end() ? 0 : it->second.requests), "text/plain");
    }

private:
    // Prints one line per record for someone watching: channel, type, event, distinct_id and
    // whichever of a few string properties are present. A record that does not parse prints
    // nothing, and missing top-level fields print as empty.
    static void PrintSummary(const std::string& channel, const std::string& record)
    {
        const nlohmann::json r = nlohmann::json::parse(record, nullptr, false);
        if (r.is_discarded()) {
            return;
        }
        const std::string type = r.value("type", "");
        const std::string event = r.value("event", "");
        std::string detail;
        if (r.contains("properties")) {
            const auto& p = r["properties"];
            for (const char* key : {"kr_task_name", "kr_name", "app_crashed_reason", "kr_reason", "krc_ab"}) {
                if (p.contains(key) && p[key].is_string()) {
                    detail += std::string(" ") + key + "=" + p[key].get<std::string>();
                }
            }
        }
        std::printf("%s %s %s distinct_id=%s%s\n", channel.c_str(), type.c_str(), event.c_str(),
                    r.value("distinct_id", "").c_str(), detail.c_str());
        std::fflush(stdout);
    }

    Behaviour m_Defaults;
    std::string m_OutPath;
    bool m_Quiet;
    std::mutex m_Lock;
    std::map<std::string, Channel> m_Channels;
};

}  // namespace

int main(int argc, char** argv)
{
    // Port 0 means any free port chosen at bind time. The defaults built here become the starting
    // behaviour of every new channel.
    int port = 0;
    std::string portFile;
    std::string outPath;
    bool quiet = false;
    Behaviour defaults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the value after a flag and moves i past it; a flag at the end of the arguments
        // exits with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            port = std::stoi(next());
        } else if (arg == "--port-file") {
            portFile = next();
        } else if (arg == "--out") {
            outPath = next();
        } else if (arg == "--status") {
            defaults.status = std::stoi(next());
        } else if (arg == "--delay-ms") {
            defaults.delayMs = std::stoi(next());
        } else if (arg == "--close") {
            defaults.close = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--port N] [--port-file FILE] [--out FILE.jsonl] [--status N] [--delay-ms N] "
                         "[--close] [--quiet]\n",
                         argv[0]);
            return 2;
        }
    }

    Collector collector(defaults, outPath, quiet);
    httplib::Server server;
    server.Get("/records", [&](const httplib::Request& req, httplib::Response& res) { collector.Records(req, res); });
    server.Get("/requests", [&](const httplib::Request& req, httplib::Response& res) { collector.Requests(req, res); });
    server.Post("/control", [&](const httplib::Request& req, httplib::Response& res) { collector.Control(req, res); });
    // The catch-all is registered after /control, so /control still reaches Control. Every other
    // posted path, including /records and /requests, is treated as a channel.
    server.Post(".*", [&](const httplib::Request& req, httplib::Response& res) { collector.Handle(req, res); });

    if (port == 0) {
        // bind_to_any_port returns the chosen port or a negative value. A failed fixed-port bind
        // is turned into -1, so one check covers both cases.
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "cannot bind 127.0.0.1\n");
        return 1;
    }
    if (!portFile.empty()) {
        // Written whole under another name first, so a reader never sees half.
        const std::string temporary = portFile + ".tmp";
        {
            std::ofstream out(temporary);
            out << port << '\n';
        }
        // The temporary stream's scope has already ended, so the port line is flushed and closed
        // before the rename publishes it.
        std::rename(temporary.c_str(), portFile.c_str());
    }
    if (!quiet) {
        std::printf("collector listening on http://127.0.0.1:%d/\n", port);
        std::fflush(stdout);
    }
    // The socket is already bound, so clients may connect once the port is published.
    // listen_after_bind blocks until the server stops.
    return server.listen_after_bind() ? 0 : 1;
}
