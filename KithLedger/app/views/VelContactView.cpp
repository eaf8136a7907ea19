/*
 * Builds and runs one contact's screen. Create makes the action, name, card, edit and picture
 * controls from the theme, keeps them in two maps by id and lays them out. ShowContact copies a
 * contact's name, numbers and picture into members, and ShowTexts pushes those members into the
 * controls. The action buttons call or message the numbers shown, and the title bar's favourite
 * button toggles the held copy's flag. Change and delete notices are posted to the view's own
 * thread when they arrive on another, and act only on the contact shown; painting fills the
 * gradient and sizes the captions.
 */
#include "VelContactView.h"

#include "VelBitmap.h"
#include "VelButtonWindowLess.h"
#include "VelCanvas.h"
#include "VelComRef.h"
#include "VelContactItem.h"
#include "VelControlCore.h"
#include "VelFontFit.h"
#include "VelGradient.h"
#include "VelKlResourceIds.h"
#include "VelKlTheme.h"
#include "VelLocalizedStrings.h"
#include "VelPhoneCall.h"
#include "VelPoomSession.h"
#include "VelSmsComposer.h"
#include "VelStaticText.h"
#include "VelThemeLibrary.h"
#include "VelToolbar.h"
#include "VelToolbarButton.h"

#include <Imaging.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const int kViewId = 1;
const DWORD kViewStyle = VelKlView::kStyleTitleBar;
const DWORD kChildStyle = 56;
const UINT kActionTextFormat = DT_RIGHT | DT_END_ELLIPSIS;
const UINT kNameTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// The background gradient has this many levels between its top colour at 0 and its bottom colour
// at 100, both added in the constructor.
const unsigned kBackgroundLevels = 256;
const int kGradientTopToBottom = 1;

// Requests a data-thread slot posts to the view's own thread.
enum : int { kContactChangedMessage = 1, kContactDeletedMessage = 2 };

// One action button: its id, caption string, normal and pressed images, and the control's name.
struct ActionRecord {
    int id;
    UINT labelId;
    UINT imageId;
    UINT pressedImageId;
    const char* name;
};

// Drives the creation of the action buttons in Create and their caption sizing in
// ShareCaptionPoints; their order on screen comes from LayoutChildren, not from this table.
const ActionRecord kActions[] = {
    {VelContactView::kCallMobileId, kStrCallMobile, kImageCallMobile, kImageCallMobilePressed, "button-mobile"},
    {VelContactView::kSendSmsId, kStrSendSms, kImageSendSms, kImageSendSmsPressed, "button-send-sms"},
    {VelContactView::kSendMmsId, kStrSendMms, kImageSendMms, kImageSendMmsPressed, "button-send-mms"},
    {VelContactView::kCallHomeId, kStrCallHome, kImageCallHome, kImageCallHomePressed, "button-call-home"},
    {VelContactView::kCallWorkId, kStrCallWork, kImageCallWork, kImageCallWorkPressed, "button-call-work"},
};

// Gives 0 when the theme has no such image, so callers can add to the result without a null check.
int ImageHeight(UINT imageId)
{
    VelBitmap* image = GetCurrentTheme()->GetImage(imageId);
    return image ? image->GetHeight() : 0;
}

// The contact's picture reduced to the frame, or null.
VelBitmap* LoadPicture(const VelContactItem& contact)
{
    const VelComRef<IImage> full(contact.GetPicture());
    if (!full)
        return nullptr;
    // The caller owns the returned bitmap; ShowContact keeps it in m_picture.
    VelBitmap* picture = nullptr;
    ImageInfo info = {};
    // A failed query or a zero width or height leaves the result null.
    if (SUCCEEDED(full->GetImageInfo(&info)) && info.Width && info.Height) {
        const SIZE size = VelContactView::FitPicture(info.Width, info.Height);
        VelComRef<IImage> thumbnail;
        // The thumbnail is asked for at the fitted size, for example 70 by 35 for a 140 by 70
        // picture; a failed call or a null thumbnail leaves the result null.
        if (size.cx > 0 && size.cy > 0 && SUCCEEDED(full->GetThumbnail(size.cx, size.cy, thumbnail.Receive())) &&
            thumbnail)
            picture = new VelBitmap(thumbnail.Get());
    }
    return picture;
}

