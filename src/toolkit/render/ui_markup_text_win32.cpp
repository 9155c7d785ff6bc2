// The html-like text: words laid out left to right with inline tags for
// links, fonts, colours, images, breaks and spacing.
#include <cwctype>
#include <vector>

#include "toolkit/core/ui_values.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

// Run makes each character at or above 0x2E80 a word of its own, so such text can wrap between any
// two characters.
bool IsCjk(wchar_t c)
{
    return c >= 0x2E80;
}

// One placed piece of a line: a word (with its trailing space, if any) or one frame of an image.
// width and height are measured before the item is added, and x is set by Layout::Add.
struct Item {
    enum class Kind { Text, Image } kind = Kind::Text;
    std::wstring text;
    int font = -1;
    // Only the low 24 bits are drawn, with red in bits 16 to 23, as DrawItem unpacks them.
    uint32_t color = 0;
    bool selected = false;
    int link = -1;   // index into the links found
    int valign = 0;  // 0 bottom, 1 centre, 2 top
    std::shared_ptr<const UiImage> image;
    // The image is split into frames equal-width strips side by side, and frame picks the strip
    // that is drawn.
    int frames = 1;
    int frame = 0;
    int x = 0;
    int width = 0;
    int height = 0;
};

UiSize TextExtent(HDC dc, UiRenderHost* host, int font, const std::wstring& text);

// Places items on the current line and flushes the line when it is full or when asked to. With
// draw set it paints the line at that point; without it, it only measures, collecting the extent
// and link rectangles. m_X and m_Y are the pen, and m_X goes back to rect.left on each new line.
class Layout {
public:
    Layout(HDC dc, UiRenderHost* host, const UiRect& rect, UINT style, bool draw)
        : m_Dc(dc), m_Host(host), m_Rect(rect), m_Style(style), m_Draw(draw), m_X(rect.left), m_Y(rect.top)
    {
    }

    bool SingleLine() const { return (m_Style & DT_SINGLELINE) != 0; }
    bool Wraps() const { return !SingleLine(); }

    // Positions saturate: "{x N}" and long lines may take the pen anywhere.
    void Add(Item item)
    {
        // Wraps only when the line already holds something (m_X past the left edge), so an item
        // wider than the whole rectangle still sits on a line of its own. For example, with left
        // 0, right 100, the pen at 90 and a word 20 wide, 110 > 100, so the word starts the next
        // line.
        if (Wraps() && m_X > m_Rect.left && static_cast<int64_t>(m_X) + item.width > m_Rect.right) {
            NewLine();
            if (item.kind == Item::Kind::Text && item.text == L" ") {
                return;  // a space does not start a line
            }
        }
        item.x = m_X;
        m_X = UiAdd(m_X, item.width);
        // The widest pen position reached becomes the right edge of the extent that Run returns.
        m_MaxX = std::max(m_MaxX, m_X);
        m_Line.push_back(std::move(item));
    }

    void Move(int dx) { m_X = UiAdd(m_X, dx); }
    // Applies to the current line only; NewLine uses it as the minimum height and then resets it
    // to 0.
    void SetLineHeight(int h) { m_ForcedHeight = h; }
    // Kept until changed: every following line gets this many extra pixels until a paragraph end
    // tag restores the enclosing value.
    void SetParagraphSpacing(int extra) { m_Paragraph = extra; }
    // The font and colour of an ellipsis on a line without text.
    void SetBaseStyle(int font, uint32_t color)
    {
        m_BaseFont = font;
        m_BaseColor = color;
    }

