// Font families, text measurement and drawing, and the script utilities for measuring, hit
// testing, word and line breaks and truncation. One script (Roman), left to right, one byte per
// character: every offset is a byte offset and every width comes from a per-strike width cache.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/quickdraw/quickdraw.h"

#include <string>
#include <vector>

// ---- Font family numbers ----

enum : SInt16 {
    systemFont = 0,
    applFont = 1,
    kFontNewYork = 2,
    kFontGeneva = 3,
    kFontMonaco = 4,
    kFontPalatino = 16,
    kFontTimes = 20,
    kFontHelvetica = 21,
    kFontCourier = 22,
    kFontSymbol = 23,
};

using FMFontFamily = SInt16;
using FMFontStyle = SInt16;
using FMFontSize = SInt16;

// Installs the text procedures behind StdText and StdTxMeas (the calls below do it too).
void InitFonts();

void GetFNum(ConstStr255Param name, SInt16* familyID); // 0 when no font bears the name
void GetFontName(SInt16 familyID, Str255 name); // empty for an unknown number
Boolean RealFont(SInt16 fontNum, SInt16 size);
SInt16 GetAppFont();
SInt16 GetSysFont();
SInt16 GetDefFontSize();
FMFontFamily FMGetFontFamilyFromName(ConstStr255Param name); // kInvalidFontFamily when unknown
OSStatus FMGetFontFamilyName(FMFontFamily family, Str255 name);
OSStatus FMGetFontFamilyTextEncoding(FMFontFamily family, TextEncoding* encoding);
constexpr FMFontFamily kInvalidFontFamily = -1;
constexpr OSStatus kFMInvalidFontFamilyErr = -985;

SInt16 LMGetSysFontFam();
void LMSetSysFontFam(SInt16 family);
SInt16 LMGetSysFontSize();
void LMSetSysFontSize(SInt16 size);
void LMSetLastSPExtra(SInt32 value); // the cached extra space; -1 makes text be measured afresh

// ---- Metrics and measurement in the current port's font, face, size and extras ----
// (TextFont, TextFace, TextSize, TextMode, SpaceExtra and CharExtra are the drawing layer's.)

struct FontInfo {
    SInt16 ascent = 0;
    SInt16 descent = 0;
    SInt16 widMax = 0;
    SInt16 leading = 0;
};

struct FMetricRec {
    Fixed ascent = 0;
    Fixed descent = 0;
    Fixed leading = 0;
    Fixed widMax = 0;
    Handle wTabHandle = nullptr; // not kept: width tables are internal
};

void GetFontInfo(FontInfo* info);
void FontMetrics(FMetricRec* metrics);
SInt16 CharWidth(SInt16 ch);
SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
SInt16 StringWidth(ConstStr255Param s);
// charLocs[0..count]: the pen offset before each byte and after the last.
void MeasureText(SInt16 count, const void* textAddr, void* charLocs);

// ---- Drawing at the pen, which moves by the width drawn ----

void DrawChar(SInt16 ch);
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount);

// ---- Run measurement with justification (slop is spread over the run's spaces) ----

using JustStyleCode = SInt16; // 0 only run, 1 leftmost, 2 rightmost, 3 middle
enum : JustStyleCode { onlyStyleRun = 0, leftStyleRun = 1, rightStyleRun = 2, middleStyleRun = 3 };

// The offset of the character boundary nearest pixelWidth. leadingEdge is true when the point
// lies on the leading (left) half of the character at the offset. widthRemaining is -1 (Fixed)
// when the point lies within the text, else how far past its end it lies.
SInt16 PixelToChar(const void* textBuf, SInt32 textLength, Fixed slop, Fixed pixelWidth, Boolean* leadingEdge,
    Fixed* widthRemaining, JustStyleCode styleRunPosition, Point numer, Point denom);
SInt16 CharToPixel(const void* textBuf, SInt32 textLength, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode styleRunPosition, Point numer, Point denom);
inline SInt16 NPixel2Char(const void* textBuf, SInt32 textLength, Fixed slop, Fixed pixelWidth,
    Boolean* leadingEdge, Fixed* widthRemaining, JustStyleCode styleRunPosition, Point numer, Point denom)
{
    return PixelToChar(
        textBuf, textLength, slop, pixelWidth, leadingEdge, widthRemaining, styleRunPosition, numer, denom);
}
inline SInt16 NChar2Pixel(const void* textBuf, SInt32 textLength, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode styleRunPosition, Point numer, Point denom)
{
    return CharToPixel(textBuf, textLength, slop, offset, direction, styleRunPosition, numer, denom);
}
void DrawJustified(const void* textPtr, SInt32 textLength, Fixed slop, JustStyleCode styleRunPosition,
    Point numer, Point denom);
