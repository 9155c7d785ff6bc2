// The demo product package as the installer runs it:
//   "<package>" /S -console=show -version=1.0.0 -adminact=.. -authorizationact=..
//       -dsc=.. -ssc=.. [extra] -instdir="<dir>" /D=<dir>
// It installs the demo product ("Quillon.exe") and its uninstaller ("uninst.ep",
// carried at the end of this file) into the /D= directory and reports on
// standard output. Run without /S it is the demo product itself.
//
// QUILLON_DEMO_PACKAGE (comma-separated) changes its behaviour:
//   fail          ends with "State=Fail", installs nothing
//   error=<text>  ends with "Error=<text>", installs nothing
//   no-state      installs, ends without a terminal line
//   exit=<n>      ends with exit code n (as a crashed or killed package does)
//   slow=<ms>     pauses after every line
//   split         writes the terminal line in two pieces with a pause between
//   burst=<n>     writes n more progress lines at once before the end
//   gbk           writes a message in GBK before and after "Encode=936"
//   cmdline=<file> writes its command line into file (for tests)
//   crlf          ends its lines with "\r\n", as a package in text mode does
//   cr-only=<n>   first writes n progress refreshes ended by "\r" alone
//   stderr=<n>    writes n bytes to standard error before it ends
//   helper=<ms>   leaves a helper process behind (holding its output) that
//                 lives that long after the package has ended
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "demo_common.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The payload trailer: marker and the uninstaller's size in 12 digits.
constexpr char kMarker[] = "QDEMOUNINST";
constexpr size_t kTrailerSize = sizeof kMarker - 1 + 12;

std::string ReadSelf()
{
#ifdef _WIN32
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
#else
    std::ifstream in("/proc/self/exe", std::ios::binary);
#endif
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(Demo::PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        return false;
    }
#ifndef _WIN32
    ::chmod(path.c_str(), 0755);
#endif
    return true;
}

uint32_t Read32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// Where the payload's trailer ends: the file's end, or, in a signed Windows
// executable, the start of the signature the signing tool appended after it
// (padded with up to seven zero bytes to a multiple of eight).
size_t PayloadEnd(const std::string& self)
{
    if (self.size() < 0x40 || self.compare(0, 2, "MZ") != 0) {
        return self.size();
    }
    const size_t header = Read32(self, 0x3c);
    if (header > self.size() || self.size() - header < 24 + 2 ||
        self.compare(header, 4, std::string("PE\0\0", 4)) != 0) {
        return self.size();
    }
    const size_t optional = header + 24;
    const uint16_t magic = static_cast<uint16_t>(static_cast<unsigned char>(self[optional]) |
                                                 (static_cast<unsigned char>(self[optional + 1]) << 8));
    // The certificate table is the fifth data directory entry.
    const size_t entry = optional + (magic == 0x20b ? 112 : 96) + 4 * 8;
    if (entry + 8 > self.size()) {
        return self.size();
    }
    const size_t offset = Read32(self, entry);
    const size_t size = Read32(self, entry + 4);
    if (offset == 0 || size == 0 || offset > self.size() || self.size() - offset != size) {
        return self.size();
    }
    size_t end = offset;
    for (int padding = 0; padding < 7 && end > 0 && self[end - 1] == '\0'; ++padding) {
        --end;
    }
    return end;
}

// Splits this file into the program and the uninstaller it carries.
bool SplitPayload(std::string& program, std::string& uninstaller)
{
    std::string self = ReadSelf();
    self.resize(PayloadEnd(self));
    if (self.size() < kTrailerSize) {
        return false;
    }
    const std::string trailer = self.substr(self.size() - kTrailerSize);
    if (trailer.compare(0, sizeof kMarker - 1, kMarker) != 0) {
        return false;
    }
    const size_t size = std::strtoull(trailer.c_str() + sizeof kMarker - 1, nullptr, 10);
    if (size > self.size() - kTrailerSize) {
        return false;
    }
    const size_t programSize = self.size() - kTrailerSize - size;
    program = self.substr(0, programSize);
    uninstaller = self.substr(programSize, size);
    return true;
}

