/*
 * Tests a twelve-key keypad control: its built-in and custom layouts, the grid its keys fill, the
 * theme calls that paint each key, multi-tap typing, press and long-press reports, and docking at
 * once or animated. A fixture makes a 240 x 320 host window and, on request, a keypad along its
 * bottom. KeypadTheme records every key-part draw call, and KeypadLog subscribes to the keypad's
 * events and turns them into short strings for comparison. Taps are real mouse messages sent to a
 * key's centre after the fake clock is set. Animation frames advance only when a test calls the
 * scheduler's OnTick, so each frame lands at an exact millisecond.
 */
#include "FakeTick.h"
#include "Taps.h"
#include "ButtonTextTestKit.h"
#include "VelKeypad.h"
#include "VelKeypadButton.h"
#include "VelKeypadLayout.h"
#include "VelScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kit;

namespace {

// Read while the test program's own statics are built, before main: the
// layouts must not depend on the order in which translation units start.
const std::wstring s_layoutNameBeforeMain = VelKeypadLayout::GetBuiltIn(0)->name;

// Distinct from the probe's face, background and host colours, so a pixel check can tell the
// keypad's own fill from what a key or the window paints.
const COLORREF kKeypadColour = RGB(200, 0, 200);

// Draws keys through the probe's button colours and notes what each key part
// was asked to draw.
class KeypadTheme : public ProbeTheme {
public:
    // One record per theme call: which part was drawn, for which control, and for captions the two
    // strings. Other parts leave both strings empty.
    struct KeyCall {
        std::string part;
        const VelVisualObject* key;
        std::wstring label;
        std::wstring subLabel;
    };

    // Assigns into the caller's colour and returns that same reference, so the keypad paints its
    // background in kKeypadColour.
    VelColor& GetKeypadColor(VelColor& c) override { return c = VelColor::FromColorRef(kKeypadColour); }
    void DrawKeyBackground(VelCanvas* canvas, const RECT& rect, int state, const VelVisualObject* control) override
    {
        // Each override records first and then forwards to ProbeTheme, so pixel checks still see
        // the probe's colours.
        keyCalls.push_back(KeyCall{"background", control, L"", L""});
        ProbeTheme::DrawKeyBackground(canvas, rect, state, control);
    }
    void DrawKeyFace(VelCanvas* canvas, const RECT& rect, int state, const VelVisualObject* control) override
    {
        keyCalls.push_back(KeyCall{"face", control, L"", L""});
        ProbeTheme::DrawKeyFace(canvas, rect, state, control);
    }
    void DrawKeyCaption(VelCanvas* canvas, const RECT& rect, const std::wstring& label, const std::wstring& subLabel,
                        const VelVisualObject* control) override
    {
        keyCalls.push_back(KeyCall{"caption", control, label, subLabel});
        ProbeTheme::DrawKeyCaption(canvas, rect, label, subLabel, control);
    }
    void DrawKeyOverlay(VelCanvas* canvas, const RECT& rect, int state, const VelVisualObject* control) override
    {
        keyCalls.push_back(KeyCall{"overlay", control, L"", L""});
        ProbeTheme::DrawKeyOverlay(canvas, rect, state, control);
    }

    // Grows across repaints until a test clears it. Tests pick out one key's calls by comparing
    // the control pointer.
    std::vector<KeyCall> keyCalls;
};

// Everything the keypad reports, in order, as short lines: "pressed 1",
// "long 3", "new 2", "replace A", "docked 1".
class KeypadLog {
public:
    // Binds this object's members, so the log must outlive any event the keypad raises.
    // SecondaryCharTyped is logged as "new" (a fresh character), and CharTyped as "replace" (the
    // previous character swapped for the next in the cycle).
    void Watch(VelKeypad& keypad)
    {
        keypad.KeyPressed += VelBind(this, &KeypadLog::OnPressed);
        keypad.KeyLongPressed += VelBind(this, &KeypadLog::OnLong);
        keypad.SecondaryCharTyped += VelBind(this, &KeypadLog::OnNewChar);
        keypad.CharTyped += VelBind(this, &KeypadLog::OnReplaceChar);
        keypad.DockChanged += VelBind(this, &KeypadLog::OnDock);
    }
    // Swapping with an empty vector hands back everything so far and leaves the log empty. Each
    // check then sees only the events since the previous Take.
    std::vector<std::wstring> Take()
    {
        std::vector<std::wstring> taken;
        taken.swap(lines);
        return taken;
    }
    // Only the typed characters.
    std::vector<std::wstring> Typed() const
    {
        // Keeps the "new " and "replace " lines in their original order and drops the "pressed",
        // "long" and "docked" lines. A line shorter than the prefix does not match.
        std::vector<std::wstring> typed;
        for (const std::wstring& line : lines)
            if (line.compare(0, 4, L"new ") == 0 || line.compare(0, 8, L"replace ") == 0)
                typed.push_back(line);
        return typed;
    }

