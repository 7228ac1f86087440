// The Script Manager's answers for the one script this system runs: Roman, left to right, one
// byte per character, no keyboard script switching. The callers' multi-script paths therefore
// stay off.
#pragma once

#include "platform/fonts/fonts.h"

// GetScriptManagerVariable selectors.
enum : SInt16 {
    smVersion = 0,
    smMunged = 2,
    smEnabled = 4,
    smBidirect = 6,
    smFontForce = 8,
    smIntlForce = 10,
    smForced = 12,
    smDefault = 14,
    smPrint = 16,
    smSysScript = 18,
    smLastScript = 20,
    smKeyScript = 22,
    smSysRef = 24,
    smKeyCache = 26,
    smKeySwap = 28,
    smGenFlags = 30,
    smOverride = 32,
    smCharPortion = 34,
    smDoubleByte = 36,
    smKCHRCache = 38,
    smRegionCode = 40,
    smKeyDisableState = 42,
};

// GetScriptVariable selectors.
enum : SInt16 {
    smScriptVersion = 0,
    smScriptMunged = 2,
    smScriptEnabled = 4,
    smScriptRight = 6,
    smScriptJust = 8,
    smScriptRedraw = 10,
    smScriptSysFond = 12,
    smScriptAppFond = 14,
    smScriptNumber = 16,
    smScriptDate = 18,
    smScriptSort = 20,
    smScriptFlags = 22,
    smScriptToken = 24,
    smScriptEncoding = 26,
    smScriptLang = 28,
    smScriptNumDate = 30,
    smScriptKeys = 32,
    smScriptIcon = 34,
    smScriptPrint = 36,
    smScriptTrap = 38,
    smScriptCreator = 40,
    smScriptFile = 42,
    smScriptName = 44,
    smScriptMonoFondSize = 78,
    smScriptPrefFondSize = 80,
    smScriptSmallFondSize = 82,
    smScriptSysFondSize = 84,
    smScriptAppFondSize = 86,
    smScriptHelpFondSize = 88,
};

// Script codes and the bits of smScriptFlags and smGenFlags the callers test.
enum : ScriptCode { smSystemScript = -1, smCurrentScript = -2, smAllScripts = -3, smRoman = 0 };
enum : SInt32 { smsfSingByte = 1 }; // bit number in smScriptFlags
enum : SInt32 { smfDualCaret = 0x40000000 }; // smGenFlags: a dual caret for mixed directions

SInt32 GetScriptManagerVariable(SInt16 selector);
OSErr SetScriptManagerVariable(SInt16 selector, SInt32 param); // accepted, changes nothing
SInt32 GetScriptVariable(SInt16 script, SInt16 selector);
SInt16 GetSysDirection(); // 0: left to right
void KeyScript(SInt16 code); // the keyboard never changes script

// The script of the run at the start of the text (always Roman: the whole text).
ScriptCode FindScriptRun(const void* textPtr, SInt32 textLen, SInt32* lenUsed);

// Visual ranges of the offsets (one range: the text runs left to right).
void HiliteText(
    const void* textPtr, SInt16 textLength, SInt16 firstOffset, SInt16 secondOffset, OffsetTable offsets);

// Display order of the style runs firstFormat..lastFormat: their storage order.
using FormatOrder = SInt16*;
using StyleRunDirectionProcPtr = Boolean (*)(SInt16 styleRunIndex, void* dirParam);
void GetFormatOrder(FormatOrder ordering, SInt16 firstFormat, SInt16 lastFormat, Boolean lineRight,
    StyleRunDirectionProcPtr rlDirProc, void* dirParam);
