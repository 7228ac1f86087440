/*
 * Connects the text engine's embedded objects to CEmbeddedObject. InstallObjectHandlersOnInstance
 * registers the callbacks for each kind, and the kinds differ only in how the object is made. A
 * maker finds the pane through the instance's refCon, builds the CEmbeddedObject and stores it in
 * the engine object's refCon for the later callbacks. Exceptions are turned into error codes or
 * dropped at this border, except that a click's error is parked until
 * RaisePendingObjectClickError. The pane's own questions about its selected object go through
 * SelectedObject.
 */
#include "textpanes/ObjectHandlers.h"

#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/base/intlimits.h"
#include "platform/drag/drag.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/cfstring.h"
#include "platform/text/cfurl.h"
#include "textengine/textengine.h"
#include "textpanes/EmbeddedPicture.h"
#include "textpanes/ObjectReference.h"
#include "textpanes/SteText.h"
#include "views/View.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr OSErr kNoObjectMade = -1708;
// InstallObjectHandlersOnInstance picks the maker for each kind by its index here, so a new order
// needs a matching change there.
constexpr OSType kKinds[]
    = { FourCC("KVTO"), FourCC("hfs "), FourCC("furl"), FourCC("PICT"), FourCC("TIFF") };

// The instance's refCon must hold the pane as a CSteText pointer, since the cast checks nothing.
// Null for an object without an owner or a refCon of 0.
CSteText* PaneOfObject(SteObject* object)
{
    SteInstance* inst = object ? object->owner : nullptr;
    return inst ? reinterpret_cast<CSteText*>(inst->refCon) : nullptr;
}

// Gives the engine object its new object, or answers that none could be made.
OSErr Adopt(SteObjectSize* size, SteObject* object, CEmbeddedObject* made)
{
    if (!made)
        return kNoObjectMade;
    object->refCon = reinterpret_cast<uintptr_t>(made);
    try {
        const Point natural = made->GetSize();
        // The engine's sizes are 16 bits wide and are kept from going negative: a height of -5
        // becomes 0.
        size->height = SInt16(std::clamp<int>(natural.v, 0, kMaxSInt16));
        size->width = SInt16(std::clamp<int>(natural.h, 0, kMaxSInt16));
        size->baseline = 0;
    } catch (...) {
        // Cleared together with the delete, so the engine object is not left pointing at freed
        // memory.
        object->refCon = 0;
        delete made;
        return kNoObjectMade;
    }
    return noErr;
}

// Runs a maker with the object's pane and keeps its exceptions out of the engine. A CException
// passes on its own code only when that is negative, so a failure carrying 0 cannot look like
// success.
template <class Make> OSErr Guarded(SteObjectSize* size, SteObject* object, Make make)
{
    CSteText* pane = PaneOfObject(object);
    if (!pane)
        return kNoObjectMade;
    try {
        return Adopt(size, object, make(pane));
    } catch (const CException& e) {
        return e.error < 0 ? e.error : OSErr(kNoObjectMade);
    } catch (...) {
        return kNoObjectMade;
    }
}

OSErr NewReferenceObjectHandler(SteObjectSize* size, SteObject* object)
{
    return Guarded(size, object, [&](CSteText* pane) {
        return CEmbeddedObject::NewFromReference(pane, object, pane->GetObjectStore(), object->data);
    });
}

// Shared by the file and URL makers. An empty path, or one that MakeFSRef refuses, gives null,
// which Adopt answers with kNoObjectMade.
CEmbeddedObject* FromPath(CSteText* pane, SteObject* object, const std::string& path)
{
    FSRef ref;
    if (path.empty() || qb::files::MakeFSRef(path, ref) != noErr)
        return nullptr;
    return CEmbeddedObject::NewFromFile(pane, object, pane->GetObjectStore(), CFileRef(ref));
}

