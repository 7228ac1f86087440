// Text encodings and the Text Encoding Converter subset: conversions between the Mac 8-bit
// encodings (and a few others) and Unicode, with offset arrays, fallbacks and encoding runs.
//
// Supported encodings: Roman (0), Greek (6), Cyrillic (7), Central European (29), Symbol (33),
// Dingbats (34), Turkish (35), Croatian (36), Icelandic (37), Romanian (38), Farsi (140),
// Ukrainian (152), DOS Latin US (1024), DOS Latin 1 (1040), Windows Latin 1 (1280), and Unicode
// (256) as UTF-16 in the machine's byte order (format 0) or UTF-8 (format 2). Any other encoding
// is refused with kTextUnsupportedEncodingErr.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

using TextEncodingBase = UInt32;
using TextEncodingVariant = UInt32;
using TextEncodingFormat = UInt32;
using OptionBits = UInt32;
using ByteOffset = UInt32;
using TextPtr = UInt8*;
using ConstTextPtr = const UInt8*;
using LogicalAddress = void*;
using ConstLogicalAddress = const void*;
using UnicodeMapVersion = SInt32;

// Base encodings.
enum : TextEncodingBase {
    kTextEncodingMacRoman = 0,
    kTextEncodingMacJapanese = 1,
    kTextEncodingMacArabic = 4,
    kTextEncodingMacGreek = 6,
    kTextEncodingMacCyrillic = 7,
    kTextEncodingMacCentralEurRoman = 29,
    kTextEncodingMacSymbol = 33,
    kTextEncodingMacDingbats = 34,
    kTextEncodingMacTurkish = 35,
    kTextEncodingMacCroatian = 36,
    kTextEncodingMacIcelandic = 37,
    kTextEncodingMacRomanian = 38,
    kTextEncodingMacCeltic = 39,
    kTextEncodingMacGaelic = 40,
    kTextEncodingMacFarsi = 0x8C,
    kTextEncodingMacUkrainian = 0x98,
    kTextEncodingMacInuit = 0xEC,
    kTextEncodingMacVT100 = 0xFC,
    kTextEncodingMacHFS = 0xFF,
    kTextEncodingUnicodeDefault = 0x100,
    kTextEncodingDOSLatinUS = 0x400,
    kTextEncodingDOSLatin1 = 0x410,
    kTextEncodingWindowsLatin1 = 0x500,
    kTextEncodingNextStepLatin = 0xB01,
    kTextEncodingMultiRun = 0xFFF,
    kTextEncodingUnknown = 0xFFFF,
};

enum : TextEncodingVariant { kTextEncodingDefaultVariant = 0 };

enum : TextEncodingFormat {
    kTextEncodingDefaultFormat = 0,
    kUnicode16BitFormat = 0, // UTF-16 in the machine's byte order
    kUnicodeUTF8Format = 2,
};

// "Don't care" values of UpgradeScriptInfoToTextEncoding.
enum : SInt16 {
    kTextScriptDontCare = -128,
    kTextLanguageDontCare = -128,
    kTextRegionDontCare = -128,
};

// Status codes of the converter (kTECUsedFallbacksStatus, a success, is in errors.h).
enum : OSStatus {
    kTextUnsupportedEncodingErr = -8738,
    kTextMalformedInputErr = -8739,
    kTextUndefinedElementErr = -8740,
    kTECNoConversionPathErr = -8749,
    kTECBufferBelowMinimumSizeErr = -8750,
    kTECArrayFullErr = -8751,
    kTECPartialCharErr = -8753,
    kTECUnmappableElementErr = -8754,
    kTECOutputBufferFullStatus = -8785,
};

// Control flags of the conversions.
enum : OptionBits {
    kUnicodeUseFallbacksMask = 1u << 0,
    kUnicodeKeepInfoMask = 1u << 1,
    kUnicodeLooseMappingsMask = 1u << 5,
    kUnicodeStringUnterminatedMask = 1u << 6,
    kUnicodeTextRunMask = 1u << 7,
    kUnicodeKeepSameEncodingMask = 1u << 8,
};