    void NewLine()
    {
        // The line is as tall as its tallest item and at least the forced height. An empty line
        // with no forced height (a blank "\n") takes the height of font -1, so it still advances.
        int height = m_ForcedHeight;
        for (const Item& item : m_Line) {
            height = std::max(height, item.height);
        }
        if (m_Line.empty() && height == 0) {
            height = m_Host->GetFontInfo(-1).Metrics().tmHeight;
        }
        height = UiAdd(height, m_Paragraph);
        // Only lines whose top is above the bottom edge are checked. m_Finishing keeps the final
        // line from getting dots just because it reaches the bottom, since no text follows it.
        if (m_Draw && m_Y < m_Rect.bottom && (m_Style & DT_END_ELLIPSIS)) {
            // The last visible line ends in "..." when text is cut after it or
            // it runs past the right edge.
            bool overflows = false;
            for (const Item& item : m_Line) {
                overflows = overflows || static_cast<int64_t>(item.x) + item.width > m_Rect.right;
            }
            if (overflows || (!m_Finishing && static_cast<int64_t>(m_Y) + height >= m_Rect.bottom)) {
                EndWithEllipsis();
            }
        }
        // Lines that start at or below the bottom edge are still laid out for the extent and the
        // link rectangles, but they are not painted.
        if (m_Draw && m_Y < m_Rect.bottom) {
            for (const Item& item : m_Line) {
                int top = UiSaturate(static_cast<int64_t>(m_Y) + height - item.height);  // bottom aligned
                if (item.valign == 1) {
                    top = UiSaturate(static_cast<int64_t>(m_Y) + (static_cast<int64_t>(height) - item.height) / 2);
                } else if (item.valign == 2) {
                    top = m_Y;
                }
                DrawItem(item, top);
            }
        }
        // A link split across words or lines gets the union of all its pieces' cells. The vector
        // grows up to the link's index, so slots for links not yet placed are default-constructed.
        for (const Item& item : m_Line) {
            if (item.link >= 0) {
                const UiRect r{item.x, m_Y, UiAdd(item.x, item.width), UiAdd(m_Y, height)};
                m_LinkRects.resize(std::max<size_t>(m_LinkRects.size(), static_cast<size_t>(item.link) + 1));
                m_LinkRects[static_cast<size_t>(item.link)] = m_LinkRects[static_cast<size_t>(item.link)].Union(r);
            }
        }
        m_Line.clear();
        m_Y = UiAdd(m_Y, height);
        m_X = m_Rect.left;
        m_ForcedHeight = 0;
    }

    void Finish()
    {
        // Marks the end so that NewLine treats this line as the last. An empty pending line is not
        // flushed, so text ending in "\n" adds no extra line.
        m_Finishing = true;
        if (!m_Line.empty()) {
            NewLine();
        }
    }

    int Bottom() const { return m_Y; }
    int MaxX() const { return m_MaxX; }
    std::vector<UiRect>& LinkRects() { return m_LinkRects; }

private:
    // Cuts the line so that "..." fits before the right edge, then adds it in
    // the style of the last text kept.
    void EndWithEllipsis()
    {
        // The dots take the font, colour and alignment of the last text item on the line, or the
        // base style when the line holds only images.
        const Item* styled = nullptr;
        for (const Item& item : m_Line) {
            if (item.kind == Item::Kind::Text) {
                styled = &item;
            }
        }
        Item dots;
        dots.text = L"...";
        dots.font = styled ? styled->font : m_BaseFont;
        dots.color = styled ? styled->color : m_BaseColor;
        dots.valign = styled ? styled->valign : 0;
        const UiSize extent = TextExtent(m_Dc, m_Host, dots.font, dots.text);
        dots.width = extent.cx;
        dots.height = extent.cy;
        // Items at the end are removed or shortened until the line ends at or before limit. For
        // example, with right 200 and dots 12 wide, limit is 188, and a word at x 150 of width 50
        // is cut to its longest prefix that ends by 188.
        const int64_t limit = static_cast<int64_t>(m_Rect.right) - dots.width;
        while (!m_Line.empty()) {
            Item& last = m_Line.back();
            // A trailing space is always dropped even when it fits, so the dots follow the last
            // visible character.
            if (static_cast<int64_t>(last.x) + last.width <= limit &&
                !(last.kind == Item::Kind::Text && last.text == L" ")) {
                break;
            }
            bool cut = false;
            // Only text that starts before the limit can be shortened. Prefixes are tried from
            // longest down to one character, each one measured, and an item where not even one
            // character fits is removed whole.
            if (last.kind == Item::Kind::Text && last.x < limit) {
                for (size_t n = last.text.size() - 1; n > 0 && !cut; --n) {
                    const int width = TextExtent(m_Dc, m_Host, last.font, last.text.substr(0, n)).cx;
                    if (static_cast<int64_t>(last.x) + width <= limit) {
                        last.text.resize(n);
                        last.width = width;
                        cut = true;
                    }
                }
            }
            if (cut) {
                break;
            }
            m_Line.pop_back();
        }
        // The dots go right after the last item kept, or at the left edge when nothing is left.
        dots.x = m_Line.empty() ? m_Rect.left : UiAdd(m_Line.back().x, m_Line.back().width);
        m_Line.push_back(std::move(dots));
    }

