// Icon buttons.
#include "views/IconButton.h"

#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DragHelpers.h"
#include "views/MouseTracking.h"

namespace {

// These states are the icon's own look values, so DrawState can hand its argument straight to
// CEIcon::Draw. The first three exclude one another; the disabled bit is added on top of whichever
// applies.
enum : uint8_t {
    kStateNormal = kIconNormal,
    kStateSelected = kIconSelected,
    kStateInactive = kIconGhosted,
    kStateDisabledBit = kIconDisabled
};

} // namespace

CIButton::~CIButton() { ReleaseIcons(); }

// Drops both kinds of icon and clears both pointers, so SetIcon and SetIconRef can each start from
// a button that holds neither, and the destructor leaves no reference behind.
void CIButton::ReleaseIcons()
{
    CEIcon::ReleaseCachedIcon(itsIcon);
    itsIcon = nullptr;
    if (itsIconRef)
        ReleaseIconRef(itsIconRef);
    itsIconRef = nullptr;
}

// Resets what neither the template nor the init calls supply. The click mode, the shadow and the
// click, double-click and option commands are left alone, but repeatCommand, dragValue and
// holdCommand go back to 0, so an owner must set those after initialising. The 255 in drawnState
// stays until a visible DrawState records a real state.
void CIButton::InitDefaults()
{
    repeatCommand = dragValue = holdCommand = 0;
    extraFlavorType = 0;
    extraFlavorData = nullptr;
    extraFlavorSize = 0;
    extraFlavorFlags = 0;
    acceptsMoveOntoSelf = false;
    toggled = false;
    iconLabel = 0;
    enabled = true;
    drawnState = 255;
}

void CIButton::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    CPane::InitFromTemplate(enclosure, supervisor, data);
    // An absolute position, so the reads below do not depend on where the pane's own template code
    // left the reader. They must stay in template order.
    data.seek(22);
    SetViewID(data.s32());
    clickMode = uint8_t(data.s16());
    hitByRegion = data.s16() != 0;
    short iconID = data.s16();
    command = data.s32();
    doubleClickCommand = data.s32();
    hasShadow = data.s16() != 0;
    bool shadowFromImage = data.s16() != 0;
    bool paintShadowWithIcon = data.s16() != 0;
    bool patternedDisable = data.s16() != 0;
    // One test covers the whole run of reads. On a short template the fields above have already
    // been assigned, but the raise comes before an icon is acquired.
    if (!data.ok())
        RaiseException(eofErr, 0);
    // An option-click sends the ordinary command until the owner chooses another.
    optionCommand = command;
    InitDefaults();
    SetIcon(iconID, iconID);
    if (FW_CHECK(itsIcon, "CIButton"))
        itsIcon->SetOptions(shadowFromImage, paintShadowWithIcon, patternedDisable, true);
}

// Lets a missing icon raise, where SetIcon would catch it. The pane is one pixel larger on each
// side and the offsets of 1 put the icon back at (h, v): a 32 by 32 icon at (10, 20) gets a 34 by
// 34 pane at (9, 19).
void CIButton::InitWithIcon(CView* enclosure, CBureaucrat* supervisor, short h, short v, uint8_t hSizing,
    uint8_t vSizing, short iconID, bool makeActive)
{
    itsIcon = CEIcon::AcquireCachedIcon(iconID, iconID);
    const Rect& r = itsIcon->GetIconRect();
    iconWidth = short(r.right - r.left);
    iconHeight = short(r.bottom - r.top);
    itsIcon->SetOptions(false, false, true, true);
    SetUpPane(
        enclosure, supervisor, short(iconWidth + 2), short(iconHeight + 2), h - 1, v - 1, hSizing, vSizing);
    iconOffsetH = iconOffsetV = 1;
    InitAsButton(makeActive);
}

void CIButton::InitWithIconRef(CView* enclosure, CBureaucrat* supervisor, short h, short v, uint8_t hSizing,
    uint8_t vSizing, IconRef iconRef, bool makeActive)
{
    // The reference is stored only after it has been acquired, so a raise here leaves nothing for
    // ReleaseIcons to release by mistake.
    RaiseOnOSErr(AcquireIconRef(iconRef));
    itsIconRef = iconRef;
    short w = width > 0 ? short(width) : iconWidth, ht = height > 0 ? short(height) : iconHeight;
    SetUpPane(enclosure, supervisor, w, ht, h, v, hSizing, vSizing);
    iconOffsetH = iconOffsetV = 0;
    InitAsButton(makeActive);
}

