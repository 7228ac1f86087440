// Dialog windows: keys, tab order, validation and scrolling contents.
#include "views/Dialog.h"

#include "framework/Application.h"
#include "views/Buttons.h"
#include "views/Desktop.h"
#include "views/DialogText.h"
#include "views/Panorama.h"
#include "views/ScrollPane.h"

namespace {

constexpr uint8_t kEnterChar = 3, kTabChar = 9, kReturnChar = 13;
constexpr long kScrollPaneID = 0x7363706E; // 'scpn'
constexpr long kPanoramaID = 0x70616E6F; // 'pano'

// Depth-first over the subviews, each view before its own subviews; stops when fn says so.
template <class F> bool WalkSubviews(CView* view, F&& fn)
{
    CList<CView>* subs = view->GetSubviews();
    if (!subs)
        return false;
    for (long i = 1; i <= subs->GetNumItems(); ++i) {
        CView* sub = subs->ItemAt(i);
        if (!sub)
            continue;
        // A true result ends the walk at this level and, passed up through the recursion, at the
        // levels above.
        if (fn(sub) || WalkSubviews(sub, fn))
            return true;
    }
    return false;
}

bool IsTabTarget(CView* view) { return view->IsReallyVisible() && view->CanBecomeTarget(); }

} // namespace

CDialog::CDialog() { InitDialogFields(); }

CDialog::CDialog(short resID, CBureaucrat* supervisor)
    : CWindow()
{
    InitDialogFields();
    // Without a supervisor only the fields are set, and the window still has to be initialised by
    // a separate call.
    if (supervisor)
        InitFromResource(resID, gDesktop, supervisor);
}

CDialog::CDialog(const Rect& bounds, bool show, short proc, bool hasCloseBox, CBureaucrat* supervisor)
    : CWindow()
{
    InitDialogFields();
    if (supervisor)
        InitWithParams(bounds, show, proc, hasCloseBox, gDesktop, supervisor);
}

void CDialog::InitDialogFields()
{
    itsDefaultButton = nullptr;
    itsContents = nullptr;
    scrollsContents = false;
}

void CDialog::InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor)
{
    CWindow::InitFromResource(resID, false, enclosure, supervisor);
}

void CDialog::InitWithParams(
    const Rect& bounds, bool show, short proc, bool hasCloseBox, CView* enclosure, CBureaucrat* supervisor)
{
    CWindow::InitWithParams(bounds, show, proc, false, hasCloseBox, enclosure, supervisor);
}

void CDialog::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // When a pane the dialog listens to becomes the target it is scrolled into view, which is how
    // tabbing reveals fields. The message is passed on in either case.
    if (reason == kBureaucratBecameTarget)
        if (auto* pane = dynamic_cast<CPane*>(provider))
            ScrollItemIntoView(pane);
    CBureaucrat::OnProviderChange(provider, reason, info);
}

void CDialog::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    uint8_t c = uint8_t(character);
    // The event may be null, which counts as no modifiers; Tab then moves forward.
    int16_t modifiers = event ? int16_t(event->modifiers) : 0;
    if (c == kTabChar) {
        TabToNextField(!(modifiers & shiftKey));
        return;
    }
    if (c == kReturnChar || c == kEnterChar) {
        // Return and Enter press the default button. Without one the key goes up the chain like an
        // ordinary character.
        if (itsDefaultButton) {
            itsDefaultButton->SimulateClick();
            return;
        }
        CBureaucrat::HandleKeyDown(character, keyCode, event);
        return;
    }
    // Escape and command-period both press the cancel button. If the dialog has none, the key is
    // handled like the rest.
    bool commandPeriod = (modifiers & cmdKey) && c == '.';
    if (keyCode == kEscapeKeyCode || commandPeriod) {
        if (CButton* cancel = FindItemByID(cmdDialogCancel)) {
            cancel->SimulateClick();
            return;
        }
    }
    CBureaucrat::HandleKeyDown(character, keyCode, event);
}

void CDialog::CloseDirectly()
{
    // A field that fails its check keeps the window open.
    if (ValidateFields())
        CWindow::CloseDirectly();
}

void CDialog::MakeActive() { CWindow::MakeActive(); }

void CDialog::FindTabTargets(TabTargets& t)
{
    WalkSubviews(this, [&t](CView* v) {
        // Tested before the tab check, so a current view that cannot be tabbed to still marks the
        // place to continue from.
        if (v == t.current)
            t.found = true;
        if (!IsTabTarget(v))
            return false;
        if (!t.first)
            t.first = v;
        t.last = v;
        if (v != t.current) {
            if (t.found && !t.next)
                t.next = v;
            if (!t.found)
                t.previous = v;
        }
        // The walk never stops early, since the last target is known only at the end.
        return false;
    });
    // Both directions wrap around. For fields A, B, C with C current, next is A and previous is B.
    // If the current view is not among the subviews, next is the first target and previous the
    // last.
    if (!t.next)
        t.next = t.first;
    if (!t.previous)
        t.previous = t.last;
}

CView* CDialog::FirstTabTarget()
{
    TabTargets t;
    FindTabTargets(t);
    return t.first;
}

void CDialog::TabToNextField(bool forward)
{
    TabTargets t;
    // The target need not be a view; the cast then gives null and tabbing starts from an end.
    t.current = dynamic_cast<CView*>(gTarget);
    FindTabTargets(t);
    CView* field = forward ? t.next : t.previous;
    // With a single field the wrap leads back to the field itself, and nothing should change.
    if (!field || field == gTarget)
        return;
    field->BecomeTarget(true);
}

