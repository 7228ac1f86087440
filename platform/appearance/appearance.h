// The Appearance Manager: theme brushes as colours, theme backgrounds, saving and restoring the
// port's drawing state around theme drawing, and the label colours and names. Theme cursors
// are in platform/icons/cursors.h.
//
// The colours come from a theme table: read from the GTK style (a window, an entry and its
// selection, a tree view, a button, a menu and a scroll bar, normal and backdrop) when the gtk
// backend runs, and again when the GTK theme changes; headless, a fixed table, so pictures
// stay the same from run to run.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

using ThemeBrush = SInt16;

enum : ThemeBrush {
    kThemeBrushDialogBackgroundActive = 1,
    kThemeBrushDialogBackgroundInactive = 2,
    kThemeBrushAlertBackgroundActive = 3,
    kThemeBrushAlertBackgroundInactive = 4,
    kThemeBrushModelessDialogBackgroundActive = 5,
    kThemeBrushModelessDialogBackgroundInactive = 6,
    kThemeBrushUtilityWindowBackgroundActive = 7,
    kThemeBrushUtilityWindowBackgroundInactive = 8,
    kThemeBrushListViewSortColumnBackground = 9,
    kThemeBrushListViewBackground = 10,
    kThemeBrushIconLabelBackground = 11,
    kThemeBrushListViewSeparator = 12,
    kThemeBrushChasingArrows = 13,
    kThemeBrushDragHilite = 14,
    kThemeBrushDocumentWindowBackground = 15,
    kThemeBrushFinderWindowBackground = 16,
    kThemeBrushPrimaryHighlightColor = -3,
    kThemeBrushSecondaryHighlightColor = -4,
};

OSStatus RegisterAppearanceClient();
OSStatus UnregisterAppearanceClient();

// A brush's colour at a depth; below 4 bits or on a device without colour it is black or white.
// paramErr for a brush we do not know.
OSStatus GetThemeBrushAsColor(
    ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice, RGBColor* outColor);
// The brush as the current port's background colour (with a plain white background pattern).
OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice);

// The current port's pen, colours, patterns and text settings.
struct OpaqueThemeDrawingState;
using ThemeDrawingState = OpaqueThemeDrawingState*;
OSStatus GetThemeDrawingState(ThemeDrawingState* outState);
// Puts the state back into the current port; with inDisposeNow the state is disposed as well.
OSStatus SetThemeDrawingState(ThemeDrawingState inState, Boolean inDisposeNow);
OSStatus DisposeThemeDrawingState(ThemeDrawingState inState);
// Pen normal, black on white, white background pattern.
OSStatus NormalizeThemeDrawingState();

// Labels 0-7: 0 none, then red, orange, yellow, green, blue, purple, grey. paramErr otherwise.
OSErr GetLabel(short labelNumber, RGBColor* labelColor, Str255 labelString);

namespace qb::appearance {

struct Theme {
    RGBColor selection { 0x3535, 0x8484, 0xE4E4 }; // primary highlight, drag hilite
    RGBColor selectionInactive { 0xC0C0, 0xC0C0, 0xC0C0 }; // secondary highlight
    RGBColor selectionText { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBColor windowBackground { 0xEEEE, 0xEEEE, 0xEEEE }; // dialogs, alerts, utility windows
    RGBColor windowBackgroundInactive { 0xEEEE, 0xEEEE, 0xEEEE };
    RGBColor viewBackground { 0xFFFF, 0xFFFF, 0xFFFF }; // documents, lists, labels of icons
    RGBColor sortColumn { 0xF4F4, 0xF4F4, 0xF4F4 };
    RGBColor separator { 0xD8D8, 0xD8D8, 0xD8D8 };
    RGBColor text { 0x1E1E, 0x1E1E, 0x1E1E };
    RGBColor disabledText { 0x9A9A, 0x9A9A, 0x9A9A };
    RGBColor buttonFace { 0xF2F2, 0xF2F2, 0xF2F2 };
    RGBColor buttonText { 0x1E1E, 0x1E1E, 0x1E1E };
    RGBColor menuBackground { 0xFCFC, 0xFCFC, 0xFCFC };
    RGBColor menuText { 0x1E1E, 0x1E1E, 0x1E1E };
    RGBColor menuDisabledText { 0x9A9A, 0x9A9A, 0x9A9A };
    RGBColor scrollTrack { 0xE6E6, 0xE6E6, 0xE6E6 };
    RGBColor scrollThumb { 0xA4A4, 0xA4A4, 0xA4A4 };
};

// The table now (read on first use). The port highlight colour follows its selection colour.
const Theme& CurrentTheme();
// Called after the table changed (the GTK theme changed, or a test set one).
using ThemeListener = void (*)(const Theme& theme, void* data);
void AddThemeListener(ThemeListener listener, void* data);
void RemoveThemeListener(ThemeListener listener, void* data);

// Tests: replace the table, or go back to the one of the backend.
void SetThemeForTesting(const Theme& theme);
void ResetThemeForTesting();

} // namespace qb::appearance
