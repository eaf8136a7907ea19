/*
 * Runs a twelve-key phone keypad whose keys are made in the constructor, given their controls in
 * OnCreate and set in a four-by-three grid of the full rectangle. Docking shrinks the keypad to
 * its dock key, either at once or through a VelKeypadDockTransition on the keypad's own scheduler.
 * Each frame of the transition reaches SetClipRect, and the transition's end reaches
 * OnTransitionFinished, which settles the state and raises DockChanged. While these methods set
 * bounds themselves they clear m_relayoutEnabled, so Relayout leaves the keys alone. Key taps
 * reach the keypad through three button events: the press time for a long backspace, and the
 * multi-tap typing.
 */
#include "VelKeypad.h"

#include "VelControlCore.h"
#include "VelKeypadButton.h"
#include "VelKeypadLayout.h"
#include "VelScheduler.h"
#include "VelTheme.h"

namespace {

const wchar_t kDockText[] = L"Dock";
const wchar_t kUndockText[] = L"Undock";
// Given to the dock key while docked, so it fills the keypad edge to edge.
const RECT kNoMargins = {0, 0, 0, 0};

// A null label, sub-label or multi-tap string in a layout entry becomes an empty one.
const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

VelKeypad::VelKeypad(VelObject* parent, const std::string& name)
    : VelControl(parent, name), m_layoutKind(kLayoutUppercase), m_customLayout(nullptr),
      m_docked(0), m_keyMargins{0, 0, 0, 0}, m_transparentWhileAnimating(0), m_savedTransparent(0), m_keys{},
      m_lastKey(nullptr), m_tapIndex(0), m_lastTapTick(0), m_pressTick(0), m_relayoutEnabled(1),
      m_scheduler(new VelScheduler(this)), m_dockTransition(nullptr), m_dockTransitionId(0)
{
    for (VelKeypadButton*& key : m_keys)
        key = new VelKeypadButton(this);
    // The keypad is not created yet, so ApplyLayout only sets the keys' texts and leaves the dock
    // caption alone.
    SetLayout(m_layoutKind);
}

// While the keypad's own handlers can still be reached by a Destroyed handler;
// the scheduler, a running animation and the keys go with the owned objects.
VelKeypad::~VelKeypad() { Destroy(); }

const wchar_t* VelKeypad::GetClassName() const { return L"VelKeypad"; }

void VelKeypad::HookEvents()
{
    VelControl::HookEvents();
    MarginsChanged += VelBind(this, &VelKeypad::OnMarginsChanged);
    TransitionStarted += VelBind(this, &VelKeypad::OnDockAnimationStarted);
    TransitionFinished += VelBind(this, &VelKeypad::OnTransitionFinished);
}

int VelKeypad::OnCreate(const VelCreateEventArgs* args)
{
    VelControl::OnCreate(args);
    for (VelKeypadButton* key : m_keys) {
        key->Create(this, kKeyStyle, VelRect());
        key->SetMargins(m_keyMargins);
        // Once, however often the keypad is created.
        key->ButtonDown.RemoveReceiver(this);
        key->Click.RemoveReceiver(this);
        key->ClickDone.RemoveReceiver(this);
        key->ButtonDown += VelBind(this, &VelKeypad::OnKeyButtonDown);
        key->Click += VelBind(this, &VelKeypad::OnKeyClick);
        key->ClickDone += VelBind(this, &VelKeypad::OnKeyClickDone);
    }
    // Records the current bounds as the full rectangle and places every key, so that a docked
    // start has a full rectangle to undock to.
    Relayout(false);
    // Always forces the stored dock state to be applied even though m_docked already holds it; a
    // keypad docked before creation lands docked at once.
    SetDocked(IsDocked(), DockChange::Always, DockMotion::Immediate);
    return 0;
}

int VelKeypad::OnSize(const VelSizeEventArgs*)
{
    Relayout(IsDocked());
    return 0;
}

int VelKeypad::OnPaint(const VelPaintEventArgs* args)
{
    if (!IsTransparent())
        CurrentTheme->DrawKeypadBackground(args->canvas, args->area);
    return 0;
}

void VelKeypad::OnMarginsChanged(VelVisualObject*, const VelEventArgs*) { Relayout(IsDocked()); }

// Four columns and three rows share the full rectangle less the margins; a side the margins fill
// gives 0. For example, width 300 with left and right margins of 10 gives (300 - 20) / 4 = 70.
SIZE VelKeypad::GetCellSize() const
{
    const RECT m = GetMargins();
    const int width = m_fullRect.GetWidth(), height = m_fullRect.GetHeight();
    SIZE cell;
    cell.cx = width > m.left + m.right ? (width - (m.left + m.right)) / 4 : 0;
    cell.cy = height > m.top + m.bottom ? (height - (m.top + m.bottom)) / 3 : 0;
    return cell;
}

// Positions run row by row: position 6 is column 2, row 1, so with a left margin of 10 and a 70 by
// 80 cell its rectangle starts at (150, 80).
VelRect VelKeypad::GetKeyRect(int position) const
{
    const RECT m = GetMargins();
    const SIZE cell = GetCellSize();
    const int left = m.left + cell.cx * (position % 4);
    const int top = m.top + cell.cy * (position / 4);
    return VelRect(left, top, left + cell.cx, top + cell.cy);
}

void VelKeypad::PlaceKeysUndocked()
{
    for (int p = 0; p < kKeyCount; ++p)
        m_keys[p]->SetBounds(GetKeyRect(p));
}

// Docked, it only hides keys 0 to 10 and makes the dock key one cell at the origin; m_fullRect
// keeps the undocked size.
void VelKeypad::Relayout(bool docked)
{
    if (!m_relayoutEnabled || !IsCreated())
        return;
    if (!docked) {
        m_fullRect = GetBounds();
        for (VelKeypadButton* key : m_keys)
            key->SetVisible(true);
        PlaceKeysUndocked();
        return;
    }
    for (int p = 0; p < kDockKeyPosition; ++p)
        m_keys[p]->SetVisible(false);
    const SIZE cell = GetCellSize();
    m_keys[kDockKeyPosition]->SetBounds(VelRect(0, 0, cell.cx, cell.cy));
}

// An explicit docked rectangle wins; otherwise the dock key's own rectangle, or one cell at its
// corner when it has no size yet, moved into parent coordinates.
VelRect VelKeypad::GetDockTargetRect() const
{
    if (!m_dockedRect.IsEmpty())
        return m_dockedRect;
    VelRect rect = m_keys[kDockKeyPosition]->GetBounds();
    if (rect.IsEmpty()) {
        const SIZE cell = GetCellSize();
        rect = VelRect(rect.left, rect.top, rect.left + cell.cx, rect.top + cell.cy);
    }
    const VelRect bounds = GetBounds();
    rect.Offset(bounds.left, bounds.top);
    return rect;
}

void VelKeypad::SettleDocked()
{
    const VelRect rect = GetDockTargetRect();
    // Only the dock key belongs to a docked keypad, whatever the last frame
    // left partly in view.
    for (int p = 0; p < kDockKeyPosition; ++p)
        m_keys[p]->SetVisible(false);
    // The keypad itself shrinks to the target, and the dock key then fills it with no margins and
    // no paint clip.
    SetBounds(rect);
    VelKeypadButton* dock = m_keys[kDockKeyPosition];
    dock->ClearPaintClip();
    dock->SetMargins(kNoMargins);
    dock->SetVisible(true);
    dock->SetBounds(VelRect(0, 0, rect.GetWidth(), rect.GetHeight()));
    UpdateDockCaption();
    dock->InvalidateRect(dock->GetClientRect());
}

void VelKeypad::UpdateDockCaption()
{
    // The caption is "Undock" only while docked with every other key hidden; otherwise it is
    // "Dock".
    bool alone = IsDocked();
    for (int p = 0; alone && p < kDockKeyPosition; ++p)
        alone = !m_keys[p]->IsVisible();
    VelKeypadButton* dock = m_keys[kDockKeyPosition];
    const wchar_t* text = alone ? kUndockText : kDockText;
    if (dock->GetText() != text)
        dock->SetText(text);
}

void VelKeypad::SetDockedRect(const RECT& rect)
{
    m_dockedRect = rect;
    // A docked keypad moves there at once; one still on its way there lands
    // there when its animation ends.
    if (!IsDocked() || !IsCreated() || m_dockTransition)
        return;
    // SettleDocked changes the keypad's bounds, and Relayout must not lay the keys out again
    // meanwhile.
    m_relayoutEnabled = 0;
    SettleDocked();
    m_relayoutEnabled = 1;
}

void VelKeypad::SetTransparentWhileAnimating(bool transparent) { m_transparentWhileAnimating = transparent ? 1 : 0; }

void VelKeypad::OnDockAnimationStarted(VelObject*, const VelTransitionEventArgs*) {}

void VelKeypad::OnTransitionFinished(VelObject*, const VelTransitionEventArgs* args)
{
    // Another transition of the keypad, or a dock animation overtaken by a
    // later change, has no dock state to report.
    if (!m_dockTransition || args->transition != m_dockTransition)
        return;
    m_dockTransition = nullptr;
    RaiseDockChanged();
}

void VelKeypad::RaiseDockChanged()
{
    m_relayoutEnabled = 0;
    if (IsDocked() && IsCreated())
        SettleDocked();
    // Restores the transparency saved when the change began, undoing
    // SetTransparentWhileAnimating's effect.
    if (IsTransparent() != (m_savedTransparent != 0))
        SetTransparent(m_savedTransparent != 0);
    // A DockChanged handler may destroy the keypad, so relayout is turned back on only when the id
    // still finds this object.
    const int id = GetId();
    const VelKeypadDockChangeEventArgs args(IsDocked());
    DockChanged.Invoke(this, &args);
    if (VelObject::FindById(id) == this)
        m_relayoutEnabled = 1;
}

bool VelKeypad::CancelDockTransition()
{
    VelKeypadDockTransition* running = m_dockTransition;
    m_dockTransition = nullptr;
    // The scheduler may already have deleted the transition, so its pointer is used only while its
    // id still finds that same object.
    if (!running || VelObject::FindById(m_dockTransitionId) != running)
        return false;
    // The scheduler still finishes and deletes it; without a target it
    // neither cuts the keys nor reports a finish.
    running->SetTarget(nullptr);
    return true;
}

void VelKeypad::SetDocked(bool docked, DockChange change, DockMotion motion)
{
    if (docked == IsDocked() && change == DockChange::IfChanged)
        return;
    m_docked = docked ? 1 : 0;
    // An uncreated keypad only stores the state; OnCreate applies it.
    if (!IsCreated())
        return;
    // A change while the last one still moves takes over from what is shown,
    // and keeps the transparency saved before that one began.
    const bool overtaking = CancelDockTransition();
    const VelRect from = overtaking ? m_shownRect : GetBounds();
    m_relayoutEnabled = 0;
    const VelRect target = docked ? GetDockTargetRect() : m_fullRect;
    // Undocking restores the full bounds first, so the keys have their grid places for the clip
    // rectangle to cut.
    if (!docked) {
        SetBounds(m_fullRect);
        // Hidden keys are put back too, so the frames uncover them in place.
        PlaceKeysUndocked();
        // The dock key takes back the margins the other keys share, as docking set them to none.
        m_keys[kDockKeyPosition]->SetMargins(m_keys[0]->GetMargins());
    }
    m_relayoutEnabled = 1;
    if (!overtaking)
        m_savedTransparent = IsTransparent() ? 1 : 0;
    if (motion == DockMotion::Immediate) {
        // Shows the end state in one step: SetClipRect hides or uncovers keys for the target, and
        // RaiseDockChanged settles and reports it.
        SetClipRect(target);
        RaiseDockChanged();
        return;
    }
    // Until the first frame the keys show what the start rectangle holds: an
    // undock grows out of the docked key rather than showing every key at once.
    SetClipRect(from);
    VelKeypadDockTransition* transition = new VelKeypadDockTransition(from, target);
    if (m_transparentWhileAnimating && !IsTransparent())
        SetTransparent(true);
    transition->SetTarget(this);
    m_dockTransition = transition;
    // OnTransitionFinished recognises this transition by its pointer, CancelDockTransition by this
    // id.
    m_dockTransitionId = transition->GetId();
    m_scheduler->AddTransition(transition);
    m_scheduler->Start();
}

void VelKeypad::SetClipRect(const RECT& rect)
{
    m_shownRect = rect;
    // Converts the parent-coordinate rectangle to the keypad's own. For example, with the keypad's
    // left at 100, (100, 0, 170, 80) becomes (0, 0, 70, 80): the key at (0, 0, 70, 80) lies inside
    // and shows whole, and the key at (70, 0, 140, 80) only touches the edge, so IntersectRect
    // finds no overlap and it is hidden.
    VelRect inside(rect);
    const VelRect bounds = GetBounds();
    inside.Offset(-bounds.left, -bounds.top);
    for (VelKeypadButton* key : m_keys) {
        const VelRect keyBounds = key->GetBounds();
        RECT overlap;
        if (inside.Contains(keyBounds)) {
            key->ClearPaintClip();
            key->SetVisible(true);
        } else if (::IntersectRect(&overlap, &inside, &keyBounds)) {
            ::OffsetRect(&overlap, -keyBounds.left, -keyBounds.top);
            key->SetPaintClip(overlap);
            key->SetVisible(true);
        } else {
            key->SetVisible(false);
        }
        key->InvalidateRect(key->GetClientRect());
    }
    UpdateDockCaption();
}

void VelKeypad::SetLayout(int kind, const VelKeypadLayout* custom)
{
    m_layoutKind = kind;
    // A custom layout pointer is kept even when null; a null one leaves the keys' texts as they
    // were.
    if (kind == kLayoutCustom) {
        m_customLayout = custom;
        if (custom)
            ApplyLayout(*custom);
    } else if (const VelKeypadLayout* builtIn = VelKeypadLayout::GetBuiltIn(kind)) {
        ApplyLayout(*builtIn);
    }
}

void VelKeypad::ApplyLayout(const VelKeypadLayout& layout)
{
    for (int p = 0; p < kKeyCount; ++p) {
        const VelKeypadLayout::Key& entry = layout.keys[p];
        VelKeypadButton* key = m_keys[p];
        key->SetButtonId(entry.keyId);
        key->SetText(OrEmpty(entry.label));
        key->SetSubLabel(OrEmpty(entry.subLabel));
        key->SetMultiTapChars(OrEmpty(entry.multiTapChars));
    }
    // The dock key tells what a tap on it will do, whatever the layout calls it.
    if (IsDocked() && IsCreated())
        UpdateDockCaption();
}

void VelKeypad::SetKeyMargins(const RECT& margins)
{
    // Stored for OnCreate, which gives these margins to keys created later.
    m_keyMargins = margins;
    // A docked dock key fills the keypad edge to edge.
    const bool dockKeyFills = IsDocked() && IsCreated();
    for (int p = 0; p < kKeyCount; ++p)
        if (!(p == kDockKeyPosition && dockKeyFills))
            m_keys[p]->SetMargins(margins);
    if (IsCreated())
        InvalidateRect(GetClientRect());
}

// Key 0 is read because the dock key may be holding no margins while docked.
RECT VelKeypad::GetKeyMargins() const { return m_keys[0]->GetMargins(); }

void VelKeypad::SetKeysTransparent(bool transparent)
{
    for (VelKeypadButton* key : m_keys)
        key->SetTransparent(transparent);
}

VelKeypadButton* VelKeypad::FindKey(VelObject* sender) const
{
    for (VelKeypadButton* key : m_keys)
        if (key == sender)
            return key;
    return nullptr;
}

// The press time lets OnKeyReleased tell how long the key was held.
void VelKeypad::OnKeyButtonDown(VelObject*, const VelButtonEventArgs*) { m_pressTick = VelControlCore::GetTick(); }

void VelKeypad::OnKeyClick(VelObject* sender, const VelButtonEventArgs*)
{
    if (VelKeypadButton* key = FindKey(sender))
        OnKeyReleased(key);
}

void VelKeypad::OnKeyClickDone(VelObject* sender, const VelButtonEventArgs*)
{
    if (VelKeypadButton* key = FindKey(sender))
        OnKeyPressed(key);
}

void VelKeypad::OnKeyReleased(VelKeypadButton* key)
{
    // Only the backspace key reports a long press. The tick difference is unsigned, so a counter
    // that wraps between press and release still gives the time held.
    if (key->GetButtonId() != kBackspaceKeyId || VelControlCore::GetTick() - m_pressTick < kLongPressMs)
        return;
    const VelKeypadButtonEventArgs args(key);
    KeyLongPressed.Invoke(this, &args);
}

void VelKeypad::RaiseChar(VelAbstractControl::CharEvent& event, WCHAR character)
{
    const VelCharEventArgs args(character, 1);
    event.Invoke(this, &args);
}

void VelKeypad::OnKeyPressed(VelKeypadButton* key)
{
    const DWORD now = VelControlCore::GetTick();
    // A KeyPressed handler may destroy the keypad, so its id is checked before the keypad is
    // touched again.
    const int id = GetId();
    const VelKeypadButtonEventArgs args(key);
    KeyPressed.Invoke(this, &args);
    if (VelObject::FindById(id) != this)
        return;
    if (key->GetButtonId() == kDockKeyId) {
        SetDocked(!IsDocked(), DockChange::IfChanged, DockMotion::Animated);
        return;
    }
    // The window runs from the previous tap, not the first. With "ABC", taps at 0, 800 and 1200 ms
    // type A, then B, then C; a fourth tap at 2800 ms is 1600 ms after the last one and starts
    // again at A.
    const bool cycles =
        key == m_lastKey && key->GetButtonId() != kBackspaceKeyId && now - m_lastTapTick <= kMultiTapWindowMs;
    m_lastKey = key;
    m_lastTapTick = now;
    const std::wstring& chars = key->GetMultiTapChars();
    // A key of a custom layout may type nothing at all.
    if (chars.empty()) {
        m_tapIndex = 0;
        return;
    }
    m_tapIndex = cycles ? (m_tapIndex + 1) % chars.size() : 0;
    const WCHAR character = chars[m_tapIndex];
    RaiseChar(cycles ? CharTyped : SecondaryCharTyped, character);
}
