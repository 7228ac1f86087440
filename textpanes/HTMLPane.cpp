// HTML pages in a media pane, with their history.
#include "textpanes/HTMLPane.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/events/carbon_events.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "views/MouseTracking.h"
#include "views/Window.h"

#include <cstring>

namespace {

// Hosts an HTML renderer inside a scrolling pane. LoadFile makes a fresh renderer and registers
// two callbacks that lead back into the pane: NoteNewURL records pages in the history, and
// URLToFSSpec turns links into files. Both also set the anchored flag, which decides who scrolls:
// the renderer while it is set, otherwise the pane, which then hands its position to the renderer
// before drawing and before a click. The history is a block of offsets into a block of strings,
// and going back or forward asks the renderer for a stored URL without recording it again.
constexpr long kIndexGrowth = 100;
constexpr long kStringGrowth = 1000;

OSStatus HTMLNewURLCallback(const char* url, const char* targetFrame, Boolean addToHistory, void* refCon)
{
    // Growing the history can raise an exception; the renderer expects a status from its callback,
    // so the error travels back as a code.
    try {
        static_cast<CHTMLPane*>(refCon)->NoteNewURL(url, targetFrame, addToHistory);
    } catch (const CException& e) {
        return e.error;
    }
    return noErr;
}

OSStatus HTMLURLToFSSpecCallback(
    const char* rootURL, const char* linkURL, FSSpec* spec, URLSourceType kind, void* refCon)
{
    return static_cast<CHTMLPane*>(refCon)->URLToFSSpec(rootURL, linkURL, spec, kind);
}

} // namespace

CHTMLPane::~CHTMLPane()
{
    // The renderer goes while the pane its callbacks point to still exists. This call also resizes
    // both handles, so they can be disposed only after it.
    CloseContent();
    if (index)
        DisposeHandle(index);
    if (strings)
        DisposeHandle(strings);
}

void CHTMLGarbage::FreeMemory(Size bytes) { HRFreeMemory(bytes); }

CHTMLGarbage& CHTMLGarbage::Get()
{
    static CHTMLGarbage garbage;
    return garbage;
}

void CHTMLPane::InitHTMLPane(
    CView* enclosure, CBureaucrat* supervisor, short w, short h, long hE, long vE, uint8_t hS, uint8_t vS)
{
    CHTMLGarbage::Get();
    InitMediaPane(enclosure, supervisor, w, h, hE, vE, hS, vS);
    hasContextMenu = true; // the history pop-up
    index = NewHandle(0);
    strings = NewHandle(0);
    RaiseOnNil(index);
    RaiseOnNil(strings);
    EmptyHistory();
}

// Shrinks the blocks but keeps the handles for the next NoteNewURL. With the index at -1 the next
// entry lands in slot 0, and the zero capacities make both blocks grow before anything is written.
void CHTMLPane::EmptyHistory()
{
    if (index)
        SetHandleSize(index, 0);
    if (strings)
        SetHandleSize(strings, 0);
    historyCount = 0;
    historyIndex = -1;
    indexCapacity = 0;
    stringCapacity = 0;
    stringBytesUsed = 0;
}

// The renderer works in window coordinates and does not follow the pane by itself, so this is
// repeated after a resize and before each draw and click.
void CHTMLPane::SetRenderingRect()
{
    if (!renderer)
        return;
    Rect32 f;
    GetFrameRect(f);
    Rect r;
    FrameToWindowRect(f, r);
    HRSetRenderingRect(renderer, &r);
}

void CHTMLPane::LoadFile(const CFileRef& file)
{
    CloseContent();
    anchored = false;
    FSSpec spec;
    RaiseOnOSErr(file.GetFSSpec(&spec));
    RaiseOnOSErr(HRNewReference(&renderer, kHRRendererHTML32Type, GetMacPort()));
    SetRenderingRect();
    // The callbacks are registered before HRGoToFile, whose first flag asks for a history entry:
    // the page's own URL then reaches NoteNewURL and becomes entry 0.
    HRRegisterNewURLUPP(HTMLNewURLCallback, renderer, this);
    HRRegisterURLToFSSpecUPP(HTMLURLToFSSpecCallback, renderer, this);
    HRSetGrowboxCutout(renderer, false);
    HRSetScrollbarState(renderer, kHRScrollbarsOwner, kHRScrollbarsOwner);
    RaiseOnOSErr(HRGoToFile(renderer, &spec, true, false));
    ApplyZoom();
}

