// Callback helpers for every hook and object handler type: New returns the procedure (a
// procedure pointer is its own descriptor), Dispose does nothing, Invoke calls it with the
// type's arguments followed by the procedure.
#pragma once

#include "textengine/instance/types.h"
#include "textengine/objects/objects.h"

// Gives each callback type a uniform New, Dispose and Invoke set, so callers need not know how a
// procedure is represented or where it expects the instance. An Invoke helper takes the procedure
// last, while the procedure itself gets the instance first for the click loop, scroll and update
// types and last for the later hooks that take one. Results go back to the caller unchanged. No
// helper tests the procedure for null, so a caller must check an optional slot before invoking it.
inline SteClickLoopProcPtr SteNewClickLoopProc(SteClickLoopProcPtr proc) { return proc; }
inline void SteDisposeClickLoopProc(SteClickLoopProcPtr) { }
// The Boolean comes straight from the procedure. SteDefaultClickLoop, the stock one, returns true
// on every path.
inline Boolean SteInvokeClickLoopProc(SteInstance* inst, SteClickLoopProcPtr proc) { return proc(inst); }

inline SteScrollProcPtr SteNewScrollProc(SteScrollProcPtr proc) { return proc; }
inline void SteDisposeScrollProc(SteScrollProcPtr) { }
// SteInstallDefaultHooks puts nothing into the scroll slot, so it can be null. SteDefaultClickLoop
// tests it and then calls it directly, after the text has moved.
inline void SteInvokeScrollProc(SteInstance* inst, SteScrollProcPtr proc) { proc(inst); }

inline StePreUpdateProcPtr SteNewPreUpdateProc(StePreUpdateProcPtr proc) { return proc; }
inline void SteDisposePreUpdateProc(StePreUpdateProcPtr) { }
inline void SteInvokePreUpdateProc(SteInstance* inst, StePreUpdateProcPtr proc) { proc(inst); }

inline StePostUpdateProcPtr SteNewPostUpdateProc(StePostUpdateProcPtr proc) { return proc; }
inline void SteDisposePostUpdateProc(StePostUpdateProcPtr) { }
// The five positions share one type, so swapping two of them still compiles. Keep the order here,
// in the call below and in the procedure type identical.
inline void SteInvokePostUpdateProc(SteInstance* inst, SInt32 fixLength, SInt32 inputStart, SInt32 inputEnd,
    SInt32 pinStart, SInt32 pinEnd, StePostUpdateProcPtr proc)
{
    proc(inst, fixLength, inputStart, inputEnd, pinStart, pinEnd);
}

inline SteHiddenTextProcPtr SteNewHiddenTextProc(SteHiddenTextProcPtr proc) { return proc; }
inline void SteDisposeHiddenTextProc(SteHiddenTextProcPtr) { }
// The instance comes after offset and direction here, unlike in the helpers above. The stock
// procedure answers 1 when hidden text is shown, and otherwise beeps and answers 0.
inline SInt16 SteInvokeHiddenTextProc(
    SInt32 offset, SInt16 direction, SteInstance* inst, SteHiddenTextProcPtr proc)
{
    return proc(offset, direction, inst);
}

inline SteDrawTextProcPtr SteNewDrawTextProc(SteDrawTextProcPtr proc) { return proc; }
inline void SteDisposeDrawTextProc(SteDrawTextProcPtr) { }
// The length is 16 bits wide, so one call covers at most 32767 bytes and longer text has to be
// passed in pieces.
inline void SteInvokeDrawTextProc(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition,
    SteInstance* inst, SteDrawTextProcPtr proc)
{
    proc(text, length, slop, runPosition, inst);
}

inline StePixelToCharProcPtr SteNewPixelToCharProc(StePixelToCharProcPtr proc) { return proc; }
inline void SteDisposePixelToCharProc(StePixelToCharProcPtr) { }
// Width carries a value both ways: SteDefaultPixelToChar reads the distance to search from it and
// overwrites it with what is left over. The caller must reload it before using the same variable
// for another call.
inline SInt16 SteInvokePixelToCharProc(Ptr text, SInt16 length, Fixed slop, Fixed* width,
    Boolean* leadingEdge, JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst,
    StePixelToCharProcPtr proc)
{
    return proc(text, length, slop, width, leadingEdge, runPosition, portionLeft, inst);
}

inline SteCharToPixelProcPtr SteNewCharToPixelProc(SteCharToPixelProcPtr proc) { return proc; }
inline void SteDisposeCharToPixelProc(SteCharToPixelProcPtr) { }
// Here portionLeft is an SInt16, while the pixel-to-char type takes a Fixed. A value passed on
// from one to the other needs converting, since a Fixed keeps its whole part in the upper 16 bits.
inline SInt16 SteInvokeCharToPixelProc(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst, SteCharToPixelProcPtr proc)
{
    return proc(text, length, slop, offset, direction, runPosition, portionLeft, inst);
}