OSErr NewHFSObjectHandler(SteObjectSize* size, SteObject* object)
{
    return Guarded(size, object, [&](CSteText* pane) -> CEmbeddedObject* {
        qb::drag::HFSFlavorData flavor;
        if (!object->data
            || !qb::drag::ReadHFSFlavor(
                reinterpret_cast<const uint8_t*>(*object->data), size_t(GetHandleSize(object->data)), flavor))
            return nullptr;
        // Volume, directory and name are turned into a path first, so that this route and the URL
        // route both end in FromPath.
        FSSpec spec {};
        spec.vRefNum = flavor.vRefNum;
        spec.parID = flavor.parID;
        BlockMoveData(flavor.name, spec.name, flavor.name[0] + 1);
        std::string path;
        if (qb::files::PathOf(spec, path) != noErr)
            return nullptr;
        return FromPath(pane, object, path);
    });
}

// A file URL of this computer; other schemes and hosts make no object.
OSErr NewURLObjectHandler(SteObjectSize* size, SteObject* object)
{
    return Guarded(size, object, [&](CSteText* pane) -> CEmbeddedObject* {
        if (!object->data)
            return nullptr;
        CFURLRef url = CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(*object->data),
            CFIndex(GetHandleSize(object->data)), kCFStringEncodingUTF8, nullptr);
        if (!url)
            return nullptr;
        std::string path;
        const bool local = qb::cf::URLGetPath(url, path);
        // Released before either outcome; from here on only the copied path is used.
        CFRelease(url);
        return local ? FromPath(pane, object, path) : nullptr;
    });
}

OSErr NewPictureObjectHandler(SteObjectSize* size, SteObject* object)
{
    return Guarded(size, object, [&](CSteText* pane) -> CEmbeddedObject* {
        // The unique_ptr frees the unfinished picture if InitFromPicture throws.
        auto picture = std::make_unique<CEmbeddedPicture>(pane, object);
        picture->InitFromPicture(pane->GetObjectStore(), object->data, object->kind);
        // Emptied only after InitFromPicture has succeeded. The handle itself stays with the
        // object, and DisposeObjectHandler disposes it.
        if (object->data)
            SetHandleSize(object->data, 0); // the store keeps the picture
        return picture.release();
    });
}

// Frees both things the engine object holds, the CEmbeddedObject and the data handle, and clears
// both fields. PaneObjectOf also uses this function's address to recognise objects made here.
OSErr DisposeObjectHandler(SteObject* object, SteInstance*)
{
    delete EmbeddedObjectOf(object);
    object->refCon = 0;
    if (object->data) {
        DisposeHandle(object->data);
        object->data = nullptr;
    }
    return noErr;
}

// The selection colour, lightened when the pane is inactive, taken off the background.
OSErr DrawObjectHandler(const Rect* r, SteObject* object)
{
    CEmbeddedObject* made = EmbeddedObjectOf(object);
    if (!made)
        return noErr;
    RGBColor saved;
    GetBackColor(&saved);
    SteInstance* inst = object->owner;
    // The range is half open: with a selection from 5 to 6, an object at 5 is selected and one at
    // 6 is not.
    const bool selected = inst && object->offset >= inst->selStart && object->offset < inst->selEnd;
    try {
        if (selected) {
            RGBColor hilite { 0x9999, 0xCCCC, 0xFFFF };
            LMGetHiliteRGB(&hilite);
            const bool inactive = !(inst->state & kSteStateActive);
            if (inactive && inst->currentView && inst->currentView->inactiveMode == 0) {
                // Each channel moves half way to white: 0x9999 becomes 0xCCCC.
                hilite.red = UInt16(hilite.red + (65535 - hilite.red) / 2);
                hilite.green = UInt16(hilite.green + (65535 - hilite.green) / 2);
                hilite.blue = UInt16(hilite.blue + (65535 - hilite.blue) / 2);
            }
            RGBColor colour = saved;
            // Takes from the highlight what the background lacks of white: on white the highlight
            // stays as it is, while 0x9999 over a background of 0xCCCC gives 0x6666. The limit at
            // 0 keeps a dark background from wrapping round to a bright colour.
            colour.red = UInt16(std::max(0, int(hilite.red) - (65535 - int(saved.red))));
            colour.green = UInt16(std::max(0, int(hilite.green) - (65535 - int(saved.green))));
            colour.blue = UInt16(std::max(0, int(hilite.blue) - (65535 - int(saved.blue))));
            RGBBackColor(&colour);
        }
        made->Draw(*r);
    } catch (...) {
    }
    // Reached after a failed Draw too, so the port gets its background colour back in either case.
    RGBBackColor(&saved);
    return noErr;
}