void CHTMLPane::NoteNewURL(const char* url, const char* targetFrame, bool addToHistory)
{
    // A named target frame or a URL with a # leaves scrolling to the renderer. The flag is set
    // before ApplyZoom because GetScaledBounds reads it, and this happens for URLs that stay out
    // of the history too.
    anchored = (targetFrame && *targetFrame) || (url && std::strchr(url, '#'));
    ApplyZoom();
    InvalidateFrame();
    if (!addToHistory || !url)
        return;
    // The new entry follows the current one; the entries after it are dropped.
    long slot = historyIndex + 1;
    // With entries at offsets 0, 20 and 45 and the first one current, the slot is 1 and the new
    // URL is written from byte 20, over the dropped strings. At the end of the list it goes after
    // the last byte used.
    long offset = slot < historyCount ? reinterpret_cast<int32_t*>(*index)[slot] : stringBytesUsed;
    if (slot >= indexCapacity) {
        SetHandleSizeOrThrow(index, Size((indexCapacity + kIndexGrowth) * sizeof(int32_t)));
        // Raised only once the resize has succeeded, so an exception leaves the entries and the
        // capacity in agreement.
        indexCapacity += kIndexGrowth;
    }
    long length = long(std::strlen(url)) + 1;
    if (offset + length > stringCapacity) {
        SetHandleSizeOrThrow(strings, Size(offset + length + kStringGrowth));
        stringCapacity = offset + length + kStringGrowth;
    }
    // The handles are dereferenced after both resizes, which may move their blocks. The length
    // includes the closing NUL that HistoryURL relies on.
    std::memcpy(*strings + offset, url, size_t(length));
    reinterpret_cast<int32_t*>(*index)[slot] = int32_t(offset);
    stringBytesUsed = offset + length;
    historyIndex = slot;
    historyCount = slot + 1;
}

OSStatus CHTMLPane::URLToFSSpec(const char* rootURL, const char* linkURL, FSSpec* spec, URLSourceType kind)
{
    // Other kinds leave the flag as it was. The scroll bars follow at the next ApplyZoom.
    if (kind == kHRLookingForHTMLSource)
        anchored = false;
    else if (kind == kHRLookingForFrame)
        anchored = true;
    return HRUtilGetFSSpecFromURL(rootURL, linkURL, spec);
}

std::string CHTMLPane::HistoryURL(long i) const
{
    if (i < 0 || i >= historyCount)
        return {};
    return std::string(*strings + reinterpret_cast<int32_t*>(*index)[i]);
}

void CHTMLPane::GoInHistory(int step)
{
    long target = historyIndex + step;
    if (!renderer || target < 0 || target >= historyCount)
        return;
    std::string url = HistoryURL(target);
    // The index moves before the call; as the URL is not to be added, NoteNewURL leaves the
    // entries alone. From entry 2 a step of -1 asks for entry 1, and on failure the index returns
    // to 2 before the error is raised.
    historyIndex = target;
    OSStatus err = HRGoToURL(renderer, url.c_str(), false, true);
    if (err != noErr) {
        historyIndex -= step;
        RaiseOnOSErr(OSErr(err));
    }
}

void CHTMLPane::CloseContent()
{
    if (renderer) {
        // Both callbacks hold a pointer to this pane, so they are withdrawn before the renderer
        // goes.
        HRUnregisterNewURLUPP(renderer);
        HRUnregisterURLToFSSpecUPP(renderer);
        HRDisposeReference(renderer);
        renderer = nullptr;
    }
    EmptyHistory();
}

// The scale is ignored, as a page is shown at one size. An anchored page reports an empty
// rectangle, which leaves the pane nothing to scroll while the renderer runs its own scroll bars.
void CHTMLPane::GetScaledBounds(Rect& r, double)
{
    r = Rect {};
    if (!renderer)
        return;
    if (anchored) {
        HRSetScrollbarState(renderer, kHRScrollbarsRenderer, kHRScrollbarsRenderer);
        return;
    }
    HRSetScrollbarState(renderer, kHRScrollbarsOwner, kHRScrollbarsOwner);
    Point size;
    HRGetRenderedImageSize(renderer, &size);
    r = Rect { 0, 0, size.v, size.h };
}

