/*
 * Sets a label's fixed width to its measured text plus its horizontal padding.
 */
#include "ui/label_fit_win32.h"

#include <windows.h>

#include "toolkit/controls/ui_label_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_gdi_win32.h"

void FitLabelWidth(CWindowHostUI& host, CLabelUI& label)
{
    HDC dc = host.GetPaintDC();
    if (!dc) {
        return;
    }
    const std::wstring text = UiStrings::ReplaceTokens(label.GetText());
    // DT_CALCRECT only measures, writing the text's extent back into rect; the wide box leaves
    // room for one long line.
    RECT rect{0, 0, 9999, 100};
    {
        const UiSelection font(dc, host.GetFont(label.GetFont()));
        ::DrawTextW(dc, text.c_str(), -1, &rect, label.GetTextStyle() | DT_CALCRECT);
    }
    const UiRect padding = label.GetTextPadding();
    label.SetFixedWidth(rect.right - rect.left + padding.left + padding.right);
}
