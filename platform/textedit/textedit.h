// TextEdit: the simple text record behind dialog edit items and borderless labels.
//
// One record holds up to 32767 bytes of single-byte text in one style (font, face, size,
// colour), paragraphs ending with CR. Lines wrap at the destination rectangle's width (or
// only at CRs when crOnly is negative). The record draws into the port that was current when
// it was made, clipped to its view rectangle. A styled record (TEStyleNew) takes the style
// calls; it still keeps one style for all of its text, so its "styl" scrap has one run.
//
// An echo character (qb::textedit::SetEchoChar) makes a password record: it draws and
// measures that character for every byte, and it never copies or cuts its text.
#pragma once

#include "platform/base/intlimits.h"
#include "platform/base/types.h"
#include "platform/quickdraw/quickdraw.h"

namespace qb::textedit {
struct TEState;
}

using CharsHandle = Handle;
using TEClickLoopProcPtr = Boolean (*)(struct TERec* te);
using TEClickLoopUPP = TEClickLoopProcPtr;
using WordBreakProcPtr = Boolean (*)(Ptr text, SInt16 charPos);
using WordBreakUPP = WordBreakProcPtr;
inline TEClickLoopUPP NewTEClickLoopUPP(TEClickLoopProcPtr p) { return p; }
inline void DisposeTEClickLoopUPP(TEClickLoopUPP) { }

struct TERec {
    Rect destRect; // where lines are laid out (wrap width = its width), local coordinates
    Rect viewRect; // what is shown (clip)
    Rect selRect; // the caret's or the selection start's line area
    SInt16 lineHeight = 0;
    SInt16 fontAscent = 0;
    Point selPoint; // the last click
    SInt16 selStart = 0;
    SInt16 selEnd = 0;
    SInt16 active = 0;
    WordBreakUPP wordBreak = nullptr;
    TEClickLoopUPP clickLoop = nullptr;
    UInt32 clickTime = 0;
    SInt16 clickLoc = -1;
    UInt32 caretTime = 0;
    SInt16 caretState = 0; // 0xFF while the caret shows
    SInt16 just = 0; // teFlushDefault, teCenter, teFlushRight, teFlushLeft
    SInt16 teLength = 0;
    Handle hText = nullptr; // the text bytes; owned by the record
    SInt16 clikStuff = 0;
    SInt16 crOnly = 0; // negative: break lines only at CRs
    SInt16 txFont = 0;
    Style txFace = 0;
    SInt16 txMode = srcOr;
    SInt16 txSize = 0;
    GrafPtr inPort = nullptr;
    SInt16 nLines = 0;
    // nLines + 1 entries: the start of each line, then teLength. Owned by the record.
    SInt16* lineStarts = nullptr;
    qb::textedit::TEState* qbState = nullptr;
};
using TEPtr = TERec*;
using TEHandle = TERec**;

// Justification.
enum : SInt16 {
    teFlushDefault = 0,
    teCenter = 1,
    teFlushRight = -1,
    teFlushLeft = -2,
    teJustLeft = 0,
    teJustCenter = 1,
    teJustRight = -1,
    teForceLeft = -2
};

// Feature flags and their actions.
enum : SInt16 {
    teFAutoScroll = 0,
    teFTextBuffering = 1,
    teFOutlineHilite = 2,
    teFInlineInput = 3,
    teFUseWhiteBackground = 4,
    teFUseInlineInput = 5,
    teFInlineInputAutoScroll = 6,
};
enum : SInt16 { teBitClear = 0, teBitSet = 1, teBitTest = -1 };

// Style modes of TESetStyle / TEContinuousStyle.
enum : SInt16 {
    doFont = 1,
    doFace = 2,
    doSize = 4,
    doColor = 8,
    doAll = 15,
    addSize = 16,
    doToggle = 32,
};

struct TextStyle {
    SInt16 tsFont = 0;
    Style tsFace = 0;
    SInt16 tsSize = 0;
    RGBColor tsColor;
};
using TextStylePtr = TextStyle*;

// A "styl" scrap: the stored bytes (big-endian) in a handle: s16 count, then 20-byte runs
// {s32 start, s16 height, s16 ascent, s16 font, u8 face, u8 0, s16 size, RGB}.
using StScrpHandle = Handle;

