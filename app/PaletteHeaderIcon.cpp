// The application's icon in the palette's header strip: drawn pressed while a press or a drag
// is over it and blended toward grey while the application is in the background; a press
// released on it brings the application to the front.
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/PaletteRows.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/ColourIcon.h"
#include "views/MouseTracking.h"

namespace {

constexpr short kAppIconID = 3007;
constexpr short kAppIconSize = 16;

} // namespace

bool CDBToolPane::InAppIcon(Point32 frame)
{
    Rect32 bounds {};
    GetFrameRect(bounds);
    int32_t h = frame.h - bounds.left, v = frame.v - bounds.top;
    return h >= kPaletteAppIconRect.left && h < kPaletteAppIconRect.right && v >= kPaletteAppIconRect.top
        && v < kPaletteAppIconRect.bottom;
}

void CDBToolPane::DrawAppIcon(const RGBColor& face)
{
    const short h = kPaletteAppIconRect.left, v = kPaletteAppIconRect.top;
    Rect area { v, h, short(v + kAppIconSize), short(h + kAppIconSize) };
    RGBForeColor(&face);
    PaintRect(&area);
    ForeColor(blackColor);
    CEIcon* icon = nullptr;
    try {
        icon = CEIcon::AcquireCachedIcon(kAppIconID, kAppIconID);
    } catch (const CException&) {
        return; // the strip without its icon
    }
    const short state = iconPressed ? kIconSelected : gInBackground ? kIconGhosted : kIconNormal;
    icon->Draw(h, v, state, 0);
    CEIcon::ReleaseCachedIcon(icon);
}

void CDBToolPane::RedrawAppIcon()
{
    Rect32 frame {};
    GetFrameRect(frame);
    Rect32 icon { frame.top + kPaletteAppIconRect.top, frame.left + kPaletteAppIconRect.left,
        frame.top + kPaletteAppIconRect.bottom, frame.left + kPaletteAppIconRect.right };
    Rect area {};
    FrameToWindowRect(icon, area);
    DrawAreaNow(&area);
}

void CDBToolPane::TrackIconPress()
{
    auto inside = [this](Point local) {
        Point32 frame {};
        PortToFramePoint(local, frame);
        return InAppIcon(frame);
    };
    bool over = true;
    iconPressed = true;
    RedrawAppIcon();
    for (;;) {
        SetPreparedView();
        Point where {};
        if (!Button() || !TrackMouseOnce(where, 3600))
            break;
        if (inside(where) != over) {
            over = !over;
            iconPressed = over;
            RedrawAppIcon();
        }
    }
    // Where the mouse went up decides.
    EventRecord up;
    if (EventAvail(mUpMask, &up)) {
        SetPreparedView();
        Point local = up.where;
        GlobalToLocal(&local);
        over = inside(local);
    }
    iconPressed = false;
    RedrawAppIcon();
    if (over)
        BringApplicationForward();
}

void CDBToolPane::DragEntered(CDragDropHandler* handler)
{
    CPane::DragEntered(handler);
    iconPressed = true;
    RedrawAppIcon();
}

void CDBToolPane::DragExited(CDragDropHandler* handler)
{
    iconPressed = false;
    RedrawAppIcon();
    CPane::DragExited(handler);
}

// ---- The application's suspend and resume reach the palette, which is on no director list

void CDocSwitcher::SuspendDirectors()
{
    if (header)
        header->RedrawAppIcon();
    CDirector::SuspendDirectors();
}

void CDocSwitcher::ResumeDirectors()
{
    if (header)
        header->RedrawAppIcon();
    CDirector::ResumeDirectors();
}

void CEditApp::SuspendDirectors()
{
    CApplication::SuspendDirectors();
    if (gDocSwitcher)
        gDocSwitcher->SuspendDirectors();
}

void CEditApp::ResumeDirectors()
{
    CApplication::ResumeDirectors();
    if (gDocSwitcher)
        gDocSwitcher->ResumeDirectors();
}
