/*
 * Parses arbitrary bytes as skin markup under each of three encoding values and walks every node
 * produced. Reading each name, value and attribute string makes every returned pointer be
 * dereferenced.
 */
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "toolkit/markup/skin_markup.h"

namespace {

// Walks the whole tree as the builder would.
size_t Walk(const CSkinNode& node, int depth)
{
    size_t seen = 0;
    for (CSkinNode child = node; child.IsValid(); child = child.GetSibling()) {
        seen += std::wcslen(child.GetName()) + std::wcslen(child.GetValue());
        for (int i = 0; i < child.GetAttributeCount(); ++i) {
            seen += std::wcslen(child.GetAttributeName(i)) + std::wcslen(child.GetAttributeValue(i));
        }
        wchar_t buffer[8];
        // The 8-wide buffer drives the copying overload with values that may not fit it.
        child.GetAttributeValue(L"name", buffer, 8);
        // Recursion stops eight levels past kMaxDepth, so the walk still ends even if the tree is
        // deeper than the parser's own limit.
        if (depth < CSkinMarkup::kMaxDepth + 8) {
            seen += Walk(child.GetChild(), depth + 1);
        }
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over kMaxFileSize are skipped before any parse is tried.
    if (size > CSkinMarkup::kMaxFileSize) {
        return 0;
    }
    for (int encoding = 0; encoding < 3; ++encoding) {
        CSkinMarkup markup;
        if (markup.LoadFromMem(data, size, encoding)) {
            Walk(markup.GetRoot(), 0);
        }
    }
    return 0;
}
