/*
 * Maps download fractions and installation reports onto one 0..100 bar and chooses the label's
 * text. OnDownload fills 0..scale and OnInstall fills scale..1 through a ratchet in m_Accumulator
 * that each report raises; both go through Percent, and ProgressText formats the result.
 */
#include "ui/install_progress.h"

#include <algorithm>
#include <cmath>

#include "ui/skin_format.h"

namespace {

constexpr size_t kProgressTextCapacity = 250;

}  // namespace

CInstallProgress::CInstallProgress(double downloadScale) : m_Scale(SanitizeScale(downloadScale)) {}

double CInstallProgress::SanitizeScale(double downloadScale)
{
    if (!std::isfinite(downloadScale) || downloadScale < 0.0 || downloadScale > 1.0) {
        return kDefaultDownloadScale;
    }
    return downloadScale;
}

int CInstallProgress::Percent(double value)
{
    // A fraction from a server that cannot count (NaN, or beyond the whole)
    // still gives a bar position.
    if (!std::isfinite(value)) {
        return 0;
    }
    // Truncates before clamping: 99.9 shows 99, 150 shows 100, -3 shows 0.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, 100.0));
}

int CInstallProgress::OnDownload(double fraction) const
{
    return Percent(fraction * m_Scale * 100.0);
}

int CInstallProgress::OnInstall(double reported)
{
    // With scale 0.7, a first report of 0 lifts the accumulator to 0.15: (0.3 × 0.15 + 0.7) × 100
    // = 74.5, shown as 74. The 0.95 cap stops the ratchet at 98 unless a report goes higher.
    const double floor = std::min(m_Accumulator + 0.15, 0.95);
    m_Accumulator = std::isfinite(reported) ? std::max(floor, reported) : floor;
    return Percent(((1.0 - m_Scale) * m_Accumulator + m_Scale) * 100.0);
}

std::wstring ProgressText(const std::wstring& skinFormat, int percent, double secondsSinceDownloadStart,
                          const ProgressWording& wording, bool* refused)
{
    if (refused) {
        *refused = false;
    }
    if (!skinFormat.empty()) {
        if (IsSingleIntegerFormat(skinFormat)) {
            return FormatSkinInteger(skinFormat, percent, kProgressTextCapacity);
        }
        if (refused) {
            *refused = true;
        }
    }
    const std::wstring& format = secondsSinceDownloadStart > 60.0 ? wording.patient : wording.wait;
    if (!IsSingleIntegerFormat(format)) {
        return FormatSkinInteger(L"%d%%", percent, kProgressTextCapacity);
    }
    return FormatSkinInteger(format, percent, kProgressTextCapacity);
}