// The defaults both ways of making a button share.
void CIButton::InitAsButton(bool makeActive)
{
    clickMode = kIButtonTrack;
    hitByRegion = true;
    hasShadow = true;
    command = doubleClickCommand = optionCommand = 0;
    InitDefaults();
    // Without makeActive this asks for no clicks either; a later MakeActive alone does not change
    // that, so the owner must also call SetWantsClicks.
    if (makeActive) {
        MakeActive();
        SetWantsClicks(true);
    }
}

// Gives up an icon reference as well as the old icon. Nothing is drawn here, so a visible button
// needs a redraw from the caller.
void CIButton::SetIcon(short iconID, short selectedIconID)
{
    ReleaseIcons();
    try {
        itsIcon = CEIcon::AcquireCachedIcon(iconID, selectedIconID);
    } catch (const CException&) {
        itsIcon = nullptr; // no such icon: the button shows nothing
    }
    CentreIcon();
}

// Null is allowed and leaves the button empty, as does a reference that cannot be acquired. The
// offsets go to zero because a reference is plotted in the whole frame.
void CIButton::SetIconRef(IconRef iconRef)
{
    ReleaseIcons();
    iconOffsetH = iconOffsetV = 0;
    if (iconRef && AcquireIconRef(iconRef) == noErr)
        itsIconRef = iconRef;
}

// Splits the spare room evenly: a 32 wide icon in a 40 wide frame gets an offset of 4, and in a 20
// wide frame -6, so it overhangs both sides. Without an icon the last known size is used.
void CIButton::CentreIcon()
{
    if (itsIconRef)
        return; // plotted in the frame
    if (itsIcon) {
        const Rect& r = itsIcon->GetIconRect();
        iconWidth = short(r.right - r.left);
        iconHeight = short(r.bottom - r.top);
    }
    iconOffsetH = short((width - iconWidth) / 2);
    iconOffsetV = short((height - iconHeight) / 2);
}

void CIButton::ScaleIcon(const Rect& r)
{
    if (!FW_CHECK(itsIcon, "CIButton"))
        return;
    itsIcon->ScaleTo(r);
    CentreIcon();
}

void CIButton::SetToggleState(bool on)
{
    if (!enabled || on == toggled)
        return;
    toggled = on;
    // Dependents hear of the change before it is drawn. drawnState is read after they return, so
    // if one of them already caused a redraw in the new state, the button is not drawn again.
    Broadcast(kIButtonToggled, on);
    uint8_t before = drawnState;
    uint8_t now = uint8_t((toggled ? kStateSelected : kStateNormal) | (enabled ? 0 : kStateDisabledBit));
    if (before != now)
        DrawCurrentState();
}

// The record lives on this stack frame, so a dependent that wants its values later must copy them.
void CIButton::Broadcast(long message, long value)
{
    IButtonChange change { int32_t(GetViewID()), int32_t(command), int32_t(value) };
    BroadcastChange(message, &change);
}

// Zero means no command. The current target comes first and the supervisor stands in when there is
// none; with neither, the command is dropped.
void CIButton::SendCommand(long cmd)
{
    if (cmd == 0)
        return;
    CBureaucrat* to = gTarget ? gTarget : itsSupervisor;
    if (to)
        to->HandleCommand(cmd);
}

// Hit testing, drawing, the shadow and the drag outline share this rectangle, so a change to it
// moves them together.
Rect CIButton::IconPortRect()
{
    if (itsIconRef) { // plotted in the frame
        Rect port;
        FrameToPortRect(frame, port);
        return port;
    }
    Rect32 r { frame.top + iconOffsetV, frame.left + iconOffsetH, frame.top + iconOffsetV + iconHeight,
        frame.left + iconOffsetH + iconWidth };
    Rect port;
    FrameToPortRect(r, port);
    return port;
}

bool CIButton::HitsIcon(Point portPoint)
{
    Rect r = IconPortRect();
    if (!PtInRect(portPoint, &r))
        return false;
    if (itsIconRef)
        return PtInIconRef(&portPoint, &r, kAlignNone, kIconServicesNormalUsageFlag, itsIconRef);
    // The mask region is moved by the icon's corner to bring it into port coordinates before the
    // test. A button that does not hit by region, or that has no icon, counts its whole rectangle
    // as a hit.
    if (hitByRegion && itsIcon) {
        RgnHandle mask = NewRgn();
        itsIcon->GetRegion(mask);
        OffsetRgn(mask, r.left, r.top);
        bool in = PtInRgn(portPoint, mask);
        DisposeRgn(mask);
        return in;
    }
    return true;
}

