#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/core/ui_image.h"
#include "toolkit/core/ui_values.h"
#include "utils/strings.h"

// The readers of skin attribute values and of image descriptions, on any
// text a skin author (or a corrupted archive) can put in an attribute.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = Utils::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));

    size_t consumed = 0;
    UiValue::ReadInt(text, &consumed);
    if (consumed > text.size()) {
        __builtin_trap();
    }
    UiValue::ReadHex(text, &consumed);
    if (consumed > text.size()) {
        __builtin_trap();
    }
    UiValue::ReadColor(text);
    UiValue::ReadRect(text);
    UiValue::ReadSize(text);
    UiValue::ReadPoint(text);
    double fractions[4];
    UiValue::ReadDoubleList(text, fractions, 4);
    for (const double value : fractions) {
        if (!std::isfinite(value)) {
            __builtin_trap();
        }
    }
    UiStrings::Set(1, L"one");
    UiStrings::ReplaceTokens(text);

    UiDrawInfo info(text);
    UiImageOps::ParseDescription(info);
    UiImageOps::LoadType(info);
    // A second parse of the same text gives the same fields.
    UiDrawInfo again(text);
    UiImageOps::ParseDescription(again);
    if (again.name != info.name || again.kind != info.kind || again.fade != info.fade ||
        again.hasMask != info.hasMask || again.mask != info.mask) {
        __builtin_trap();
    }
    return 0;
}
