/*
 * Turns a mouse drag on the divider into a series of relative width changes sent to the document.
 * The limits come from the page width, panel width and shown state that Tell stored last, so Tell
 * has to run before a click can do anything: with the initial zeros the room works out as -249 and
 * the click is ignored. The drag polls the mouse in its own loop and returns only on release or
 * timeout.
 */
#include "browser/BrowserStretch.h"

#include "browser/BrowserDocument.h"
#include "browser/PanelLimits.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DrawingHelpers.h"
#include "views/Window.h"

#include <algorithm>

namespace {

constexpr short kCursor = 400;
constexpr short kDragCursor = 401;
constexpr uint32_t kTimeOutTicks = 3600;

} // namespace

void CBrowserStretch::Init(CBrowserDocument* document, CView* enclosure, CBureaucrat* supervisor, short width,
    short height, short h, short v, uint8_t hSizing, uint8_t vSizing)
{
    theWindowDoc = document;
    SetUpPane(enclosure, supervisor, width, height, h, v, hSizing, vSizing);
    InitAsButton(true);
}

// Goes straight to CPane's test, so the button class in between has no say in what counts as a
// hit.
bool CBrowserStretch::ContainsWindowPoint(Point where) { return CPane::ContainsWindowPoint(where); }

void CBrowserStretch::SetDefaultCursor(Point, RgnHandle)
{
    if (theWindowDoc)
        theWindowDoc->SetColorCursor(kCursor);
}

void CBrowserStretch::DrawIfVisible(const Rect* area)
{
    if (GetIcon()) {
        CIButton::DrawIfVisible(area);
        return;
    }
    Rect r;
    Rect32ToRect(&frame, &r);
    DrawBevelRect(r, true);
}

void CBrowserStretch::HandleClickEvent(MouseInfo* info)
{
    CWindow* window = GetWindow();
    if (!enabled || info->button != 1 || !window || !theWindowDoc)
        return;
    // A hidden panel counts as lying thePanelWidth - 1 pixels further right than a shown one; room
    // and shift both allow for that.
    const bool hidden = !theBrowserShown;
    const int32_t room = thePageWidth - kMinPageAreaWidth - (hidden ? thePanelWidth - 1 : 0);
    if (room < 0)
        return;
    Point m;
    GetGlobalMouse(&m);
    // The limits are fixed before the loop, so a Tell during the drag does not move them. Shown,
    // with a page of 600 and a panel of 200, room is 350, left is m.h - 300 (panel 500) and right
    // is m.h + 45 (panel 155).
    const int32_t shift = hidden ? thePanelWidth - 1 : 0;
    // A panel already outside its limits (a narrow window) may only move back towards them.
    const int32_t left
        = m.h - std::max<int32_t>(0, std::min<int32_t>(room, kMaxPanelWidth - thePanelWidth)) - shift;
    const int32_t right = std::max<int32_t>(left, m.h + (thePanelWidth - kMinPanelWidth) - shift);
    const int32_t end = right + 1;
    Rect interior;
    // An empty interior must stop here, because the clamp in the loop needs its lower bound not
    // above its upper one.
    window->GetContentRectGlobal(interior);
    if (interior.right <= interior.left)
        return;
    theWindowDoc->SetColorCursor(kDragCursor);
    int32_t applied = 0;
    const uint32_t start = TickCount();
    while (StillDown() && TickCount() - start < kTimeOutTicks) {
        Point p;
        GetGlobalMouse(&p);
        const int32_t h = std::clamp<int32_t>(p.h, interior.left, interior.right - 1);
        if (p.v < interior.top || p.v >= interior.bottom)
            continue;
        // Hiding starts past the midpoint between the right limit and the window's edge. The extra
        // 154 is kMinPanelWidth - 1: for a panel of 200 the offset becomes 45 + 154 = 199, its
        // whole width less one. If it was hidden at the start, the sum is 45 - 199 + 154 = 0, so
        // nothing is sent until the mouse comes back.
        const bool collapse = h > (end + interior.right) / 2;
        const int32_t offset = std::clamp<int32_t>(h, left, right) - m.h + (collapse ? 154 : 0);
        if (offset != applied) {
            // The document takes the change since the last call, while offset counts from the
            // start of the drag.
            theWindowDoc->SetBrowserWidth(short(offset - applied), !collapse);
            applied = offset;
        }
        QDFlushPortBuffer(GetWindowPort(window->GetMacWindow()), nullptr);
    }
    theWindowDoc->SetColorCursor(kCursor);
}
