// The window of a document: it shows the current topic's and the database's names in its title,
// hands its size limits to the window manager, turns a modifier-click in its title bar into the
// Topics pop-up, and zooms by its own rules (a plain zoom swaps between the current rectangle
// and the one before it; Option zooms to the standard state, Option-Command to a fixed small
// rectangle; a zoom never leaves the page area narrower than 250 pixels). The background pane
// paints the whole interior, so the window erases nothing itself. A picture file dropped on the
// background (where no pane takes the drag) becomes the window background, and a context
// click there pops up the background menu.
#pragma once

#include "browser/PanelLimits.h"
#include "platform/menus/menus.h"
#include "views/Window.h"

class CDragDropHandler;
class CEditDoc;

// The command that pops the Topics menu up at the mouse.
constexpr long kTopicsPopUpCommand = 6000;

class CDocWindow : public CWindow {
public:
    CDocWindow() = default;
    ~CDocWindow() override;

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

    // ---- Drops on the background (DocWindowDrops.cpp)
    // Takes the drop site of the window (owned; null detaches it).
    void SetDragHandler(CDragDropHandler* handler);
    CDragDropHandler* GetDragHandler() const { return itsDragHandler; }
    // The point (global) lies in the window and no pane under it takes the drag.
    virtual bool IsDropOnBackground(Point global);
    // A double grey frame around the interior, drawn in XOR: the second call takes it away.
    virtual void HiliteDropArea();
    virtual void UnhiliteDropArea();
    virtual bool AcceptsDrop() { return true; }
    // The dragged or promised picture file becomes the background picture.
    virtual void ReceivePictureDrop(DragItemRef item);
    bool IsDropAreaHilited() const { return dropAreaHilited; }

    // ---- CDragDrop: the window is found before its panes, so it declines where one accepts.
    bool CanAcceptDrag(Point windowPoint) override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;

    // ---- The background menu (DocWindowBackgroundMenu.cpp)
    // A context click, or a press held for 30 ticks, that no pane took pops up the menu.
    void HandleClickEvent(MouseInfo* info) override;
    // The menu's item of the current background (a picture: the picture item, when the menu
    // has it; else the pattern's), 0 when there is none.
    static short CurrentBackgroundItem(MenuRef menu);
    // Applies the chosen item of the background menu.
    static void ChooseBackgroundItem(MenuRef menu, short item);

private:
    bool SubviewAcceptsDrag(CView* view, Point windowPoint);

    CEditDoc* itsDocument = nullptr;
    Rect standardState {};
    Rect alternativeState { 50, 50, 350, 300 };
    Rect userState {};
    Str255 itsTitle {};
    Str255 topicName {};
    Str255 databaseName {};
    short browserAllowance = 0;
    CDragDropHandler* itsDragHandler = nullptr;
    bool dropAreaHilited = false;
};
