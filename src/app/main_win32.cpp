/*
 * The Windows entry point passes only the instance handle to RunInstaller.
 */
#include <windows.h>

#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/)
{
    return RunInstaller(instance);
}
