#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/core/ui_image.h"

namespace {

DWORD RunProgram(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return 0xDEAD;
    }
    ::WaitForSingleObject(info.hProcess, 30000);
    DWORD code = 0xDEAD;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return code;
}

// The sample window renders a skin from a 7z archive headless into a picture.
TEST(SkinViewer, RendersTheSkinFromTheArchiveToAPicture)
{
    QuillonTest::TempDir dir;
    const std::wstring picture = dir / L"MainWnd.png";
    const std::wstring viewer = QuillonTest::BinProgram(L"quillon-skin-viewer");
    const std::wstring archive = QuillonTest::BinDir() + L"\\fixtures\\skin.7z";
    ASSERT_EQ(RunProgram(L"\"" + viewer + L"\" \"" + archive + L"\" mainwnd.xml --png \"" + picture + L"\""), 0u);

    const std::string bytes = QuillonTest::ReadFileBytes(picture);
    ASSERT_FALSE(bytes.empty());
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool hasAlpha = false;
    ASSERT_TRUE(UiImageOps::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 0, width,
                                   height, pixels, hasAlpha));
    EXPECT_EQ(width, 600) << "the skin's window size";
    EXPECT_EQ(height, 400);
    // The white page, and the title's text drawn on it.
    EXPECT_EQ(pixels[static_cast<size_t>(5) * width + 5] & 0xFFFFFF, 0xFFFFFFu);
    size_t ink = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ink += (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != 0xFFFFFF;
        }
    }
    EXPECT_GT(ink, 50u) << "the title text";
}

// The rendering matches the reference picture made by the same Wine and fonts
// (scripts/update-reference-pictures makes them again after a deliberate change).
TEST(SkinViewer, MatchesTheReferencePicture)
{
    QuillonTest::TempDir dir;
    const std::wstring picture = dir / L"MainWnd.png";
    const std::wstring viewer = QuillonTest::BinProgram(L"quillon-skin-viewer");
    const std::wstring archive = QuillonTest::BinDir() + L"\\fixtures\\skin.7z";
    ASSERT_EQ(RunProgram(L"\"" + viewer + L"\" \"" + archive + L"\" MainWnd.xml --png \"" + picture + L"\""), 0u);

    auto decode = [](const std::string& bytes, int& width, int& height, std::vector<uint32_t>& pixels) {
        bool hasAlpha = false;
        return UiImageOps::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 0, width, height,
                                  pixels, hasAlpha);
    };
    int width = 0, height = 0, refWidth = 0, refHeight = 0;
    std::vector<uint32_t> pixels, reference;
    ASSERT_TRUE(decode(QuillonTest::ReadFileBytes(picture), width, height, pixels));
    ASSERT_TRUE(decode(QuillonTest::ReadFileBytes(QuillonTest::BinDir() + L"\\fixtures\\reference\\MainWnd.png"),
                       refWidth, refHeight, reference));
    ASSERT_EQ(width, refWidth);
    ASSERT_EQ(height, refHeight);
    size_t different = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        different += (pixels[i] & 0xFFFFFF) != (reference[i] & 0xFFFFFF);
    }
    EXPECT_EQ(different, 0u) << "pixels differ from the reference picture";
}

TEST(SkinViewer, ReportsASkinThatCannotBeBuilt)
{
    QuillonTest::TempDir dir;
    const std::wstring viewer = QuillonTest::BinProgram(L"quillon-skin-viewer");
    const std::wstring archive = QuillonTest::BinDir() + L"\\fixtures\\skin.7z";
    EXPECT_EQ(RunProgram(L"\"" + viewer + L"\" \"" + archive + L"\" Missing.xml --png \"" + (dir / L"x.png") + L"\""),
              1u);
    EXPECT_EQ(RunProgram(L"\"" + viewer + L"\" \"" + (dir / L"none.7z") + L"\" MainWnd.xml --png x.png"), 2u);
}

// Options that put the window in a state before the picture: a malformed
// value or a control the skin lacks ends the viewer with code 2, before any
// picture is written.
TEST(SkinViewer, RejectsStateOptionsItCannotApply)
{
    QuillonTest::TempDir dir;
    const std::wstring viewer = QuillonTest::BinProgram(L"quillon-skin-viewer");
    const std::wstring archive = QuillonTest::BinDir() + L"\\fixtures\\skin.7z";
    const struct {
        const wchar_t* options;
        DWORD exitCode;
    } cases[] = {
        {L"--set title=Hello", 0},
        {L"--attr root:bkcolor=#FF000000", 0},
        {L"--set nosuch=Hello", 2},         // no such control
        {L"--select title=1", 2},           // not a tab layout
        {L"--select title=one", 2},         // not a page number
        {L"--select title=99999999", 2},    // too long for a page number
        {L"--attr title=#FF000000", 2},     // no attribute name
        {L"--attr :bkcolor=#FF000000", 2},  // no control name
        {L"--set =Hello", 2},
        {L"--colour title=red", 2},  // unknown option
        {L"--set", 2},               // option without its value
    };
    for (const auto& c : cases) {
        const std::wstring picture = dir / L"state.png";
        ::DeleteFileW(picture.c_str());
        EXPECT_EQ(
            RunProgram(L"\"" + viewer + L"\" \"" + archive + L"\" MainWnd.xml --png \"" + picture + L"\" " + c.options),
            c.exitCode)
            << c.options;
        EXPECT_EQ(::GetFileAttributesW(picture.c_str()) != INVALID_FILE_ATTRIBUTES, c.exitCode == 0) << c.options;
    }
}

// The state options change what is drawn: a text and an attribute applied to
// named controls show in the picture.
TEST(SkinViewer, AppliesTextAndAttributesBeforeThePicture)
{
    QuillonTest::TempDir dir;
    const std::wstring viewer = QuillonTest::BinProgram(L"quillon-skin-viewer");
    const std::wstring archive = QuillonTest::BinDir() + L"\\fixtures\\skin.7z";
    auto render = [&](const std::wstring& options, std::vector<uint32_t>& pixels) {
        const std::wstring picture = dir / L"state.png";
        if (RunProgram(L"\"" + viewer + L"\" \"" + archive + L"\" MainWnd.xml --png \"" + picture + L"\" " + options) !=
            0) {
            return false;
        }
        const std::string bytes = QuillonTest::ReadFileBytes(picture);
        int width = 0;
        int height = 0;
        bool hasAlpha = false;
        return UiImageOps::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 0, width, height,
                                  pixels, hasAlpha) &&
               width == 600 && height == 400;
    };
    auto inkOf = [](const std::vector<uint32_t>& pixels) {
        size_t ink = 0;
        for (uint32_t pixel : pixels) {
            ink += (pixel & 0xFFFFFF) != 0xFFFFFF;
        }
        return ink;
    };
    std::vector<uint32_t> plain, untitled, dark;
    ASSERT_TRUE(render(L"", plain));
    ASSERT_TRUE(render(L"--set title=", untitled));
    ASSERT_TRUE(render(L"--attr root:bkcolor=#FF000000", dark));
    EXPECT_GT(inkOf(plain), inkOf(untitled)) << "the title's text is gone";
    const size_t corner = static_cast<size_t>(395) * 600 + 595;  // below every control of the skin
    EXPECT_EQ(plain[corner] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dark[corner] & 0xFFFFFF, 0x000000u) << "the root's background colour";
}

}  // namespace