// ---- Records ----
TEHandle TENew(const Rect* destRect, const Rect* viewRect); // in the current port's font
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);

// ---- Text ----
void TESetText(const void* text, long length, TEHandle hTE); // selection goes to the end
CharsHandle TEGetText(TEHandle hTE); // the record's own handle
void TECalText(TEHandle hTE); // lays the lines out again

// ---- Selection and display ----
void TESetSelect(long selStart, long selEnd, TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
void TEIdle(TEHandle hTE); // blinks the caret
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
void TEScroll(short dh, short dv, TEHandle hTE);
void TEPinScroll(short dh, short dv, TEHandle hTE); // stops at the text's ends
void TESelView(TEHandle hTE); // scrolls the selection into view (auto-view)
void TEAutoView(Boolean fAuto, TEHandle hTE);
void TESetAlignment(short just, TEHandle hTE);
short TEFeatureFlag(short feature, short action, TEHandle hTE); // previous state
// Draws text wrapped in a box (erasing the box first) in the current port's font.
void TETextBox(const void* text, long length, const Rect* box, short just);

// ---- Editing ----
void TEKey(SInt16 key, TEHandle hTE); // a character; 8 backspace, 0x7F forward delete, 28-31 arrows
void TEClick(Point pt, Boolean fExtend, TEHandle hTE); // tracks the mouse while the button is down
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
void TEPaste(TEHandle hTE);
void TEDelete(TEHandle hTE);
void TEInsert(const void* text, long length, TEHandle hTE); // before the selection, which follows it
void TEStylePaste(TEHandle hTE);
void TEStyleInsert(const void* text, long length, StScrpHandle hST, TEHandle hTE);

// ---- Measurement ----
short TEGetOffset(Point pt, TEHandle hTE);
Point TEGetPoint(short offset, TEHandle hTE); // h: left edge of the character; v: its baseline
long TEGetHeight(long endLine, long startLine, TEHandle hTE); // lines startLine..endLine, 1-based

// ---- Styles ----
void TESetStyle(short mode, const TextStyle* newStyle, Boolean fRedraw, TEHandle hTE);
void TEGetStyle(short offset, TextStyle* theStyle, short* lineHeight, short* fontAscent, TEHandle hTE);
Boolean TEContinuousStyle(short* mode, TextStyle* aStyle, TEHandle hTE);
StScrpHandle GetStylScrap(TEHandle hTE); // the selection's runs; null for a plain record
void SetStylScrap(long rangeStart, long rangeEnd, StScrpHandle newStyles, Boolean fRedraw, TEHandle hTE);

// ---- Hooks ----
void TESetClickLoop(TEClickLoopUPP clikProc, TEHandle hTE);
void TESetWordBreak(WordBreakUPP wBrkProc, TEHandle hTE);

// ---- The TextEdit scrap ----
// Cut and copy fill the private scrap and, through the hooks below, the clipboard.
Handle TEScrapHandle();
long TEGetScrapLength();
void TESetScrapLength(long length);
OSErr TEFromScrap(); // clipboard "TEXT" into the private scrap
OSErr TEToScrap(); // the private scrap to the clipboard as "TEXT"

namespace qb::textedit {

constexpr long kMaxLength = kMaxSInt16;

// The echo character drawn for every byte (0: none). A record with an echo character never
// gives its text to the scrap.
void SetEchoChar(TEHandle hTE, UInt8 echo);
UInt8 EchoChar(TEHandle hTE);

// The text colour (also set by TESetStyle with doColor).
void SetTextColor(TEHandle hTE, const RGBColor& color);

// Number of edits so far (text changes); for callers that track changes.
UInt32 ChangeCount(TEHandle hTE);

// How cut, copy and paste reach the clipboard: by default the Scrap Manager's plain text
// ("TEXT"); empty hooks keep the private scrap only.
struct ScrapHooks {
    // Replaces the clipboard's contents with plain text (CR paragraphs).
    void (*putText)(const void* text, long length) = nullptr;
    // The clipboard's plain text into `out` (resized); false when it holds none.
    bool (*getText)(Handle out) = nullptr;
};
void SetScrapHooks(const ScrapHooks& hooks);

} // namespace qb::textedit