    void DrawItem(const Item& item, int top)
    {
        const UiRect cell{item.x, top, UiAdd(item.x, item.width), UiAdd(top, item.height)};
        // An item wholly outside the layout rectangle is skipped; otherwise only its part inside
        // is filled or clipped.
        const UiRect visible = cell.Intersect(m_Rect);
        if (visible.IsEmpty()) {
            return;
        }
        if (item.kind == Item::Kind::Image) {
            if (item.image) {
                // Only the chosen strip is painted. For example, a 60-wide image with 3 frames and
                // frame 1 paints source columns 20 to 40.
                const int frameWidth = item.image->width / std::max(1, item.frames);
                CUIRender::PaintImagePart(
                    m_Dc, *item.image, cell, m_Rect,
                    {frameWidth * item.frame, 0, frameWidth * (item.frame + 1), item.image->height}, {},
                    {.hasAlpha = item.image->hasAlpha});
            }
            return;
        }
        // The selection background covers the visible part of the cell and is drawn before the
        // text.
        if (item.selected) {
            CUIRender::PaintColor(m_Dc, visible, m_Host->GetSelectedColor());
        }
        SetBkMode(m_Dc, TRANSPARENT);
        SetTextColor(m_Dc, RGB((item.color >> 16) & 0xFF, (item.color >> 8) & 0xFF, item.color & 0xFF));
        const UiTextFont selected(m_Dc, m_Host->GetFont(item.font));
        RECT r = ToRECT(visible);
        // The text starts at the cell's own origin but is clipped to visible, so a word cut by the
        // rectangle's edge shows only its inside part.
        ExtTextOutW(m_Dc, item.x, top, ETO_CLIPPED, &r, item.text.c_str(), static_cast<UINT>(item.text.size()),
                    nullptr);
    }

    HDC m_Dc;
    UiRenderHost* m_Host;
    UiRect m_Rect;
    UINT m_Style;
    bool m_Draw;
    int m_X;
    int m_Y;
    int m_MaxX = 0;
    int m_ForcedHeight = 0;
    int m_Paragraph = 0;
    bool m_Finishing = false;
    int m_BaseFont = -1;
    uint32_t m_BaseColor = 0;
    std::vector<Item> m_Line;
    std::vector<UiRect> m_LinkRects;
};

struct Style {
    int font;
    uint32_t color;
    int valign;
    int paragraph;
};