// The failure of the last object click inside the engine, raised when the engine returns.
std::exception_ptr& PendingClickError()
{
    // One slot for all panes: a second failed click replaces an error that has not been raised
    // yet.
    static std::exception_ptr pending;
    return pending;
}

// Bit 0 of the modifiers marks the engine's double click.
Boolean ClickObjectHandler(
    Point where, UInt16 modifiers, UInt32 when, SteObject* object, const SteObjectHandlerEntry*, uintptr_t)
{
    CEmbeddedObject* made = EmbeddedObjectOf(object);
    if (!made)
        return false;
    MouseInfo info;
    info.where = where;
    // Modifiers of 0x0201 become two clicks with 0x0200; the mark is taken out so that Click does
    // not see it as a modifier.
    info.clickCount = (modifiers & 1) ? 2 : 1;
    info.modifiers = modifiers & ~1;
    info.when = when;
    try {
        return made->Click(info);
    } catch (...) {
        PendingClickError() = std::current_exception();
        // The same answer as for a handled click; the failure itself comes out through
        // RaisePendingObjectClickError.
        return true;
    }
}

// The type is set before anything can fail, and a null handle asks for the type alone. With a
// handle the object writes its reference record; a low flags byte of 0 or 1 passes false to
// WriteReference, 2 and above passes true.
OSErr StreamObjectHandler(
    UInt32 flags, OSType* type, Handle h, SteObject* object, const SteObjectHandlerEntry*, OSErr)
{
    *type = kObjectReferenceKind;
    CEmbeddedObject* made = EmbeddedObjectOf(object);
    if (!made)
        return kNoObjectMade;
    if (!h)
        return noErr;
    try {
        made->WriteReference(h, (flags & 0xFF) > 1);
    } catch (const CException& e) {
        return e.error < 0 ? e.error : OSErr(memFullErr);
    } catch (...) {
        return memFullErr;
    }
    return noErr;
}

// Declines every hover; the cursor over a selected object is AdjustCursorOverEmbeddedObject's
// work.
OSErr HoverObjectHandler(SInt16, Point, RgnHandle, SteObject*, const SteObjectHandlerEntry*, uintptr_t)
{
    return kNoObjectMade;
}

// The callback has no result to carry an error, so a failure in AdjustBaseline is dropped.
void AlignObjectHandler(SteObject* object, const SteObjectHandlerEntry*)
{
    if (CEmbeddedObject* made = EmbeddedObjectOf(object)) {
        try {
            made->AdjustBaseline();
        } catch (...) {
        }
    }
}

} // namespace

