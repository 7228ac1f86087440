// HTML references: a litehtml document per reference, drawn into its port, with link clicks.
#include "platform/html/html.h"

#include "platform/html/local_files.h"
#include "platform/html/page_container.h"
#include "platform/url/url.h"
#include "platform/windows/windows.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <set>

// Shows local HTML pages inside a rectangle of a port, keeping one record per reference with its
// page, scroll position and callbacks. A page comes in through LoadPath, which builds the
// document, lays it out, scrolls to a fragment and announces the URL; HRDraw and the event calls
// then work on that document. The rendering rectangle is in window coordinates, and scroll is
// added to reach document coordinates. The document uses the container, so it must be destroyed
// first, which the member order also ensures.
struct HRReferenceRecord {
    GrafPtr port = nullptr;
    Rect rendering {};
    Point scroll {};
    short hState = kHRScrollbarsOwner, vState = kHRScrollbarsOwner;
    bool active = false;
    std::unique_ptr<qb::html::PageContainer> container;
    litehtml::document::ptr doc;
    std::string url;
    int laidOutWidth = -1;
    HRNewURLProcPtr newURL = nullptr;
    void* newURLData = nullptr;
    HRURLToFSSpecProcPtr toSpec = nullptr;
    void* toSpecData = nullptr;
    bool linkClicked = false;
    std::string clickedLink; // followed once the document is done with the click
};

