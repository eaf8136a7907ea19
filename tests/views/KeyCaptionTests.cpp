// The keypad's key captions drawn by each screen size's Silver at that
// phone's DPI: every digit and every letter line stays whole on its key face.

#include <gtest/gtest.h>

#include "VelFont.h"
#include "VelKeypad.h"
#include "VelKeypadLayout.h"
#include "VelKlResourceIds.h"
#include "VelKlTheme.h"
#include "VelThemeLibrary.h"
#include "ViewTestSupport.h"

#include <string>

namespace {

const COLORREF kInk = RGB(255, 255, 255);

struct Phone {
    int width, height, dpi;
    const wchar_t* library;
};

const Phone kPhones[] = {
    {480, 640, 192, L"Themes\\Silver.dll"},
    {240, 320, 96, L"Screens\\240x320\\Themes\\Silver.dll"},
};

class KeyCaptionTest : public ThemeLibraryTest {
protected:
    KeyCaptionTest() : ThemeLibraryTest() {}
    void TearDown() override { VelFont::SetScreenDpiY(0); }

    // The ink of one caption drawn alone on a clean canvas.
    VelRect InkOf(VelKlTheme* theme, const RECT& key, const std::wstring& label, const std::wstring& subLabel)
    {
        canvas->SetBackColor(VelColor::FromColorRef(ground));
        canvas->FillRect(VelRect(0, 0, 200, 120));
        canvas->SetTextColor(VelColor::FromColorRef(kInk));
        theme->DrawKeyCaption(canvas.get(), key, label, subLabel, nullptr);
        return Lit(VelRect(0, 0, 200, 120));
    }
};

::testing::AssertionResult Inside(const VelRect& ink, const VelRect& face)
{
    if (ink.IsEmpty())
        return ::testing::AssertionFailure() << "nothing drawn";
    if (ink.left >= face.left && ink.top >= face.top && ink.right <= face.right && ink.bottom <= face.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink " << ink.ToString() << " leaves the face " << face.ToString();
}

// The main view's keypad: as wide as the screen, a row as high as the
// contacts tab image, four keys a row without margins. Each key of every
// built-in layout is drawn line by line (the other line a space, which
// keeps the layout and draws nothing), and both lines at once.
TEST_F(KeyCaptionTest, EveryKeysLabelAndLettersStayOnTheKeyFace)
{
    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(testing::Message() << phone.width << "x" << phone.height);
        ScreenScope metrics(phone.width, phone.height);
        VelFont::SetScreenDpiY(phone.dpi);
        VelKlTheme* theme = LoadTheme(InstallLibrary(phone.library, L"Keys" + std::to_wstring(phone.width)));
        ASSERT_NE(theme, nullptr);
        const VelBitmap* row = theme->GetImage(kImageContactsTab);
        const VelBitmap* faceImage = theme->GetImage(kImageKeyFace);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(faceImage, nullptr);

        const int keyWidth = phone.width / 4;
        const VelRect key(40, 30, 40 + keyWidth, 30 + row->GetHeight());
        VelRect face(key.left + (keyWidth - faceImage->GetWidth()) / 2,
                     key.top + (row->GetHeight() - faceImage->GetHeight()) / 2, 0, 0);
        face.right = face.left + faceImage->GetWidth();
        face.bottom = face.top + faceImage->GetHeight();

        for (int kind = VelKeypad::kLayoutUppercase; kind <= VelKeypad::kLayoutSymbols; ++kind) {
            const VelKeypadLayout* layout = VelKeypadLayout::GetBuiltIn(kind);
            ASSERT_NE(layout, nullptr);
            for (const VelKeypadLayout::Key& entry : layout->keys) {
                const std::wstring label = entry.label, sub = entry.subLabel;
                SCOPED_TRACE(testing::Message() << "layout " << kind << " key " << entry.keyId);
                if (sub.empty()) {
                    EXPECT_TRUE(Inside(InkOf(theme, key, label, L""), face));
                    continue;
                }
                const VelRect labelInk = InkOf(theme, key, label, L" ");
                const VelRect subInk = InkOf(theme, key, L" ", sub);
                EXPECT_TRUE(Inside(labelInk, face)) << "label";
                EXPECT_TRUE(Inside(subInk, face)) << "sub-label";
                EXPECT_LE(labelInk.bottom, subInk.top) << "the letters under the digit";
                EXPECT_EQ(InkOf(theme, key, label, sub), VelRect(std::min(labelInk.left, subInk.left), labelInk.top,
                                                                 std::max(labelInk.right, subInk.right), subInk.bottom))
                    << "both lines together where each is alone";
            }
        }
        // The docked keypad's one key.
        EXPECT_TRUE(Inside(InkOf(theme, key, L"Undock", L""), face));
    }
}

}  // namespace