// White captions in the tiny fonts.
void SetCaptionStyle(VelButtonWindowLess* button, UINT format)
{
    VelKlTheme* theme = GetCurrentTheme();
    button->SetFont(theme->GetTinyBoldFont());
    button->SetSubTextFont(theme->GetTinyFont());
    VelColor caption;
    button->SetColor(theme->GetContactCaptionColor(caption));
    button->SetTextFormat(format);
}

}  // namespace

// Starts with no contact shown and no caption size measured (0); the gradient's two stops take the
// theme's top and bottom contact colours.
VelContactView::VelContactView(VelObject* parent, const std::string& name)
    : VelKlView(kViewId, kViewStyle, parent, name), m_contactShown(false), m_margin(0), m_gap(0), m_columnPitch(0),
      m_rowPitch(0), m_captionPointsDpi(0), m_background(kBackgroundLevels)
{
    VelKlTheme* theme = GetCurrentTheme();
    VelColor top;
    VelColor bottom;
    m_background.AddColorPoint(0, theme->GetContactBackgroundTopColor(top));
    m_background.AddColorPoint(100, theme->GetContactBackgroundBottomColor(bottom));
    // A theme without the image leaves only the screen-sized part; every
    // title-bar button image is one size.
    SetTitleBarHeight(ImageHeight(kImageNewContact) + VelKlTheme::GetMetrics().GetTitleBarExtra());
}

VelContactView::~VelContactView()
{
    // The window goes first, while the picture it may still paint is alive;
    // the controls themselves go with the object tree.
    Destroy();
    m_buttons.clear();
    m_pictures.clear();
}

const wchar_t* VelContactView::GetClassName() const { return L"VelContactView"; }

void VelContactView::Reserved1() {}

int VelContactView::Reserved2() const { return 0; }

// Keeps the picture's shape and makes its longer side kPictureSidePixels. For example, 50 wide by
// 100 high gives a ratio of 2, so 35 by 70. 140 by 70 gives 0.5, so 70 by 35. A square is not
// above 1 and gives 70 by 70. A zero side gives 0 by 0, which LoadPicture treats as no picture.
SIZE VelContactView::FitPicture(UINT width, UINT height)
{
    if (!width || !height)
        return SIZE{0, 0};
    const double ratio = static_cast<double>(height) / static_cast<double>(width);
    if (ratio > 1)
        return SIZE{static_cast<LONG>(kPictureSidePixels / ratio), kPictureSidePixels};
    return SIZE{kPictureSidePixels, static_cast<LONG>(ratio * kPictureSidePixels)};
}