// Options of SetFallbackUnicodeToText.
enum : OptionBits {
    kUnicodeFallbackDefaultOnly = 0,
    kUnicodeFallbackCustomOnly = 1,
    kUnicodeFallbackDefaultFirst = 2,
    kUnicodeFallbackCustomFirst = 3,
    kUnicodeFallbackInterruptSafeMask = 4,
    kUnicodeFallbackSequencingMask = 3,
};

constexpr TextEncoding CreateTextEncoding(
    TextEncodingBase base, TextEncodingVariant variant, TextEncodingFormat format)
{
    return (TextEncoding(format & 0x3F) << 26) | (TextEncoding(variant & 0x3FF) << 16) | (base & 0xFFFF);
}
constexpr TextEncodingBase GetTextEncodingBase(TextEncoding e) { return e & 0xFFFF; }
constexpr TextEncodingVariant GetTextEncodingVariant(TextEncoding e) { return (e >> 16) & 0x3FF; }
constexpr TextEncodingFormat GetTextEncodingFormat(TextEncoding e) { return e >> 26; }

// Script and font name <-> encoding. A font name may be null. Symbol, Zapf Dingbats and VT100
// are recognised by name; a region picks the Roman variant of that region; otherwise the
// script's own encoding.
OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode iTextScriptID, LangCode iTextLanguageID,
    RegionCode iRegionID, ConstStr255Param iTextFontname, TextEncoding* oEncoding);
// The script of an encoding, and the font name that goes with it (Symbol, Zapf Dingbats,
// VT100; empty otherwise). Either output may be null. paramErr for non-Mac encodings.
OSStatus RevertTextEncodingToScriptInfo(
    TextEncoding iEncoding, ScriptCode* oTextScriptID, LangCode* oTextLanguageID, Str255 oTextFontname);

struct UnicodeMapping {
    TextEncoding unicodeEncoding = 0;
    TextEncoding otherEncoding = 0;
    UnicodeMapVersion mappingVersion = -1; // kUnicodeUseLatestMapping
};
using UnicodeMappingPtr = UnicodeMapping*;
using ConstUnicodeMappingPtr = const UnicodeMapping*;

struct TextEncodingRun {
    ByteOffset offset = 0;
    TextEncoding textEncoding = 0;
};
using TextEncodingRunPtr = TextEncodingRun*;

struct OpaqueTextToUnicodeInfo;
struct OpaqueUnicodeToTextInfo;
struct OpaqueUnicodeToTextRunInfo;
using TextToUnicodeInfo = OpaqueTextToUnicodeInfo*;
using UnicodeToTextInfo = OpaqueUnicodeToTextInfo*;
using UnicodeToTextRunInfo = OpaqueUnicodeToTextRunInfo*;

// A custom from-Unicode fallback. It receives the unmappable character (one or two UniChars)
// and either writes its replacement (noErr, with the lengths it used) or refuses it with any
// other status, which lets the next fallback apply.
using UnicodeToTextFallbackProcPtr = OSStatus (*)(UniChar* iSrcUniStr, ByteCount iSrcUniStrLen,
    ByteCount* oSrcConvLen, TextPtr oDestStr, ByteCount iDestStrLen, ByteCount* oDestConvLen,
    LogicalAddress iInfoPtr, ConstUnicodeMappingPtr iUnicodeMappingPtr);
using UnicodeToTextFallbackUPP = UnicodeToTextFallbackProcPtr;
inline UnicodeToTextFallbackUPP NewUnicodeToTextFallbackUPP(UnicodeToTextFallbackProcPtr p) { return p; }
inline void DisposeUnicodeToTextFallbackUPP(UnicodeToTextFallbackUPP) { }

