// The editing operations that change text, styles and paragraph formats as one undoable step.
#pragma once

#include "textengine/instance/instance.h"

enum : UInt32 {
    kSteInsertSmartSpace = 0x1,
    kSteInsertTyping = 0x2,
    kSteInsertByteOrderMark = 0x200,
    kSteInsertPaste = 0x80000000,
};

constexpr TextEncoding kSteEncodingMultiRun = 4095;
constexpr TextEncoding kSteEncodingUnicode = 256;

// Replaces [start, end) (-1: the selection's) by the text and applies what the flavors carry.
OSErr SteInsertFlavors(SInt32 start, SInt32 end, const void* text, SInt32 length, TextEncoding encoding,
    UInt32 flags, SInt32 flavorCount, const OSType* types, const Handle* handles, SteInstance* inst);
OSErr SteInsertWithFormats(
    const void* text, SInt32 length, Handle styl, Handle soup, Handle wePf, Handle weRu, SteInstance* inst);
OSErr SteInsertStyledText(const void* text, SInt32 length, Handle styl, Handle soup, SteInstance* inst);
// A size of 0 in both halves keeps the kind's natural size.
OSErr SteInsertObject(OSType kind, Handle data, Point size, SteInstance* inst);
OSErr SteDeleteSelection(SInt16 kind, SteInstance* inst);
OSErr SteClear(SteInstance* inst);
OSErr SteSetStyle(UInt32 mode, const SteStyle* style, SteInstance* inst);
OSErr SteSetRuler(UInt32 mask, const SteRuler* ruler, SteInstance* inst);
OSErr SteSetAlignment(SInt8 justification, SteInstance* inst);
OSErr SteSetDirection(SInt8 direction, SteInstance* inst);
OSErr SteChangeCase(Boolean upper, SteInstance* inst);
OSErr SteApplyStyleScrap(Handle styl, SteInstance* inst);
OSErr SteApplySoup(Handle soup, SteInstance* inst);

OSErr SteSetTypingStyle(UInt32 mode, const SteStyle* style, SteInstance* inst);
OSErr SteSetFontByScript(
    SInt32 start, SInt32 end, Boolean withinRuns, const SteStyle* style, SteInstance* inst);
