// Movie pages: the movie and its controller in a media pane.
#include "textpanes/MoviePane.h"

#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/base/intlimits.h"
#include "platform/events/carbon_events.h"
#include "platform/icons/cursors.h"
#include "platform/process/gestalt.h"
#include "platform/windows/windows.h"
#include "views/Window.h"

namespace {

// Plays a movie through its controller inside a media pane. LoadFile opens the file, makes the
// movie and then the controller, and lets ApplyZoom place it through GetScaledBounds and
// SetContentBounds. Clicks and keys come by normal dispatch and mostly go to the controller, while
// idle and other events reach it earlier through HandleEventForPane. Activation and those early
// events are wrapped in BeginControllerClip and EndControllerClip, which must alternate and which
// confine the controller's effect on the window's update region to the pane's clip.
constexpr OSErr kNoMovieToolboxErr = 1015;
constexpr short kErrorStrings = 1025;
constexpr short kNoMovieToolboxMessage = 16;
constexpr uint8_t kHomeKeyCode = 115, kPageUpKeyCode = 116, kEndKeyCode = 119, kPageDownKeyCode = 121;

void RequireMovieToolbox()
{
    SInt32 version = 0;
    // The version's high word holds the release in binary-coded decimal: 0x02508000 shifted down
    // is 0x250, version 2.5, the lowest accepted. A failed Gestalt call counts as no toolbox at
    // all.
    if (Gestalt(gestaltQuickTimeVersion, &version) != noErr || ((uint32_t(version) >> 16) & 0xFFFF) < 0x250)
        RaiseException(kNoMovieToolboxErr, MakeMessageCode(kErrorStrings, kNoMovieToolboxMessage));
}

} // namespace

CMoviePane::~CMoviePane()
{
    // The regions are tested one by one, since InitMoviePane may have raised an exception with
    // only one of them made.
    CloseContent();
    if (savedClip)
        DisposeRgn(savedClip);
    if (keptUpdate)
        DisposeRgn(keptUpdate);
}

void CMoviePane::InitMoviePane(
    CView* enclosure, CBureaucrat* supervisor, short w, short h, long hE, long vE, uint8_t hS, uint8_t vS)
{
    InitMediaPane(enclosure, supervisor, w, h, hE, vE, hS, vS);
    savedClip = NewRgn();
    keptUpdate = NewRgn();
    RaiseOnNil(savedClip);
    RaiseOnNil(keptUpdate);
}

WindowRef CMoviePane::MacWindow()
{
    CWindow* w = GetWindow();
    return w ? w->GetMacWindow() : nullptr;
}

void CMoviePane::LoadFile(const CFileRef& file)
{
    // Checked before CloseContent, so without the toolbox the movie already shown stays open.
    RequireMovieToolbox();
    CloseContent();
    FSSpec spec;
    RaiseOnOSErr(file.GetFSSpec(&spec));
    // The file, movie and controller go straight into members, so if a later step raises an
    // exception CloseContent can still release what was opened.
    RaiseOnOSErr(OpenMovieFile(&spec, &movieFile, fsRdPermMovie));
    movieResource = 0;
    RaiseOnOSErr(NewMovieFromFile(&movie, movieFile, &movieResource, nullptr, newMovieActive, nullptr));
    SetMovieProgressProc(movie, -1, 0);
    SetMovieGWorld(movie, CGrafPtr(GetMacPort()), nullptr);
    Rect box;
    GetMovieBox(movie, &box);
    // Moves the box to (0, 0) without changing its size; ApplyZoom gives it its real place later.
    OffsetRect(&box, short(-box.left), short(-box.top));
    SetMovieBox(movie, &box);
    controller = NewMovieController(movie, &box, mcTopLeftMovie);
    if (!controller)
        RaiseError(memFullErr);
    MCDoAction(controller, mcActionSetUseBadge, nullptr);
    // The present flags are read first and one is added, so the controller's other settings stay.
    long flags = 0;
    MCDoAction(controller, mcActionGetFlags, &flags);
    MCDoAction(
        controller, mcActionSetFlags, reinterpret_cast<void*>(intptr_t(flags | mcFlagsUseWindowPalette)));
    MCDoAction(controller, mcActionSetKeysEnabled, reinterpret_cast<void*>(intptr_t(1)));
    MCDoAction(controller, mcActionSetDragEnabled, nullptr);
    Boolean setsCursor = false;
    MCDoAction(controller, mcActionGetCursorSettingEnabled, &setsCursor);
    controllerSetsCursor = setsCursor;
    // Layout needs the controller, as GetScaledBounds and SetContentBounds do nothing without one.
    // Activation follows, once the controller has its place.
    ApplyZoom();
    MakeActive();
}

void CMoviePane::CloseContent()
{
    // Released in the reverse order of making: the controller uses the movie, and the movie reads
    // from the file. Each member is reset, so a second call does nothing.
    if (controller)
        DisposeMovieController(controller);
    controller = nullptr;
    if (movie)
        DisposeMovie(movie);
    movie = nullptr;
    if (movieFile != -1)
        CloseMovieFile(movieFile);
    movieFile = -1;
}