// Stops with an exception at the first handler the engine refuses; those installed before it stay.
void InstallObjectHandlersOnInstance(SteInstance* inst)
{
    auto install = [&](OSType kind, OSType selector, uintptr_t proc) {
        RaiseOnOSErr(SteInstallObjectHandler(kind, selector, proc, inst));
    };
    install(kKinds[0], kSteObjNewSelector, SteHandlerValue(NewReferenceObjectHandler));
    install(kKinds[1], kSteObjNewSelector, SteHandlerValue(NewHFSObjectHandler));
    install(kKinds[2], kSteObjNewSelector, SteHandlerValue(NewURLObjectHandler));
    install(kKinds[3], kSteObjNewSelector, SteHandlerValue(NewPictureObjectHandler));
    install(kKinds[4], kSteObjNewSelector, SteHandlerValue(NewPictureObjectHandler));
    // Each kind needs DisposeObjectHandler, or PaneObjectOf will not recognise its objects.
    for (OSType kind : kKinds) {
        install(kind, kSteObjFreeSelector, SteHandlerValue(DisposeObjectHandler));
        install(kind, kSteObjDrawSelector, SteHandlerValue(DrawObjectHandler));
        install(kind, kSteObjStreamSelector, SteHandlerValue(StreamObjectHandler));
        install(kind, kSteObjClickSelector, SteHandlerValue(ClickObjectHandler));
        install(kind, kSteObjHoverSelector, SteHandlerValue(HoverObjectHandler));
        install(kind, kSteObjAlignSelector, SteHandlerValue(AlignObjectHandler));
    }
}

CEmbeddedObject* PaneObjectOf(SteObject* object)
{
    const SteObjectHandlerEntry* entry = object ? SteObjectHandlersOf(object) : nullptr;
    // A refCon can be taken for a CEmbeddedObject only if these handlers set it; under other
    // handlers it may hold anything. The dispose procedure tells the two apart.
    if (!entry || entry->disposeProc != DisposeObjectHandler)
        return nullptr;
    return EmbeddedObjectOf(object);
}

namespace {

// Null unless one object made by these handlers is selected and its frame can be had; `frame`
// counts only when the result is not null.
CEmbeddedObject* SelectedObject(CSteText* pane, Rect32* frame)
{
    SteInstance* inst = pane ? pane->GetEngine() : nullptr;
    SteObject* object = nullptr;
    if (!inst || SteGetSelectedObject(&object, inst) != noErr)
        return nullptr;
    CEmbeddedObject* made = PaneObjectOf(object);
    if (!made || SteObjGetFrame(object, frame) != noErr)
        return nullptr;
    return made;
}

// The top and left edges belong to the frame, the bottom and right do not: with left 10 and right
// 20, 19 is inside and 20 is outside.
bool Inside(Point p, const Rect32& r)
{
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

} // namespace

void RaisePendingObjectClickError()
{
    // The slot is emptied before the error is thrown, so a failure is raised once and does not
    // turn up again after a later click.
    if (std::exception_ptr pending = std::exchange(PendingClickError(), nullptr))
        std::rethrow_exception(pending);
}

bool ClickSelectedEmbeddedObject(CSteText* pane, const MouseInfo& info)
{
    Rect32 frame {};
    CEmbeddedObject* made = SelectedObject(pane, &frame);
    if (!made || !Inside(info.where, frame))
        return false;
    // This call does not pass through the engine, so an exception goes straight to the caller and
    // the pending slot is not used.
    return made->Click(info);
}

bool AdjustCursorOverEmbeddedObject(CSteText* pane, Point where, int32_t modifiers, RgnHandle mouseRgn)
{
    Rect32 frame {};
    CEmbeddedObject* made = SelectedObject(pane, &frame);
    if (!made)
        return false;
    if (Inside(where, frame))
        return made->AdjustCursor(where, modifiers, mouseRgn);
    // The mouse region is where the pointer may move without the cursor being looked at again.
    // With the frame cut out, moving onto the object counts as leaving the region. The 32-bit
    // frame is clamped because a Rect holds 16-bit values.
    if (mouseRgn) {
        RgnHandle area = NewRgn();
        Rect r { Clamp16(frame.top), Clamp16(frame.left), Clamp16(frame.bottom), Clamp16(frame.right) };
        RectRgn(area, &r);
        DiffRgn(mouseRgn, area, mouseRgn);
        DisposeRgn(area);
    }
    return false;
}