UiSize TextExtent(HDC dc, UiRenderHost* host, int font, const std::wstring& text)
{
    const UiTextFont selected(dc, host->GetFont(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return {size.cx, size.cy};
}

// Lays out (and with draw, paints) the text; returns the used extent. A link
// whose rectangle in hoverRects (from a layout of the same text at the same
// place) holds the mouse is drawn in the hover colour.
UiRect Run(HDC dc, UiRenderHost* host, const UiRect& rect, const std::wstring& source, uint32_t color,
           std::vector<std::wstring>& linkData, std::vector<UiRect>& linkRects, int baseFont, UINT style, bool draw,
           const std::vector<UiRect>* hoverRects = nullptr)
{
    Layout layout(dc, host, rect, style, draw);
    layout.SetBaseStyle(baseFont, color);
    // The nested styles of open tags. The bottom entry is the base style and is never popped, so
    // stray end tags cannot empty the stack.
    std::vector<Style> stack{{baseFont, color, 0, 0}};
    // raw, selected and link are flat states, not nested. A second "<a>" simply starts a new link
    // index.
    bool raw = false;
    bool selected = false;
    int link = -1;
    std::wstring word;

    // Turns the pending word into a text item in the top style. A word inside a link takes the
    // link colour, or the hover colour when the mouse lies in that link's rectangle from an
    // earlier layout.
    auto flushWord = [&] {
        if (word.empty()) {
            return;
        }
        Item item;
        item.text = word;
        item.font = stack.back().font;
        item.color = link >= 0 ? host->GetLinkFontColor() : stack.back().color;
        if (link >= 0 && hoverRects && static_cast<size_t>(link) < hoverRects->size() &&
            (*hoverRects)[static_cast<size_t>(link)].Contains(host->GetMousePos())) {
            item.color = host->GetLinkHoverFontColor();
        }
        item.selected = selected;
        item.link = link;
        item.valign = stack.back().valign;
        const UiSize extent = TextExtent(dc, host, item.font, word);
        item.width = extent.cx;
        item.height = extent.cy;
        layout.Add(std::move(item));
        word.clear();
    };
    // Pushes a style whose font is the current one with bold, underline or italic added.
    // Attributes that are already on stay on.
    auto variant = [&](bool bold, bool underline, bool italic) {
        const UiFontInfo& f = host->GetFontInfo(stack.back().font);
        Style s = stack.back();
        s.font = host->FindOrAddFont(f.face, f.size, f.bold || bold, f.underline || underline, f.italic || italic);
        stack.push_back(s);
    };

    const size_t n = source.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = source[i];
        const bool open = c == L'<' || c == L'{';
        // A tag is '<' or '{', an optional '/', one lowercase letter, then either the closing
        // bracket or a space and parameters up to the first closing bracket. Anything else, such
        // as "<ab>" or "{ x}", stays text. For example, "{c #FF0000}" gives tag 'c' with param
        // "#FF0000".
        if (open && i + 1 < n) {
            const wchar_t close = c == L'<' ? L'>' : L'}';
            const size_t end = source.find(close, i + 1);
            const bool ending = source[i + 1] == L'/';
            const size_t letterAt = i + (ending ? 2 : 1);
            if (end != std::wstring::npos && letterAt < end && std::iswlower(source[letterAt]) &&
                (letterAt + 1 == end || source[letterAt + 1] == L' ')) {
                const wchar_t tag = source[letterAt];
                // In raw mode only an "r" end tag is obeyed. Any other tag's opening bracket
                // becomes text, and the rest of the tag follows character by character.
                if (raw && !(ending && tag == L'r')) {
                    word += c;
                    continue;
                }
                flushWord();
                // letterAt + 2 skips the letter and the space after it; with no space, param is
                // empty.
                const std::wstring param =
                    letterAt + 1 < end ? source.substr(letterAt + 2, end - letterAt - 2) : std::wstring();
                i = end;
                if (ending) {
                    switch (tag) {
                    case L'a':
                        link = -1;
                        break;
                    case L's':
                        selected = false;
                        break;
                    case L'r':
                        raw = false;
                        break;
                    case L'b':
                    case L'c':
                    case L'f':
                    case L'i':
                    case L'u':
                    case L'v':
                    case L'p':
                        // Every style end tag pops one level whichever tag opened it, so "</b>"
                        // closes whatever style was opened last.
                        if (stack.size() > 1) {
                            stack.pop_back();
                        }
                        // Ending a paragraph restores the spacing of the enclosing level.
                        if (tag == L'p') {
                            layout.SetParagraphSpacing(stack.back().paragraph);
                        }
                        break;
                    default:
                        break;
                    }
                    continue;
                }
                switch (tag) {
                case L'a':
                    // Each link gets the next index into linkData, with its parameter as the
                    // link's data. The same index later picks out its rectangle.
                    link = static_cast<int>(linkData.size());
                    linkData.push_back(param);
                    break;
                case L'b':
                    variant(true, false, false);
                    break;
                case L'u':
                    variant(false, true, false);
                    break;
                case L'c': {
                    Style s = stack.back();
                    s.color = UiValue::ReadColor(param);
                    stack.push_back(s);
                    break;
                }
                case L'f': {
                    Style s = stack.back();
                    size_t used = 0;
                    const int id = UiValue::ReadInt(param, &used);
                    // A parameter that ReadInt consumes selects a host font by index. Otherwise
                    // the parameter is read as words in any order, e.g. "{f Arial 12 bold}".
                    if (used > 0) {
                        s.font = id;
                    } else {
                        // face [size] [bold] [underline] [italic]
                        std::wstring face;
                        int size = 10;
                        bool bold = false;
                        bool underline = false;
                        bool italic = false;
                        size_t p = 0;
                        while (p < param.size()) {
                            size_t q = param.find(L' ', p);
                            if (q == std::wstring::npos) {
                                q = param.size();
                            }
                            const std::wstring w = param.substr(p, q - p);
                            if (w == L"bold") {
                                bold = true;
                            } else if (w == L"underline") {
                                underline = true;
                            } else if (w == L"italic") {
                                italic = true;
                            } else if (!w.empty() && std::iswdigit(w[0])) {
                                // Any word starting with a digit sets the size, and the last such
                                // word wins; only the first other word becomes the face.
                                size = UiValue::ReadInt(w);
                            } else if (face.empty()) {
                                face = w;
                            }
                            p = q + 1;
                        }
                        // Without a face the font is unchanged, but a level is still pushed so the
                        // end tag has something to pop.
                        if (!face.empty()) {
                            s.font = host->FindOrAddFont(face, size, bold, underline, italic);
                        }
                    }
                    stack.push_back(s);
                    break;
                }
                case L'i': {
                    // An empty "i" tag means italic; with a parameter it is an image.
                    if (param.empty()) {
                        variant(false, false, true);
                        break;
                    }
                    // name [count] [index]
                    std::wstring name = param;
                    int frames = 1;
                    int frame = 0;
                    const size_t sp = param.find(L' ');
                    // A frame count and index follow the name only when the parameter has no
                    // apostrophe. Otherwise the whole parameter is the image's description.
                    if (sp != std::wstring::npos && param.find(L'\'') == std::wstring::npos) {
                        name = param.substr(0, sp);
                        int32_t v[2] = {1, 0};
                        UiValue::ReadIntList(std::wstring_view(param).substr(sp + 1), v, 2);
                        frames = std::max(1, v[0]);
                        // An out-of-range index falls back to 0, so "{i anim.png 4 7}" draws frame
                        // 0 of 4.
                        frame = v[1] >= 0 && v[1] < frames ? v[1] : 0;
                    }
                    UiDrawInfo info(name);
                    UiImageOps::ParseDescription(info);
                    std::shared_ptr<const UiImage> image =
                        host->GetImageEx(info.name, UiImageOps::LoadType(info), info.hasMask, info.mask);
                    // Keep the tag's own nesting level so its end tag pops something.
                    stack.push_back(stack.back());
                    // A missing image adds nothing to the line. Otherwise the item is one frame
                    // wide, e.g. a 64-wide image with 4 frames takes 16 pixels.
                    if (image) {
                        Item item;
                        item.kind = Item::Kind::Image;
                        item.image = image;
                        item.frames = frames;
                        item.frame = frame;
                        item.width = image->width / frames;
                        item.height = image->height;
                        item.valign = stack.back().valign;
                        item.link = link;
                        layout.Add(std::move(item));
                    }
                    break;
                }
                case L'n':
                    // Breaks are ignored in single-line mode, as are newline characters below.
                    if (!layout.SingleLine()) {
                        layout.NewLine();
                    }
                    break;
                case L'p': {
                    Style s = stack.back();
                    // Pushes a level with N extra pixels below each line. The new line starts
                    // before the spacing is set, so the line just ended keeps its old spacing.
                    s.paragraph = UiValue::ReadInt(param);
                    stack.push_back(s);
                    if (!layout.SingleLine()) {
                        layout.NewLine();
                    }
                    layout.SetParagraphSpacing(s.paragraph);
                    break;
                }
                case L'r':
                    raw = true;
                    break;
                case L's':
                    selected = true;
                    break;
                case L'v': {
                    Style s = stack.back();
                    // Any parameter other than "center" or "top" means bottom.
                    s.valign = param == L"center" ? 1 : param == L"top" ? 2 : 0;
                    stack.push_back(s);
                    break;
                }
                case L'x':
                    // Moves the pen without adding an item. The next item still wraps if the move
                    // pushed it past the right edge.
                    layout.Move(UiValue::ReadInt(param));
                    break;
                case L'y':
                    // Sets the minimum height of the current line only.
                    layout.SetLineHeight(UiValue::ReadInt(param));
                    break;
                default:
                    break;
                }
                continue;
            }
        }
        // A newline ends the word and, except in single-line mode, the line.
        if (c == L'\n') {
            flushWord();
            if (!layout.SingleLine()) {
                layout.NewLine();
            }
            continue;
        }
        if (c == L'\r') {
            continue;
        }
        // A space ends the word and stays attached to it, so the measured width includes it. Each
        // further space becomes a one-space item, which Add drops when it would wrap.
        if (c == L' ') {
            word += c;
            flushWord();
            continue;
        }
        if (IsCjk(c)) {
            flushWord();
            word += c;
            flushWord();
            continue;
        }
        word += c;
    }
    // The last word has no space after it, so it is flushed here before the last line is closed.
    flushWord();
    layout.Finish();
    linkRects = layout.LinkRects();
    // The extent runs from rect's top-left to the widest pen position and the last line's bottom;
    // its right edge never lies left of rect.left.
    return {rect.left, rect.top, std::max(rect.left, layout.MaxX()), layout.Bottom()};
}

}  // namespace