    std::vector<std::wstring> lines;
    // When set, the next press deletes this keypad from inside the keypad's own KeyPressed
    // handler.
    VelKeypad* deleteOnPress = nullptr;

private:
    void OnPressed(VelKeypad*, const VelKeypadButtonEventArgs* args)
    {
        lines.push_back(L"pressed " + std::to_wstring(args->key->GetButtonId()));
        if (deleteOnPress) {
            // The pointer is cleared before delete, so a press raised again during destruction
            // finds nothing to delete.
            VelKeypad* doomed = deleteOnPress;
            deleteOnPress = nullptr;
            delete doomed;
        }
    }
    void OnLong(VelKeypad*, const VelKeypadButtonEventArgs* args)
    {
        lines.push_back(L"long " + std::to_wstring(args->key->GetButtonId()));
    }
    void OnNewChar(VelObject*, const VelCharEventArgs* args) { NoteChar(L"new ", args); }
    void OnReplaceChar(VelObject*, const VelCharEventArgs* args) { NoteChar(L"replace ", args); }
    void NoteChar(const wchar_t* kind, const VelCharEventArgs* args)
    {
        // Every typed character is expected to arrive one at a time, never as a repeat.
        EXPECT_EQ(args->repeatCount, 1);
        // For example, character 'A' with kind "replace " becomes "replace A".
        lines.push_back(kind + std::wstring(1, args->character));
    }
    void OnDock(VelKeypad*, const VelKeypadDockChangeEventArgs* args)
    {
        lines.push_back(args->docked ? L"docked 1" : L"docked 0");
    }
};

// What a key shows of itself: 'h' hidden, 'v' wholly shown, 'c' cut by a
// paint clip; one letter per position.
std::string Showing(const VelKeypad& keypad)
{
    // Visibility is tested before the clip, so a hidden key reads 'h' even if it still has a clip.
    std::string shown;
    for (int p = 0; p < VelKeypad::kKeyCount; ++p) {
        const VelKeypadButton* key = keypad.GetKey(p);
        shown += !key->IsVisible() ? 'h' : key->GetPaintClip() ? 'c' : 'v';
    }
    return shown;
}

// A 240 x 320 window with a 240 x 120 keypad along its bottom (cells of
// 60 x 40), on the fake clock.
class KeypadTest : public ::testing::Test {
protected:
    // The keypad's full rectangle in window coordinates: the bottom 120 rows of the window.
    static const VelRect kFull;
    static const VelRect kDockCell;  // the dock key's cell, in the window

    // Members are built in declaration order, so the theme exists before the scope that installs
    // it, and both come before the window and the keypad.
    KeypadTest() : themeScope(&theme) {}

    void SetUp() override { window.Create(nullptr, kVisible, VelRect(0, 0, 240, 320)); }
    // Subscribes after Create and paints once, so pixel checks and keyCalls reflect a first paint.
    void CreateKeypad()
    {
        keypad.Create(&window, kVisible, kFull);
        log.Watch(keypad);
        Repaint(window);
    }

    // MAKELPARAM puts x in the low word and y in the high word, which is what mouse messages
    // carry.
    void Send(UINT message, const VelPoint& p, WPARAM keys)
    {
        ::SendMessageW(window.GetHandle(), message, keys, MAKELPARAM(p.x, p.y));
    }
    // Key bounds are relative to the keypad, so they are shifted by its left and top. For example,
    // key 0 of kFull is (0, 0, 60, 40); shifted by (0, 200) it becomes (0, 200, 60, 240), with
    // centre (30, 220).
    static VelPoint CentreOf(const VelKeypad& pad, int position)
    {
        VelRect r = pad.GetKey(position)->GetBounds();
        r.Offset(pad.GetLeft(), pad.GetTop());
        return VelPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Presses the key at `at` ms of the clock and lets it go `holdMs` later.
    void Tap(int position, DWORD at, DWORD holdMs = 0, const VelKeypad* pad = nullptr)
    {
        tick.Set(at);
        TapWindow(window.GetHandle(), CentreOf(pad ? *pad : keypad, position), &tick, holdMs, 0);
    }
    // The scheduler is driven with the same time the clock shows, so a frame's progress depends
    // only on `at`.
    void Tick(DWORD at)
    {
        tick.Set(at);
        keypad.GetScheduler()->OnTick(at);
    }

    KeypadTheme theme;
    ThemeScope themeScope;
    HostWindow window;
    VelKeypad keypad;
    KeypadLog log;
    // The clock starts at 10000 ms; tests set later times explicitly.
    FakeTick tick{10000};
};

// The grid has four columns and three rows: position p sits in column p % 4 and row p / 4. With a
// 240 x 120 keypad each cell is 60 x 40.
const VelRect KeypadTest::kFull(0, 200, 240, 320);
// Key 11 is at column 3, row 2: (180, 80, 240, 120) in the keypad, shifted down by the keypad's
// top of 200.
const VelRect KeypadTest::kDockCell(180, 280, 240, 320);

// Labels in position order, row by row: 1 2 3 <-- / 4 5 6 0 / 7 8 9 Dock.
const wchar_t* const kLabels[VelKeypad::kKeyCount] = {L"1", L"2", L"3", L"<--", L"4", L"5",
                                                      L"6", L"0", L"7", L"8",   L"9", L"Dock"};

}  // namespace

// Checks that the three built-in layouts share one shape: a key's id equals its position, the
// labels match kLabels, and the first, backspace and dock keys follow fixed rules.
TEST(KeypadLayoutTest, BuiltInLayoutsAreReadyBeforeMainAndShareTheirShape)
{
    // This value was read during static initialisation, before main ran.
    EXPECT_EQ(s_layoutNameBeforeMain, L"Standard built-in uppercase");

    const wchar_t* const names[] = {L"Standard built-in uppercase", L"Standard built-in lowercase",
                                    L"Standard built-in symbols"};
    // Built-in kinds run from 0 to 2; kind 3 and the custom kind have no built-in table.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const VelKeypadLayout* layout = VelKeypadLayout::GetBuiltIn(kind);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(std::wstring(layout->name), names[kind]);
        for (int p = 0; p < VelKeypadLayout::kKeyCount; ++p) {
            SCOPED_TRACE(p);
            const VelKeypadLayout::Key& key = layout->keys[p];
            const std::wstring label = key.label, sub = key.subLabel, chars = key.multiTapChars;
            EXPECT_EQ(key.keyId, p);
            EXPECT_EQ(label, kLabels[p]);
            if (p == 0) {
                EXPECT_EQ(sub, L"-->");
                EXPECT_EQ(chars, L"1 ");
            } else if (p == 3) {
                EXPECT_EQ(sub, L"CE");
                EXPECT_EQ(chars, L"\b");
            } else if (p == 11) {
                EXPECT_EQ(sub, L"");
                EXPECT_EQ(chars, L"");
            } else {
                // A letter key types its digit, then what its sub-label shows.
                EXPECT_EQ(chars.substr(0, 1 + sub.size()), label + sub);
            }
        }
    }
    EXPECT_EQ(VelKeypadLayout::GetBuiltIn(3), nullptr);
    EXPECT_EQ(VelKeypadLayout::GetBuiltIn(VelKeypad::kLayoutCustom), nullptr);