// ---- Text to Unicode ----
OSStatus CreateTextToUnicodeInfo(
    ConstUnicodeMappingPtr iUnicodeMapping, TextToUnicodeInfo* oTextToUnicodeInfo);
OSStatus CreateTextToUnicodeInfoByEncoding(TextEncoding iEncoding, TextToUnicodeInfo* oTextToUnicodeInfo);
// Fails (leaving the object as it was) when the new mapping is not supported.
OSStatus ChangeTextToUnicodeInfo(
    TextToUnicodeInfo ioTextToUnicodeInfo, ConstUnicodeMappingPtr iUnicodeMapping);
OSStatus DisposeTextToUnicodeInfo(TextToUnicodeInfo* ioTextToUnicodeInfo);

// Lengths are in bytes. Offsets in iOffsetArray are byte offsets into the source, in ascending
// order; oOffsetArray receives the byte offset in the output of each one that was converted
// (oOffsetCount of them).
OSStatus ConvertFromTextToUnicode(TextToUnicodeInfo iTextToUnicodeInfo, ByteCount iSourceLen,
    ConstLogicalAddress iSourceStr, OptionBits iControlFlags, ItemCount iOffsetCount,
    const ByteOffset iOffsetArray[], ItemCount* oOffsetCount, ByteOffset oOffsetArray[],
    ByteCount iOutputBufLen, ByteCount* oSourceRead, ByteCount* oUnicodeLen, UniChar oUnicodeStr[]);
// With fallbacks.
OSStatus ConvertFromPStringToUnicode(TextToUnicodeInfo iTextToUnicodeInfo, ConstStr255Param iPascalStr,
    ByteCount iOutputBufLen, ByteCount* oUnicodeLen, UniChar oUnicodeStr[]);

// ---- Unicode to text ----
OSStatus CreateUnicodeToTextInfo(
    ConstUnicodeMappingPtr iUnicodeMapping, UnicodeToTextInfo* oUnicodeToTextInfo);
OSStatus CreateUnicodeToTextInfoByEncoding(TextEncoding iEncoding, UnicodeToTextInfo* oUnicodeToTextInfo);
OSStatus ChangeUnicodeToTextInfo(
    UnicodeToTextInfo ioUnicodeToTextInfo, ConstUnicodeMappingPtr iUnicodeMapping);
OSStatus DisposeUnicodeToTextInfo(UnicodeToTextInfo* ioUnicodeToTextInfo);
OSStatus SetFallbackUnicodeToText(UnicodeToTextInfo iUnicodeToTextInfo, UnicodeToTextFallbackUPP iFallback,
    OptionBits iControlFlags, LogicalAddress iInfoPtr);

OSStatus ConvertFromUnicodeToText(UnicodeToTextInfo iUnicodeToTextInfo, ByteCount iUnicodeLen,
    const UniChar iUnicodeStr[], OptionBits iControlFlags, ItemCount iOffsetCount,
    const ByteOffset iOffsetArray[], ItemCount* oOffsetCount, ByteOffset oOffsetArray[],
    ByteCount iOutputBufLen, ByteCount* oInputRead, ByteCount* oOutputLen, LogicalAddress oOutputStr);
// With fallbacks; a result longer than 255 bytes is cut at 255 (not an error).
OSStatus ConvertFromUnicodeToPString(UnicodeToTextInfo iUnicodeToTextInfo, ByteCount iUnicodeLen,
    const UniChar iUnicodeStr[], Str255 oPascalStr);

// ---- Unicode to text runs ----
// With no encodings given, the supported Mac encodings in script order: Roman, Greek,
// Cyrillic, Central European, then the Roman variants (Turkish, Croatian, Icelandic,
// Romanian), then Symbol and Dingbats.
OSStatus CreateUnicodeToTextRunInfo(ItemCount iNumberOfMappings, const UnicodeMapping iUnicodeMappings[],
    UnicodeToTextRunInfo* oUnicodeToTextInfo);
