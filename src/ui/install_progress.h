#pragma once

#include <string>

// The progress page's arithmetic: the download fills the first share of the
// bar (the download scale, 0.7 by default) and the installation the rest.
// Every installation report moves the bar on by at least 15 % of the
// installation's share until 95 % of it, so a package that reports no
// progress still shows some.
class CInstallProgress {
public:
    static constexpr double kDefaultDownloadScale = 0.7;

    // A scale outside 0..1 or not finite would give percentages outside
    // 0..100: such a value is replaced by the default.
    explicit CInstallProgress(double downloadScale);

    static double SanitizeScale(double downloadScale);
    double Scale() const { return m_Scale; }

    // Percentage for a download fraction (0..1).
    int OnDownload(double fraction) const;
    // Percentage for an installation report; advances the accumulator, which
    // is never reset (a second installation in the same run starts where the
    // first one stopped).
    int OnInstall(double reported);
    double Accumulator() const { return m_Accumulator; }

private:
    static int Percent(double value);

    double m_Scale;
    double m_Accumulator = 0.0;
};

// The window's own wording of the progress text, from its language's texts:
// printf formats with one integer conversion for the percentage.
struct ProgressWording {
    std::wstring wait;     // the first minute of the download
    std::wstring patient;  // later
};

// The progress text for percent. skinFormat is the skin's own format (the
// progress label's user data); it is used only when it holds exactly one
// integer conversion, otherwise (and when empty) the wording's, which asks
// for patience once more than 60 seconds have passed since the download
// started. refused is set when a non-empty skin format was refused. A wording
// format that is not one integer conversion shows the percentage alone.
std::wstring ProgressText(const std::wstring& skinFormat, int percent, double secondsSinceDownloadStart,
                          const ProgressWording& wording, bool* refused = nullptr);