    // The accented letters, one key per layout, capitals among the small
    // letters where the lowercase list has them.
    EXPECT_EQ(std::wstring(VelKeypadLayout::GetBuiltIn(0)->keys[1].multiTapChars),
              L"2ABC\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7");
    EXPECT_EQ(std::wstring(VelKeypadLayout::GetBuiltIn(1)->keys[6].multiTapChars),
              L"6mno\u00F2\u00F3\u00D4\u00D5\u00F6\u00F1");
    EXPECT_EQ(std::wstring(VelKeypadLayout::GetBuiltIn(2)->keys[10].multiTapChars), L"9\u2248\u2264\u2265\u2260");
}

// Each case builds its own keypad and checks one key's cell. Margins shrink the area the grid is
// divided over. Example "margins": a 250 x 125 keypad with margins 5, 3, 5, 2 leaves 240 x 120, so
// key 11 sits at (180 + 5, 80 + 3, 245, 123).
TEST_F(KeypadTest, KeysFillAFourByThreeGridInsideTheKeypadMargins)
{
    // `marginsAfterCreate` decides whether SetMargins runs before or after Create; both orders
    // must give the same layout.
    struct Case {
        const char* name;
        VelRect bounds;
        RECT margins;
        bool marginsAfterCreate;
        int position;
        VelRect expected;
    };
    // "remainders dropped": 243 / 4 = 60 remainder 3 and 122 / 3 = 40 remainder 2, so cells stay
    // 60 x 40. "margins wider": 130 + 130 exceeds 240, which leaves zero-width cells; key 5
    // (column 1) then starts at 130 + 1 * 0.
    const Case cases[] = {
        {"first key", VelRect(0, 200, 240, 320), {0, 0, 0, 0}, false, 0, VelRect(0, 0, 60, 40)},
        {"middle key", VelRect(0, 200, 240, 320), {0, 0, 0, 0}, false, 6, VelRect(120, 40, 180, 80)},
        {"dock key", VelRect(0, 200, 240, 320), {0, 0, 0, 0}, false, 11, VelRect(180, 80, 240, 120)},
        {"margins", VelRect(0, 195, 250, 320), {5, 3, 5, 2}, false, 11, VelRect(185, 83, 245, 123)},
        {"margins set later", VelRect(0, 195, 250, 320), {5, 3, 5, 2}, true, 0, VelRect(5, 3, 65, 43)},
        {"remainders dropped", VelRect(0, 198, 243, 320), {0, 0, 0, 0}, false, 11, VelRect(180, 80, 240, 120)},
        {"margins wider than the keypad",
         VelRect(0, 200, 240, 320),
         {130, 0, 130, 0},
         false,
         5,
         VelRect(130, 40, 130, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelKeypad pad;
        if (!c.marginsAfterCreate)
            pad.SetMargins(c.margins);
        pad.Create(&window, kVisible, c.bounds);
        if (c.marginsAfterCreate)
            pad.SetMargins(c.margins);
        EXPECT_EQ(pad.GetKey(c.position)->GetBounds(), c.expected) << pad.GetKey(c.position)->GetBounds().ToString();
        // The full rectangle is the rectangle given to Create, with the margins not taken off.
        EXPECT_EQ(pad.GetFullRect(), c.bounds);
        // Even zero-width keys are reported as wholly shown.
        EXPECT_EQ(Showing(pad), "vvvvvvvvvvvv");
    }

    // A resized keypad lays its keys out again.
    CreateKeypad();
    // At 150 rows tall each cell becomes 60 x 50, so key 11 (row 2) spans y 100 to 150.
    keypad.SetBounds(VelRect(0, 170, 240, 320));
    EXPECT_EQ(keypad.GetKey(11)->GetBounds(), VelRect(180, 100, 240, 150));
    EXPECT_EQ(keypad.GetFullRect(), VelRect(0, 170, 240, 320));
}

// Checks that keys take their text, ids and sub-labels from the default layout, and that painting
// goes through the theme's key parts rather than its plain button content.
TEST_F(KeypadTest, KeysTakeTheLayoutAndPaintThroughTheKeyParts)
{
    keypad.SetKeyMargins(RECT{4, 4, 4, 4});
    CreateKeypad();
    for (int p = 0; p < VelKeypad::kKeyCount; ++p) {
        EXPECT_EQ(keypad.GetKey(p)->GetText(), kLabels[p]);
        EXPECT_EQ(keypad.GetKey(p)->GetButtonId(), p);
    }
    EXPECT_EQ(keypad.GetKey(1)->GetSubLabel(), L"ABC");
    EXPECT_EQ(keypad.GetKey(1)->GetClassName(), std::wstring(L"VelKeypadButton"));
    EXPECT_EQ(keypad.GetClassName(), std::wstring(L"VelKeypad"));

    // The keypad's own background under keys that leave theirs out (they are
    // made transparent); the faces of the probe theme over it.
    EXPECT_EQ(PixelOf(window, 1, 201), kKeypadColour);
    EXPECT_EQ(PixelOf(window, 30, 220), kFaceColour);

    // Returns the parts drawn for one key, in the order the theme was called.
    auto partsOf = [this](const VelKeypadButton* key) {
        std::vector<std::string> parts;
        for (const KeypadTheme::KeyCall& c : theme.keyCalls)
            if (c.key == key)
                parts.push_back(c.part);
        return parts;
    };
    // Searches from the end, so it returns the most recent caption drawn for that key.
    auto captionOf = [this](const VelKeypadButton* key) {
        for (auto c = theme.keyCalls.rbegin(); c != theme.keyCalls.rend(); ++c)
            if (c->key == key && c->part == "caption")
                return c->label + L"/" + c->subLabel;
        return std::wstring(L"none");
    };
    const VelKeypadButton* two = keypad.GetKey(1);
    // No "background" entry: a transparent key skips its background part.
    EXPECT_EQ(partsOf(two), (std::vector<std::string>{"face", "caption", "overlay"}));
    EXPECT_EQ(captionOf(two), L"2/ABC");
    EXPECT_EQ(theme.Last("button content"), nullptr) << "a key's caption is the theme's key caption";

    // Cleared so that only the calls made by the next repaint are counted.
    theme.keyCalls.clear();
    keypad.SetKeysTransparent(false);
    keypad.SetLayout(VelKeypad::kLayoutLowercase);
    Repaint(window);
    EXPECT_EQ(partsOf(two), (std::vector<std::string>{"background", "face", "caption", "overlay"}));
    EXPECT_EQ(captionOf(two), L"2/abc");
    EXPECT_EQ(PixelOf(window, 1, 201), kBackgroundColour) << "an opaque key fills its cell";
}

// Each case uses its own keypad and log, so cycle state cannot carry over between cases. A tap
// within 1500 ms of the previous tap on the same key replaces the last character with the next one
// in that key's list. Example: taps at 1000 and 2000 replace, but the tap at 4000 comes 2000 ms
// after the one before it and starts a new "2".
TEST_F(KeypadTest, QuickTapsOnOneKeyCycleItsCharacters)
{
    struct TapAt {
        int position;
        DWORD at;
    };
    struct Case {
        const char* name;
        int layout;
        std::vector<TapAt> taps;
        std::vector<std::wstring> typed;
    };
    // "the window ends after 1500 ms": the gap 1500 still replaces, while 3001 - 1500 = 1501
    // starts over. "the cycle wraps": key 5's list 5JKL returns to 5 on the fifth tap.
    const Case cases[] = {
        {"three quick taps, then a pause",
         VelKeypad::kLayoutUppercase,
         {{1, 0}, {1, 1000}, {1, 2000}, {1, 4000}},
         {L"new 2", L"replace A", L"replace B", L"new 2"}},
        {"the window ends after 1500 ms",
         VelKeypad::kLayoutUppercase,
         {{1, 0}, {1, 1500}, {1, 3001}},
         {L"new 2", L"replace A", L"new 2"}},
        {"another key starts a new character",
         VelKeypad::kLayoutUppercase,
         {{1, 0}, {2, 100}, {1, 200}},
         {L"new 2", L"new 3", L"new 2"}},
        {"backspace never cycles",
         VelKeypad::kLayoutUppercase,
         {{1, 0}, {3, 100}, {3, 200}},
         {L"new 2", L"new \b", L"new \b"}},
        {"the cycle wraps",
         VelKeypad::kLayoutUppercase,
         {{5, 0}, {5, 100}, {5, 200}, {5, 300}, {5, 400}},
         {L"new 5", L"replace J", L"replace K", L"replace L", L"replace 5"}},
        {"lowercase", VelKeypad::kLayoutLowercase, {{1, 0}, {1, 100}}, {L"new 2", L"replace a"}},
        {"symbols",
         VelKeypad::kLayoutSymbols,
         {{9, 0}, {9, 100}, {9, 200}},
         {L"new 8", L"replace \u00B1", L"replace \u2211"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelKeypad pad;
        pad.SetLayout(c.layout);
        KeypadLog padLog;
        pad.Create(&window, kVisible, kFull);
        padLog.Watch(pad);
        for (const TapAt& t : c.taps)
            Tap(t.position, 50000 + t.at, 0, &pad);
        EXPECT_EQ(padLog.Typed(), c.typed);
    }
}

// Only backspace (position 3) reports a long press, and only when held longer than 1000 ms. The
// long press is logged before the press, which is reported on release.
TEST_F(KeypadTest, EveryTapIsReportedBeforeItsCharacterAndHoldingBackspaceIsALongPress)
{
    struct Case {
        const char* name;
        int position;
        DWORD holdMs;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"backspace held 1001 ms", 3, 1001, {L"long 3", L"pressed 3", L"new \b"}},
        {"backspace held 1000 ms", 3, 1000, {L"pressed 3", L"new \b"}},
        {"another key held long", 1, 2000, {L"pressed 1", L"new 2"}},
        {"a quick tap", 7, 0, {L"pressed 7", L"new 0"}},
    };
    CreateKeypad();
    DWORD at = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The taps are 10 s apart, so none of them falls within another's multi-tap window.
        at += 10000;
        Tap(c.position, at, c.holdMs);
        EXPECT_EQ(log.Take(), c.expected);
    }

    // Let go beside the key after a long hold: no click, so nothing at all.
    const VelPoint p = CentreOf(keypad, 3);
    tick.Set(at + 10000);
    Send(WM_LBUTTONDOWN, p, MK_LBUTTON);
    tick.Advance(1500);
    Send(WM_LBUTTONUP, VelPoint(p.x, 100), 0);
    EXPECT_TRUE(log.Take().empty());
}

// An immediate dock moves the keypad into the docked rectangle, hides every key but the dock key,
// stretches that key over the whole keypad with zero margins, and reports the change at once.
TEST_F(KeypadTest, DockingAtOnceShowsTheDockKeyAloneInTheDockedRectangle)
{
    keypad.SetKeyMargins(RECT{4, 4, 4, 4});
    CreateKeypad();
    // 80 x 50, so the docked dock key is expected at (0, 0, 80, 50) in keypad coordinates.
    const VelRect docked(150, 260, 230, 310);
    keypad.SetDockedRect(docked);

    keypad.SetDocked(true, VelKeypad::DockChange::IfChanged, VelKeypad::DockMotion::Immediate);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 1"});
    EXPECT_TRUE(keypad.IsDocked());
    EXPECT_EQ(keypad.GetBounds(), docked);
    VelKeypadButton* dock = keypad.GetKey(11);
    EXPECT_EQ(dock->GetBounds(), VelRect(0, 0, 80, 50));
    EXPECT_EQ(dock->GetText(), L"Undock");
    EXPECT_EQ(VelRect(dock->GetMargins()), VelRect(0, 0, 0, 0));
    EXPECT_EQ(Showing(keypad), "hhhhhhhhhhhv");
    Repaint(window);
    // (30, 220) was key 0's centre; with the keypad moved away, the host shows through.
    EXPECT_EQ(PixelOf(window, 30, 220), kHostColour) << "the rest of the keypad is gone";
    EXPECT_EQ(PixelOf(window, 190, 285), kFaceColour);
    // x = 151 is one pixel inside the docked rectangle's left edge, which the key reaches only
    // because its margins are zero.
    EXPECT_EQ(PixelOf(window, 151, 285), kFaceColour) << "the dock key fills it edge to edge";

    // Unchanged state: nothing happens unless forced.
    keypad.SetDocked(true, VelKeypad::DockChange::IfChanged, VelKeypad::DockMotion::Immediate);
    EXPECT_TRUE(log.Take().empty());
    keypad.SetDocked(true, VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 1"});

    // A new docked rectangle moves the docked keypad at once.
    keypad.SetDockedRect(VelRect(160, 270, 220, 310));
    EXPECT_EQ(keypad.GetBounds(), VelRect(160, 270, 220, 310));
    EXPECT_EQ(dock->GetBounds(), VelRect(0, 0, 60, 40));

    // Undocking restores the full rectangle, the grid cell, the "Dock" label and the key margins
    // set before creation.
    keypad.SetDocked(false, VelKeypad::DockChange::IfChanged, VelKeypad::DockMotion::Immediate);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 0"});
    EXPECT_EQ(keypad.GetBounds(), kFull);
    EXPECT_EQ(dock->GetBounds(), VelRect(180, 80, 240, 120));
    EXPECT_EQ(dock->GetText(), L"Dock");
    EXPECT_EQ(VelRect(dock->GetMargins()), VelRect(4, 4, 4, 4));
    EXPECT_EQ(Showing(keypad), "vvvvvvvvvvvv");
    Repaint(window);
    EXPECT_EQ(PixelOf(window, 30, 220), kFaceColour);
}

// The animation runs over 150 ms of frames, and the change is reported at the frame 200 ms in.
// During the frames the bounds stay at kFull; only the part of the grid inside an interpolated
// rectangle shows. With kDockCell as the target, the half-way rectangle is (90, 240, 240, 320),
// which in the keypad is (90, 40, 240, 120). Row 0 is outside it, so hidden. In rows 1 and 2,
// column 0 is hidden, column 1 (x 60 to 120) is cut from x 90, and columns 2 and 3 are shown.
TEST_F(KeypadTest, DockAndUndockAnimateBetweenTheFullAndTheDockedRectangle)
{
    keypad.SetKeyMargins(RECT{4, 4, 4, 4});
    CreateKeypad();
    keypad.SetDockedRect(kDockCell);
    keypad.SetTransparentWhileAnimating(true);

    // Half-way between the full keypad and the dock cell the rectangle is
    // (90, 240, 240, 320): rows 1 and 2 from x = 90, cutting the second column.
    const std::string halfWay = "hhhhhcvvhcvv";
    struct Frame {
        DWORD at;
        std::string shown;
    };

    const DWORD t0 = 20000;
    tick.Set(t0);
    keypad.SetDockedAnimated(true);
    EXPECT_TRUE(keypad.IsDocked());
    EXPECT_TRUE(keypad.GetScheduler()->IsRunning());
    EXPECT_EQ(Showing(keypad), "vvvvvvvvvvvv");
    EXPECT_TRUE(keypad.IsTransparent());
    const Frame docking[] = {{t0 + 75, halfWay}, {t0 + 150, "hhhhhhhhhhhv"}, {t0 + 175, "hhhhhhhhhhhv"}};
    for (const Frame& f : docking) {
        Tick(f.at);
        EXPECT_EQ(Showing(keypad), f.shown) << f.at - t0;
        EXPECT_TRUE(log.lines.empty()) << "reported only when the animation ends";
        // The keypad keeps its full bounds while it moves.
        EXPECT_EQ(keypad.GetBounds(), kFull);
        if (f.at == t0 + 75) {
            const RECT* clip = keypad.GetKey(5)->GetPaintClip();
            ASSERT_NE(clip, nullptr);
            // The clip is in key coordinates: 90 - 60 = 30 to the key's right edge.
            EXPECT_EQ(VelRect(*clip), VelRect(30, 0, 60, 40));
            Repaint(window);
            EXPECT_EQ(PixelOf(window, 1, 241), kHostColour) << "transparent while it moves";
            // Key 5 spans window x 60 to 120 and its clip starts at 90, so x 75 falls outside the
            // clip and x 105 inside it.
            EXPECT_EQ(PixelOf(window, 75, 260), kHostColour) << "outside the clip of the cut key";
            EXPECT_EQ(PixelOf(window, 105, 260), kFaceColour) << "inside the clip of the cut key";
        }
    }
    // At 200 ms the move completes: the change is reported, the bounds become the dock cell, and
    // the keypad is opaque again.
    Tick(t0 + 200);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 1"});
    EXPECT_EQ(keypad.GetBounds(), kDockCell);
    EXPECT_FALSE(keypad.IsTransparent());
    // The scheduler stops only on a tick after the final frame.
    Tick(t0 + 225);
    EXPECT_FALSE(keypad.GetScheduler()->IsRunning());

    // Undocking grows out of the dock key: the other keys stay hidden until
    // the frames uncover them.
    const DWORD t1 = 30000;
    // Undocking takes the full bounds and the "Dock" label at once, but it shows only the dock key
    // until the frames grow the visible area.
    tick.Set(t1);
    keypad.SetDockedAnimated(false);
    EXPECT_EQ(keypad.GetBounds(), kFull);
    EXPECT_EQ(Showing(keypad), "hhhhhhhhhhhv");
    EXPECT_EQ(keypad.GetKey(11)->GetText(), L"Dock");
    const Frame undocking[] = {{t1 + 75, halfWay}, {t1 + 150, "vvvvvvvvvvvv"}, {t1 + 175, "vvvvvvvvvvvv"}};
    for (const Frame& f : undocking) {
        Tick(f.at);
        EXPECT_EQ(Showing(keypad), f.shown) << f.at - t1;
        EXPECT_TRUE(log.lines.empty());
    }
    Tick(t1 + 200);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 0"});
    EXPECT_FALSE(keypad.IsTransparent());
    Repaint(window);
    // Opaque again after the move, so the margin pixel shows the keypad colour.
    EXPECT_EQ(PixelOf(window, 1, 201), kKeypadColour);
}

// A frame that still shows other keys must not offer to undock: the dock key
// says "Undock" from the frame in which it is left alone, whatever the layout.
TEST_F(KeypadTest, TheDockKeyOffersToUndockOnlyOnceItIsAlone)
{
    CreateKeypad();
    keypad.SetDockedRect(kDockCell);
    const struct {
        const char* name;
        int layoutMidway;  // applied half-way; -1 for none
    } cases[] = {{"plain", -1}, {"a new layout half-way", VelKeypad::kLayoutSymbols}};
    DWORD t = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tick.Set(t);
        keypad.SetDockedAnimated(true);
        EXPECT_TRUE(keypad.IsDockMoving());
        EXPECT_EQ(keypad.GetKey(11)->GetText(), L"Dock");
        int frames = 0;
        for (DWORD at = t + 25; keypad.IsDockMoving() && frames < 12; at += 25, ++frames) {
            Tick(at);
            // The layout is swapped in the middle of the move. The label must still follow what is
            // shown rather than the new layout's text.
            if (at == t + 75 && c.layoutMidway >= 0)
                keypad.SetLayout(c.layoutMidway);
            const bool alone = Showing(keypad).substr(0, 11) == std::string(11, 'h');
            EXPECT_EQ(keypad.GetKey(11)->GetText(), alone ? L"Undock" : L"Dock") << Showing(keypad);
        }
        // The docking reported earlier ends about 200 ms in, which is about eight frames; at least
        // five are required.
        EXPECT_GE(frames, 5);
        EXPECT_FALSE(keypad.IsDockMoving());
        EXPECT_EQ(keypad.GetKey(11)->GetText(), L"Undock");
        EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 1"});

        t += 10000;
        tick.Set(t);
        keypad.SetDockedAnimated(false);
        EXPECT_EQ(keypad.GetKey(11)->GetText(), L"Dock") << "out at once, so it docks at once";
        // Bounded at 400 ms in case the undocking never stops.
        for (DWORD at = t + 25; keypad.IsDockMoving() && at < t + 400; at += 25)
            Tick(at);
        EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 0"});
        t += 10000;
    }
}

// A dock change made during an animation starts from the rectangle currently shown, not from the
// full rectangle or the dock cell.
TEST_F(KeypadTest, AChangeDuringTheAnimationTakesOverFromWhatIsShown)
{
    CreateKeypad();
    keypad.SetDockedRect(kDockCell);
    keypad.SetTransparentWhileAnimating(true);

    const DWORD t0 = 20000;
    tick.Set(t0);
    keypad.SetDockedAnimated(true);
    Tick(t0 + 75);
    ASSERT_EQ(Showing(keypad), "hhhhhcvvhcvv");

    // The dock key, still in view, undocks again: from the half-way rectangle.
    Tap(11, t0 + 75);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"pressed 11"});
    EXPECT_FALSE(keypad.IsDocked());
    // The tap changes the direction but not what is shown until the next frame.
    EXPECT_EQ(Showing(keypad), "hhhhhcvvhcvv");
    // Half-way again, from (90, 240) to (0, 200): (45, 220, 240, 320).
    Tick(t0 + 150);
    // The rectangle (45, 220, 240, 320) in the keypad is (45, 20, 240, 120). Row 0 is cut at y 20,
    // so all four of its keys are cut; in rows 1 and 2 only column 0 (x 0 to 60) is cut from x 45.
    EXPECT_EQ(Showing(keypad), "cccccvvvcvvv");
    for (DWORD t = t0 + 175; t <= t0 + 400; t += 25)
        Tick(t);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 0"}) << "the overtaken animation reports nothing";
    EXPECT_EQ(Showing(keypad), "vvvvvvvvvvvv");
    EXPECT_EQ(keypad.GetBounds(), kFull);
    EXPECT_FALSE(keypad.IsTransparent()) << "the transparency from before the first change comes back";
    // Neither the reversed move nor the replacing move leaves a transition in the scheduler.
    EXPECT_EQ(keypad.GetScheduler()->GetTransitionCount(), 0u);
    EXPECT_FALSE(keypad.GetScheduler()->IsRunning());

    // A change at once in the middle of an animation ends it where it was going.
    tick.Set(40000);
    keypad.SetDockedAnimated(true);
    Tick(40075);
    // Issued half-way through a new animated dock. The keypad jumps to the end state and reports
    // once; the ticks that follow add no report.
    keypad.SetDocked(true, VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
    EXPECT_EQ(log.Take(), std::vector<std::wstring>{L"docked 1"});
    EXPECT_EQ(keypad.GetBounds(), kDockCell);
    EXPECT_FALSE(keypad.IsTransparent());
    for (DWORD t = 40100; t <= 40300; t += 25)
        Tick(t);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Showing(keypad), "hhhhhhhhhhhv");
}

