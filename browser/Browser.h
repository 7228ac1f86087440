// The outline browser: a scrolling outline of one database's tree below its top node (the
// database's current topic), one row per entry with its connector to the tree lines, its icon
// tinted with the entry's label, a disclosure triangle for topics and its name. The browser
// keeps no tree state: expansion, selection, the shown page and the current entry live in the
// entries and the database, and the browser redraws from the database's notices.
//
// Geometry is in frame pixels with 32-bit origins and heights, so trees of any height scroll
// to their bottom; tree lines are drawn at every depth.
#pragma once

#include "browser/BrowserTools.h"
#include "database/EntryPosition.h"
#include "views/Panorama.h"

#include <functional>
#include <utility>
#include <vector>

class CBrowserHead;
class CDBEntry;
class CDBPage;
class CEIcon;
class CFlavoredText;

// Icon resource IDs of the rows.
enum : short {
    kTopicIcon = 410,
    kTopicLockedIcon = 411,
    kTopicEncryptedIcon = 412,
    kTopicLockedEncryptedIcon = 413,
    kHelpTopicIcon = 414,
    kSearchTopicIcon = 433,
    kPageIcon = 420,
    kPageShownIcon = 421,
    kPageLockedIcon = 422,
    kPageEncryptedIcon = 423,
    kPageLockedEncryptedIcon = 424,
    kBrokenAliasIcon = 425,
    kExternalTextIcon = 426,
    kExternalKind3Icon = 427,
    kExternalKind4Icon = 428,
    kExternalKind5Icon = 429,
    kExternalOtherIcon = 430,
    kBrokenFileAliasIcon = 431,
    kAliasBadgeIcon = 440,
    kShownPageMarker = 2101,
    kCurrentEntryMarker = 2102,
    kTriangleOpen = 2130,
    kTriangleOpenPressed = 2131,
    kTriangleClosed = 2132,
    kTriangleClosedPressed = 2133,
    kTriangleFlash = 2134,
    kTriangleOpenShown = 2140,
    kTriangleOpenShownPressed = 2141,
    kTriangleClosedShown = 2142,
    kTriangleClosedShownPressed = 2143,
    kTriangleFlashShown = 2144,
};

// Parts of a row that a click hits.
enum : short { kHitNone = 0, kHitTopic = 1, kHitPage = 2, kHitTriangle = 3, kHitMarker = 4 };

// Kinds of drag the outline starts or receives.
enum : short { kDragEntries = 1, kDragShownMarker = 2, kDragCurrentMarker = 3 };

class CBrowser : public CPanorama, public CBrowserTools {
public:
    CBrowser();
    ~CBrowser() override;

    void Init(CView* enclosure, CBureaucrat* supervisor, CBrowserDocument* document, CBrowserHead* head);
    void SetDatabase(CDataBase* database);
    void SaveScrollPosition();
    void RestoreScrollPosition();
    void SetFontFromDocument();

    // ---- Introduced here
    virtual void CalcTreeBounds(Rect32& bounds);

    // ---- CCollaborator, CPane, CPanorama
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    void DrawIfVisible(const Rect* area) override;
    void ResizeFrame(const Rect& delta) override;
    void GetScrollSteps(short& h, short& v) override;
    void ScrollByUnits(int32_t h, int32_t v, bool redraw) override;
    void ScrollToSelection() override;

    // ---- Clicks (CView)
    void HandleClickEvent(MouseInfo* info) override;
    bool AskSubviewAtPoint(MouseInfo* info) override;

    // What a frame point hits: the part, its entry (the top node for none) and the row's origin.
    struct Hit {
        short part = kHitNone;
        CDBEntry* entry = nullptr;
        Point32 origin {};
    };
    Hit HitTest(const Point32& point);
    // Rubber-band selection from a frame point while the button stays down.
    void TrackMarquee(const Point32& start);
    // The entry's icon and name (only the name with `labelOnly`), relative to its row's origin.
    void GetRowLabelRgn(CDBEntry* entry, RgnHandle region, bool labelOnly);
    short GetDragKind() const { return dragKind; }
    bool IsMarqueeActive() const { return marqueeActive; }