inline SteLineBreakProcPtr SteNewLineBreakProc(SteLineBreakProcPtr proc) { return proc; }
inline void SteDisposeLineBreakProc(SteLineBreakProcPtr) { }
// Lengths and offsets are 32 bits wide here, unlike in the drawing and measuring types. Both stock
// breakers report the break through offset and the width left through width, and the returned code
// says what kind of break it is.
inline StyledLineBreakCode SteInvokeLineBreakProc(Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd,
    Fixed* width, SInt32* offset, SteInstance* inst, SteLineBreakProcPtr proc)
{
    return proc(text, length, runStart, runEnd, width, offset, inst);
}

inline SteWordBreakProcPtr SteNewWordBreakProc(SteWordBreakProcPtr proc) { return proc; }
inline void SteDisposeWordBreakProc(SteWordBreakProcPtr) { }
// The procedure returns nothing. Its answer goes into offsets, which is an array type and so
// reaches the procedure as a pointer to the caller's own table.
inline void SteInvokeWordBreakProc(Ptr text, SInt16 length, SInt16 offset, Boolean leadingEdge,
    OffsetTable offsets, ScriptCode script, SteInstance* inst, SteWordBreakProcPtr proc)
{
    proc(text, length, offset, leadingEdge, offsets, script, inst);
}

inline SteCharByteProcPtr SteNewCharByteProc(SteCharByteProcPtr proc) { return proc; }
inline void SteDisposeCharByteProc(SteCharByteProcPtr) { }
// The stock byte-type and char-type procedures have the same signature, so the compiler does not
// notice when one is put in the other's place.
inline SInt16 SteInvokeCharByteProc(
    Ptr text, SInt16 offset, ScriptCode script, SteInstance* inst, SteCharByteProcPtr proc)
{
    return proc(text, offset, script, inst);
}

inline SteCharTypeProcPtr SteNewCharTypeProc(SteCharTypeProcPtr proc) { return proc; }
inline void SteDisposeCharTypeProc(SteCharTypeProcPtr) { }
inline SInt16 SteInvokeCharTypeProc(
    Ptr text, SInt16 offset, ScriptCode script, SteInstance* inst, SteCharTypeProcPtr proc)
{
    return proc(text, offset, script, inst);
}

inline SteEraseProcPtr SteNewEraseProc(SteEraseProcPtr proc) { return proc; }
inline void SteDisposeEraseProc(SteEraseProcPtr) { }
inline void SteInvokeEraseProc(const Rect* r, SteInstance* inst, SteEraseProcPtr proc) { proc(r, inst); }

inline SteDrawMarkProcPtr SteNewDrawMarkProc(SteDrawMarkProcPtr proc) { return proc; }
inline void SteDisposeDrawMarkProc(SteDrawMarkProcPtr) { }
// The kind selects the look of the mark. The stock procedure draws nothing for a kind it does not
// know, so a new kind needs a case there as well.
inline void SteInvokeDrawMarkProc(const Rect* r, SInt16 kind, SteInstance* inst, SteDrawMarkProcPtr proc)
{
    proc(r, kind, inst);
}

inline SteTextChangedProcPtr SteNewTextChangedProc(SteTextChangedProcPtr proc) { return proc; }
inline void SteDisposeTextChangedProc(SteTextChangedProcPtr) { }
inline void SteInvokeTextChangedProc(
    SInt32 offset, SInt32 delta, SteInstance* inst, SteTextChangedProcPtr proc)
{
    proc(offset, delta, inst);
}

inline SteUndoEventProcPtr SteNewUndoEventProc(SteUndoEventProcPtr proc) { return proc; }
inline void SteDisposeUndoEventProc(SteUndoEventProcPtr) { }
// The error is only handed back. Whether it stops the undo step is up to the caller, so do not
// drop the result.
inline OSErr SteInvokeUndoEventProc(
    SInt16 event, SteAction* action, SteAction* previousTop, SteInstance* inst, SteUndoEventProcPtr proc)
{
    return proc(event, action, previousTop, inst);
}

inline StePrepareViewProcPtr SteNewPrepareViewProc(StePrepareViewProcPtr proc) { return proc; }
inline void SteDisposePrepareViewProc(StePrepareViewProcPtr) { }
// No instance is passed. The procedure can reach it through the view's owner field, which
// SteNewView sets.
inline void SteInvokePrepareViewProc(SteView* view, StePrepareViewProcPtr proc) { proc(view); }

