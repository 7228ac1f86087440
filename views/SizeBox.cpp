/*
 * Draws the corner square of a scroll pane and redraws it when the pane turns active or inactive.
 * Activation only invalidates the frame, while deactivation draws at once and then validates the
 * same area so that the next update does not repeat it.
 */
#include "views/SizeBox.h"

#include "framework/DeviceQueries.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Window.h"

CSizeBox::CSizeBox() = default;

CSizeBox::CSizeBox(CView* enclosure, CBureaucrat* supervisor) { InitSizeBox(enclosure, supervisor); }

void CSizeBox::InitSizeBox(CView* enclosure, CBureaucrat* supervisor)
{
    Rect32 enclosureFrame {};
    if (enclosure)
        enclosure->GetFrameRect(enclosureFrame);
    // An enclosure frame of 200 by 100 puts the box at 184, 84; without an enclosure the frame
    // stays zero.
    SetUpPane(enclosure, supervisor, kSizeBoxSize, kSizeBoxSize, enclosureFrame.right - kSizeBoxSize,
        enclosureFrame.bottom - kSizeBoxSize, sizFIXEDRIGHT, sizFIXEDBOTTOM);
    SetWantsClicks(true);
}

void CSizeBox::DrawIfVisible(const Rect*)
{
    Rect box;
    FrameToPortRect(frame, box);
    if (IsReallyActive()) {
        if (useSmallIcon) {
            PlotSmallIcon(kSizeBoxIconID, 1, Point { box.top, box.left });
        } else if (CWindow* window = GetWindow()) {
            PenNormal();
            DrawGrowIcon(window->GetMacWindow());
        }
        return;
    }
    PenNormal();
    FrameRect(&box);
    InsetRect(&box, 1, 1);
    EraseRect(&box);
}

void CSizeBox::MakeActive()
{
    if (active)
        return;
    CView::MakeActive();
    InvalidateFrame();
}

void CSizeBox::MakeInactive()
{
    if (!active)
        return;
    // Cleared before the drawing below, because DrawIfVisible picks its look by whether the pane
    // is active.
    active = false;
    if (IsReallyVisible()) {
        Rect r;
        FrameToWindowRect(visibleRect, r);
        DrawAreaNow(&r);
        if (CWindow* window = GetWindow()) {
            window->SetPreparedView(); // window coordinates
            ValidWindowRect(window->GetMacWindow(), &r);
        }
    }
}