// The base Create runs first so that the title bar and bounds exist. All the controls are made
// before LayoutChildren, which moves nothing while any control it places is missing.
void VelContactView::Create(VelObject* sender, const VelCreateEventArgs* args)
{
    VelKlView::Create(sender, args);
    SetTitleBar(LoadLocalizedString(kStrContactTitle), kBackButtonId, kImageBack, kImageBackPressed, kFavoriteButtonId,
                kImageNotFavorite, kImageFavorite);
    const VelRect bounds = GetBounds();

    ContactChanged.Connect(this, &VelContactView::OnContactChanged);
    ContactDeleted.Connect(this, &VelContactView::OnContactDeleted);
    TitleButtonClicked.Connect(this, &VelContactView::OnTitleButtonClicked);

    // Each action takes its caption in the right-aligned format, gets its number as subtext later
    // in ShowTexts, and reports clicks to OnActionClicked.
    for (const ActionRecord& action : kActions) {
        VelButtonWindowLess* button =
            AddButton(action.id, action.labelId, action.imageId, action.pressedImageId, action.name);
        SetCaptionStyle(button, kActionTextFormat);
        button->SetAutoSize(true);
        button->Create(this, kChildStyle, VelRect());
        button->ClickDone += VelBind(this, &VelContactView::OnActionClicked);
    }

    // The name button has no label string: ShowTexts gives it the contact's name as text. It has
    // no click handler.
    VelButtonWindowLess* nameButton =
        AddButton(kNameId, 0, kImageContactName, kImageContactName, "button-contact-name");
    SetCaptionStyle(nameButton, kNameTextFormat);
    nameButton->SetAutoSize(true);
    nameButton->Create(this, kChildStyle, VelRect());

    // The card and edit buttons show only an image and share OnActionClicked, which tells them
    // apart by id.
    const struct {
        int id;
        UINT imageId;
        UINT pressedImageId;
    } small[] = {{kCardId, kImageContactCard, kImageContactCardPressed},
                 {kEditId, kImageEditContact, kImageEditContactPressed}};
    for (const auto& record : small) {
        VelButtonWindowLess* button =
            AddButton(record.id, 0, record.imageId, record.pressedImageId, "button-contact-name");
        button->SetAutoSize(true);
        button->ClickDone += VelBind(this, &VelContactView::OnActionClicked);
        button->Create(this, kChildStyle, VelRect());
    }

    // Made last, the picture lies above its frame.
    AddPicture(kFrameId, GetCurrentTheme()->GetImage(kImageContactFrame), "static-contact-frame-picture");
    AddPicture(kPictureId, nullptr, "static-contact-picture");

    LayoutChildren(bounds);
}

VelButtonWindowLess* VelContactView::AddButton(int id, UINT labelId, UINT imageId, UINT pressedImageId,
                                               const std::string& name)
{
    VelKlTheme* theme = GetCurrentTheme();
    const DWORD_PTR pressed = VelButtonWindowLess::ImageData(theme->GetImage(pressedImageId));
    // A label id of 0 gives the button no caption, as for the name, card and edit buttons.
    VelButtonWindowLess* button = new VelButtonWindowLess(id, labelId ? LoadLocalizedString(labelId) : std::wstring(),
                                                          theme->GetImage(imageId), pressed, pressed, 0, this, name);
    // Keyed by id, so GetButton and LayoutChildren find controls here; a second button with the
    // same id would replace the first in the map.
    m_buttons[id] = button;
    return button;
}

// Auto-sized, so the frame control takes the frame image's size; LayoutChildren then gives the
// picture control that same box.
VelStaticText* VelContactView::AddPicture(int id, VelBitmap* image, const std::string& name)
{
    VelStaticText* picture = new VelStaticText(std::wstring(), image, this, name);
    picture->SetAutoSize(true);
    picture->Create(this, kChildStyle, VelRect());
    m_pictures[id] = picture;
    return picture;
}