CButton* CDialog::FindItemByID(long command)
{
    CButton* found = nullptr;
    WalkSubviews(this, [&](CView* v) {
        auto* b = dynamic_cast<CButton*>(v);
        if (b && b->GetClickCommand() == command)
            found = b;
        // Ends the walk at the first match, so with duplicate commands the first in depth-first
        // order wins.
        return found != nullptr;
    });
    return found;
}

void CDialog::SetItemActive(long command, bool on)
{
    CButton* b = FindItemByID(command);
    if (!b)
        return;
    // While the dialog is inactive only the flag is recorded; the button's activation calls are
    // kept for an active dialog.
    if (!IsReallyActive()) {
        b->SetActiveFlag(on);
        return;
    }
    if (on)
        b->MakeActive();
    else
        b->MakeInactive();
}

void CDialog::SetDefaultButtonByID(long command)
{
    if (command == 0)
        return;
    // An unknown command, like zero, leaves the present default button in place.
    if (CButton* b = FindItemByID(command))
        SetDefaultButtonObject(b);
}

void CDialog::SetDefaultButtonObject(CButton* button)
{
    if (button == itsDefaultButton)
        return;
    // The old button gives up the role before the new one takes it, so two never have it together.
    // Passing null leaves the dialog without a default.
    if (itsDefaultButton)
        itsDefaultButton->SetDefaultButton(false);
    if (button)
        button->SetDefaultButton(true);
    itsDefaultButton = button;
}

void CDialog::ScrollItemIntoView(CView* view)
{
    if (!scrollsContents || !IsReallyActive() || !itsContents)
        return;
    CView* v = view;
    // Climbs the enclosures to learn whether the view lies inside the scrolling contents; views
    // outside them are not scrolled.
    while (v && v != itsContents && v != this)
        v = v->GetEnclosure();
    auto* pane = dynamic_cast<CPane*>(view);
    if (v != itsContents || !pane || view == itsContents)
        return;
    // The frame with its border, in window coordinates, then in the panorama's, outset by 2.
    Rect wr;
    if (!pane->BorderWindowRect(wr)) {
        Rect32 f;
        pane->GetFrameRect(f);
        pane->FrameToWindowRect(f, wr);
    }
    Rect32 pf;
    itsContents->WindowToFrameRect(wr, pf);
    pf.top -= 2;
    pf.left -= 2;
    pf.bottom += 2;
    pf.right += 2;
    Point32 position;
    itsContents->GetPosition(position);
    // Frame distances are divided by the scales to get position units, in which the panorama
    // scrolls.
    short hScale = 1, vScale = 1;
    itsContents->GetScales(hScale, vScale);
    Rect32 frame;
    itsContents->GetFrameRect(frame);
    int32_t top = frame.top, height = frame.bottom - frame.top;
    int32_t left = frame.left, width = frame.right - frame.left;
    Point32 to = position;
    // With a frame from 0 to 100, an outset bottom of 130 and a scale of 10, the position moves on
    // by 30 / 10 = 3.
    if (pf.bottom > top + height)
        to.v = position.v + (pf.bottom - (top + height)) / vScale;
    // Tested after the bottom, so for a field taller than the frame its top edge wins. Left wins
    // over right in the same way.
    if (pf.top < top)
        to.v = position.v - (top - pf.top) / vScale;
    if (pf.right > left + width)
        to.h = position.h + (pf.right - (left + width)) / hScale;
    if (pf.left < left)
        to.h = position.h - (left - pf.left) / hScale;
    if (to.h != position.h || to.v != position.v)
        itsContents->ScrollToPosition(to, true);
}

bool CDialog::ValidateFields()
{
    // The dialog takes the target away from the current field first. If that is refused,
    // validation fails and the fields are not checked.
    if (gTarget != this && !BecomeTarget(true))
        return false;
    CDialogText* failing = nullptr;
    WalkSubviews(this, [&](CView* v) {
        auto* field = dynamic_cast<CDialogText*>(v);
        if (field && !field->CheckEntry())
            failing = field;
        // Stops at the first failing field, so the user is sent to one field at a time and later
        // ones are not checked yet.
        return failing != nullptr;
    });
    if (!failing)
        return true;
    failing->SelectAll(true);
    failing->BecomeTarget(true);
    return false;
}

void CDialog::MakeContents(bool hBar, bool vBar, bool sizeBox)
{
    // Scrolling fields into view requires both bars; with only one, ScrollItemIntoView does
    // nothing.
    scrollsContents = hBar && vBar;
    CView* enclosure = this;
    CScrollPane* scroll = nullptr;
    Rect32 interior;
    GetInteriorRect(interior);
    short w = short(interior.right - interior.left), h = short(interior.bottom - interior.top);
    // A size box alone is enough to need the scroll pane. Without any of the three the panorama
    // sits directly in the dialog.
    if (hBar || vBar || sizeBox) {
        scroll = new CScrollPane(this, this, w, h, 0, 0, sizELASTIC, sizELASTIC, hBar, vBar, sizeBox);
        scroll->FitToEnclosureFrame(true, true);
        scroll->SetSteps(10, 10);
        scroll->SetViewID(kScrollPaneID);
        enclosure = scroll;
    }
    auto* pano = new CPanorama(enclosure, this, w, h, 0, 0, sizELASTIC, sizELASTIC);
    pano->FitToEnclosureInterior(true, true);
    pano->SetWantsClicks(true);
    pano->SetViewID(kPanoramaID);
    if (scroll)
        scroll->AttachPanorama(pano);
    Rect32 inside;
    // Measured only now, because the enclosure may be the scroll pane, whose interior can differ
    // from the dialog's.
    enclosure->GetInteriorRect(inside);
    // Rect32 lists top, left, bottom, right, so the height comes before the width. The bounds
    // start out just as large as the interior.
    pano->SetBounds(Rect32 { 0, 0, inside.bottom - inside.top, inside.right - inside.left });
    itsContents = pano;
}
