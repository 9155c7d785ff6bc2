/*
 * Exercises CSkinMarkup, which parses wide-character markup into a tree walked through CSkinNode.
 * Load takes text already in memory; LoadFromMem first decodes bytes by the encoding given and a
 * byte-order mark; LoadFromFile reads a name from the folder that a SkinSourceScope sets. The
 * tests pin down which inputs fail, with what message and at what leftover text. They also cover
 * what the parser allows beyond strict XML, such as an unclosed root, unknown entities kept
 * verbatim and a cap of 64 attributes.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/skin_source_scope.h"
#include "support/temp_dir.h"
#include "toolkit/markup/skin_markup.h"
#include "toolkit/markup/skin_source.h"
#include "utils/strings.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    return Utils::WideToUtf8(text);
}

TEST(SkinMarkup, ErrorsAndWhereTheyHappen)
{
    // The location is the input left unread where parsing stopped, empty when the input ran out;
    // for "<a $=..." it begins at the $ that cannot start a name.
    const struct {
        const wchar_t* text;
        const wchar_t* message;
        const wchar_t* location;
    } cases[] = {
        {L"junk", L"Expected start tag", L"junk"},
        {L"<a/>junk", L"Expected start tag", L"junk"},
        {L"<W><VBox>", L"Expected start tag", L""},
        {L"<W><A><B/>", L"Expected start tag", L""},
        {L"<abc", L"Error parsing element name", L""},
        {L"<a b=\"1\" x>", L"Error while parsing attributes", L">"},
        {L"<a $=\"1\"/>", L"Error while parsing attributes", L"$=\"1\"/>"},
        {L"<a b='1'/>", L"Expected attribute value", L"'1'/>"},
        {L"<a b=\"1", L"Error while parsing attribute string", L""},
        {L"<a b=\"1\" ", L"Expected start-tag closing", L""},
        {L"<a b=\"1\" / >", L"Error while parsing attributes", L"/ >"},
        {L"<a><b></c></a>", L"Unmatched closing tag", L"c></a>"},
        {L"<a><b></b x></a>", L"Unmatched closing tag", L"x></a>"},
        {L"<a><b></bb></a>", L"Unmatched closing tag", L"b></a>"},
    };
    for (const auto& c : cases) {
        CSkinMarkup markup;
        EXPECT_FALSE(markup.Load(c.text)) << Narrow(c.text);
        EXPECT_EQ(markup.GetLastErrorMessage(), c.message) << Narrow(c.text);
        EXPECT_EQ(markup.GetLastErrorLocation(), c.location) << Narrow(c.text);
        EXPECT_FALSE(markup.GetRoot().IsValid()) << "the tree is dropped";
    }
}

TEST(SkinMarkup, TreeNamesTextAndAttributes)
{
    CSkinMarkup markup;
    // Accepts an XML declaration, spaces around = and a space before > in a closing tag.
    ASSERT_TRUE(
        markup.Load(L"<?xml version=\"1.0\"?>\n<Window size=\"600,400\" caption = \"0,0,0,40\">"
                    L"<Font id=\"0\" name=\"x\"/><VBox><Label text=\"a&amp;b\">hi &lt;there&gt;</Label>"
                    L"<Button/></VBox></Window >"))
        << Narrow(markup.GetLastErrorMessage());
    CSkinNode root = markup.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_STREQ(root.GetName(), L"Window");
    EXPECT_FALSE(root.GetParent().IsValid());
    // Indexes start at zero, so 1 is the second attribute; an index past the end or a negative one
    // gives an empty string rather than null.
    EXPECT_EQ(root.GetAttributeCount(), 2);
    EXPECT_STREQ(root.GetAttributeName(1), L"caption");
    EXPECT_STREQ(root.GetAttributeValue(L"caption"), L"0,0,0,40");
    EXPECT_STREQ(root.GetAttributeValue(L"Caption"), L"") << "attribute names compare exactly";
    EXPECT_STREQ(root.GetAttributeName(2), L"");
    EXPECT_STREQ(root.GetAttributeValue(-1), L"");

    CSkinNode font = root.GetChild();
    EXPECT_STREQ(font.GetName(), L"Font");
    EXPECT_FALSE(font.HasChildren());
    CSkinNode vbox = font.GetSibling();
    EXPECT_STREQ(vbox.GetName(), L"VBox");
    EXPECT_FALSE(vbox.HasAttributes());
    CSkinNode label = vbox.GetChild();
    // Entity references are decoded in element text as well as in attribute values.
    EXPECT_STREQ(label.GetValue(), L"hi <there>");
    EXPECT_STREQ(label.GetAttributeValue(L"text"), L"a&b");
    EXPECT_STREQ(label.GetParent().GetName(), L"VBox");
    EXPECT_STREQ(label.GetSibling().GetName(), L"Button");
    EXPECT_FALSE(label.GetSibling().GetSibling().IsValid());
    EXPECT_FALSE(vbox.GetSibling().IsValid());
}

TEST(SkinMarkup, EntitiesAndWhiteSpace)
{
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(L"<a v=\"&amp;&lt;&gt;&quot;&apos;|&copy;|&amp|& \" w=\"  two  spaces \"/>"));
    // Only the five predefined entities are decoded; &copy;, &amp without a semicolon and a lone &
    // stay as written, and white space inside values is kept untouched.
    EXPECT_STREQ(markup.GetRoot().GetAttributeValue(L"v"), L"&<>\"'|&copy;|&amp|& ");
    EXPECT_STREQ(markup.GetRoot().GetAttributeValue(L"w"), L"  two  spaces ");
}

TEST(SkinMarkup, CommentEndsAtItsFirstArrow)
{
    // "->" inside the comment ends it; the rest is read as content.
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(L"<a><!-- x -> <b/></a>")) << Narrow(markup.GetLastErrorMessage());
    CSkinNode b = markup.GetRoot().GetChild();
    ASSERT_TRUE(b.IsValid());
    EXPECT_STREQ(b.GetName(), L"b");
    EXPECT_FALSE(markup.Load(L"<a><!-- x -> --></a>")) << "the leftover \" -->\" is no element";
    EXPECT_EQ(markup.GetLastErrorMessage(), L"Expected start tag");
}

TEST(SkinMarkup, RootMayStayOpen)
{
    CSkinMarkup markup;
    // Input may end with elements still open; what was parsed so far is kept.
    ASSERT_TRUE(markup.Load(L"<Window><VBox/><HBox a=\"1\"></HBox>"));
    EXPECT_STREQ(markup.GetRoot().GetChild().GetSibling().GetName(), L"HBox");
    // Text after an unclosed root becomes its value.
    ASSERT_TRUE(markup.Load(L"<Window>text only"));
    EXPECT_STREQ(markup.GetRoot().GetValue(), L"text only");
}

TEST(SkinMarkup, FirstTopLevelElementIsTheRoot)
{
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(L"<!-- c --><first/><second/>"));
    EXPECT_STREQ(markup.GetRoot().GetName(), L"first");
    // Later top-level elements hang as siblings of the root rather than causing an error.
    EXPECT_STREQ(markup.GetRoot().GetSibling().GetName(), L"second");
    // A document with no element still loads, leaving the root invalid.
    ASSERT_TRUE(markup.Load(L"<!-- only a comment -->"));
    EXPECT_FALSE(markup.GetRoot().IsValid());
}

TEST(SkinMarkup, ManyAttributesOnlySixtyFourVisible)
{
    std::wstring text = L"<a";
    for (int i = 0; i < 70; ++i) {
        text += L" k" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
    }
    text += L"/>";
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(text.c_str()));
    // Of 70 attributes only k0 to k63 are kept, and the rest are dropped with no error.
    EXPECT_EQ(markup.GetRoot().GetAttributeCount(), 64);
    EXPECT_STREQ(markup.GetRoot().GetAttributeValue(L"k63"), L"63");
    EXPECT_STREQ(markup.GetRoot().GetAttributeValue(L"k64"), L"");
}

TEST(SkinMarkup, DeepNestingFailsCleanly)
{
    std::wstring text;
    // 100000 nested opening tags pass the depth limit and give an error, while 200 nested levels
    // stay within it, so the limit lies between the two.
    for (int i = 0; i < 100000; ++i) {
        text += L"<a>";
    }
    CSkinMarkup markup;
    EXPECT_FALSE(markup.Load(text.c_str()));
    EXPECT_EQ(markup.GetLastErrorMessage(), L"Elements nested too deeply");

    std::wstring fine;
    for (int i = 0; i < 200; ++i) {
        fine += L"<a>";
    }
    for (int i = 0; i < 200; ++i) {
        fine += L"</a>";
    }
    EXPECT_TRUE(markup.Load(fine.c_str())) << Narrow(markup.GetLastErrorMessage());
}

TEST(SkinMarkup, AttributeCopyAlwaysTruncatesAndTerminates)
{
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(L"<a v=\"abcdef\"/>"));
    // Four slots hold three characters and the terminator, so "abcdef" becomes "abc"; the x fill
    // shows the terminator really is written.
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_TRUE(markup.GetRoot().GetAttributeValue(L"v", buffer, 4));
    EXPECT_STREQ(buffer, L"abc");
    EXPECT_FALSE(markup.GetRoot().GetAttributeValue(L"missing", buffer, 4));
    // A zero-length buffer cannot hold even the terminator, so the copy reports failure.
    EXPECT_FALSE(markup.GetRoot().GetAttributeValue(L"v", buffer, 0));
}

TEST(SkinMarkup, EncodingsGiveTheSameTree)
{
    const std::string utf8 = "<a t=\"\xE5\xAE\x89\xE8\xA3\x85\"/>";
    const std::string withBom = "\xEF\xBB\xBF" + utf8;
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    // Each UTF-16 unit is written low byte first after the FF FE mark and high byte first after FE
    // FF.
    for (const wchar_t c : std::wstring(L"<a t=\"\u5B89\u88C5\"/>")) {
        const auto unit = static_cast<uint16_t>(c);
        utf16le += static_cast<char>(unit & 0xFF);
        utf16le += static_cast<char>(unit >> 8);
        utf16be += static_cast<char>(unit >> 8);
        utf16be += static_cast<char>(unit & 0xFF);
    }
    const struct {
        const std::string* bytes;
        int encoding;
    } cases[] = {
        {&utf8, CSkinMarkup::XMLFILE_ENCODING_UTF8},
        {&withBom, CSkinMarkup::XMLFILE_ENCODING_UTF8},
        {&utf16le, CSkinMarkup::XMLFILE_ENCODING_UNICODE},
        {&utf16be, CSkinMarkup::XMLFILE_ENCODING_UNICODE},
    };
    for (const auto& c : cases) {
        CSkinMarkup markup;
        ASSERT_TRUE(markup.LoadFromMem(reinterpret_cast<const uint8_t*>(c.bytes->data()), c.bytes->size(), c.encoding));
        EXPECT_STREQ(markup.GetRoot().GetName(), L"a");
        EXPECT_STREQ(markup.GetRoot().GetAttributeValue(L"t"), L"\u5B89\u88C5");
    }
    CSkinMarkup markup;
    // With no byte-order mark, the same UTF-8 bytes are refused when UTF-16 is requested.
    EXPECT_FALSE(markup.LoadFromMem(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(),
                                    CSkinMarkup::XMLFILE_ENCODING_UNICODE))
        << "UTF-16 needs its byte-order mark";
}

TEST(SkinMarkup, FilesFromTheResourceFolder)
{
    QuillonTest::TempDir dir;
    dir.WriteFile(L"ok.xml", "<Window/>");
    dir.WriteFile(L"empty.xml", "");
    // 4194305 bytes is one past a 4 MiB bound, while limit.xml is exactly 4194304 bytes, nine for
    // "<Window/>" plus padding, and must still load.
    dir.WriteFile(L"big.xml", std::string(4194305, ' '));
    dir.WriteFile(L"limit.xml", "<Window/>" + std::string(4194304 - 9, ' '));
    const QuillonTest::SkinSourceScope source(dir.Path());
    const struct {
        const wchar_t* name;
        bool ok;
        const wchar_t* message;
    } cases[] = {
        {L"ok.xml", true, L""},
        {L"limit.xml", true, L""},
        {L"empty.xml", false, L"File is empty"},
        {L"big.xml", false, L"File too large"},
        {L"missing.xml", false, L"Error opening file"},
    };
    for (const auto& c : cases) {
        CSkinMarkup markup;
        EXPECT_EQ(markup.LoadFromFile(c.name), c.ok) << Narrow(c.name);
        if (!c.ok) {
            EXPECT_EQ(markup.GetLastErrorMessage(), c.message) << Narrow(c.name);
            // File errors leave the location empty.
            EXPECT_EQ(markup.GetLastErrorLocation(), L"");
        }
    }
}

}  // namespace