// Narrows the pane's own test to the icon's shape, so a point inside the frame but off the icon
// does not belong to the button. HitsIcon needs port coordinates, hence the two conversions.
bool CIButton::ContainsWindowPoint(Point where)
{
    if (!CPane::ContainsWindowPoint(where))
        return false;
    Point32 f;
    WindowToFramePoint(where, f);
    Point port;
    FrameToPortPoint(f, port);
    return HitsIcon(port);
}

void CIButton::MakeActive()
{
    bool was = active;
    CPane::MakeActive();
    if (!was)
        DrawCurrentState();
}

void CIButton::MakeInactive()
{
    bool was = active;
    CPane::MakeInactive();
    if (was)
        DrawCurrentState();
}

void CIButton::SetOptionFlag(bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    SetWantsClicks(on);
    Broadcast(on ? kIButtonEnabled : kIButtonDisabled, 0);
    DrawCurrentState();
}

void CIButton::DrawIfVisible(const Rect* area)
{
    (void)area;
    DrawCurrentState();
    // The shadow follows the icon because DrawState erases the icon's rectangle before drawing;
    // drawn earlier, the shadow would be wiped where the two overlap.
    if (hasShadow && itsIcon && IsReallyVisible()) {
        Rect r = IconPortRect();
        itsIcon->DrawShadow(r.left, r.top, false);
    }
}

void CIButton::ResizeFrame(const Rect& delta)
{
    CPane::ResizeFrame(delta);
    CentreIcon();
}

// Inactive replaces the toggled look, while disabled adds to either: a toggled, disabled button in
// an inactive pane is drawn ghosted with the disabled bit.
void CIButton::DrawCurrentState()
{
    uint8_t state = toggled ? kStateSelected : kStateNormal;
    if (!IsReallyActive())
        state = kStateInactive;
    if (!enabled)
        state = uint8_t(state | kStateDisabledBit);
    DrawState(state);
}

void CIButton::DrawState(uint8_t state)
{
    if (!IsReallyVisible())
        return;
    SetPreparedView();
    // Recorded only past the visibility test, so drawnState tells what was last put on the screen,
    // not what was last asked for.
    drawnState = state;
    if (itsIconRef) {
        // The label number sits in the second byte of the transform: label 2 gives 0x0200.
        IconTransformType transform = IconTransformType(iconLabel << 8);
        if (state == kStateSelected)
            transform = IconTransformType(transform | kTransformSelected);
        else if (state == kStateInactive)
            transform = IconTransformType(transform | kTransformDisabled);
        Rect r = IconPortRect();
        EraseRect(&r);
        PlotIconRef(&r, kAlignNone, transform, kIconServicesNormalUsageFlag, itsIconRef);
        return;
    }
    if (!itsIcon)
        return;
    // The button's states are the icon's: normal, selected, ghosted, with the disabled bit.
    Rect r = IconPortRect();
    // An icon need not cover its whole rectangle, so the previous look is erased or it would show
    // through.
    EraseRect(&r);
    itsIcon->Draw(r.left, r.top, state, iconLabel);
}

void CIButton::ShowPressed(bool pressed)
{
    if (!enabled)
        return;
    // Pressing shows the opposite of the toggle state: a toggled button looks normal while held
    // and selected again on release. The broadcast below goes out even when the look did not
    // change.
    uint8_t state = pressed != toggled ? kStateSelected : kStateNormal;
    if (!IsReallyActive())
        state = kStateInactive;
    if (state != drawnState)
        DrawState(state);
    Broadcast(kIButtonPressed, pressed);
}

