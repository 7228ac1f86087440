// Drags over the system text object: text flavors are accepted by editable objects; the view
// shows the drag highlight while a drag is over it, and a drop inserts the text where the
// pointer is (one undoable step). Password objects take no drops.
#include "platform/drag/drag.h"
#include "platform/text/utf.h"
#include "platform/textedit/txn_internal.h"

#include <string>
#include <vector>

namespace {

using qb::txn::Object;

// The text of every item that has some, in item order; false when none has.
bool DraggedText(DragRef drag, std::string* out)
{
    UInt16 count = 0;
    if (CountDragItems(drag, &count) != noErr)
        return false;
    bool any = false;
    for (UInt16 i = 1; i <= count; ++i) {
        DragItemRef item = 0;
        if (GetDragItemReferenceNumber(drag, i, &item) != noErr)
            continue;
        Size size = 0;
        if (GetFlavorDataSize(drag, item, kTXNTextData, &size) == noErr) {
            std::string bytes(static_cast<size_t>(size), '\0');
            if (GetFlavorData(drag, item, kTXNTextData, bytes.data(), &size, 0) == noErr) {
                bytes.resize(size_t(size));
                if (out)
                    *out += bytes;
                any = true;
            }
        } else if (GetFlavorDataSize(drag, item, kTXNUnicodeTextData, &size) == noErr) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            if (GetFlavorData(drag, item, kTXNUnicodeTextData, bytes.data(), &size, 0) == noErr) {
                std::u16string u(reinterpret_cast<const UniChar*>(bytes.data()), size_t(size) / 2);
                if (out)
                    *out += qb::text::UTF16ToRoman(u);
                any = true;
            }
        }
    }
    return any;
}

bool Accepts(Object& o, DragRef drag)
{
    return !o.readOnly && !qb::textedit::EchoChar(o.te) && DraggedText(drag, nullptr);
}

// The pointer in the object's port; false when it is outside the view.
bool PointerInView(Object& o, DragRef drag, Point* local)
{
    Point mouse;
    if (GetDragMouse(drag, &mouse, nullptr) != noErr)
        return false;
    GlobalToLocal(&mouse);
    *local = mouse;
    return PtInRect(mouse, &o.view);
}

void Hilite(Object& o, DragRef drag, bool show)
{
    if (show == o.dropHilite)
        return;
    o.dropHilite = show;
    if (!show) {
        HideDragHilite(drag);
        return;
    }
    RgnHandle r = NewRgn();
    RectRgn(r, &o.view);
    ShowDragHilite(drag, r, true);
    DisposeRgn(r);
}

} // namespace

OSErr TXNDragTracker(
    TXNObject o, TXNFrameID, DragTrackingMessage message, WindowRef, DragReference drag, Boolean)
{
    if (!o || !drag)
        return paramErr;
    if (!Accepts(*o, drag))
        return dragNotAcceptedErr;
    qb::txn::Focus focus(*o);
    Point local;
    switch (message) {
    case kDragTrackingEnterWindow:
    case kDragTrackingInWindow:
        Hilite(*o, drag, PointerInView(*o, drag, &local));
        break;
    case kDragTrackingLeaveWindow:
    case kDragTrackingLeaveHandler:
        Hilite(*o, drag, false);
        break;
    default:
        break;
    }
    return noErr;
}

OSErr TXNDragReceiver(TXNObject o, TXNFrameID, WindowRef, DragReference drag, Boolean)
{
    if (!o || !drag)
        return paramErr;
    std::string text;
    if (o->readOnly || qb::textedit::EchoChar(o->te) || !DraggedText(drag, &text))
        return dragNotAcceptedErr;
    qb::txn::Focus focus(*o);
    Hilite(*o, drag, false);
    if (o->singleLine)
        for (char& c : text)
            if (c == '\r')
                c = ' ';
    TERec& te = **o->te;
    if (long(te.teLength) + long(text.size()) > qb::textedit::kMaxLength)
        return dragNotAcceptedErr;
    Point local;
    long at = PointerInView(*o, drag, &local) ? TEGetOffset(local, o->te) : te.selStart;
    qb::txn::Snapshot before = qb::txn::Take(*o);
    TESetSelect(at, at, o->te);
    TEInsert(text.data(), long(text.size()), o->te);
    TESetSelect(at, at + long(text.size()), o->te);
    qb::txn::RecordStep(*o, kTXNDropAction, before);
    return noErr;
}