// Docking before Create is recorded, and Create then brings the keypad up already docked, with the
// full rectangle still remembered for undocking.
TEST_F(KeypadTest, AKeypadDockedBeforeItExistsComesUpDocked)
{
    keypad.SetDockedAnimated(true);
    EXPECT_TRUE(keypad.IsDocked());
    CreateKeypad();
    // Without a docked rectangle, where the dock key is.
    EXPECT_EQ(keypad.GetBounds(), kDockCell);
    EXPECT_EQ(Showing(keypad), "hhhhhhhhhhhv");
    EXPECT_EQ(keypad.GetKey(11)->GetText(), L"Undock");
    EXPECT_EQ(keypad.GetFullRect(), kFull);

    // Applies at once because the keypad is already docked.
    keypad.SetDockedRect(VelRect(150, 260, 230, 310));
    EXPECT_EQ(keypad.GetBounds(), VelRect(150, 260, 230, 310));

    // Another layout keeps the dock key telling what it does.
    keypad.SetLayout(VelKeypad::kLayoutSymbols);
    EXPECT_EQ(keypad.GetKey(11)->GetText(), L"Undock");
    EXPECT_EQ(keypad.GetKey(1)->GetSubLabel(), L"()[]");

    // A key margin change leaves the docked key filling the keypad.
    keypad.SetKeyMargins(RECT{3, 3, 3, 3});
    EXPECT_EQ(VelRect(keypad.GetKey(11)->GetMargins()), VelRect(0, 0, 0, 0));
    EXPECT_EQ(VelRect(keypad.GetKeyMargins()), VelRect(3, 3, 3, 3));

    // Undocked, the full keypad is where it was created.
    tick.Set(60000);
    // A tap on the docked dock key starts an animated undock. The frames up to 200 ms end it and
    // report it after the press.
    Tap(11, 60000);
    for (DWORD t = 60025; t <= 60200; t += 25)
        Tick(t);
    EXPECT_EQ(log.Take(), (std::vector<std::wstring>{L"pressed 11", L"docked 0"}));
    EXPECT_EQ(keypad.GetBounds(), kFull);
    // The key margins changed while docked are applied once the dock key returns to the grid.
    EXPECT_EQ(VelRect(keypad.GetKey(11)->GetMargins()), VelRect(3, 3, 3, 3));
}