    // ---- Drag and drop (BrowserDrag.cpp)
    bool StartDrag() override;
    void MakeDragOutline(RgnHandle region) override;
    void AddDragFlavors() override;
    bool SupplyFlavorData(FlavorType type, DragItemRef item) override;
    void DragFinished() override;
    bool CanAcceptDrag(Point windowPoint) override;
    void GetDropHiliteRgn(RgnHandle region) override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    void HandleCommandEvent(long command, EventRecord* event) override;
    short GetDropAction(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void EndDrop() override;
    // Where a drop at a frame point lands (mode 0: nowhere).
    DBEntryPosition CalcDropPosition(const Point32& point);
    // Draws or takes away the feedback of a position.
    void DrawDropFeedback(const DBEntryPosition& position, bool show);
    // The page or topic under a frame point (`onTriangle`: on a topic's triangle), or null.
    CDBEntry* FindEntryAtPoint(const Point32& point, bool& onTriangle);
    void SpringToggleTopic(CDBTopic* topic);
    void SpringOpenEntry(CDBEntry* entry);
    // The entry or one of its topics is among the entries this browser drags.
    bool IsBeingDragged(CDBEntry* entry);
    const DBEntryPosition& GetDropPosition() const { return dropPosition; }
    const std::vector<CDBEntry*>& GetDraggedEntries() const { return draggedEntries; }
    bool DragHasTopics() const { return dragHasTopics; }

    void CalcLayout();
    void UpdateScrollBounds(bool redrawBar);

    // Geometry in frame pixels; points are {v, h}.
    Point32 GetEntryOrigin(CDBEntry* entry);
    Point32 GetChildOrigin(CDBTopic* topic, int32_t n);
    int32_t GetEntryHeight(CDBEntry* entry);
    int32_t GetChildrenHeight(CDBTopic* topic);

    CEIcon* GetTopicIcon(CDBTopic* topic);
    CEIcon* GetPageIcon(CDBPage* page);
    // Draws the row of an entry at its origin at once, when the pane is really visible.
    void RedrawEntryRow(CDBEntry* entry, const Point32& origin);

    short GetTopicRowHeight() const { return topicRowHeight; }
    short GetPageRowHeight() const { return pageRowHeight; }
    CBrowserHead* GetHead() const { return theHead; }
    void ForgetHead() { theHead = nullptr; } // the header goes first
    // Rows drawn since the browser was made (topic and page rows alike).
    long GetRowsDrawn() const { return rowsDrawn; }

protected:
    // Drawing; positions in frame pixels.
    void DrawSubtree(CDBTopic* topic, const Rect32& area, Point32& p, int32_t depth, int32_t shownLevel,
        std::vector<bool>& mask);
    void DrawTreeLines(
        const Point32& p, int32_t height, const std::vector<bool>& mask, int32_t levels, int32_t shownLevel);
    void DrawRowConnector(CDBEntry* entry, const Point32& p, bool onShownPath);
    void DrawTopicRow(CDBTopic* topic, const Point32& p);
    void DrawPageRow(CDBPage* page, const Point32& p);
    void SetTreeLinePen(bool onShownPath, bool colour);

    // The notices' helpers.
    bool IsDisplayed(CDBEntry* entry);
    void InvalidateFrameRect(const Rect32& r);
    void ScrollRows(int32_t top, int32_t dv, bool moveUpdate);
    int32_t RowHeightOf(CDBEntry* entry) const;

private:
    void ClickRow(MouseInfo* info, const Hit& hit, bool extend, bool context, bool option);
    void TrackTriangle(CDBTopic* topic, const Point32& origin, bool option);
    void DrawTriangleNow(const Point32& origin, CEIcon* icon, bool pressed);
    // Closes the topic that holds the shown page below the common topic of it and `entry`.
    void CollapseShownBranch(CDBEntry* entry);
    // The rows displayed between two frame heights, with their origins.
    void ForEachRowIn(int32_t top, int32_t bottom, const std::function<void(CDBEntry*, const Point32&)>& fn);
    void FrameMarquee();

    // A line from (h1, v1) to (h2, v2) in frame pixels.
    void Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2);
    // The level-0 line from v to v + height - 1 at h, dotted over the 11 pixels below the
    // frame's top while the outline is scrolled.
    void DrawLeadInLine(int32_t h, int32_t v, int32_t height, bool colour);
    bool LeadInApplies(int32_t v, int32_t height) const;
    Rect PortRect(const Rect32& r) const;
    bool PortBandVisible(const Rect32& r) const;
    bool ColourAt(const Rect32& r) const;
    void DrawRow(CDBEntry* entry, const Point32& p, bool topic);
    void AcquireIcons();

    // A drag from or over the outline.
    void AddEntryFlavors(CDBEntry* entry, bool onlyList, DragItemRef item);
    // Adds the row's label to the outline; false when the row lies outside the frame.
    bool AddRowToDragImage(CDBEntry* entry, const Point32& origin, RgnHandle region);
    // The image of a drag: the rows drawn once, as the outline shows them, into an offscreen
    // world over the region (port coordinates); a marker drag draws the marker's connector.
    void DrawDragImage(RgnHandle region, const std::vector<std::pair<CDBEntry*, Point32>>& rows, bool marker);
    // Ends what a drag from here left: its tokens and the cached exporter.
    void ReleaseDragState();
    // The enciphered entry may leave the program: asked once per drag.
    bool MayExport(CDBEntry* entry);
    void EraseDropFeedback();
    short targetKind = kDragEntries;
    std::vector<CDBEntry*> draggedEntries;
    std::vector<uint32_t> dragTokens;
    bool dragHasTopics = false;
    uint8_t exportAnswer = 0;
    CFlavoredText* cachedExporter = nullptr;
    CDBPage* cachedExporterPage = nullptr;
    DBEntryPosition dropPosition;
    bool feedbackShown = false;
    Point32 lastDragPoint { -1, -1 };
    uint32_t hoverStart = 0;
    bool dropMove = false;
    bool dropAlias = false;
    CDataBase* dropBracket = nullptr;

    CBrowserHead* theHead = nullptr;
    short topicRowHeight = 18;
    short pageRowHeight = 16;
    bool marqueeActive = false;
    Rect marqueeRect {};
    short dragKind = kDragEntries;

    CEIcon* topicIcons[6] {};
    CEIcon* pageIcons[12] {};
    CEIcon* badgeIcon = nullptr;
    CEIcon* shownMarker = nullptr;
    CEIcon* currentMarker = nullptr;
    CEIcon* triangles[6] {}; // closed, closed shown, open, open shown, flash, flash shown

    Rect topicIconRect {};
    Rect pageIconRect {};
    Rect markerRect {};
    Rect triangleRect {};
    Rect topicRowRect {};
    Rect pageRowRect {};
    Rect topicLabelRect {};
    Rect pageLabelRect {};

    // Frame to port offset while drawing, and the bounds of what drawing may touch.
    Rect drawBounds {};
    Pattern penPattern {};
    int32_t portDH = 0;
    int32_t portDV = 0;
    long rowsDrawn = 0;
};