void CMoviePane::GetScaledBounds(Rect& r, double scale)
{
    r = Rect {};
    if (!controller)
        return;
    Rect natural;
    GetMovieNaturalBoundsRect(movie, &natural);
    // A movie with no picture, such as one with sound only, has an empty rectangle. The flag tells
    // ApplyZoom to use the whole frame in any mode.
    if (natural.right <= natural.left || natural.bottom <= natural.top) {
        noNaturalSize = true;
        Rect32 f;
        GetFrameRect(f);
        r = Rect { 0, 0, short(f.bottom - f.top), short(f.right - f.left) };
        return;
    }
    r.right = Clamp16(SInt64((natural.right - natural.left) * scale));
    // The controller bar keeps its height at any scale: 320 by 240 at 0.5 gives 160 across and 120
    // plus the bar down. The clamp keeps large results within a Rect's 16 bits.
    r.bottom = Clamp16(SInt64((natural.bottom - natural.top) * scale + qb::movies::kBarHeight));
}

void CMoviePane::SetContentBounds(const Rect& r)
{
    if (!controller)
        return;
    if (noNaturalSize) {
        Rect32 f;
        GetFrameRect(f);
        Rect bar;
        FrameToPortRect(f, bar);
        // Grows the frame by a pixel on each side, so the bar's outer edges fall just outside it.
        // The bar then takes the bottom strip, as there is no picture to show above it.
        InsetRect(&bar, -1, -1);
        bar.top = short(bar.bottom - qb::movies::kBarHeight);
        MCSetControllerBoundsRect(controller, &bar);
        return;
    }
    MCSetControllerBoundsRect(controller, &r);
}

// Gives an empty region when there is no window.
void CMoviePane::GetPendingUpdate(RgnHandle rgn)
{
    SetEmptyRgn(rgn);
    WindowRef w = MacWindow();
    if (!w)
        return;
    GetWindowRegion(w, kWindowUpdateRgn, rgn);
    Rect content, port;
    GetWindowBounds(w, kWindowContentRgn, &content);
    GetPortBounds(GetWindowPort(w), &port);
    // The update region comes in global coordinates. Taking off the content's corner and adding
    // the port's gives port coordinates: with content at 100 and the port's left at 20, a global
    // 130 becomes 50.
    OffsetRgn(rgn, short(port.left - content.left), short(port.top - content.top));
}

// Empties the window's update region and returns what it held. The caller owns the result and must
// dispose of it.
RgnHandle CMoviePane::TakePendingUpdate(WindowRef w)
{
    RgnHandle pending = NewRgn();
    GetPendingUpdate(pending);
    ValidWindowRgn(w, pending);
    return pending;
}

// Splits the window's pending update in two: the part inside the clip is given back to the window
// for the controller to see, and the part outside is held in keptUpdate. The port must be prepared
// beforehand, because the clip is read from it.
void CMoviePane::BeginControllerClip()
{
    if (!FW_CHECK(!hasPreClipped, "CMoviePane"))
        return;
    hasPreClipped = true;
    GetClip(savedClip);
    if (controller)
        MCSetClip(controller, savedClip, savedClip);
    WindowRef w = MacWindow();
    if (!w)
        return;
    RgnHandle pending = TakePendingUpdate(w);
    // The outside part is taken first, as the next line overwrites the pending region.
    DiffRgn(pending, savedClip, keptUpdate);
    SectRgn(pending, savedClip, pending);
    InvalWindowRgn(w, pending);
    DisposeRgn(pending);
}

void CMoviePane::EndControllerClip()
{
    if (!FW_CHECK(hasPreClipped, "CMoviePane"))
        return;
    hasPreClipped = false;
    WindowRef w = MacWindow();
    if (!w)
        return;
    RgnHandle pending = TakePendingUpdate(w);
    // Whatever the controller invalidated outside the clip is dropped here, and the update held
    // back at the start is joined on again, so the rest of the window still gets its redraw.
    SectRgn(pending, savedClip, pending);
    UnionRgn(pending, keptUpdate, pending);
    InvalWindowRgn(w, pending);
    SetEmptyRgn(keptUpdate);
    DisposeRgn(pending);
}

void CMoviePane::MakeActive()
{
    CMediaPane::MakeActive();
    if (!controller)
        return;
    // Sets up the port whose clip BeginControllerClip saves.
    SetPreparedView();
    BeginControllerClip();
    MCActivate(controller, MacWindow(), true);
    EndControllerClip();
}

void CMoviePane::MakeInactive()
{
    CMediaPane::MakeInactive();
    if (!controller)
        return;
    SetPreparedView();
    BeginControllerClip();
    MCActivate(controller, MacWindow(), false);
    EndControllerClip();
}