// Custom entries give, in order, a key id, a label, a sub-label and the characters to cycle. Ids
// need not match positions. A null string reads as empty. An empty character list makes a key that
// only reports presses.
TEST_F(KeypadTest, LayoutKindsAndCustomLayouts)
{
    const VelKeypadLayout custom = {
        L"custom",
        0,
        {{20, L"X", L"", L""},
         {21, L"Q", L"qr", L"QR"},
         {22, nullptr, nullptr, nullptr},
         {3, L"<", L"", L"\b"},
         {24, L"", L"", L"a"},
         {25, L"", L"", L"b"},
         {26, L"", L"", L"c"},
         {27, L"", L"", L"d"},
         {28, L"", L"", L"e"},
         {29, L"", L"", L"f"},
         {30, L"", L"", L"g"},
         {11, L"D", L"", L""}},
    };
    CreateKeypad();
    keypad.SetLayout(VelKeypad::kLayoutLowercase);
    EXPECT_EQ(keypad.GetLayoutKind(), VelKeypad::kLayoutLowercase);
    EXPECT_EQ(keypad.GetKey(1)->GetSubLabel(), L"abc");

    // An unknown kind is only remembered.
    keypad.SetLayout(7);
    EXPECT_EQ(keypad.GetLayoutKind(), 7);
    EXPECT_EQ(keypad.GetKey(1)->GetSubLabel(), L"abc");

    keypad.SetLayout(VelKeypad::kLayoutCustom, &custom);
    EXPECT_EQ(keypad.GetLayoutKind(), VelKeypad::kLayoutCustom);
    // The keypad hands back the same address it was given.
    EXPECT_EQ(keypad.GetCustomLayout(), &custom);
    EXPECT_EQ(keypad.GetKey(0)->GetButtonId(), 20);
    EXPECT_EQ(keypad.GetKey(1)->GetText(), L"Q");
    EXPECT_EQ(keypad.GetKey(2)->GetText(), L"") << "a missing string reads as empty";
    Repaint(window);

    // A key that types nothing is still reported, and types nothing.
    Tap(0, 70000);
    Tap(0, 70100);
    Tap(1, 70200);
    Tap(1, 70300);
    Tap(1, 70400);
    EXPECT_EQ(log.Take(), (std::vector<std::wstring>{L"pressed 20", L"pressed 20", L"pressed 21", L"new Q",
                                                     L"pressed 21", L"replace R", L"pressed 21", L"replace Q"}));
}

