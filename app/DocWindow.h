// The window of a document: it shows the current topic's and the database's names in its title,
// hands its size limits to the window manager, turns a modifier-click in its title bar into the
// Topics pop-up, and zooms by its own rules (a plain zoom swaps between the current rectangle
// and the one before it; Option zooms to the standard state, Option-Command to a fixed small
// rectangle; a zoom never leaves the page area narrower than 250 pixels). The background pane
// paints the whole interior, so the window erases nothing itself.
#pragma once

#include "browser/PanelLimits.h"
#include "views/Window.h"

class CEditDoc;

// The command that pops the Topics menu up at the mouse.
constexpr long kTopicsPopUpCommand = 6000;

class CDocWindow : public CWindow {
public:
    CDocWindow() = default;
    ~CDocWindow() override = default;

    void Init(CEditDoc* document, bool show);

    // Moves the window to the rectangle's top left and sizes it to its width and height.
    void SetBoundsRect(const Rect& r);
    // Stores both names and shows "topic [database]".
    void SetTitles(ConstStr255Param topicName, ConstStr255Param databaseName);

    // ---- CWindow
    void SetTitle(ConstStr255Param title) override;
    void GetTitle(Str255 title) override;
    void SetSizeLimits(const Rect& limits) override;
    void MoveRecorded(EventRecord* event) override;
    void ResizeRecorded(EventRecord* event) override;
    void ZoomRecorded(short part) override;
    void EraseContent(const Rect*) override { }

    // The zoom with the modifiers given (those held on the keyboard when the window manager's
    // maximize button sends it).
    void ZoomWithModifiers(short part, uint32_t modifiers);

    const Rect& GetStandardState() const { return standardState; }
    const Rect& GetAlternativeState() const { return alternativeState; }
    const Rect& GetUserState() const { return userState; }
    void SetUserState(const Rect& r) { userState = r; }
    void SetBrowserAllowance(short allowance) { browserAllowance = allowance; }
    short GetBrowserAllowance() const { return browserAllowance; }
    // The window's interior in global coordinates.
    Rect GetGlobalInterior();

private:
    CEditDoc* itsDocument = nullptr;
    Rect standardState {};
    Rect alternativeState { 50, 50, 350, 300 };
    Rect userState {};
    Str255 itsTitle {};
    Str255 topicName {};
    Str255 databaseName {};
    short browserAllowance = 0;
};
