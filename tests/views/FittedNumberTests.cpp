// Numbers as real address books hold them, in every place the program shows
// one, at both phones' screens and resolutions: read whole, or visibly
// shortened in the middle, and never drawn past the box; and the names and
// headers beside them cut with an ellipsis where their room ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ContactStoreSupport.h"
#include "TestDeviceStore.h"
#include "TextRecordingCanvas.h"
#include "VelButtonWindowLess.h"
#include "VelCallItem.h"
#include "VelCallListViewItem.h"
#include "VelCallTable.h"
#include "VelContactItemFilter.h"
#include "VelDetailItem.h"
#include "VelDevStore.h"
#include "VelFontFit.h"
#include "VelGroupItem.h"
#include "VelKlResourceIds.h"
#include "VelKlTheme.h"
#include "VelThemeLibrary.h"
#include "ViewTestSupport.h"

namespace {

using contact_store::English;
using contact_store::SeededStore;

struct Phone {
    int width, height, dpi;
    const wchar_t* silver;  // the theme library drawn for that screen
};
const Phone kPhones[] = {{240, 320, 96, L"Screens\\240x320\\Themes\\Silver.dll"},
                         {480, 640, 192, L"Themes\\Silver.dll"}};

// Real-world formats, the longest 24 characters: each reads whole everywhere.
const wchar_t* const kNumbers[] = {
    L"+44 (0)20 7946 0958", L"+49 (0) 7272 602882",   L"+7 (718) 382-5747",
    L"+44(0)114 4960583",   L"+90(129)172-6956x5241", L"+44 7700 900 999 123 456",
};
const wchar_t kLongName[] = L"Brenner-Featherstonehaugh-Cholmondeley, Bartholomew Alexander";
const wchar_t kEllipsis = L'\u2026';

class FittedNumberTest : public ThemeLibraryTest, public ::testing::WithParamInterface<Phone> {
protected:
    void SetUp() override
    {
        static English english;
        screen.reset(new ScreenScope(GetParam().width, GetParam().height));
        // The theme's fonts are made at the phone's resolution.
        VelFont::SetScreenDpiY(GetParam().dpi);
        theme = LoadTheme(InstallLibrary(GetParam().silver, L"Fitted" + std::to_wstring(GetParam().width)));
        ASSERT_NE(theme, nullptr);
        recorder.reset(new TextRecordingCanvas(&renderer, GetParam().width, 200));
    }
    void TearDown() override { VelFont::SetScreenDpiY(0); }

    // A list row as wide as the list beside its scroll bar.
    VelRect RowRect(VelItem& row)
    {
        const int width = GetParam().width - VelTheme::GetMetrics().GetScrollBarWidth();
        return VelRect(0, 10, width, 10 + row.Measure(recorder.get()));
    }
    void PaintRow(VelItem& row)
    {
        recorder->drawn.clear();
        const VelRect rect = RowRect(row);
        row.PaintBackground(recorder.get(), rect);
        row.PaintContent(recorder.get(), rect);
    }
    // The line drawn with that text, cut or not; null when none.
    const TextRecordingCanvas::Drawn* LineOf(const std::vector<TextRecordingCanvas::Drawn>& lines,
                                             const std::wstring& text)
    {
        for (const TextRecordingCanvas::Drawn& line : lines)
            if (line.text == text || (!line.text.empty() && line.text.find(kEllipsis) != std::wstring::npos &&
                                      text.compare(0, 2, line.text, 0, 2) == 0))
                return &line;
        return nullptr;
    }
    // The number read whole, at a legible size, within `right`.
    void ExpectWhole(const std::wstring& number, int right)
    {
        const std::vector<TextRecordingCanvas::Drawn> lines = recorder->Lines();
        const TextRecordingCanvas::Drawn* line = LineOf(lines, number);
        ASSERT_NE(line, nullptr) << "drawn";
        EXPECT_EQ(line->text, number);
        EXPECT_GE(line->points, kLegibleFloorPoints);
        EXPECT_LE(line->at.x + line->width, right) << "within its box";
        if (line->box.cx > 0) {
            EXPECT_LE(line->width, line->box.cx);
        }
    }
    static DWORD AddCall(TestDeviceStore& calls, const wchar_t* name, const wchar_t* number)
    {
        VelDevCall call;
        ::GetSystemTimeAsFileTime(&call.start);
        call.end = call.start;
        call.direction = kDevCallIncoming;
        call.number = VelDevOptText(number);
        call.name = VelDevOptText(name);
        return calls.Store().AddCall(call);
    }
    std::unique_ptr<VelCallListViewItem> NewestCallRow()
    {
        VelCallTable table;
        VelDataItem* item = table.GetEntry();
        EXPECT_NE(item, nullptr);
        return std::unique_ptr<VelCallListViewItem>(item ? new VelCallListViewItem(static_cast<VelCallItem*>(item))
                                                         : nullptr);
    }