void CMoviePane::DrawIfVisible(const Rect* area)
{
    if (!controller)
        return;
    RgnHandle clip = NewRgn();
    GetClip(clip);
    MCSetClip(controller, clip, clip);
    MCDoAction(controller, mcActionDraw, MacWindow());
    // The rest of the frame around the controller is erased.
    Rect32 f;
    GetFrameRect(f);
    Rect frame, bounds;
    FrameToPortRect(f, frame);
    MCGetControllerBoundsRect(controller, &bounds);
    RgnHandle rest = NewRgn(), ctl = NewRgn();
    RectRgn(rest, &frame);
    RectRgn(ctl, &bounds);
    // Only what the controller does not cover is erased, so its picture is not wiped after being
    // drawn. With an area given, the erasing is limited to it.
    DiffRgn(rest, ctl, rest);
    if (area) {
        RgnHandle a = NewRgn();
        RectRgn(a, area);
        SectRgn(rest, a, rest);
        DisposeRgn(a);
    }
    EraseRgn(rest);
    DisposeRgn(rest);
    DisposeRgn(ctl);
    DisposeRgn(clip);
}

bool CMoviePane::ContentLargerThanFrame() { return !ContentFits(); }

void CMoviePane::SetDefaultCursor(Point where, RgnHandle region)
{
    if (!controller) {
        CMediaPane::SetDefaultCursor(where, region);
        return;
    }
    UInt32 mods = GetCurrentKeyModifiers();
    // The same keys that keep a click from the controller in HandleClickEvent also bring the base
    // class's cursor, so the cursor matches what a click will do.
    if ((mods & controlKey) || ((mods & cmdKey) && ContentLargerThanFrame())) {
        CMediaPane::SetDefaultCursor(where, region);
        return;
    }
    Point32 f;
    WindowToFramePoint(where, f);
    Point port;
    FrameToPortPoint(f, port);
    // The controller looks after the cursor over the movie, so it is left untouched.
    if (controllerSetsCursor && PtInMovie(movie, port))
        return;
    Rect32 b;
    GetBounds(b);
    // The bounds are in scroll units and are multiplied by the scales to compare with a point in
    // frame coordinates.
    if (f.h >= b.left * hScale && f.h < b.right * hScale && f.v >= b.top * vScale
        && f.v < b.bottom * vScale) {
        InitCursor();
        return;
    }
    CMediaPane::SetDefaultCursor(where, region);
}

void CMoviePane::HandleClickEvent(MouseInfo* info)
{
    bool control = (info->modifiers & controlKey) != 0;
    bool command = (info->modifiers & cmdKey) != 0;
    // A command-click goes to the base class only when there is something to scroll; with content
    // that fits, the controller gets it.
    if (controller && info->button == 1 && !control && !(ContentLargerThanFrame() && command)) {
        SetPreparedView();
        MCClick(controller, MacWindow(), info->where, long(info->when), info->modifiers);
        return;
    }
    CMediaPane::HandleClickEvent(info);
}

void CMoviePane::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    int32_t modifiers = event ? event->modifiers : 0;
    // The arrows go to the controller, so scrolling by arrow needs the command key, which sends
    // them to the base class. Tab, home, end and the page keys are passed on as well. Without an
    // event the modifiers count as zero.
    if (controller && !(modifiers & cmdKey) && character != '\t' && keyCode != kHomeKeyCode
        && keyCode != kPageUpKeyCode && keyCode != kEndKeyCode && keyCode != kPageDownKeyCode) {
        SetPreparedView();
        MCKey(controller, SInt8(character), modifiers);
        return;
    }
    CMediaPane::HandleKeyDown(character, keyCode, event);
}

void CMoviePane::HandleAutoKey(char character, uint8_t keyCode, EventRecord* event)
{
    // The controller needs the whole event here, so a call without one goes to the base class.
    if (controller && event && !(event->modifiers & cmdKey)) {
        SetPreparedView();
        MCIsPlayerEvent(controller, event);
        return;
    }
    CMediaPane::HandleAutoKey(character, keyCode, event);
}

void CMoviePane::HandleKeyUp(char character, uint8_t keyCode, EventRecord* event)
{
    if (controller && event && !(event->modifiers & cmdKey)) {
        MCIsPlayerEvent(controller, event);
        return;
    }
    CMediaPane::HandleKeyUp(character, keyCode, event);
}

bool CMoviePane::HandleEventForPane(EventRecord* event)
{
    if (!controller || !event)
        return false;
    switch (event->what) {
    // These come back through normal dispatch, to the click and key handlers or as drawing, and
    // would be handled twice if the controller took them here as well.
    case mouseDown:
    case keyDown:
    case keyUp:
    case autoKey:
    case updateEvt:
        return false;
    default:
        break;
    }
    SetPreparedView();
    BeginControllerClip();
    // Null events arrive here too, and they give the controller the time it needs to keep the
    // movie playing.
    bool taken = MCIsPlayerEvent(controller, event) != 0;
    EndControllerClip();
    return taken;
}