void CHTMLPane::FollowEnclosureResize(const Rect& delta)
{
    CMediaPane::FollowEnclosureResize(delta);
    SetRenderingRect();
}

void CHTMLPane::DrawIfVisible(const Rect* area)
{
    if (!renderer || !area)
        return;
    // The area in window coordinates.
    short h = 0, v = 0;
    GetPortOrigin(h, v);
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, area);
    OffsetRgn(rgn, short(-h), short(-v));
    SetRenderingRect();
    if (!anchored) {
        // The position is in scroll units; multiplied by the scales it gives the pixels the
        // renderer expects.
        Point at { short(position.v * vScale), short(position.h * hScale) };
        HRScrollToLocation(renderer, &at);
    }
    HRDraw(renderer, rgn);
    DisposeRgn(rgn);
}

void CHTMLPane::MakeActive()
{
    CMediaPane::MakeActive();
    if (renderer)
        HRActivate(renderer);
}

void CHTMLPane::MakeInactive()
{
    CMediaPane::MakeInactive();
    if (renderer)
        HRDeactivate(renderer);
}

void CHTMLPane::SetDefaultCursor(Point where, RgnHandle region)
{
    if (!renderer || (GetCurrentKeyModifiers() & (cmdKey | controlKey))) {
        CMediaPane::SetDefaultCursor(where, region);
        return;
    }
    // The pointing hand while the renderer is over a link (it follows the mouse's moves).
    if (qb::html::OverLink(renderer))
        SetThemeCursor(kThemePointingHandCursor);
    else
        InitCursor();
}

bool CHTMLPane::HandleEventForPane(EventRecord* event)
{
    if (!renderer || !event)
        return false;
    // Declined here so that normal dispatch brings the click to HandleClickEvent.
    if (event->what == mouseDown)
        return false;
    // With command or control down the renderer gets no idle time, matching SetDefaultCursor,
    // which then leaves the cursor to the base class.
    if (event->what == nullEvent && (event->modifiers & (cmdKey | controlKey)))
        return false;
    return HRIsHREvent(renderer, event);
}

void CHTMLPane::HandleClickEvent(MouseInfo* info)
{
    if (!renderer)
        return;
    bool control = (info->modifiers & controlKey) != 0;
    // As CanZoom is false here, the base class goes straight to hand scrolling.
    if (info->button == 1 && (info->modifiers & cmdKey)) {
        CMediaPane::HandleClickEvent(info);
        return;
    }
    if (info->button == 1 && !control) {
        // The renderer finds the link under the mouse from its own rectangle and scroll position,
        // so both are brought up to date first.
        SetRenderingRect();
        if (!anchored) {
            Point at { short(position.v * vScale), short(position.h * hScale) };
            HRScrollToLocation(renderer, &at);
        }
        if (qb::html::ClickAt(renderer, PortToWindowPoint(info->where)))
            return;
        if (WaitForMouseHold(true))
            PopUpHistoryMenu(info->where);
        return;
    }
    PopUpHistoryMenu(info->where);
}

void CHTMLPane::PopUpHistoryMenu(Point where)
{
    if (!gMenuBar)
        return;
    if (!gMenuBar->GetMenuRef(kHistoryMenuID))
        gMenuBar->AddMenu(kHistoryMenuID, false, 0, true);
    MenuRef menu = gMenuBar->GetMenuRef(kHistoryMenuID);
    if (!menu)
        return;
    // With three entries and index 1 both commands are enabled; at index 0 only forward is, and at
    // index 2 only back.
    if (historyIndex >= 1)
        gMenuBar->EnableCommand(cmdHistoryBack);
    else
        gMenuBar->DisableCommand(cmdHistoryBack);
    if (historyIndex < historyCount - 1)
        gMenuBar->EnableCommand(cmdHistoryForward);
    else
        gMenuBar->DisableCommand(cmdHistoryForward);
    Point global = PortToGlobalPoint(where);
    short item = 0;
    PopUpAt(menu, global, &item);
    long command = item ? gMenuBar->CommandForItem(kHistoryMenuID, item) : 0;
    if (command == cmdHistoryBack)
        GoInHistory(-1);
    else if (command == cmdHistoryForward)
        GoInHistory(+1);
}
