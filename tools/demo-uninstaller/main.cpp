// A product uninstaller as the installer runs it:
//   <copy> /S -adminact=.. -authorizationact=.. -console=show _?=<install dir>
// It removes what the demo package installed and reports on standard output.
//
// QUILLON_DEMO_UNINSTALLER (comma-separated) changes its behaviour:
//   fail        ends with "State=Fail"        error=<text>  ends with "Error=<text>"
//   no-state    ends without a terminal line  twice         writes "State=Success" twice
//   slow=<ms>   pauses after every line        exit=<n>      ends with exit code n
#include <system_error>

#include "../demo-package/demo_common.h"

int main(int argc, char** argv)
{
    Demo::UseBinaryOutput();
    const std::string line = Demo::RawCommandLine(argc, argv);
    const Demo::Options options = Demo::Options::FromEnvironment("QUILLON_DEMO_UNINSTALLER");
    const int pause = std::atoi(options.Get("slow").c_str());

    if (!Demo::HasArgument(line, "/S")) {
        Demo::Line("The Sorvane demo uninstaller runs silently only (/S).");
        return 2;
    }
    const std::string directory = Demo::NativeDirectory(Demo::RestAfter(line, "_?="));

    Demo::Line("Encode=UTF8", pause);
    Demo::Line("Progress=0.1", pause);
    if (options.Has("error")) {
        Demo::Line("Error=" + options.Get("error"), pause);
        return 1;
    }
    if (options.Has("fail")) {
        Demo::Line("State=Fail", pause);
        return 1;
    }
    if (directory.empty()) {
        Demo::Line("Error=no installation directory", pause);
        return 1;
    }

    std::error_code error;
    for (const char* name : {"Quillon.exe", "uninst.ep", "set.ini"}) {
        std::filesystem::remove(Demo::PathOf(Demo::Join(directory, name)), error);
    }
    Demo::Line("Progress=0.8", pause);
    // Only an emptied folder goes: anything the user put there stays.
    std::filesystem::remove(Demo::PathOf(directory), error);
    Demo::Line("Progress=1", pause);

    const int exitCode = std::atoi(options.Get("exit").c_str());
    if (options.Has("no-state")) {
        return exitCode;
    }
    Demo::Line("State=Success", pause);
    if (options.Has("twice")) {
        Demo::Line("State=Success", pause);
    }
    return exitCode;
}