void CIButton::HandleClickEvent(MouseInfo* info)
{
    if (!enabled) {
        CPane::HandleClickEvent(info);
        return;
    }
    // A latched button that is down stays down under clicks; SetToggleState(false) brings it up
    // again.
    if (clickMode == kIButtonLatch && toggled)
        return;
    bool optionClick = info->button == 3 || (info->button == 1 && (info->modifiers & optionKey));
    bool contextClick = info->button == 2 || (info->button == 1 && (info->modifiers & controlKey));
    long cmd = optionClick && optionCommand ? optionCommand : command;
    // An option-click that has its own command does not repeat, as the repeats would send
    // repeatCommand instead.
    long repeat = optionClick && repeatCommand && optionCommand ? 0 : repeatCommand;
    if (contextClick) {
        if (holdCommand)
            SendCommand(holdCommand);
        else
            CPane::HandleClickEvent(info);
        return;
    }
    // This mode sends on the press and returns, so double-click, hold, drag and repeat settings
    // have no effect in it.
    if (clickMode == kIButtonActOnPress) {
        SendCommand(cmd);
        return;
    }
    if (info->clickCount != 1 && doubleClickCommand) {
        SendCommand(doubleClickCommand);
        return;
    }
    SetPreparedView();
    ShowPressed(true);
    uint32_t start = TickCount();
    // Due at once, so the first repeat goes out on the first pass of the loop.
    uint32_t nextRepeat = start;
    // Three ticks, about a twentieth of a second, keep the pressed look visible even for a very
    // quick click.
    uint32_t earliestRelease = start + 3;
    if (holdCommand && WaitForMouseHold(true)) {
        ShowPressed(false);
        SendCommand(holdCommand);
        return;
    }
    // A press that moved before the hold time (or a button without a hold command) may drag.
    if (dragValue) {
        bool dragged = StartDrag();
        ShowPressed(false);
        if (!dragged) // the mouse did not move: a click
            SendCommand(cmd);
        return;
    }
    bool inside = true;
    Point where;
    for (;;) {
        if (repeat && inside && TickCount() >= nextRepeat) {
            SendCommand(repeat);
            // The command may have prepared another view, so this one is prepared again before
            // tracking. The next repeat counts from the command's return, so a slow command is not
            // followed by a burst.
            SetPreparedView();
            nextRepeat = TickCount() + 10;
        }
        SetPreparedView();
        if (!TrackMouseOnce(where, repeat ? 1 : 3600))
            break;
        bool now = HitsIcon(where);
        if (now != inside) {
            inside = now;
            ShowPressed(inside);
        }
    }
    // The release, where the mouse went up.
    EventRecord up;
    // EventAvail leaves the mouse-up in the queue. Its position decides the outcome, because the
    // mouse may have moved since the last tracked point.
    if (EventAvail(mUpMask, &up)) {
        SetPreparedView();
        Point local = up.where;
        GlobalToLocal(&local);
        inside = HitsIcon(local);
    }
    while (TickCount() < earliestRelease) {
        UInt32 final = 0;
        Delay(1, &final);
    }
    if (clickMode == kIButtonLatch) {
        // The button was up when tracking began, so a release outside leaves it up and sends no
        // toggle message.
        toggled = inside;
        if (toggled)
            Broadcast(kIButtonToggled, 1);
        DrawCurrentState();
    } else {
        ShowPressed(false);
    }
    // Sent last, after the button has its final look. A repeating button sends its command here
    // too, after the repeats.
    if (inside)
        SendCommand(cmd);
}

// ---- Drag and drop

void CIButton::MakeDragOutline(RgnHandle region)
{
    Rect r = IconPortRect();
    if (itsIconRef) {
        IconRefToRgn(region, &r, kAlignNone, kIconServicesNormalUsageFlag, itsIconRef);
    } else if (hitByRegion && itsIcon) {
        itsIcon->GetRegion(region);
        OffsetRgn(region, r.left, r.top);
    } else {
        RectRgn(region, &r);
    }
    // The region and r are both in port coordinates here, so the image lines up with the outline.
    // The move to global coordinates must come after the drawing. Without an image the outline
    // alone is left.
    if (GWorldPtr world = MakeDragImage(region, kDragRegionAndImage)) {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&port, &device);
        SetGWorld(world, nullptr);
        if (itsIconRef)
            PlotIconRef(&r, kAlignNone, kTransformSelected, kIconServicesNormalUsageFlag, itsIconRef);
        else if (itsIcon)
            itsIcon->Draw(r.left, r.top, kIconSelected, iconLabel);
        SetGWorld(port, device);
    }
    MoveRegionToGlobal(region);
}

void CIButton::AddDragFlavors()
{
    int32_t value = int32_t(dragValue);
    // High byte first whatever the processor's byte order: a dragValue of 258 becomes 0, 0, 1, 2.
    uint8_t bytes[4] = { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
    AddFlavor(1, kIButtonFlavor, bytes, 4, flavorSenderOnly | flavorNotSaved);
    if (extraFlavorData)
        AddFlavor(1, extraFlavorType, extraFlavorData, extraFlavorSize, extraFlavorFlags);
}

void CIButton::DragEntered(CDragDropHandler*)
{
    SetPreparedView();
    // Drawn directly, so a drag passing over changes neither the toggle state nor tells the
    // dependents; DragExited puts the real state back.
    DrawState(kStateSelected);
}

void CIButton::DragExited(CDragDropHandler*)
{
    SetPreparedView();
    DrawCurrentState();
}

short CIButton::BeginDrop(CDragDropHandler*)
{
    SetPreparedView();
    // Takes away the selected look that DragEntered drew, and on an enabled button reports it as
    // not pressed.
    ShowPressed(false);
    return acceptsMoveOntoSelf ? kDropMoveOntoSource : kDropRefused;
}