VelButtonWindowLess* VelContactView::GetButton(int id) const
{
    auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

VelStaticText* VelContactView::GetPictureControl(int id) const
{
    auto found = m_pictures.find(id);
    return found == m_pictures.end() ? nullptr : found->second;
}

// Places the frame at the margin under the title bar with the picture over it, the name button
// beside it on the right, the card and edit buttons at the frame's foot, and the actions in one
// column below.
void VelContactView::LayoutChildren(const RECT& rect)
{
    VelStaticText* frame = GetPictureControl(kFrameId);
    VelStaticText* picture = GetPictureControl(kPictureId);
    VelButtonWindowLess* nameButton = GetButton(kNameId);
    VelButtonWindowLess* card = GetButton(kCardId);
    VelButtonWindowLess* edit = GetButton(kEditId);
    // Before Create these controls are missing, and nothing is moved.
    if (!frame || !picture || !nameButton || !card || !edit)
        return;

    const VelKlThemeMetrics& metrics = VelKlTheme::GetMetrics();
    const int T = GetTitleBarHeight();
    m_margin = metrics.GetContactMargin();
    m_gap = metrics.GetContactGap();
    // abs keeps the width and height positive whichever way round the rectangle's edges are given.
    const int W = std::abs(rect.left - rect.right);
    const int H = std::abs(rect.top - rect.bottom);
    const int m = m_margin;
    const int g = m_gap;

    frame->MoveTo(VelPoint(m, T + g));
    const VelRect frameBounds = frame->GetBounds();
    // The picture control takes the frame's bounds, so the thumbnail is drawn inside the frame
    // image.
    picture->SetBounds(frameBounds);

    // Signed: a name image taller than the frame must not throw the button off the screen.
    const int nameLeft = W - nameButton->GetWidth() - m;
    // The name sits an eighth of the height difference below the frame's top; when the name is the
    // taller one, this offset is negative.
    nameButton->MoveTo(VelPoint(nameLeft, T + g + (frameBounds.GetHeight() - nameButton->GetHeight()) / 8));

    // The small buttons' top is the frame's bottom raised by the theme's lift and by the card's
    // height. The edit button lines up with the name's left edge and the card with its right edge.
    const int smallTop = frameBounds.bottom - metrics.GetContactCardLift() - card->GetHeight();
    edit->MoveTo(VelPoint(nameLeft, smallTop));
    card->MoveTo(VelPoint(nameLeft + nameButton->GetWidth() - card->GetWidth(), smallTop));

    // The actions in one column across the view, so that a long international
    // number reads whole beside each glyph: in the reading order of a grid of
    // two (text, picture message, home, work, mobile), spread evenly over the
    // room under the picture with at most the view's gap between them.
    const int B = T + g + frameBounds.GetHeight();
    const int order[] = {kSendSmsId, kSendMmsId, kCallHomeId, kCallWorkId, kCallMobileId};
    const int count = int(sizeof(order) / sizeof(order[0]));
    int actionHeight = 0;
    // The tallest action sets every row's height, so the rows stay evenly spaced.
    for (int id : order)
        if (VelButtonWindowLess* button = GetButton(id))
            actionHeight = std::max(actionHeight, button->GetHeight());
    // The room below B is split into count plus one gaps. For example, H 320, B 150 and actions 20
    // high give (320 - 150 - 100) / 6 = 11. With a gap of 8 the rows are then 8 apart, 28 pixels
    // each, the first at B + 8. Too little room gives 0, not a negative gap.
    const int spread = std::max(0, (H - B - count * actionHeight) / (count + 1));
    const int between = std::min(g, spread);
    m_columnPitch = W - 2 * m;
    m_rowPitch = actionHeight + between;
    for (int i = 0; i < count; ++i)
        if (VelButtonWindowLess* button = GetButton(order[i]))
            button->MoveTo(VelPoint(m, B + between + i * m_rowPitch));
    // Moved buttons may change width, so the next paint measures the shared caption size again.
    m_captionPointsDpi = 0;
}

// Finds one point size at which every action's caption fits its button's width less the text
// indent, and gives that size to all of them.
void VelContactView::ShareCaptionPoints(VelCanvas* canvas)
{
    // Measured again only when the layout or the screen's resolution changed.
    if (m_captionPointsDpi == VelFont::GetScreenDpiY())
        return;
    std::vector<VelSharedLine> lines;
    std::vector<VelButtonWindowLess*> buttons;
    for (const ActionRecord& action : kActions) {
        VelButtonWindowLess* button = GetButton(action.id);
        // Buttons without text or a font take no part and keep their own size.
        if (!button || button->GetText().empty() || !button->GetFont())
            continue;
        buttons.push_back(button);
        lines.push_back(VelSharedLine{button->GetFont(), button->GetText(),
                                      button->GetWidth() - VelButtonWindowLess::kTextIndentPixels});
    }
    const int points = FitSharedPoints(canvas, lines);
    for (VelButtonWindowLess* button : buttons)
        button->SetCaptionPoints(points);
    // Noted only after every button has its size. Later paints at the same resolution skip the
    // work until LayoutChildren resets this to 0.
    m_captionPointsDpi = VelFont::GetScreenDpiY();
}

void VelContactView::ShowContact(const VelContactItem* contact)
{
    // A fresh copy first: the given item may be the copy held now.
    std::unique_ptr<VelContactItem> fresh(contact ? contact->Reload() : nullptr);
    // Null, or a contact that cannot be reloaded, shows the placeholder. The held copy stays, but
    // m_contactShown is cleared, so the actions and the favourite button ignore it.
    if (!fresh) {
        ShowPlaceholder();
        ShowTexts();
        return;
    }
    m_name = fresh->GetDisplayNameText();
    m_workNumber = fresh->GetWorkNumber();
    m_mobileNumber = fresh->GetMobileNumber();
    m_homeNumber = fresh->GetHomeNumber();
    m_picture.reset();
    m_picture.reset(LoadPicture(*fresh));
    // The favourite image follows the fresh copy's flag.
    ShowFavorite(fresh->GetFavorite());
    m_contact = std::move(fresh);
    m_contactShown = true;
    ShowTexts();
}

// Clears the picture control before the bitmap it shows is freed, and puts the not-favourite image
// in both of the favourite button's states.
void VelContactView::ShowPlaceholder()
{
    const std::wstring placeholder = LoadLocalizedString(kStrNoContactPlaceholder);
    m_name = m_workNumber = m_mobileNumber = m_homeNumber = placeholder;
    m_contactShown = false;
    if (VelStaticText* picture = GetPictureControl(kPictureId)) {
        picture->SetImage(nullptr);
    }
    m_picture.reset();
    if (VelToolbarButton* favorite = dynamic_cast<VelToolbarButton*>(FindTitleBarItem(kFavoriteButtonId))) {
        VelBitmap* image = GetCurrentTheme()->GetImage(kImageNotFavorite);
        favorite->SetImage(image);
        favorite->SetHighlightedImage(image);
    }
    if (VelToolbar* bar = GetTitleBar())
        bar->InvalidateRect(bar->GetClientRect());
}

// With the placeholder shown, every action's subtext is the placeholder text.
void VelContactView::ShowTexts()
{
    if (VelStaticText* picture = GetPictureControl(kPictureId)) {
        picture->SetImage(m_picture.get());
        picture->InvalidateRect(picture->GetClientRect());
    }
    if (VelButtonWindowLess* nameButton = GetButton(kNameId))
        nameButton->SetText(m_name);
    // The mobile number is the subtext of three buttons: the mobile call, the text message and the
    // picture message.
    const struct {
        int id;
        const std::wstring& number;
    } lines[] = {
        {kCallMobileId, m_mobileNumber}, {kCallHomeId, m_homeNumber},  {kCallWorkId, m_workNumber},
        {kSendSmsId, m_mobileNumber},    {kSendMmsId, m_mobileNumber},
    };
    for (const auto& line : lines)
        if (VelButtonWindowLess* button = GetButton(line.id))
            button->SetSubText(line.number);
}

// The normal image shows the flag's state, and the highlighted image shows the opposite state.
void VelContactView::ShowFavorite(bool favorite)
{
    VelToolbarButton* button = dynamic_cast<VelToolbarButton*>(FindTitleBarItem(kFavoriteButtonId));
    if (!button)
        return;
    VelKlTheme* theme = GetCurrentTheme();
    VelBitmap* on = theme->GetImage(kImageFavorite);
    VelBitmap* off = theme->GetImage(kImageNotFavorite);
    button->SetImage(favorite ? on : off);
    button->SetHighlightedImage(favorite ? off : on);
    if (VelToolbar* bar = GetTitleBar())
        bar->InvalidateRect(bar->GetClientRect());
}

// Does nothing while the placeholder is shown or no copy is held; an empty number for the pressed
// action also does nothing.
void VelContactView::OnActionClicked(VelObject* sender, const VelButtonEventArgs*)
{
    VelButton* button = dynamic_cast<VelButton*>(sender);
    if (!button || !m_contact || !m_contactShown)
        return;
    switch (button->GetButtonId()) {
    case kCallMobileId:
        if (!m_mobileNumber.empty())
            PlaceCall(m_mobileNumber, m_name);
        break;
    case kSendSmsId:
    case kSendMmsId:
        // The platform writes both through the same SMS composer.
        if (!m_mobileNumber.empty())
            StartSmsComposer(FormatSmsRecipient(m_mobileNumber, m_name));
        break;
    case kCallHomeId:
        if (!m_homeNumber.empty())
            PlaceCall(m_homeNumber, m_name);
        break;
    case kCallWorkId:
        if (!m_workNumber.empty())
            PlaceCall(m_workNumber, m_name);
        break;
    case kCardId:
    case kEditId: {
        // The card and the editor get the view's window handle as owner, or null when the view has
        // no window control.
        VelAbstractControl* window = GetWindowControl();
        const HWND owner = window ? window->GetHandle() : nullptr;
        if (button->GetButtonId() == kCardId)
            m_contact->Display(owner);
        else
            m_contact->Edit(owner);
        break;
    }
    default:
        break;
    }
}

// Toggles the held copy's favourite flag, then redraws the button from the flag read back.
void VelContactView::OnTitleButtonClicked(VelToolbar*, VelToolbarItem* item)
{
    if (!item || item->GetId() != kFavoriteButtonId || !m_contact || !m_contactShown)
        return;
    m_contact->SetFavorite(!m_contact->GetFavorite());
    // The copy's flag changes only when the store took it, so the button never claims a failed change.
    ShowFavorite(m_contact->GetFavorite());
}

bool VelContactView::PostToOwner(int code, int32_t id)
{
    // False when the view has no window yet or the call is already on its owner thread; the caller
    // then handles the notice at once.
    if (!IsCreated() || GetOwnerThreadId() == ::GetCurrentThreadId())
        return false;
    // The held copy, the texts and the picture belong to the thread that paints them.
    VelControlCore::Instance->PostUserMessage(code, this, id);
    return true;
}

// Posted notices return here on the view's thread, and the code picks the handler. Every message
// still goes on to the base view.
int VelContactView::OnUserMessage(const VelUserMessageEventArgs* args)
{
    if (args && args->code == kContactChangedMessage)
        OnContactChangedHere(static_cast<int32_t>(args->argument));
    else if (args && args->code == kContactDeletedMessage)
        OnContactDeletedHere(static_cast<int32_t>(args->argument));
    return VelKlView::OnUserMessage(args);
}

// May run on any thread; PostToOwner decides whether the work is done here or posted.
void VelContactView::OnContactChanged(int32_t id)
{
    if (!PostToOwner(kContactChangedMessage, id))
        OnContactChangedHere(id);
}

void VelContactView::OnContactDeleted(int32_t id)
{
    if (!PostToOwner(kContactDeletedMessage, id))
        OnContactDeletedHere(id);
}

void VelContactView::OnContactChangedHere(int32_t id)
{
    // Only the contact on screen concerns this view.
    if (!m_contact || m_contact->GetId() != id)
        return;
    // A contact gone from the store shows the placeholder.
    if (!VelContactItem::Exists(id)) {
        ShowContact(nullptr);
        InvalidateWhole();
        return;
    }
    // The held copy is loaded again. When it is not missing, ShowContact reloads it once more into
    // a new copy that replaces it. A copy still missing after Load leaves the screen as it was.
    m_contact->Load(nullptr);
    if (!m_contact->IsMissing()) {
        ShowContact(m_contact.get());
        InvalidateWhole();
    }
}

void VelContactView::OnContactDeletedHere(int32_t id)
{
    // Any process can post the session's messages: a contact the store still
    // has stays on screen.
    if (!m_contact || m_contact->GetId() != id || VelContactItem::Exists(id))
        return;
    ShowContact(nullptr);
    InvalidateWhole();
}

// The control is cleared first, so it never holds the freed bitmap.
void VelContactView::OnClear()
{
    if (VelStaticText* picture = GetPictureControl(kPictureId))
        picture->SetImage(nullptr);
    m_picture.reset();
}

void VelContactView::InvalidateWhole() { InvalidateRect(GetClientRect()); }

int VelContactView::OnPaint(const VelPaintEventArgs* args)
{
    if (!args || !args->canvas)
        return 0;
    args->canvas->FillGradient(VelRect(0, 0, GetWidth(), GetHeight()), m_background, kGradientTopToBottom);
    // Caption sizing waits for paint because measuring needs a canvas.
    ShareCaptionPoints(args->canvas);
    return 0;
}