inline SteFontNameToFamilyProcPtr SteNewFontNameToFamilyProc(SteFontNameToFamilyProcPtr proc) { return proc; }
inline void SteDisposeFontNameToFamilyProc(SteFontNameToFamilyProcPtr) { }
// The font-naming types carry no instance either, so a procedure cannot tell from its arguments
// which text is asking. The family found comes back through the pointer, the status as the result.
inline OSErr SteInvokeFontNameToFamilyProc(
    ConstStr255Param name, SInt16 storedFamily, SInt16* family, SteFontNameToFamilyProcPtr proc)
{
    return proc(name, storedFamily, family);
}

inline SteFamilyToFontNameProcPtr SteNewFamilyToFontNameProc(SteFamilyToFontNameProcPtr proc) { return proc; }
inline void SteDisposeFamilyToFontNameProc(SteFamilyToFontNameProcPtr) { }
// Str255 as a parameter is a pointer, so the name is written into the caller's buffer, which must
// hold a length byte and up to 255 characters.
inline OSErr SteInvokeFamilyToFontNameProc(SInt16 family, Str255 name, SteFamilyToFontNameProcPtr proc)
{
    return proc(family, name);
}

inline SteObjNewProcPtr SteNewObjNewProc(SteObjNewProcPtr proc) { return proc; }
inline void SteDisposeObjNewProc(SteObjNewProcPtr) { }
inline OSErr SteInvokeObjNewProc(SteObjectSize* size, SteObject* object, SteObjNewProcPtr proc)
{
    return proc(size, object);
}

inline SteObjDisposeProcPtr SteNewObjDisposeProc(SteObjDisposeProcPtr proc) { return proc; }
inline void SteDisposeObjDisposeProc(SteObjDisposeProcPtr) { }
// The owner is passed beside the object, so a handler can reach the instance while it releases its
// data.
inline OSErr SteInvokeObjDisposeProc(SteObject* object, SteInstance* owner, SteObjDisposeProcPtr proc)
{
    return proc(object, owner);
}

inline SteObjDrawProcPtr SteNewObjDrawProc(SteObjDrawProcPtr proc) { return proc; }
inline void SteDisposeObjDrawProc(SteObjDrawProcPtr) { }
inline OSErr SteInvokeObjDrawProc(const Rect* r, SteObject* object, SteObjDrawProcPtr proc)
{
    return proc(r, object);
}

inline SteObjClickProcPtr SteNewObjClickProc(SteObjClickProcPtr proc) { return proc; }
inline void SteDisposeObjClickProc(SteObjClickProcPtr) { }
// The unused argument is still forwarded because it is part of the procedure type. Leaving it out
// would break the call for every handler of this type.
inline Boolean SteInvokeObjClickProc(Point where, UInt16 modifiers, UInt32 when, SteObject* object,
    const SteObjectHandlerEntry* entry, uintptr_t unused, SteObjClickProcPtr proc)
{
    return proc(where, modifiers, when, object, entry, unused);
}

inline SteObjStreamProcPtr SteNewObjStreamProc(SteObjStreamProcPtr proc) { return proc; }
inline void SteDisposeObjStreamProc(SteObjStreamProcPtr) { }
// The type is passed by pointer, so a handler can change the caller's value. The defaultStatus
// argument is handed to the handler and is not returned by this helper itself.
inline OSErr SteInvokeObjStreamProc(UInt32 flags, OSType* type, Handle h, SteObject* object,
    const SteObjectHandlerEntry* entry, OSErr defaultStatus, SteObjStreamProcPtr proc)
{
    return proc(flags, type, h, object, entry, defaultStatus);
}

inline SteObjHoverProcPtr SteNewObjHoverProc(SteObjHoverProcPtr proc) { return proc; }
inline void SteDisposeObjHoverProc(SteObjHoverProcPtr) { }
inline OSErr SteInvokeObjHoverProc(SInt16 event, Point where, RgnHandle frame, SteObject* object,
    const SteObjectHandlerEntry* entry, uintptr_t unused, SteObjHoverProcPtr proc)
{
    return proc(event, where, frame, object, entry, unused);
}

inline SteObjAlignProcPtr SteNewObjAlignProc(SteObjAlignProcPtr proc) { return proc; }
inline void SteDisposeObjAlignProc(SteObjAlignProcPtr) { }
inline void SteInvokeObjAlignProc(
    SteObject* object, const SteObjectHandlerEntry* entry, SteObjAlignProcPtr proc)
{
    proc(object, entry);
}

// The name the font-naming callers use.
inline OSErr SteInvokeFamilyToNameProc(SInt16 family, Str255 name, SteFamilyToFontNameProcPtr proc)
{
    return proc(family, name);
}
