// The document window's buttons that take drops: the page buttons of the header strip (new
// page, delete page, print; what they do depends on their view ID) and the database buttons of
// the side panel, which also spring the browser open on their database when a drag rests on
// them for a second or Space is pressed during the drag.
#pragma once

#include "views/IconButton.h"

class CBrowser;
class CDataBase;
class CEditDoc;

constexpr long kAddPageViewID = FourCC("AddP");
constexpr long kDeletePageViewID = FourCC("DelP");
constexpr long kPrintViewID = FourCC("PoPr");

// A button of the window made from its 'IBut' template (icon, size and commands).
class CWindowButton : public CIButton {
public:
    void InitWindowButton(short templateID, CView* enclosure, CBureaucrat* supervisor);
    void MarkContextMenu() { hasContextMenu = true; }
};

class CDocButton : public CWindowButton {
public:
    // Made from its 'IBut' template in the enclosure; linked to the document (or none).
    void InitDocButton(short templateID, CView* enclosure, CEditDoc* document);

    bool CanAcceptDrag(Point windowPoint) override;
    short GetDropAction(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    // New page: each item's text becomes a page after the current one (before it with
    // Option). Print: the items are only counted; the drop prints them in one job.
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void DropDone(CDragDropHandler* handler) override;

private:
    CEditDoc* itsDocument = nullptr;
    bool optionAtDrop = false;
    int droppedItems = 0;
};

class CDocDBButton : public CIButton {
public:
    static constexpr uint32_t kSpringTicks = 60;

    // Made from its 'IBut' template; linked to the document and its database (or none, when the
    // button is disabled).
    void InitDBButton(short templateID, CView* enclosure, CEditDoc* document, CDataBase* database);
    void SetBrowser(CBrowser* browser) { itsBrowser = browser; }
    CDataBase* GetDataBase() const { return itsDataBase; }

    bool CanAcceptDrag(Point windowPoint) override;
    short GetDropAction(CDragDropHandler* handler) override;
    // Opens a deferral bracket on the button's and on the shown database for the drop.
    short BeginDrop(CDragDropHandler* handler) override;
    // The item lands at the top level of the button's database, after its last entry.
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void EndDrop() override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    void HandleCommandEvent(long command, EventRecord* event) override;

private:
    bool FromThisBrowser() const;
    void SpringOpen();

    CDataBase* itsDataBase = nullptr;
    CEditDoc* itsDocument = nullptr;
    CBrowser* itsBrowser = nullptr;
    Point hoverPoint { -1, -1 };
    uint32_t hoverStart = 0;
    short dropAction = 0;
    CDataBase* bracketed[2] {}; // the deferral brackets the drop opened
};