    VelApplication app{L"Velmora KL fitted number test"};
    std::unique_ptr<ScreenScope> screen;
    VelKlTheme* theme = nullptr;
    std::unique_ptr<TextRecordingCanvas> recorder;
    SeededStore contacts;
};

// A contact's row: the number under a name in the tiny font, and a number
// alone in the medium one; the text ends before the picture column.
TEST_P(FittedNumberTest, AContactRowReadsItsNumberWhole)
{
    for (const wchar_t* number : kNumbers) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(number)));
        for (const wchar_t* name : {L"Ann Lee", L""}) {
            std::unique_ptr<VelContactListViewItem> row(contacts.Row({name, number, L"", L""}));
            ASSERT_TRUE(row);
            const VelRect rect = RowRect(*row);
            const int textRight = rect.right - VelKlTheme::GetMetrics().GetPictureColumnWidth() - 16;
            PaintRow(*row);
            ExpectWhole(number, textRight);
            // Keys typed that match inside the number: the highlighted runs read whole as well.
            ASSERT_TRUE(VelContactItemFilter({std::wstring(1, std::wstring(number).back())})(row.get()));
            PaintRow(*row);
            ExpectWhole(number, textRight);
        }
    }
}

// A long name ends in an ellipsis where the picture column begins, whether
// the typed keys matched it or not; the number under it is not cut for it.
TEST_P(FittedNumberTest, AContactRowsLongNameEndsBeforeThePictureColumn)
{
    std::unique_ptr<VelContactListViewItem> row(contacts.Row({kLongName, L"+44 20 7946 0101", L"", L""}));
    ASSERT_TRUE(row);
    const VelRect rect = RowRect(*row);
    const int textRight = rect.right - VelKlTheme::GetMetrics().GetPictureColumnWidth() - 16;
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "keys typed" : "no keys");
        if (typed) {
            ASSERT_TRUE(VelContactItemFilter({L"ABC2", L"PQRS7"})(row.get()));
        }
        PaintRow(*row);
        const std::vector<TextRecordingCanvas::Drawn> lines = recorder->Lines();
        ASSERT_GE(lines.size(), 2u);
        const TextRecordingCanvas::Drawn& name = lines[0];
        ASSERT_FALSE(name.text.empty());
        EXPECT_EQ(name.text.back(), kEllipsis);
        EXPECT_EQ(std::wstring(kLongName).find(name.text.substr(0, name.text.size() - 1)), 0u);
        EXPECT_LE(name.at.x + name.width, textRight);
        EXPECT_GT(name.at.x + name.width, textRight - name.width / 4) << "the room used up to its end";
        EXPECT_EQ(name.points, theme->GetMediumFont()->GetPointSize()) << "a name keeps its size";
        ExpectWhole(L"+44 20 7946 0101", textRight);
    }
}

// A call's row, named (the number under the name) and unnamed (the number
// alone in the medium font), ends before the time column.
TEST_P(FittedNumberTest, ACallRowReadsItsNumberWhole)
{
    // The call log of a store of this test's own, which the rows read.
    TestDeviceStore calls(L"vel-fittedcalls");
    for (const wchar_t* number : kNumbers) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(number)));
        for (const wchar_t* name : {L"Ann Lee", static_cast<const wchar_t*>(nullptr)}) {
            const DWORD id = AddCall(calls, name, number);
            std::unique_ptr<VelCallListViewItem> row = NewestCallRow();
            ASSERT_TRUE(row);
            ASSERT_EQ(row->GetCall()->GetNumber(), number);
            PaintRow(*row);
            const std::vector<TextRecordingCanvas::Drawn> lines = recorder->Lines();
            const TextRecordingCanvas::Drawn* line = LineOf(lines, number);
            ASSERT_NE(line, nullptr);
            // The time's column starts where the text's box ends.
            ExpectWhole(number, line->at.x + line->box.cx);
            calls.Store().DeleteCall(id);
        }
    }
}