// Justification units of a portion: the number of its spaces.
Fixed PortionLine(
    const void* textPtr, SInt32 textLen, JustStyleCode styleRunPosition, Point numer, Point denom);
// The length without trailing blanks (space, tab, CR, LF).
SInt32 VisibleLength(const void* textPtr, SInt32 textLength);

// ---- Line and word breaks ----

using StyledLineBreakCode = SInt8;
enum : StyledLineBreakCode { smBreakWord = 0, smBreakChar = 1, smBreakOverflow = 2 };

// Fits the run [textStart, textEnd) of textPtr into *textWidth. When it fits: smBreakOverflow,
// *textWidth reduced by the run's width, *textOffset = textEnd. Otherwise *textOffset is the
// break: after the last blank before the overflow (which may lie in an earlier run of the same
// buffer: smBreakWord), or inside a word when none is found (smBreakChar); blanks at the break
// stay on the line. A CR ends the line after it. *textOffset nonzero on entry means the run
// starts the line, so at least one byte stays on it.
StyledLineBreakCode StyledLineBreak(const void* textPtr, SInt32 textLen, SInt32 textStart, SInt32 textEnd,
    SInt32 flags, Fixed* textWidth, SInt32* textOffset);

struct OffPair {
    SInt16 offFirst = 0;
    SInt16 offSecond = 0;
};
using OffsetTable = OffPair[3];
using BreakTablePtr = void*; // classic break tables are not used: pass null

// The word around offset (the character at it when leadingEdge, else the one before it) in
// offsets[0]; offsets[1] and [2] are cleared (one script, no double-byte text).
void FindWordBreaks(const void* textPtr, SInt16 textLength, SInt16 offset, Boolean leadingEdge,
    BreakTablePtr breaks, OffsetTable offsets, ScriptCode script);

// ---- Truncation ----

using TruncCode = SInt16;
enum : TruncCode { truncEnd = 0, truncMiddle = 0x4000 };
enum : SInt16 { NotTruncated = 0, Truncated = 1, TruncErr = -1 };

// Shortens the text to fit width pixels in the current port's font, with the ellipsis
// character (0xC9) at the end or in the middle.
SInt16 TruncText(SInt16 width, Ptr textPtr, SInt16* length, TruncCode truncWhere);
SInt16 TruncString(SInt16 width, Str255 theString, TruncCode truncWhere);
inline SInt16 TruncateString(StringPtr theString, SInt16 width, TruncCode truncWhere)
{
    return TruncString(width, theString, truncWhere);
}

// ---- Our own interfaces ----

namespace qb::fonts {

// The text state measurement depends on. Size 0 is the default size; family 0 and 1 resolve
// to the system and application fonts.
struct TextStyle {
    SInt16 font = 0;
    Style face = 0;
    SInt16 size = 0;
    Fixed spExtra = 0; // added to each space
    Fixed chExtra = 0; // added to each character
};

struct FamilyEntry {
    SInt16 number = 0;
    std::string name; // Roman bytes, as GetFontName gives it
    std::string renderFamily; // the installed fontconfig family drawn for it (UTF-8)
};

// The installed families, by name, each with its (persisted) number. Fixed classic entries
// whose name no installed family bears are listed under the classic name.
std::vector<FamilyEntry> InstalledFamilies();
// The fontconfig family drawn for a family number (unknown numbers draw the application font).
std::string RenderFamily(SInt16 family);

// The families behind numbers 0 and 1 (fontconfig names, UTF-8). The window system sets the
// system family from its UI font; both may also be given in the table file.
void SetSystemFamily(const std::string& family);
void SetApplicationFamily(const std::string& family);

// The table file ($XDG_CONFIG_HOME/quillbox/fonts.tab) and a reload from it (for tests).
std::string FontTablePath();
void ReloadFontTable();

// Measurement with an explicit style (the port calls above use the current port's).
FontInfo GetFontInfo(const TextStyle& style);
Fixed TextWidthFixed(const TextStyle& style, const uint8_t* text, size_t length);
SInt16 PixelToChar(const TextStyle& style, const uint8_t* text, SInt32 length, Fixed slop, Fixed pixelWidth,
    Boolean* leadingEdge, Fixed* widthRemaining);
Fixed CharToPixelFixed(const TextStyle& style, const uint8_t* text, SInt32 length, Fixed slop, SInt32 offset);

// Fractional widths (off: every advance is whole pixels, as the classic default).
void SetFractionalWidths(bool on);
bool FractionalWidths();

// Number of strikes built since start (for tests of the cache).
size_t StrikesBuilt();

} // namespace qb::fonts
