// The window's side of scripting: the class "cwin" with its properties, the events it takes
// itself, and the recording of the user's moves, resizes, zooms and closes as Apple events.
#include "framework/AppleEvent.h"
#include "framework/Application.h"
#include "framework/DescUtilities.h"
#include "framework/Director.h"
#include "framework/Exceptions.h"
#include "framework/Property.h"
#include "platform/base/byteio.h"
#include "views/Desktop.h"
#include "views/Window.h"

#include <algorithm>

namespace {

constexpr DescType kPropPosition = FourCC("ppos");
constexpr DescType kPropBounds = FourCC("pbnd");
constexpr DescType kPropZoomed = FourCC("pzum");

// The value type of each property the window resolves itself (not "pidx" and "pnam", which
// are the base's).
bool WindowPropertyType(DescType property, DescType* type)
{
    // GetElementToken puts this type into the token of the property. For any other code the result
    // is false and *type is left as it was.
    switch (property) {
    case FourCC("hclb"):
    case FourCC("isfl"):
    case FourCC("iszm"):
    case FourCC("pmod"):
    case FourCC("prsz"):
    case FourCC("ptit"):
    case FourCC("pvis"):
    case kPropZoomed:
    case FourCC("imod"):
        *type = typeBoolean;
        return true;
    case kPropBounds:
        *type = typeQDRectangle;
        return true;
    case kPropPosition:
        *type = typeQDPoint;
        return true;
    case FourCC("sele"):
        *type = typeObjectSpecifier;
        return true;
    default:
        return false;
    }
}

// Searches the whole tree below root, depth first. The root itself does not count as one of its
// own views, and list positions start at 1.
bool IsViewOf(CView* root, CBureaucrat* candidate)
{
    CList<CView>* subviews = root->GetSubviews();
    for (long i = 1; subviews && i <= subviews->GetNumItems(); ++i) {
        CView* sub = subviews->ItemAt(i);
        if (sub == candidate || IsViewOf(sub, candidate))
            return true;
    }
    return false;
}

std::vector<uint8_t> PointBytes(Point p)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    // Vertical comes first, as in a QuickDraw Point: a window at left 30, top 50 is written as 50,
    // 30.
    w.s16(p.v);
    w.s16(p.h);
    return bytes;
}

std::vector<uint8_t> RectBytes(const Rect& r)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    w.s16(r.top);
    w.s16(r.left);
    w.s16(r.bottom);
    w.s16(r.right);
    return bytes;
}

} // namespace

// ---- Recording the user's actions ----

bool CWindow::RecordsActions()
{
    // All four conditions must hold. When one fails, the callers below still carry out the user's
    // action, but send no Apple event for it.
    return gApplication && gApplication->RoutesThroughAppleEvents() && !IsFloating() && !IsModal();
}

void CWindow::MoveRecorded(EventRecord* event)
{
    // The drag is carried out first and the final position is then sent with kAEDontExecute. The
    // event is there to be recorded; executing it would move the window again.
    RecordedDrag(event);
    if (!RecordsActions())
        return;
    Rect content;
    GetContentRectGlobal(content);
    auto bytes = PointBytes(Point { content.top, content.left });
    SendSetProperty(kPropPosition, typeQDPoint, bytes.data(), long(bytes.size()), kAEDontExecute);
}

void CWindow::ResizeRecorded(EventRecord* event)
{
    // As with a move, the size is changed directly and only the result is sent. The whole content
    // rectangle goes out, position included, in global coordinates.
    Grow(event);
    if (!RecordsActions())
        return;
    Rect content;
    GetContentRectGlobal(content);
    auto bytes = RectBytes(content);
    SendSetProperty(kPropBounds, typeQDRectangle, bytes.data(), long(bytes.size()), kAEDontExecute);
}