// A detail row of the call view, 24 pixels in from each side at any size.
TEST_P(FittedNumberTest, ADetailRowReadsItsNumberWhole)
{
    for (const wchar_t* number : kNumbers) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(number)));
        VelDetailItem row(number, -1);
        const VelRect rect = RowRect(row);
        PaintRow(row);
        ExpectWhole(number, rect.right - 24);
    }
}

// The contact view's action, on the face the theme draws for the screen: the
// caption and the number whole, right of the glyph, within the face, and a
// caption whose number is missing whole too.
TEST_P(FittedNumberTest, AContactActionReadsItsCaptionAndNumberWhole)
{
    VelBitmap* face = theme->GetImage(kImageSendSms);
    ASSERT_NE(face, nullptr);
    const VelRect rect(0, 0, face->GetWidth(), face->GetHeight());
    const int textLeft = VelButtonWindowLess::kTextStartPixels;
    for (const wchar_t* number :
         {L"", L"+44 20 7946 0101", L"+44 (0)20 7946 0958", L"+90(129)172-6956x5241", L"+44 7700 900 999 123 456"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(number)));
        VelButtonWindowLess button(1, L"Send text message", face, 0, 0, 0);
        button.SetFont(theme->GetTinyBoldFont());
        button.SetSubTextFont(theme->GetTinyFont());
        button.SetTextFormat(DT_RIGHT | DT_END_ELLIPSIS);
        button.SetSubText(number);
        recorder->drawn.clear();
        button.PaintContent(recorder.get(), rect);
        const std::vector<TextRecordingCanvas::Drawn> lines = recorder->Lines();
        ASSERT_EQ(lines.size(), *number ? 2u : 1u);
        EXPECT_EQ(lines[0].text, L"Send text message");
        for (const TextRecordingCanvas::Drawn& line : lines) {
            SCOPED_TRACE(testing::PrintToString(line.text));
            EXPECT_GE(line.at.x, textLeft) << "clear of the glyph";
            EXPECT_LE(line.width, line.box.cx);
            EXPECT_LE(line.at.x + line.box.cx, rect.right);
            EXPECT_GE(line.at.y, rect.top);
            EXPECT_LE(line.at.y + line.box.cy, rect.bottom) << "within the face";
            EXPECT_GE(line.points, kLegibleFloorPoints);
        }
        if (*number) {
            EXPECT_EQ(lines[1].text, number);
            EXPECT_GE(lines[1].at.y, lines[0].at.y + lines[0].box.cy) << "under the caption";
        }
    }
}

// A company or category header too long for the screen ends in an ellipsis
// short of the row's edge.
TEST_P(FittedNumberTest, ALongGroupHeaderEndsInAnEllipsisAtTheEdge)
{
    VelGroupItem header(L"International Consolidated Widget Manufacturing Holdings plc", L"k",
                        DT_SINGLELINE | DT_END_ELLIPSIS);
    const VelRect rect(0, 10, GetParam().width, 10 + header.Measure(recorder.get()));
    recorder->drawn.clear();
    header.PaintContent(recorder.get(), rect);
    ASSERT_EQ(recorder->drawn.size(), 1u);
    const TextRecordingCanvas::Drawn& drawn = recorder->drawn[0];
    EXPECT_GT(drawn.width, drawn.box.cx) << "the header is wider than its room";
    EXPECT_NE(drawn.format & DT_END_ELLIPSIS, 0u);
    EXPECT_EQ(drawn.format & DT_NOCLIP, 0u);
    EXPECT_GT(drawn.box.cx, 0);
    EXPECT_LE(drawn.at.x + drawn.box.cx, rect.right);
}

INSTANTIATE_TEST_SUITE_P(AtThePhonesDpi, FittedNumberTest, ::testing::ValuesIn(kPhones),
                         [](const ::testing::TestParamInfo<Phone>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