void CUIRender::PaintMarkupText(HDC dc, UiRenderHost* host, UiRect& rect, const std::wstring& text, uint32_t argb,
                                UiRect* links, std::wstring* linkData, int& linkCount, int font, UINT style)
{
    // Without a context or host nothing is drawn, no links are reported and rect is left as it is.
    if (!dc || !host) {
        linkCount = 0;
        return;
    }
    const std::wstring shown = UiStrings::ReplaceTokens(text);
    std::vector<std::wstring> data;
    std::vector<UiRect> rects;
    // Measuring only: the height is unbounded (9999), and for a single line so is the width. rect
    // receives the used extent and no links are returned.
    if (style & DT_CALCRECT) {
        const UiRect wide{rect.left, rect.top, (style & DT_SINGLELINE) ? 9999 : rect.right, 9999};
        rect = Run(dc, host, wide, shown, argb, data, rects, font, style, false);
        linkCount = 0;
        return;
    }
    UiRect target = rect;
    // Alignment needs the text's size first, so a measuring pass runs and the target is shifted by
    // the leftover space. For example, with rect 200 wide, text 120 wide and DT_CENTER with
    // DT_SINGLELINE, the target moves right by 40. Horizontal alignment applies to single lines
    // only; wrapped text stays left aligned.
    if (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) {
        std::vector<std::wstring> d;
        std::vector<UiRect> r;
        const UiRect used = Run(dc, host, {rect.left, rect.top, (style & DT_SINGLELINE) ? 9999 : rect.right, 9999},
                                shown, argb, d, r, font, style, false);
        if (style & DT_SINGLELINE) {
            if (style & DT_CENTER) {
                target = target.Offset((int64_t{rect.Width()} - used.Width()) / 2, 0);
            } else if (style & DT_RIGHT) {
                target = target.Offset(int64_t{rect.Width()} - used.Width(), 0);
            }
        }
        if (style & DT_VCENTER) {
            target = target.Offset(0, (int64_t{rect.Height()} - used.Height()) / 2);
        } else if (style & DT_BOTTOM) {
            target = target.Offset(0, int64_t{rect.Height()} - used.Height());
        }
        target = target.Intersect(rect).IsEmpty() ? target : target;
    }
    // Where the links will be, for the one under the mouse (a word's colour is
    // chosen before its line is placed).
    std::vector<UiRect> hover;
    const bool mayHaveLinks = shown.find(L"{a") != std::wstring::npos || shown.find(L"<a") != std::wstring::npos;
    // The hover pass runs only when the text may hold a link tag and the mouse position is not
    // negative. It lays out at the final target, so its rectangles match the drawing pass.
    if (mayHaveLinks && host->GetMousePos().x >= 0) {
        std::vector<std::wstring> d;
        Run(dc, host, target, shown, argb, d, hover, font, style, false);
    }
    // Drawing clips to the caller's rectangle: text past it is cut.
    UiClip clip = ClipToRect(dc, rect);
    Run(dc, host, target, shown, argb, data, rects, font, style, true, &hover);
    // linkCount comes in as the capacity of links and linkData and goes out as the number filled.
    // Either array may be null, and the count still advances.
    const int capacity = linkCount;
    linkCount = 0;
    for (size_t i = 0; i < data.size() && i < rects.size() && linkCount < capacity; ++i) {
        if (links) {
            links[linkCount] = rects[i];
        }
        if (linkData) {
            linkData[linkCount] = data[i];
        }
        ++linkCount;
    }
}
