/*
 * Draws a bevelled strip holding two page arrows and the current page and page count between them,
 * and turns clicks on the numbers into a command. New numbers enter through SetPageNumbers, which
 * stores them and passes them to UpdateArrows; that enables or disables each arrow, and an arrow
 * redraws itself only when its flag flips. Init must run first, since it creates the arrows. Band
 * and NumberArea supply the geometry that both drawing and click testing use, so what is drawn and
 * what is clickable stay aligned.
 */
#include "app/PageIndicator.h"

#include "framework/Bureaucrat.h"
#include "framework/Exceptions.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/ColourIcon.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr long kNextPageCommand = 4000, kPreviousPageCommand = 4001, kGoToPageCommand = 4002;
constexpr long kFirstPageCommand = 4003, kLastPageCommand = 4004;
constexpr short kLeftArrowID = 500, kRightArrowID = 501;
constexpr short kLeftInactiveIconID = 502, kRightInactiveIconID = 503;

constexpr RGBColor kSunkenShade { 0xBBBB, 0xBBBB, 0xBBBB };
constexpr RGBColor kSunkenLight { 0xEEEE, 0xEEEE, 0xEEEE };

// Above 2 bits per pixel the sunken parts are drawn in greys; at 1 or 2 bits the callers fall back
// to plain black and white.
bool Deep(const Rect& r) { return GetMaxDepthForRect(r) > 2; }

} // namespace

// ---- Arrow buttons ----

CArrowButton::~CArrowButton()
{
    if (inactiveIcon)
        CEIcon::ReleaseCachedIcon(inactiveIcon);
}

void CArrowButton::InitArrow(
    short templateID, short inactiveIconID, CView* enclosure, CBureaucrat* supervisor)
{
    InitFromResource(FourCC("IBut"), templateID, enclosure, supervisor);
    if (inactiveIconID) {
        try {
            // Held until the destructor releases it. If the icon can't be acquired the pointer
            // stays null, and DrawState then leaves the ghosted state to CIButton.
            inactiveIcon = CEIcon::AcquireCachedIcon(inactiveIconID, inactiveIconID);
        } catch (const CException&) {
            inactiveIcon = nullptr;
        }
    }
}

void CArrowButton::SetOptionFlag(bool enable)
{
    // UpdateArrows runs on every drawing of the numbers, so this early return keeps an unchanged
    // arrow from being redrawn each time.
    if (enable == arrowEnabled)
        return;
    arrowEnabled = enable;
    SetWantsClicks(enable);
    DrawCurrentState();
}

void CArrowButton::DrawCurrentState()
{
    uint8_t state = IsReallyActive() ? uint8_t(kIconNormal) : uint8_t(kIconGhosted);
    if (!arrowEnabled)
        state = uint8_t(state | kIconDisabled);
    DrawState(state);
}

void CArrowButton::DrawState(uint8_t state)
{
    if (!IsReallyVisible())
        return;
    // Tested before the ghosted case because DrawCurrentState can combine both bits: a disabled
    // arrow in an inactive window gets the empty box, not the inactive icon.
    if (state & kIconDisabled) {
        SetPreparedView();
        drawnState = state;
        Rect r;
        FrameToPortRect(frame, r);
        // Centres a box 16 high: a frame from 0 to 18 has its middle at 9, so the box runs from 1
        // to 17.
        const short middle = short((r.top + r.bottom) / 2);
        r.top = short(middle - 8);
        r.bottom = short(r.top + 16);
        PenNormal();
        RGBForeColor(&kRGBBlack);
        FrameRect(&r);
        Rect inside = r;
        InsetRect(&inside, 1, 1);
        if (Deep(r)) {
            RGBForeColor(&kSunkenShade);
            MoveTo(inside.left, short(inside.bottom - 1));
            LineTo(inside.left, inside.top);
            LineTo(short(inside.right - 1), inside.top);
            // Starts one pixel in from the left and top so that the darker lines just drawn there
            // stay visible.
            Rect face { short(inside.top + 1), short(inside.left + 1), inside.bottom, inside.right };
            RGBForeColor(&kSunkenLight);
            PaintRect(&face);
            RGBForeColor(&kRGBBlack);
        } else {
            EraseRect(&inside);
        }
        return;
    }
    if (state == kIconGhosted && inactiveIcon) {
        SetPreparedView();
        drawnState = state;
        Rect r = IconPortRect();
        EraseRect(&r);
        inactiveIcon->Draw(r.left, r.top, kIconNormal, 0);
        return;
    }
    CIButton::DrawState(state);
}

// ---- The indicator ----

void CSideNum::Init(CView* enclosure, CBureaucrat* supervisor, short h, short v)
{
    // The band height is only a starting value: the next call fits the pane to its enclosure's
    // height, and Band() finds the centred strip within it.
    SetUpPane(enclosure, supervisor, kWidth, kBandHeight, h, v, sizFIXEDLEFT, sizELASTIC);
    FitToEnclosureInterior(false, true);
    SetWantsClicks(true);
    pageNumber = pageCount = 1;

    leftArrow = new CArrowButton;
    leftArrow->InitArrow(kLeftArrowID, kLeftInactiveIconID, this, supervisor);
    leftArrow->repeatCommand = kPreviousPageCommand;
    leftArrow->optionCommand = kFirstPageCommand;
    rightArrow = new CArrowButton;
    rightArrow->InitArrow(kRightArrowID, kRightInactiveIconID, this, supervisor);
    rightArrow->repeatCommand = kNextPageCommand;
    rightArrow->optionCommand = kLastPageCommand;
    rightArrow->PlaceInEnclosure(short(kWidth - 17), 1, false);
    for (CArrowButton* arrow : { leftArrow, rightArrow })
        arrow->FitToEnclosureInterior(false, true);
    // Arrows start out enabled, so with page 1 of 1 this disables both.
    UpdateArrows();
}