void CWindow::ZoomRecorded(short part)
{
    // Unlike moves and resizes, a recorded zoom is not done here. The event is executed, comes
    // back through SetProperty and calls Zoom there, so calling it here as well would zoom twice.
    if (!RecordsActions()) {
        Zoom(part);
        return;
    }
    // inZoomIn becomes false and any other part true; SetProperty turns the value back into a
    // part.
    uint8_t zoomOut = part != inZoomIn ? 1 : 0;
    SendSetProperty(kPropZoomed, typeBoolean, &zoomOut, 1, 0); // handling the event zooms
}

void CWindow::Close()
{
    // When recording, the close event returns to this window through HandleAppleEvent and on to
    // HandleCloseEvent. Otherwise the window closes at once, without an event.
    if (RecordsActions())
        SendToSelf(kAECoreSuite, kAEClose, true, 0);
    else
        CloseDirectly();
}

// ---- Events ----

void CWindow::HandleAppleEvent(CAppleEvent* event, AEDesc* result)
{
    if (event->GetEventClass() == kAECoreSuite) {
        if (event->GetEventID() == kAEClose)
            return HandleCloseEvent(event);
        // Asking for the data of the window itself yields a reference to it. The values of its
        // properties come through GetProperty.
        if (event->GetEventID() == kAEGetData)
            return MakeObjectSpecifier(result);
    }
    CAppleEventObject::HandleAppleEvent(event, result);
}

// A window is not duplicated: the event ends without a copy and without an error.
void CWindow::Clone(CAppleEvent*, AEDesc*)
{
    if (auto* director = dynamic_cast<CDirector*>(itsSupervisor))
        director->GetRootOwner();
}

void CWindow::CountElements(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CWindow::Delete(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }

// ---- Properties ----

void CWindow::GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out)
{
    switch (property) {
    case FourCC("hclb"): {
        WindowAttributes attributes = 0;
        GetWindowAttributes(macWindow, &attributes);
        // The close box is read from the toolkit window's current attributes, while "iszm" and
        // "prsz" below go by the stored procID.
        return CreateBooleanDesc(attributes & kWindowCloseBoxAttribute, out);
    }
    case FourCC("isfl"):
        return CreateBooleanDesc(IsFloating(), out);
    case FourCC("iszm"):
        return CreateBooleanDesc(procID == 8, out);
    case FourCC("pmod"):
        return CreateBooleanDesc(IsModal(), out);
    case FourCC("prsz"):
        return CreateBooleanDesc(procID == 0 || procID == 8, out);
    case FourCC("ptit"): {
        Str255 title;
        GetTitle(title);
        // The first byte of a Pascal string is its length, so this is true for any title that is
        // not empty.
        return CreateBooleanDesc(title[0] != 0, out);
    }
    case FourCC("pvis"):
        return CreateBooleanDesc(IsVisible(), out);
    case kPropZoomed: {
        // The state that zooming out gives, so that a window zoomed out reads as zoomed.
        Point ideal = StandardStateSize();
        return CreateBooleanDesc(IsWindowInStandardState(macWindow, &ideal, nullptr), out);
    }
    case kPropBounds: {
        Rect content;
        GetContentRectGlobal(content);
        auto bytes = RectBytes(content);
        return CreateDescOrThrow(typeQDRectangle, bytes.data(), Size(bytes.size()), out);
    }
    case kPropPosition: {
        Rect content;
        GetContentRectGlobal(content);
        auto bytes = PointBytes(Point { content.top, content.left });
        return CreateDescOrThrow(typeQDPoint, bytes.data(), Size(bytes.size()), out);
    }
    case FourCC("sele"): {
        CAppleEventObject* focus = GetFocusObject();
        // GetFocusObject gives null for a window without subviews, without a target of its own, or
        // with a target that is no scripting object. A script then gets the "no user selection"
        // error, not an empty reference.
        if (!focus)
            RaiseError(errAENoUserSelection);
        return focus->MakeObjectSpecifier(out);
    }
    default:
        return CAppleEventObject::GetProperty(property, requestedTypes, out);
    }
}

