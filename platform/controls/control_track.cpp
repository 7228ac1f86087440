// Tracking a press in a control: a nested loop over the event layer's mouse tracking, in the
// owner window's coordinates. Buttons and arrows highlight while the pointer is over the
// pressed part; the action procedure runs on every turn of the loop (about every tick); the
// thumb follows the pointer; pop-up buttons open their menu.
#include "platform/backend/headless.h"
#include "platform/base/intlimits.h"
#include "platform/controls/controls_internal.h"

#include <algorithm>

namespace qb::controls {
namespace {

constexpr EventTimeout kTurn = 1.0 / 60;
// A thumb dragged this far from the bar goes back where it started (as the classic bars did).
constexpr short kThumbSlop = 80;

bool StillThere(ControlRef c) { return StateOf(c) != nullptr; }

// One look at the mouse: false when the button went up (the point is where).
bool Next(ControlRef c, Point* p)
{
    MouseTrackingResult result = kMouseTrackingTimedOut;
    Point local = *p;
    if (TrackMouseLocationWithOptions((*c)->contrlOwner, 0, kTurn, &local, nullptr, &result) != noErr)
        return false;
    *p = local;
    if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled)
        return false;
    // Headless, when no input can come any more, the press has ended.
    if (result == kMouseTrackingTimedOut && qb::backend::IsHeadless() && qb::headless::PendingInput() == 0
        && !Button())
        return false;
    return true;
}

ControlPartCode TrackPart(ControlRef c, Point start, ControlPartCode part, ControlActionUPP action)
{
    Point p = start;
    bool inside = true;
    HiliteControl(c, part);
    if (action)
        action(c, part);
    while (StillThere(c) && Next(c, &p)) {
        bool now = HitPart(c, p) == part;
        if (now != inside) {
            inside = now;
            HiliteControl(c, inside ? part : ControlPartCode(kControlNoPart));
        }
        if (action && StillThere(c))
            action(c, inside ? part : ControlPartCode(kControlNoPart));
    }
    if (!StillThere(c))
        return kControlNoPart;
    inside = HitPart(c, p) == part;
    HiliteControl(c, kControlNoPart);
    return inside ? part : ControlPartCode(kControlNoPart);
}

ControlPartCode TrackThumb(ControlRef c, Point start, ControlActionUPP action)
{
    ControlState* s = (*c)->qbState;
    BarGeometry g = Geometry(c);
    Rect r = (*c)->contrlRect;
    int along = g.vertical ? start.v - r.top : start.h - r.left;
    int grab = along - g.thumbStart;
    SInt32 startValue = s->value;
    HiliteControl(c, kControlIndicatorPart);
    Point p = start;
    auto follow = [&](Point at) {
        int across = g.vertical ? at.h : at.v;
        int lo = g.vertical ? r.left : r.top, hi = g.vertical ? r.right : r.bottom;
        bool away = across < lo - kThumbSlop || across > hi + kThumbSlop;
        int pos = (g.vertical ? at.v - r.top : at.h - r.left) - grab;
        pos = std::clamp(pos, int(g.trackStart), g.trackEnd - g.thumbLength);
        SInt32 value = away ? startValue : ValueForThumb(c, g, pos);
        if (s->live) {
            if (value != s->value) {
                SetControl32BitValue(c, value);
                if (action && StillThere(c))
                    action(c, kControlIndicatorPart);
            }
        } else {
            int shown = away ? -1 : pos;
            if (shown != s->dragThumb) {
                s->dragThumb = shown;
                Draw1Control(c);
            }
        }
        return value;
    };
    SInt32 value = s->value;
    while (StillThere(c) && Next(c, &p))
        value = follow(p);
    if (!StillThere(c))
        return kControlNoPart;
    value = follow(p);
    s->dragThumb = -1;
    if (!s->live)
        SetControl32BitValue(c, value);
    HiliteControl(c, kControlNoPart);
    Draw1Control(c);
    return kControlIndicatorPart;
}

ControlPartCode TrackPopup(ControlRef c)
{
    ControlState* s = (*c)->qbState;
    if (!s->menu || !IsValidMenu(s->menu))
        return kControlNoPart;
    Rect box = (*c)->contrlRect;
    if (s->titleWidth > 0)
        box.left = short(box.left + s->titleWidth + 4);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort((*c)->contrlOwner);
    Point at { short(box.top + 1), short(box.left + 1) };
    LocalToGlobal(&at);
    SetPort(saved);
    HiliteControl(c, kControlMenuPart);
    short current = short(std::clamp<SInt32>(s->value, 0, kMaxSInt16));
    CharParameter mark = 0;
    GetItemMark(s->menu, current, &mark);
    SetItemMark(s->menu, current, checkMark);
    long choice = PopUpMenuSelect(s->menu, at.v, at.h, current);
    if (!StillThere(c))
        return kControlNoPart;
    if (IsValidMenu(s->menu))
        SetItemMark(s->menu, current, mark);
    HiliteControl(c, kControlNoPart);
    if (!choice || MenuID(choice >> 16) != GetMenuID(s->menu))
        return kControlNoPart;
    SetControl32BitValue(c, SInt32(choice & 0xFFFF));
    return kControlMenuPart;
}

} // namespace
} // namespace qb::controls

using namespace qb::controls;

ControlPartCode TrackControl(ControlHandle theControl, Point startPoint, ControlActionUPP actionProc)
{
    ControlState* s = StateOf(theControl);
    if (!s)
        return kControlNoPart;
    ControlPartCode part = TestControl(theControl, startPoint);
    if (part == kControlNoPart)
        return kControlNoPart;
    ControlActionUPP action = actionProc == kControlUseOwnAction ? (*theControl)->contrlAction : actionProc;
    if (s->kind == Kind::PopupButton)
        return TrackPopup(theControl);
    if (part == kControlIndicatorPart)
        return TrackThumb(theControl, startPoint, action);
    return TrackPart(theControl, startPoint, part, action);
}

ControlPartCode HandleControlClick(
    ControlHandle inControl, Point inWhere, EventModifiers, ControlActionUPP inAction)
{
    return TrackControl(inControl, inWhere, inAction);
}
