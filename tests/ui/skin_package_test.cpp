/*
 * Checks the skin package embedded in the test program. Files are read through CSkinSource from
 * the archive that OpenEmbeddedSkin opens. The tests check each PNG's header size at 100 % and at
 * each image scale, and that backslash and forward-slash paths give the same bytes. They also
 * check that scale archives are opened only on demand. Each window file is built with CSkinBuilder
 * into a host window and checked for its attributes and named controls. The group icon resource is
 * parsed and loaded at each size.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/embedded_skin_win32.h"
#include "support/skin_source_scope.h"
#include "toolkit/core/ui_scale.h"
#include "toolkit/host_window.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/window/skin_builder_win32.h"
#include "ui/sequence_control_win32.h"
#include "ui/sequence_label_win32.h"
#include "utils/resource_bytes_win32.h"
#include "utils/strings.h"

// The product's skin package as the installer reads it: the archive embedded
// in this test program exactly as in the installer (the "ZIPRES" and icon ids
// of ui/skin/skin_resource_ids.h).
namespace {

using QuillonTest::OpenEmbeddedSkin;

// A PNG's size from its header (big-endian width and height of IHDR).
bool PngSize(const std::vector<uint8_t>& png, int& width, int& height)
{
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type, so width sits
    // at byte 16 and height at byte 20; fewer than 24 bytes cannot hold both.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || !std::equal(kSignature, kSignature + 8, png.begin())) {
        return false;
    }
    // Builds a big-endian 32-bit value from four bytes: 00 00 02 58 gives 600.
    auto be32 = [&](size_t at) {
        return static_cast<int>((png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// Fixture whose source scope and opened archive are shared by every test of the suite instead of
// being set up per test.
class SkinPackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The scope is set up before the archive is opened, and it is reset in TearDownTestSuite
        // only after the suite's last test.
        s_Source.emplace(L"");
        ASSERT_TRUE(OpenEmbeddedSkin());
    }
    static void TearDownTestSuite() { s_Source.reset(); }
    // The embedded archive for the suite, closed again after it.
    static inline std::optional<QuillonTest::SkinSourceScope> s_Source;
};

// Each image at 100 %, and its renderings at 150 % and 200 % (from the
// archives of those scales) at its size times the scale.
TEST_F(SkinPackageTest, EveryImageIsThereAtEveryScaleAtItsSizeInBothSpellings)
{
    // A file path in the archive with the pixel size its PNG header must report.
    struct Image {
        std::wstring name;
        int width;
        int height;
    };
    std::vector<Image> images;
    // Each button image exists in three states, numbered 1 to 3 in its name.
    for (const wchar_t* state : {L"1", L"2", L"3"}) {
        images.push_back({std::wstring(L"res\\common\\closebtn") + state + L".png", 24, 24});
        images.push_back({std::wstring(L"res\\common\\closebtnM_") + state + L".png", 24, 24});
        images.push_back({std::wstring(L"res\\common\\minbtn") + state + L".png", 24, 24});
        images.push_back({std::wstring(L"res\\MessageBoxWnd\\yesBtn") + state + L".png", 100, 30});
        images.push_back({std::wstring(L"res\\MessageBoxWnd\\noBtn") + state + L".png", 100, 30});
        images.push_back({std::wstring(L"res\\mainWnd\\backBtn") + state + L".png", 16, 16});
        images.push_back({std::wstring(L"res\\mainWnd\\customeBtn") + state + L".png", 16, 16});
        images.push_back({std::wstring(L"res\\mainWnd\\chDirBtn") + state + L".png", 80, 40});
    }
    for (const wchar_t* icon : {L"icoQuest", L"icoNetwork", L"icoWarn"}) {
        images.push_back({std::wstring(L"res\\MessageBoxWnd\\") + icon + L".png", 40, 40});
    }
    for (const wchar_t* page : {L"bg1", L"bg2", L"bg3", L"bg4"}) {
        images.push_back({std::wstring(L"res\\mainWnd\\") + page + L".png", 600, 400});
    }
    images.push_back({L"res\\mainWnd\\logo.png", 80, 80});
    images.push_back({L"res\\mainWnd\\ilogo.png", 30, 30});
    images.push_back({L"res\\mainWnd\\finished.png", 40, 40});
    images.push_back({L"res\\mainWnd\\Cb1.png", 16, 16});
    images.push_back({L"res\\mainWnd\\Cb2.png", 16, 16});
    images.push_back({L"res\\mainWnd\\installDirEdit.png", 340, 36});
    images.push_back({L"res\\mainWnd\\installPrg1.png", 410, 8});
    images.push_back({L"res\\mainWnd\\installPrg2.png", 410, 8});
    images.push_back({L"res\\mainWnd\\installPrg3.png", 410, 8});
    images.push_back({L"res\\mainWnd\\tipLbl.png", 116, 32});
    images.push_back({L"res\\mainWnd\\installBtnAnimate\\base.png", 253, 253});
    // A quarter of the turn's 36 frames: the rest are these turned.
    for (int frame = 0; frame < 9; ++frame) {
        wchar_t name[64];
        // "%.3d" pads the frame number to three digits, giving names 000.png to 008.png.
        swprintf(name, 64, L"res\\mainWnd\\installBtnAnimate\\%.3d.png", frame);
        images.push_back({name, 253, 253});
    }

    // The count is taken before the loop so that only the 100 % images get variants; the variants
    // pushed inside it are not visited again.
    const size_t upright = images.size();
    for (size_t i = 0; i < upright; ++i) {
        for (const int scale : UiScale::kImageScales) {
            // The scale is a percentage of the base DPI: a scale of 200 gives twice kBaseDpi, and
            // Px then maps the 100 % size to that DPI.
            const int dpi = scale * UiScale::kBaseDpi / 100;
            images.push_back({UiScale::ImageVariantName(images[i].name, scale), UiScale::Px(images[i].width, dpi),
                              UiScale::Px(images[i].height, dpi)});
        }
    }
    // No tenth frame: the turn is made of the nine.
    std::vector<uint8_t> none;
    std::wstring missing;
    // The next frame name after the nine must be absent, so the turn cannot silently pick up a
    // tenth file.
    EXPECT_FALSE(CSkinSource::ReadFile(L"res\\mainWnd\\installBtnAnimate\\009.png", none, missing));

    for (const Image& image : images) {
        std::vector<uint8_t> backslash;
        std::vector<uint8_t> slash;
        std::wstring error;
        // The same path with forward slashes must reach the same entry as the backslash form.
        std::wstring forward = image.name;
        std::replace(forward.begin(), forward.end(), L'\\', L'/');
        ASSERT_TRUE(CSkinSource::ReadFile(image.name, backslash, error)) << Utils::ToNarrow(image.name, 65001);
        ASSERT_TRUE(CSkinSource::ReadFile(forward, slash, error)) << Utils::ToNarrow(forward, 65001);
        // Both spellings must give byte-identical data, not just two successful reads.
        EXPECT_EQ(backslash, slash);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(PngSize(backslash, width, height)) << Utils::ToNarrow(image.name, 65001);
        EXPECT_EQ(width, image.width) << Utils::ToNarrow(image.name, 65001);
        EXPECT_EQ(height, image.height) << Utils::ToNarrow(image.name, 65001);
    }
}

// The images for other display scales come from their own archives, each
// opened only when one of its images is first read: a display at 100 % never
// reads them.
TEST(SkinScaleArchives, AreOpenedOnlyWhenTheirImagesAreRead)
{
    // This test opens its own scope rather than using the fixture, so its count of deferred
    // archives starts from a fresh open.
    const QuillonTest::SkinSourceScope source(L"");
    ASSERT_TRUE(OpenEmbeddedSkin());
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(CSkinSource::ReadFile(L"mainWnd.xml", bytes, error));
    ASSERT_TRUE(CSkinSource::ReadFile(L"res\\mainWnd\\bg1.png", bytes, error));
    EXPECT_FALSE(CSkinSource::ReadFile(L"res\\mainWnd\\missing.png", bytes, error));
    // Reading the window file, a 100 % image, and failing to find a missing image leave the
    // deferred count at zero.
    EXPECT_EQ(CSkinSource::DeferredArchivesOpened(), 0);
    ASSERT_TRUE(CSkinSource::ReadFile(L"res\\mainWnd\\bg1@2x.png", bytes, error));
    // The first @2x read opens exactly one extra archive.
    EXPECT_EQ(CSkinSource::DeferredArchivesOpened(), 1);
    // A 150 % image opens the 150 % archive.
    ASSERT_TRUE(CSkinSource::ReadFile(L"res\\mainWnd\\bg1@1.5x.png", bytes, error));
    EXPECT_EQ(CSkinSource::DeferredArchivesOpened(), 2);
    EXPECT_FALSE(CSkinSource::ReadFile(L"res\\mainWnd\\missing@2x.png", bytes, error));
    // Opening the skin again starts from none.
    ASSERT_TRUE(OpenEmbeddedSkin());
    EXPECT_EQ(CSkinSource::DeferredArchivesOpened(), 0);
}

// Each window file builds, carries its window attributes and holds the
// controls the code looks up (the lookup ignores letter case, so the main
// window and the exit tip are opened as the code spells them).
TEST_F(SkinPackageTest, EveryWindowBuildsWithItsNamedControls)
{
    // Expected per-window values: initial size, bottom of the caption rectangle, round-corner
    // size, and the control names that must be found.
    struct Window {
        const wchar_t* file;
        UiSize size;
        int caption;
        UiSize corner;
        std::vector<std::wstring> names;
    };
    const std::vector<Window> windows = {
        {L"MainWnd.xml",
         {600, 400},
         35,
         {1, 0},
         {L"winCtn",       L"titleTabLt", L"mainTabLt",         L"backBtn",
          L"minbtn",       L"closebtn",   L"titleGrpCtn",       L"bTitleLbl1",
          L"bTitleLbl2",   L"bTitleLbl3", L"defaultInstallBtn", L"tipLbl",
          L"treatyCb",     L"treatyBtn",  L"customeBtn",        L"installDirEdit",
          L"chDirBtn",     L"createDSCb", L"createQSCb",        L"customeInstallBtn",
          L"progressAnLb", L"progressLb", L"installPrg",        L"openProduceBtn"}},
        {L"MessageBox1Wnd.xml", {360, 120}, 30, {2, 2}, {L"captionLbl", L"textLbl", L"closebtn"}},
        {L"MessageBox2Wnd.xml", {360, 180}, 30, {2, 2}, {L"captionLbl", L"textLbl", L"closebtn"}},
        {L"ExitTipWnd.xml", {360, 180}, 30, {2, 2}, {L"closebtn", L"okBtn", L"cancelBtn"}},
        {L"NetworkTipWnd.xml", {360, 180}, 30, {2, 2}, {L"closebtn", L"okBtn", L"cancelBtn"}},
        {L"InstalledPathTipWnd.xml", {400, 180}, 30, {1, 0}, {L"closebtn", L"okBtn", L"cancelBtn"}},
    };
    // Custom control tags in the markup are handed to CreateSequenceControl, so the builder can
    // make the sequence controls the skins use.
    struct Callback : IDialogBuilderCallback {
        CControlUI* CreateCustomControl(const wchar_t* name) override { return CreateSequenceControl(name); }
    } callback;
    for (const Window& window : windows) {
        const std::string file = Utils::ToNarrow(window.file, 65001);
        // The host window is created at the window's expected size before the tree is built into
        // it.
        ToolkitTest::HostWindow host(window.size.cx, window.size.cy);
        CSkinBuilder builder;
        CControlUI* root = builder.BuildTree(window.file, L"", &callback, &host.host);
        // On a build failure, the builder's last error message is printed with the file name.
        ASSERT_NE(root, nullptr) << file << ": " << Utils::ToNarrow(builder.GetLastErrorMessage(), 65001);
        ASSERT_TRUE(host.host.AttachDialog(root)) << file;
        EXPECT_EQ(host.host.GetInitSize().cx, window.size.cx) << file;
        EXPECT_EQ(host.host.GetInitSize().cy, window.size.cy) << file;
        EXPECT_EQ(host.host.GetCaptionRect().bottom, window.caption) << file;
        EXPECT_EQ(host.host.GetRoundCorner().cx, window.corner.cx) << file;
        EXPECT_EQ(host.host.GetRoundCorner().cy, window.corner.cy) << file;
        // Every window file must carry the custom attribute showshadow set to true.
        EXPECT_EQ(host.host.GetWindowCustomAttribute(L"showshadow"), L"true") << file;
        for (const std::wstring& name : window.names) {
            EXPECT_NE(host.host.FindControl(name), nullptr) << file << ": " << Utils::ToNarrow(name, 65001);
        }
    }
}

TEST_F(SkinPackageTest, ProgressAnimationIsASequenceLabel)
{
    struct Callback : IDialogBuilderCallback {
        CControlUI* CreateCustomControl(const wchar_t* name) override { return CreateSequenceControl(name); }
    } callback;
    ToolkitTest::HostWindow host(600, 400);
    CSkinBuilder builder;
    // The file name is spelled in lower case here, unlike MainWnd.xml above.
    CControlUI* root = builder.BuildTree(L"mainWnd.xml", L"", &callback, &host.host);
    ASSERT_NE(root, nullptr);
    host.host.AttachDialog(root);
    CControlUI* animation = host.host.FindControl(L"progressAnLb");
    ASSERT_NE(animation, nullptr);
    // The class tag tells that the control the builder made for this name is a sequence label.
    EXPECT_EQ(animation->ClassTag(), L"SequenceLabel");
    // It turns through every frame the archive holds, over its base, and
    // keeps them: nothing is drawn over it.
    auto* label = static_cast<CSequenceLabelUI*>(animation);
    // The label counts all 36 frames of the turn, although the archive holds nine frame files;
    // IsQuarter reports that form.
    EXPECT_EQ(label->GetSequenceCount(), 36u);
    EXPECT_TRUE(label->GetAnimation().IsQuarter());
    EXPECT_EQ(label->GetSequenceBase(), L"res\\mainWnd\\installBtnAnimate\\base.png");
    EXPECT_TRUE(label->IsKeepingFrames());
}

// RT_GROUP_ICON 145: one directory entry per image; a width byte of 0 is 256.
TEST(SkinIcon, TheIconResourceHoldsFourSizes)
{
#pragma pack(push, 2)
    // Packed to 2 bytes so that each entry takes 14 bytes, matching the entries that follow the
    // 6-byte header in an RT_GROUP_ICON resource.
    struct GroupEntry {
        BYTE width;
        BYTE height;
        BYTE colors;
        BYTE reserved;
        WORD planes;
        WORD bitCount;
        DWORD bytes;
        WORD id;
    };
    struct GroupHeader {
        WORD reserved;
        WORD type;
        WORD count;
    };
#pragma pack(pop)
    HMODULE module = ::GetModuleHandleW(nullptr);
    // Resource type 14 is RT_GROUP_ICON, the directory that lists the icon's images.
    const Utils::ResourceBytes group = Utils::LoadResourceBytes(module, MAKEINTRESOURCEW(QUILLON_SKIN_ICON_ID),
                                                                MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_TRUE(group);
    ASSERT_GE(group.size, sizeof(GroupHeader));
    const uint8_t* data = group.data;
    const auto* header = reinterpret_cast<const GroupHeader*>(data);
    // Type 1 marks an icon directory, and exactly four images are expected.
    ASSERT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 4);
    std::vector<int> sizes;
    const auto* entries = reinterpret_cast<const GroupEntry*>(data + sizeof(GroupHeader));
    for (int i = 0; i < header->count; ++i) {
        // A width byte of 0 stands for 256, so a 256 px entry sorts after 48.
        sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].width, entries[i].height);
        EXPECT_EQ(entries[i].bitCount, 32);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
    // The system loads each size.
    for (int size : {16, 32, 48, 256}) {
        // Each size is requested exactly, so a missing image at that size would show up as a
        // failed load.
        HICON icon = static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(QUILLON_SKIN_ICON_ID), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        EXPECT_NE(icon, nullptr) << size;
        if (icon) {
            ::DestroyIcon(icon);
        }
    }
}

}  // namespace