TEST_F(KeypadTest, AHandlerMayDeleteTheKeypad)
{
    // Made on the heap so the press handler can delete it.
    VelKeypad* doomed = new VelKeypad;
    doomed->Create(&window, kVisible, kFull);
    KeypadLog doomedLog;
    doomedLog.Watch(*doomed);
    doomedLog.deleteOnPress = doomed;
    // (90, 220) falls in key 1's cell: x 60 to 120 and y 200 to 240 in the window.
    TapWindow(window.GetHandle(), VelPoint(90, 220));
    // Only the press is logged. The keypad is deleted inside that handler, and no character report
    // follows.
    EXPECT_EQ(doomedLog.lines, std::vector<std::wstring>{L"pressed 1"});
    Repaint(window);
    // Once the keypad is deleted, the host window paints the area it covered.
    EXPECT_EQ(PixelOf(window, 90, 220), kHostColour);

    // Deleted in the middle of its animation: the window goes on.
    VelKeypad* moving = new VelKeypad;
    moving->Create(&window, kVisible, kFull);
    moving->SetDockedAnimated(true);
    // The ticks run 50 ms into the dock animation, so the keypad is deleted mid-move with a
    // transition pending in its scheduler.
    moving->GetScheduler()->OnTick(tick.Now() + 50);
    delete moving;
    Repaint(window);
    EXPECT_EQ(PixelOf(window, 90, 220), kHostColour);
}