namespace {

// 16 MiB, handed to ReadLocalFile as the size limit for a page.
constexpr size_t kMaxPageBytes = 16u << 20;
// The live references: disposal checks membership here, and HRFreeMemory walks the set.
std::set<HRReferenceRecord*> gReferences;

// The default styles, read once for every page.
litehtml::context& Context()
{
    // Never deleted, so the context cannot be destroyed at exit before a document that still
    // points to it.
    static litehtml::context* context = [] {
        auto* c = new litehtml::context;
        c->load_master_stylesheet(qb::html::DefaultStyleSheet());
        return c;
    }();
    return *context;
}

int Width(const Rect& r) { return std::max(0, r.right - r.left); }
int Height(const Rect& r) { return std::max(0, r.bottom - r.top); }

// Safe to repeat before anything that needs positions: the costly render runs only when the width
// has changed, while a new height just updates the client size.
void LayOut(HRReference ref)
{
    if (!ref->doc)
        return;
    ref->container->SetClientSize(Width(ref->rendering), Height(ref->rendering));
    if (ref->laidOutWidth != Width(ref->rendering)) {
        ref->laidOutWidth = Width(ref->rendering);
        // An empty rectangle is still laid out, at a width of 1.
        ref->doc->render(std::max(1, ref->laidOutWidth));
    }
}

// Scrolls to the element named by the URL's "#" part, when there is one.
void ScrollToFragment(HRReference ref, const std::string& fragment)
{
    if (!ref->doc || fragment.empty())
        return;
    for (const char* attr : { "id", "name" }) {
        std::string sel = std::string("[") + attr + "=\"";
        // Quotes and backslashes are dropped so the fragment cannot end the quoted value early:
        // sec"2 becomes [id="sec2"].
        for (char c : fragment)
            if (c != '"' && c != '\\')
                sel += c;
        sel += "\"]";
        if (auto el = ref->doc->root()->select_one(sel)) {
            litehtml::position p = el->get_placement();
            // Placement is only meaningful after layout, so LayOut must have run. The limit of
            // 32000 keeps the value within a short.
            ref->scroll.v = short(std::clamp(p.y, 0, 32000));
            ref->scroll.h = 0;
            return;
        }
    }
}

// Called after the URL and scroll position are set, so the callback sees the new state. The title
// argument is an empty string.
void Announce(HRReference ref, Boolean addToHistory)
{
    if (ref->newURL)
        ref->newURL(ref->url.c_str(), "", addToHistory, ref->newURLData);
}

OSStatus LoadPath(HRReference ref, const std::string& path, const std::string& fragment, Boolean addToHistory)
{
    std::string text;
    // Reading and URL building come before the old document is dropped, so a failure leaves the
    // current page on show.
    if (!qb::html::ReadLocalFile(path, text, kMaxPageBytes))
        return fnfErr;
    std::string url = qb::html::FileURL(path);
    if (url.empty())
        return fnfErr;
    if (!fragment.empty())
        url += "#" + fragment;
    // The old document goes before its images are freed and the container is pointed at the new
    // page.
    ref->doc.reset();
    ref->container->FreeImages();
    ref->container->SetPage(qb::html::WithoutFragment(url), qb::html::FolderOf(path));
    ref->container->SetClientSize(Width(ref->rendering), Height(ref->rendering));
    ref->doc = litehtml::document::createFromString(text.c_str(), ref->container.get(), &Context());
    ref->url = url;
    // No width is negative, so -1 forces LayOut to render the new document.
    ref->laidOutWidth = -1;
    ref->scroll = Point {};
    LayOut(ref);
    ScrollToFragment(ref, fragment);
    Announce(ref, addToHistory);
    return noErr;
}

// A clicked link: a local HTML file is shown, anything else goes to URL launching.
void FollowLink(HRReference ref, const std::string href)
{
    std::string fragment = qb::html::FragmentOf(href);
    // A link within the current page only scrolls, without reloading. It is announced even if no
    // element matches the fragment.
    if (qb::html::WithoutFragment(href) == qb::html::WithoutFragment(ref->url) && !fragment.empty()) {
        ref->url = qb::html::WithoutFragment(ref->url) + "#" + fragment;
        ScrollToFragment(ref, fragment);
        Announce(ref, true);
        return;
    }
    std::string path = qb::html::LocalPath(href);
    if (!path.empty() && qb::html::IsHTMLFile(path)) {
        // The registered callback has the last word on which file is opened; an error from it
        // drops the link without a message.
        if (ref->toSpec) {
            FSSpec spec;
            if (ref->toSpec(ref->url.c_str(), href.c_str(), &spec, kHRLookingForHTMLSource, ref->toSpecData)
                    != noErr
                || qb::files::PathOf(spec, path) != noErr)
                return;
        }
        LoadPath(ref, path, fragment, true);
        return;
    }
    qb::url::LaunchURL(href);
}

// The window point of a global point, for the reference's port.
bool WindowPoint(HRReference ref, Point global, Point& local)
{
    WindowRef w = nullptr;
    if (FindWindow(global, &w) != inContent || !w || GrafPtr(GetWindowPort(w)) != ref->port)
        return false;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(ref->port);
    Rect b;
    GetPortBounds(CGrafPtr(ref->port), &b);
    // With the origin at 0,0, GlobalToLocal yields window coordinates, the ones rendering uses.
    // The port's own origin is put back afterwards.
    SetOrigin(0, 0);
    local = global;
    GlobalToLocal(&local);
    SetOrigin(b.left, b.top);
    SetPort(saved);
    return true;
}

// Right and bottom edges are outside, so an empty rectangle contains no point.
bool InRendering(HRReference ref, Point p)
{
    const Rect& r = ref->rendering;
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

} // namespace

OSStatus HRNewReference(HRReference* ref, OSType rendererType, GrafPtr port)
{
    if (!ref)
        return paramErr;
    *ref = nullptr;
    if (rendererType != kHRRendererHTML32Type || !port)
        return paramErr;
    auto* r = new HRReferenceRecord;
    r->port = port;
    r->container = std::make_unique<qb::html::PageContainer>(port);
    // The callback only records the link. Following it here could replace the document while it is
    // still handling the click; ClickAt does that afterwards.
    r->container->SetOnAnchorClick([r](const std::string& href) {
        r->linkClicked = true;
        r->clickedLink = href;
    });
    gReferences.insert(r);
    *ref = r;
    return noErr;
}

OSStatus HRDisposeReference(HRReference ref)
{
    // The pointer is looked up before it is used, so null or an already disposed reference gives
    // paramErr.
    if (!gReferences.erase(ref))
        return paramErr;
    ref->doc.reset();
    delete ref;
    return noErr;
}

// Lays the page out again if there is one; the scroll position is kept as it is.
OSStatus HRSetRenderingRect(HRReference ref, const Rect* r)
{
    if (!ref || !r)
        return paramErr;
    ref->rendering = *r;
    LayOut(ref);
    return noErr;
}

// The cutout flag is ignored; only the reference is checked.
OSStatus HRSetGrowboxCutout(HRReference ref, Boolean) { return ref ? noErr : paramErr; }

OSStatus HRSetScrollbarState(HRReference ref, short hState, short vState)
{
    if (!ref)
        return paramErr;
    ref->hState = hState;
    ref->vState = vState;
    return noErr;
}

OSStatus HRGoToFile(HRReference ref, const FSSpec* file, Boolean addToHistory, Boolean)
{
    if (!ref || !file)
        return paramErr;
    std::string path;
    if (qb::files::PathOf(*file, path) != noErr)
        return fnfErr;
    return LoadPath(ref, path, "", addToHistory);
}

OSStatus HRGoToURL(HRReference ref, const char* url, Boolean addToHistory, Boolean)
{
    if (!ref || !url)
        return paramErr;
    std::string path = qb::html::LocalPath(url);
    // Only local HTML files are shown here; for other URLs the caller gets an error and nothing is
    // launched.
    if (path.empty() || !qb::html::IsHTMLFile(path))
        return hrURLNotHandledErr;
    return LoadPath(ref, path, qb::html::FragmentOf(url), addToHistory);
}

// Without a page the size is 0 by 0 and the call still succeeds. Each side is capped at 32000 to
// fit a Point.
OSStatus HRGetRenderedImageSize(HRReference ref, Point* size)
{
    if (!ref || !size)
        return paramErr;
    *size = Point {};
    if (ref->doc) {
        LayOut(ref);
        size->h = short(std::clamp(ref->doc->width(), 0, 32000));
        size->v = short(std::clamp(ref->doc->height(), 0, 32000));
    }
    return noErr;
}

// The location is stored unclamped and nothing is redrawn.
OSStatus HRScrollToLocation(HRReference ref, Point* location)
{
    if (!ref || !location)
        return paramErr;
    ref->scroll = *location;
    return noErr;
}

OSStatus HRDraw(HRReference ref, RgnHandle updateRgn)
{
    if (!ref)
        return paramErr;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(ref->port);
    Rect portBounds;
    GetPortBounds(CGrafPtr(ref->port), &portBounds);
    RgnHandle oldClip = NewRgn(), clip = NewRgn();
    // The old clip is read under the port's own origin, so it is put back only after that origin
    // is restored.
    GetClip(oldClip);
    RectRgn(clip, &ref->rendering);
    if (updateRgn)
        SectRgn(clip, updateRgn, clip);
    // Rendering is in window coordinates, so drawing happens with the origin at 0,0.
    SetOrigin(0, 0);
    SetClip(clip);
    Rect area;
    GetRegionBounds(clip, &area);
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBForeColor(&white);
    // Clears just the clipped area, which also leaves a blank white area when no page is loaded.
    PaintRect(&area);
    ForeColor(blackColor);
    if (ref->doc) {
        LayOut(ref);
        litehtml::position c(area.left, area.top, area.right - area.left, area.bottom - area.top);
        int x = ref->hState == kHRScrollbarsRenderer ? 0 : ref->scroll.h;
        int y = ref->scroll.v;
        // Scrolling shifts the document the other way: with the rectangle's top at 50 and a scroll
        // of 200, it is drawn from -150.
        ref->doc->draw(0, ref->rendering.left - x, ref->rendering.top - y, &c);
    }
    SetOrigin(portBounds.left, portBounds.top);
    SetClip(oldClip);
    DisposeRgn(clip);
    DisposeRgn(oldClip);
    SetPort(saved);
    return noErr;
}

OSStatus HRActivate(HRReference ref)
{
    if (!ref)
        return paramErr;
    ref->active = true;
    return noErr;
}

OSStatus HRDeactivate(HRReference ref)
{
    if (!ref)
        return paramErr;
    ref->active = false;
    return noErr;
}

// While the reference scrolls itself, the arrow and page keys move it.
bool ScrollByKey(HRReference ref, const EventRecord* e)
{
    // The caller has already made sure there is a document, which is used below without a check.
    if (ref->vState != kHRScrollbarsRenderer || !ref->active)
        return false;
    uint8_t c = uint8_t(e->message & 0xFF), code = uint8_t((e->message >> 8) & 0xFF);
    // A page step keeps 16 pixels in view: a height of 300 moves by 284.
    int page = std::max(1, Height(ref->rendering) - 16);
    int v = ref->scroll.v;
    if (c == 30)
        v -= 16;
    else if (c == 31)
        v += 16;
    else if (code == 116)
        v -= page;
    else if (code == 121)
        v += page;
    else if (code == 115)
        v = 0;
    else if (code == 119)
        v = INT_MAX / 2;
    else
        return false;
    LayOut(ref);
    // The last position shows the document's end at the bottom: 1000 pixels in a height of 300
    // scroll to 700 at most, and a shorter document stays at 0. The oversized jump above relies on
    // this clamp.
    int most = std::max(0, ref->doc->height() - Height(ref->rendering));
    ref->scroll.v = short(std::clamp(v, 0, std::min(most, 32000)));
    if (WindowRef w = GetWindowFromPort(CGrafPtr(ref->port))) {
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPort(ref->port);
        Rect b;
        GetPortBounds(CGrafPtr(ref->port), &b);
        Rect r = ref->rendering;
        OffsetRect(&r, b.left, b.top); // window coordinates to the port's
        InvalWindowRect(w, &r);
        SetPort(saved);
    }
    return true;
}

Boolean HRIsHREvent(HRReference ref, const EventRecord* e)
{
    if (!ref || !e || !ref->doc)
        return false;
    if (e->what == keyDown || e->what == autoKey)
        return ScrollByKey(ref, e);
    // Null events count as movement, so hover state keeps up between real mouse events.
    bool moved = e->what == nullEvent || (e->what == osEvt && ((e->message >> 24) & 0xFF) == 0xFA);
    if (e->what != mouseDown && !moved)
        return false;
    Point local;
    if (!WindowPoint(ref, e->where, local) || !InRendering(ref, local))
        return false;
    int cx = local.h - ref->rendering.left, cy = local.v - ref->rendering.top;
    int x = cx + ref->scroll.h, y = cy + ref->scroll.v;
    litehtml::position::vector boxes;
    if (moved) {
        // Updates hover and cursor state but returns false, leaving the event to the caller.
        ref->doc->on_mouse_over(x, y, cx, cy, boxes);
        return false;
    }
    return qb::html::ClickAt(ref, local);
}

// Frees images of every reference, whatever size was asked for, and returns the total capped to
// fit the result.
SInt32 HRFreeMemory(Size)
{
    size_t bytes = 0;
    for (HRReference r : gReferences)
        bytes += r->container->FreeImages();
    return SInt32(std::min<size_t>(bytes, 0x7FFFFFFF));
}

OSStatus HRRegisterNewURLUPP(HRNewURLProcPtr proc, HRReference ref, void* refCon)
{
    if (!ref)
        return paramErr;
    ref->newURL = proc;
    ref->newURLData = refCon;
    return noErr;
}

OSStatus HRUnregisterNewURLUPP(HRReference ref) { return HRRegisterNewURLUPP(nullptr, ref, nullptr); }

OSStatus HRRegisterURLToFSSpecUPP(HRURLToFSSpecProcPtr proc, HRReference ref, void* refCon)
{
    if (!ref)
        return paramErr;
    ref->toSpec = proc;
    ref->toSpecData = refCon;
    return noErr;
}

OSStatus HRUnregisterURLToFSSpecUPP(HRReference ref)
{
    return HRRegisterURLToFSSpecUPP(nullptr, ref, nullptr);
}

OSStatus HRUtilGetFSSpecFromURL(const char* rootURL, const char* linkURL, FSSpec* file)
{
    if (!linkURL || !file)
        return paramErr;
    std::string path = qb::html::LocalPath(qb::html::ResolveURL(rootURL ? rootURL : "", linkURL));
    if (path.empty())
        return fnfErr;
    return qb::files::MakeFSSpec(path, *file);
}

namespace qb::html {

std::string CurrentURL(HRReference ref) { return ref ? ref->url : std::string(); }

// Uses the first link whose text contains the given text. The result is in window coordinates,
// ready for ClickAt.
bool FindLink(HRReference ref, const std::string& text, Point& where)
{
    if (!ref || !ref->doc)
        return false;
    LayOut(ref);
    for (const auto& el : ref->doc->root()->select_all(std::string("a"))) {
        litehtml::tstring t;
        el->get_text(t);
        if (t.find(text) == std::string::npos)
            continue;
        // Aims at mid-height and at most 4 pixels in: a width of 60 gives 4, a width of 6 gives 3.
        litehtml::position p = el->get_placement();
        where.h = short(ref->rendering.left - ref->scroll.h + p.x + std::min(p.width / 2, 4));
        where.v = short(ref->rendering.top - ref->scroll.v + p.y + p.height / 2);
        return true;
    }
    return false;
}

bool ClickAt(HRReference ref, Point where)
{
    if (!ref || !ref->doc || !InRendering(ref, where))
        return false;
    // The document needs both forms: with the top at 50, a click at 80 and a scroll of 200, cy is
    // 30 and y is 230.
    int cx = where.h - ref->rendering.left, cy = where.v - ref->rendering.top;
    int x = cx + ref->scroll.h, y = cy + ref->scroll.v;
    litehtml::position::vector boxes;
    // Cleared first, so an earlier click cannot be taken for this one.
    ref->linkClicked = false;
    ref->clickedLink.clear();
    ref->doc->on_lbutton_down(x, y, cx, cy, boxes);
    ref->doc->on_lbutton_up(x, y, cx, cy, boxes);
    if (ref->linkClicked)
        FollowLink(ref, ref->clickedLink);
    return ref->linkClicked;
}

Point ScrollLocation(HRReference ref) { return ref ? ref->scroll : Point {}; }

bool OverLink(HRReference ref) { return ref && ref->container->Cursor() == "pointer"; }

} // namespace qb::html