void CWindow::SetProperty(DescType property, const AEDesc* data)
{
    switch (property) {
    case FourCC("pvis"):
        // A script can neither show nor hide a modal window; the request is refused before the
        // value is even read.
        if (IsModal())
            RaiseEventNotHandled();
        if (GetDescBoolean(data))
            Show();
        else
            Hide();
        return;
    case kPropZoomed:
        // The reverse of the mapping in ZoomRecorded, so a recorded zoom is carried out with the
        // same direction the user chose.
        return Zoom(GetDescBoolean(data) ? inZoomOut : inZoomIn);
    case kPropBounds: {
        Rect r;
        GetDescRect(data, &r);
        // The window is moved first and then sized, without animation. Bounds of top 50, left 30,
        // bottom 250, right 330 become MoveTo(30, 50) and SetSize(300, 200).
        MoveTo(r.left, r.top);
        SetSize(short(r.right - r.left), short(r.bottom - r.top), false);
        return;
    }
    case kPropPosition: {
        Point p;
        GetDescPoint(data, &p);
        MoveTo(p.h, p.v);
        return;
    }
    case FourCC("pidx"):
        // Without a desktop, or when the desktop refuses the index, the script gets an error and
        // not a silent success.
        if (!gDesktop || !gDesktop->SetWindowIndex(this, GetDescLong(data)))
            RaiseEventNotHandled();
        return;
    case FourCC("pnam"): {
        // The name is set on the director that supervises the window, not on the toolkit window
        // here. A window with another kind of supervisor refuses the change.
        auto* director = dynamic_cast<CDirector*>(itsSupervisor);
        if (!director)
            RaiseEventNotHandled();
        Str255 name;
        GetDescPString(data, name, 255);
        director->SetName(name);
        return;
    }
    default:
        // "sele" included: making an object the selection is the business of the objects that
        // can be selected (text ranges); a window alone cannot.
        return CAppleEventObject::SetProperty(property, data);
    }
}

CAppleEventObject* CWindow::GetFocusObject()
{
    if (!CountSubviews())
        return nullptr;
    CBureaucrat* candidate = nullptr;
    // The current target counts only while the application is in front and the target lies in this
    // window. Otherwise the director's remembered target stands in, provided that it belongs to
    // this window; a director may remember a view elsewhere.
    if (gInBackground || !IsViewOf(this, gTarget)) {
        auto* director = dynamic_cast<CDirector*>(itsSupervisor);
        CBureaucrat* remembered = director ? director->GetTargetView() : nullptr;
        if (remembered && IsViewOf(this, remembered))
            candidate = remembered;
    } else {
        candidate = gTarget;
    }
    auto* object = dynamic_cast<CAppleEventObject*>(candidate);
    // The object found is asked in turn, so it can name something more exact than itself. The cast
    // gives null both for no candidate and for one that is not a scripting object.
    return object ? object->GetFocusObject() : nullptr;
}

CAppleEventObject* CWindow::GetContainer() { return ApplicationObject(); }
DescType CWindow::GetClassCode() { return FourCC("cwin"); }
DescType CWindow::GetDefaultType() { return typeObjectSpecifier; }
// The title serves as the element name, so a script that refers to a window by name means its
// title.
void CWindow::GetElementName(Str255 name) { GetTitle(name); }

void CWindow::GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    DescType valueType = 0;
    // The key is read as a property code only when a property is wanted. Codes missing from the
    // table, such as "pidx" and "pnam", go to the base class together with all other kinds of
    // element.
    if (desiredClass == typeProperty && WindowPropertyType(GetTypeCode(keyData), &valueType)) {
        (new CProperty(this, GetTypeCode(keyData), valueType))->MakeTokenDesc(token);
        return;
    }
    CAppleEventObject::GetElementToken(
        desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}
