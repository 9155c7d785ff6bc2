#pragma once

// The product's own file names, exactly as written: the running product and
// the temporary copy of its uninstaller are looked for by these names.
inline constexpr const wchar_t* kProductName = L"Sorvane";
inline constexpr const wchar_t* kProductExe = L"Quillon.exe";
inline constexpr const wchar_t* kUninstallerCopyExe = L"Quillon_un_asa.exe";
