// Cursors: the classic one-bit records ("CURS", Cursor), colour cursors ("crsr") and theme
// cursors. What the cursor looks like and whether it shows is state kept here; the window
// backend shows it by listening: a named theme cursor when one is given (the backend uses
// the theme's cursor of that name when it has one), else the image.
#pragma once

#include "platform/icons/icondata.h"
#include "platform/quickdraw/quickdraw.h"

#include <string>

enum : SInt16 { iBeamCursor = 1, crossCursor = 2, plusCursor = 3, watchCursor = 4 };

// A colour cursor in memory: crsrMap describes 16 x 16 pixels at 32 bits in crsrData
// (0xAARRGGBB, alpha from the mask); the one-bit form, mask and hot spot are native values.
struct CCrsr {
    int16_t crsrType = int16_t(0x8001);
    PixMapHandle crsrMap = nullptr;
    Handle crsrData = nullptr;
    Handle crsrXData = nullptr;
    int16_t crsrXValid = 0;
    Handle crsrXHandle = nullptr;
    Bits16 crsr1Data = {};
    Bits16 crsrMask = {};
    Point crsrHotSpot;
    int32_t crsrXTable = 0;
    int32_t crsrID = 0;
};
using CCrsrPtr = CCrsr*;
using CCrsrHandle = CCrsr**;

void InitCursor(); // the arrow, shown
void SetCursor(const Cursor* crsr);
CursHandle GetCursor(short cursorID); // "CURS" resource, else ours for IDs 1-4; kept per ID
void HideCursor();
void ShowCursor();
void ObscureCursor(); // hidden until the mouse next moves

CCrsrHandle GetCCursor(short crsrID); // "crsr" resource; null when missing or damaged
void SetCCursor(CCrsrHandle cCrsr);
void DisposeCCursor(CCrsrHandle cCrsr);

using ThemeCursor = UInt32;
enum : ThemeCursor {
    kThemeArrowCursor = 0,
    kThemeCopyArrowCursor = 1,
    kThemeAliasArrowCursor = 2,
    kThemeContextualMenuArrowCursor = 3,
    kThemeIBeamCursor = 4,
    kThemeCrossCursor = 5,
    kThemePlusCursor = 6,
    kThemeWatchCursor = 7,
    kThemeClosedHandCursor = 8,
    kThemeOpenHandCursor = 9,
    kThemePointingHandCursor = 10,
    kThemeCountingUpHandCursor = 11,
    kThemeCountingDownHandCursor = 12,
    kThemeCountingUpAndDownHandCursor = 13,
    kThemeSpinningCursor = 14,
    kThemeResizeLeftCursor = 15,
    kThemeResizeRightCursor = 16,
    kThemeResizeLeftRightCursor = 17,
    kThemeNotAllowedCursor = 18,
};
enum : OSStatus { themeBadCursorIndexErr = -30565 };
OSStatus SetThemeCursor(ThemeCursor inCursor);

namespace qb::cursors {

struct Shown {
    icons::CursorImage image; // always set (theme cursors carry our fallback image)
    std::string themeName; // "default", "text", "wait"... or empty for a custom image
    int level = 0; // 0 shows; HideCursor lowers it
    bool obscured = false;
    uint32_t serial = 0; // changes with every change
};
const Shown& Current();
bool IsVisible();

// Called after every change (one listener: the window backend).
using Listener = void (*)(const Shown&);
void SetListener(Listener listener);

// The mouse moved: ends ObscureCursor.
void MouseMoved();

} // namespace qb::cursors