OSStatus CreateUnicodeToTextRunInfoByEncoding(
    ItemCount iNumberOfEncodings, const TextEncoding iEncodings[], UnicodeToTextRunInfo* oUnicodeToTextInfo);
OSStatus CreateUnicodeToTextRunInfoByScriptCode(
    ItemCount iNumberOfScriptCodes, const ScriptCode iScripts[], UnicodeToTextRunInfo* oUnicodeToTextInfo);
OSStatus DisposeUnicodeToTextRunInfo(UnicodeToTextRunInfo* ioUnicodeToTextRunInfo);

// Each character goes to the first encoding of the list that holds it (with
// kUnicodeKeepSameEncodingMask, to the current run's encoding when it holds it). A new run
// starts whenever the encoding changes; kTECArrayFullErr when the run array is full (the input
// read so far is reported). A character no encoding holds becomes '?' under fallbacks.
OSStatus ConvertFromUnicodeToTextRun(UnicodeToTextRunInfo iUnicodeToTextInfo, ByteCount iUnicodeLen,
    const UniChar iUnicodeStr[], OptionBits iControlFlags, ItemCount iOffsetCount,
    const ByteOffset iOffsetArray[], ItemCount* oOffsetCount, ByteOffset oOffsetArray[],
    ByteCount iOutputBufLen, ByteCount* oInputRead, ByteCount* oOutputLen, LogicalAddress oOutputStr,
    ItemCount iEncodingRunBufLen, ItemCount* oEncodingRunOutLen, TextEncodingRun oEncodingRuns[]);

// ---- Converter information ----
struct TECInfo {
    UInt16 format = 0;
    UInt16 tecVersion = 0;
    UInt32 tecTextConverterFeatures = 0;
    UInt32 tecUnicodeConverterFeatures = 0;
    UInt32 tecTextCommonFeatures = 0;
    Str31 tecTextEncodingsFolderName = {};
    Str31 tecExtensionFileName = {};
    UInt16 tecLowestTEFileVersion = 0;
    UInt16 tecHighestTEFileVersion = 0;
};
using TECInfoPtr = TECInfo*;
using TECInfoHandle = TECInfo**;

// Unicode converter features.
enum : UInt32 {
    kTECKeepInfoFixMask = 1u << 0,
    kTECFallbackTextLengthFixMask = 1u << 1,
    kTECTextRunBitClearFixMask = 1u << 2,
    kTECTextToUnicodeScanFixMask = 1u << 3,
    kTECAddForceASCIIChangesMask = 1u << 4,
    kTECPreferredEncodingFixMask = 1u << 5,
    kTECAddTextRunHeuristicsMask = 1u << 6,
    kTECAddFallbackInterruptMask = 1u << 7, // custom fallbacks may be marked interrupt-safe
};

// A new handle (the caller disposes it) describing this converter.
OSStatus TECGetInfo(TECInfoHandle* tecInfo);

namespace qb::text {

// True when conversions to and from this encoding are available.
bool IsEncodingSupported(TextEncoding encoding);

// The Unicode character each byte stands for in a single-byte encoding (0xFFFF where it is
// undefined), or null when the encoding is not a supported single-byte one.
const uint16_t* ByteToUnicodeTable(TextEncoding encoding);

// The single-byte encodings a run converter made without a list tries, in its order.
inline constexpr TextEncodingBase kDefaultRunOrder[] = {
    kTextEncodingMacRoman,
    kTextEncodingMacGreek,
    kTextEncodingMacCyrillic,
    kTextEncodingMacCentralEurRoman,
    kTextEncodingMacTurkish,
    kTextEncodingMacCroatian,
    kTextEncodingMacIcelandic,
    kTextEncodingMacRomanian,
    kTextEncodingMacSymbol,
    kTextEncodingMacDingbats,
};

} // namespace qb::text