Rect32 CSideNum::Band() const
{
    Rect32 band = frame;
    // A frame from 0 to 30 gives a band from 6 to 24.
    band.top = frame.top + (frame.bottom - frame.top - kBandHeight) / 2;
    band.bottom = band.top + kBandHeight;
    return band;
}

Rect32 CSideNum::NumberArea() const
{
    Rect32 area = Band();
    // Leaves 60 by 12 of the 96 by 18 band. This lies just inside the sunken edge that
    // DrawIfVisible draws, so erasing the numbers doesn't damage it.
    InsetRect32(&area, 18, 3);
    return area;
}

void CSideNum::SetPageNumbers(int32_t current, int32_t count, bool redraw)
{
    // Compared before the fields are overwritten, otherwise no change would ever be seen.
    const bool changed = current != pageNumber || count != pageCount;
    pageNumber = current;
    pageCount = count;
    UpdateArrows();
    if (changed && redraw && IsReallyVisible()) {
        Rect r;
        FrameToWindowRect(NumberArea(), r);
        DrawAreaNow(&r);
    }
}

void CSideNum::UpdateArrows()
{
    if (leftArrow && rightArrow) {
        // On page 3 of 7 both are enabled, on 7 of 7 only the left one, and on 1 of 1 neither.
        leftArrow->SetOptionFlag(pageNumber > 1);
        rightArrow->SetOptionFlag(pageNumber < pageCount);
    }
}

void CSideNum::DrawIfVisible(const Rect*)
{
    Rect band;
    FrameToPortRect(Band(), band);
    PenNormal();
    DrawBevelBox(band, true, 0);
    Rect inner = band;
    InsetRect(&inner, 1, 1);
    RGBForeColor(&kRGBBlack);
    FrameRect(&inner);
    Rect middle = inner;
    InsetRect(&middle, 15, 1);
    if (!Deep(band)) {
        RGBForeColor(&kRGBWhite);
        FrameRect(&middle);
    } else {
        RGBForeColor(&kSunkenShade);
        MoveTo(middle.left, short(middle.bottom - 1));
        LineTo(middle.left, middle.top);
        LineTo(short(middle.right - 1), middle.top);
        RGBForeColor(&kSunkenLight);
        LineTo(short(middle.right - 1), short(middle.bottom - 1));
        // Stops one pixel short of the left edge to keep the dark corner.
        LineTo(short(middle.left + 1), short(middle.bottom - 1));
    }
    RGBForeColor(&kRGBBlack);
    DrawPageNumbers();
}

void CSideNum::DrawPageNumbers()
{
    UpdateArrows();
    if (!IsReallyVisible())
        return;
    SetPreparedView();
    Rect area;
    FrameToPortRect(NumberArea(), area);
    RGBBackColor(Deep(area) ? &kSunkenLight : &kRGBWhite);
    EraseRect(&area);

    char text[40];
    // Two 32-bit numbers and the spaces need at most 25 characters, so the text fits the buffer
    // and its length fits the Pascal string's length byte.
    const int n = std::snprintf(text, sizeof text, "%ld   %ld", long(pageNumber), long(pageCount));
    Str255 s;
    s[0] = uint8_t(n);
    std::memcpy(s + 1, text, size_t(n));
    TextFont(1);
    TextSize(9);
    TextFace(bold);
    // Measured after the font, size and face are set, as the width depends on them.
    const short width = StringWidth(s);
    const short left = short((area.left + area.right - width) / 2);
    const short baseline = short(area.bottom - 3);
    RGBForeColor(&kRGBBlack);
    MoveTo(left, baseline);
    DrawString(s);
    // The slash in the middle of the three spaces.
    const int before = std::snprintf(text, sizeof text, "%ld ", long(pageNumber));
    Str255 head;
    head[0] = uint8_t(before);
    std::memcpy(head + 1, text, size_t(before));
    // For "3   7" the head is "3 ", so the slash lands on the second of the three spaces.
    MoveTo(short(left + StringWidth(head)), baseline);
    const Str255 slash { 1, '/' };
    DrawString(slash);
    TextFace(0);
    // The background colour belongs to the port, so it is put back to white for later erasing.
    RGBBackColor(&kRGBWhite);
}

void CSideNum::OnPress(Point where, int16_t modifiers, uint32_t when)
{
    const Point32 p { where.v, where.h }; // clicks arrive in frame coordinates
    const Rect32 area = NumberArea();
    if (p.h >= area.left && p.h < area.right && p.v >= area.top && p.v < area.bottom) {
        // The current target gets the command first; the supervisor stands in when there is none,
        // and with neither the click is dropped.
        CBureaucrat* to = gTarget ? gTarget : itsSupervisor;
        if (to)
            to->HandleCommand(kGoToPageCommand);
        return;
    }
    CPane::OnPress(where, modifiers, when);
}
