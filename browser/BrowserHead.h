// The header strip above the outline: the top node's icon and name on a folder tab, a pop-up of
// the path from the top node up to the database's root, a drag source for the top node (as a
// note file promised to a folder, or to a trash) and a drop target into the top node.
#pragma once

#include "browser/BrowserTools.h"
#include "views/Pane.h"
#include "views/PatternPanes.h"

class CBrowser;
class CEIcon;

// Icons of the header: the top node by kind and state, and the pop-up indicator.
enum : short {
    kScrapRootIcon = 397,
    kSearchRootIcon = 398,
    kHelpRootIcon = 399,
    kNoteRootIcon = 400,
    kEncryptedRootIcon = 401,
    kLockedRootIcon = 402,
    kTrashRootIcon = 2001,
    kPopupIndicatorIcon = 2147,
    kPathMenuID = 2000,
};

class CBrowserHead : public CPane, public CBrowserTools, public CExtPane {
public:
    CBrowserHead();
    ~CBrowserHead() override;

    void Init(CView* enclosure, CBureaucrat* supervisor, CBrowserDocument* document);
    void SetDatabase(CDataBase* database);
    void SetFontFromDocument();
    void SetBrowser(CBrowser* browser) { theBrowser = browser; }
    CBrowser* GetBrowser() const { return theBrowser; }

    // The icon that shows a top node: its kind, its database's kind and its own flags.
    static short GetTopNodeIconID(CDBTopic* topic);
    void SetTopNodeIcon(short id);
    void CalcLayout();
    // Drop feedback: grey lines along the band and the icon drawn selected when `hilite`.
    void DrawIcon(bool hilite);
    // The pop-up of the path to the root; a choice makes that ancestor the current topic.
    void DoPathPopup();
    // Where the path pop-up opens (global top and left).
    Point PathPopupPlace();

    // ---- CCollaborator, CView, CPane, CExtPane
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    void HandleClickEvent(MouseInfo* info) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void DrawIfVisible(const Rect* area) override;
    void ResizeFrame(const Rect& delta) override;
    void GetOutlineRgn(RgnHandle region) override;

    // ---- CDragDrop
    // The top node's token lives as long as its drag.
    bool StartDrag() override;
    void MakeDragOutline(RgnHandle region) override;
    void AddDragFlavors() override;
    bool SupplyFlavorData(FlavorType type, DragItemRef item) override;
    void DragFinished() override;
    bool CanAcceptDrag(Point windowPoint) override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short GetDropAction(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void EndDrop() override;

    short GetIconID() const { return theIconID; }
    Point GetIconPos() const { return iconPos; }
    Point GetPopupIconPos() const { return popupIconPos; }
    const Rect& GetNameRect() const { return nameRect; }
    bool IsDropHilited() const { return dropHilited != 0; }
    CDBTopic* GetDragTopic() const { return dragTopic; }

private:
    // The old and the new icon's masks, outset by 1, invalidated around a change of icon.
    void ReplaceIcon(short id);
    void InvalidateIcon();
    void InvalidateName();
    bool InIconMask(Point framePoint);
    bool InOutline(Point framePoint);

    CBrowser* theBrowser = nullptr;
    CEIcon* thePopupIcon = nullptr;
    CEIcon* theTopIcon = nullptr;
    Rect nameRect {};
    Rect iconRect { 3, 2, 21, 19 };
    Point iconPos {};
    Point popupIconPos {};
    RgnHandle theOutline = nullptr;
    short theIconID = 0;
    Str255 theName {};
    short theNameWidth = 0;
    uint8_t dropHilited = 0;
    CDBTopic* dragTopic = nullptr;
    uint32_t dragToken = 0; // 'JWEN' of the drag
    short dropAction = 0;
    bool dropDeferred = false;
};