void Terminal(const std::string& text, const Demo::Options& options, int pause)
{
    if (options.Has("split")) {
        Demo::Write(text.substr(0, 3));
        Demo::Pause(300);
        Demo::Write(text.substr(3) + "\n");
        return;
    }
    Demo::Line(text, pause);
}

}  // namespace

// Starts a copy of this program that only waits; it inherits the standard
// handles, as a helper a real package starts would.
void LeaveHelper(int milliseconds)
{
#ifdef _WIN32
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" -linger=" + std::to_wstring(milliseconds);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
    }
#else
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        std::_Exit(0);
    }
#endif
}

int main(int argc, char** argv)
{
    Demo::UseBinaryOutput();
    const std::string line = Demo::RawCommandLine(argc, argv);
    const std::string linger = Demo::RestAfter(line, "-linger=");
    if (!linger.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(linger.c_str())));
        return 0;
    }
    if (!Demo::HasArgument(line, "/S")) {
        Demo::Line("Sorvane demo product is running.");
        return 0;
    }
    const Demo::Options options = Demo::Options::FromEnvironment("QUILLON_DEMO_PACKAGE");
    const int pause = std::atoi(options.Get("slow").c_str());
    const std::string directory = Demo::NativeDirectory(Demo::RestAfter(line, "/D="));
    if (options.Has("cmdline")) {
        // Tests read back the arguments the installer gave the package.
        WriteFile(options.Get("cmdline"), line);
    }
    if (options.Has("crlf")) {
        Demo::LineEnd() = "\r\n";
    }
    if (options.Has("helper")) {
        LeaveHelper(std::atoi(options.Get("helper").c_str()));
    }
    const int crOnly = std::atoi(options.Get("cr-only").c_str());
    for (int i = 0; i < crOnly; ++i) {
        Demo::Write("Progress=0.05\r");
    }
    if (crOnly > 0) {
        Demo::Write("\n");
    }

    if (options.Has("gbk")) {
        const std::string diskFull = "\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA";  // "磁盘已满" in GBK
        Demo::Line("Message=" + diskFull, pause);
        Demo::Line("Encode=936", pause);
        Demo::Line("Message=" + diskFull, pause);
    } else {
        Demo::Line("Encode=UTF8", pause);
    }
    Demo::Line("Progress=0.1", pause);
    const int burst = std::atoi(options.Get("burst").c_str());
    for (int i = 0; i < burst; ++i) {
        Demo::Write("Progress=0.2\n");
    }

    if (options.Has("error")) {
        Terminal("Error=" + options.Get("error"), options, pause);
        return 1;
    }
    if (options.Has("fail")) {
        Terminal("State=Fail", options, pause);
        return 1;
    }
    std::string program;
    std::string uninstaller;
    if (directory.empty()) {
        Terminal("Error=no installation directory", options, pause);
        return 1;
    }
    if (!SplitPayload(program, uninstaller)) {
        Terminal("Error=package is damaged", options, pause);
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(Demo::PathOf(directory), error);
    Demo::Line("Progress=0.4", pause);
    const std::string exePath = Demo::Join(directory, "Quillon.exe");
    const std::string uninstPath = Demo::Join(directory, "uninst.ep");
    if (!WriteFile(exePath, program) || !WriteFile(uninstPath, uninstaller)) {
        Terminal("Error=cannot write into " + directory, options, pause);
        return 1;
    }
    Demo::Line("Progress=0.9", pause);
    Demo::Line("InstPath=" + directory, pause);
    Demo::Line("ExePath=" + exePath, pause);
    Demo::Line("UninstEp=" + uninstPath, pause);
    Demo::Line("StartupStyle=NonStartup", pause);
    Demo::Line("InstallVersion=1.7.9", pause);
    Demo::Line("Progress=1", pause);
    const long errorBytes = std::atol(options.Get("stderr").c_str());
    if (errorBytes > 0) {
        const std::string chunk(4096, 'e');
        for (long written = 0; written < errorBytes; written += static_cast<long>(chunk.size())) {
            std::fwrite(chunk.data(), 1, chunk.size(), stderr);
        }
        std::fflush(stderr);
    }
    if (!options.Has("no-state")) {
        Terminal("State=Success", options, pause);
    }
    return std::atoi(options.Get("exit").c_str());
}
