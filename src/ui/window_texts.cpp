#include "ui/window_texts.h"

#include "ui/string_table.h"

namespace {

// The installation's own reasons as it reports them (the package runner's
// texts), and the key of each in the string tables.
constexpr struct {
    const wchar_t* reported;
    const wchar_t* key;
} kReportedFailures[] = {
    {L"安装包安装失败", L"failure.package_failed"},
    {L"安装包异常退出", L"failure.package_crashed"},
    {L"安装包运行超时", L"failure.package_timeout"},
};

}  // namespace

ProgressWording ProgressWordingOfLanguage()
{
    return {UiText(L"main.progress_wait"), UiText(L"main.progress_patient")};
}

std::wstring ShownInstallFailure(const std::wstring& reported)
{
    if (reported.empty()) {
        return UiText(L"box.install_failed");
    }
    for (const auto& failure : kReportedFailures) {
        if (reported == failure.reported) {
            return UiText(failure.key);
        }
    }
    return reported;
}
