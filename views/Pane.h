// A view that occupies a rectangle of a window. Its frame, visible rectangle and origin are in
// 32-bit coordinates (a frame point = a window point + the origin); it follows its enclosure by
// sizing rules, draws with its subviews and border, invalidates, prints and tracks the mouse.
//
// Long-coordinate mode keeps the drawing origin in the 16-bit range: a prepared pane's port
// origin is its origin reduced by remainder 8192, and port coordinates are window coordinates
// plus that reduced origin.
#pragma once

#include "views/View.h"

class CEnvirons;
class CPaneBorder;
class CTask;
class CMouseTask;
class CWindow;
class CPrinter;

// Sizing rules (hSizing uses the first two, vSizing the next two; both use sticky and elastic).
enum : uint8_t {
    sizFIXEDLEFT = 0,
    sizFIXEDRIGHT = 1,
    sizFIXEDTOP = 2,
    sizFIXEDBOTTOM = 3,
    sizFIXEDSTICKY = 4,
    sizELASTIC = 5,
};

// What a pane clips to while it prints.
enum : uint8_t { kPrintClipVisible = 0, kPrintClipFrame = 1, kPrintClipPage = 2 };

// The area of the page being printed, in window coordinates; empty between pages.
extern Rect gPrintClipRect;

class CPane : public CView {
public:
    CPane();
    CPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);
    ~CPane() override;

    void SetUpPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);
    void LinkToEnclosure();

    // ---- CView
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;
    bool IsReallyVisible() override;
    void GetOrigin(int32_t& h, int32_t& v) override;
    void GetFrameRect(Rect32& r) override;
    void GetVisibleRect(Rect32& r) override;
    bool ContainsWindowPoint(Point where) override;
    void Show() override;
    void Hide() override;
    void SetPreparedView() override;
    void FrameToGlobalRect(const Rect32& frame, Rect& global) override;
    void GrowVerticallyAt(int32_t position, int32_t delta) override;

    // ---- Operations introduced here, in slot order
    virtual void SetFramePosition(int32_t h, int32_t v);
    virtual void GetSize(short& width, short& height);
    virtual void GetContentExtent(int32_t& width, int32_t& height);
    virtual void SetPrintClipMode(uint8_t mode);
    virtual CWindow* GetWindow();
    virtual void SetBorder(CPaneBorder* border);
    virtual void MakeBorder(short templateID);
    virtual CPaneBorder* GetBorder();
    virtual void SetOptionFlag(bool enable);
    virtual bool GetOptionFlag();
    virtual void PlaceInEnclosure(short h, short v, bool redraw);
    virtual void OffsetBy(int32_t dh, int32_t dv, bool redraw);
    // delta: how far each edge moves (top, left, bottom, right).
    virtual void ChangeSizeBy(const Rect& delta, bool redraw);
    virtual void FollowEnclosureResize(const Rect& delta);
    virtual void CalcHorizontalSizing(
        const Rect& delta, Rect& sizeDelta, int32_t& offset, bool& mustMove, bool& mustResize);
    virtual void CalcVerticalSizing(
        const Rect& delta, Rect& sizeDelta, int32_t& offset, bool& mustMove, bool& mustResize);
    virtual void KeepStickyPosition(int32_t dh, int32_t dv);
    virtual void FitToEnclosureInterior(bool horizontal, bool vertical);
    virtual void FitToEnclosureFrame(bool horizontal, bool vertical);
    virtual void CentreInEnclosure(bool horizontal, bool vertical);
    virtual void DrawIfVisible(const Rect* area); // port coordinates of the prepared pane
    virtual void DrawWithSubviews(const Rect* area); // window coordinates
    virtual void DrawAreaNow(const Rect* area); // window coordinates
    virtual void InvalidateFrame();
    virtual void InvalidateShortRect(const Rect& r);
    virtual void InvalidateLongRect(const Rect32& r);
    virtual void InvalidateBorder();
    // Pagination for the printer: the base prints as one page.
    virtual void SetUpPageStrips(CPrinter* printer, short pageWidth, short pageHeight);
    virtual void BeginPrinting(short* firstPage, short* lastPage);
    virtual void DrawPrintedPage(short page, short pageWidth, short pageHeight, CPrinter* printer);
    virtual void EndPrinting();
    virtual void ResetPrintLayout() { }
    virtual void PrepareToDraw();
    virtual void ApplyEnvironment();
    virtual void RestoreEnvironment();
    virtual void AppendEnvironment(CEnvirons* environment);
    virtual void InsertEnvironment(CEnvirons* environment);
    virtual void CalcFrame();
    virtual void ResizeFrame(const Rect& delta);
    virtual void CalcVisibleRect();
    // start and pin in frame coordinates.
    virtual void TrackMouse(CMouseTask* task, const Point32& start, const Rect32& pin);
    virtual void WindowToFramePoint(Point where, Point32& frame);
    virtual void WindowToFrameRect(const Rect& r, Rect32& frame);
    virtual void FrameToWindowPoint16(const Point32& frame, Point& where);
    virtual void FrameToWindowRect(const Rect32& frame, Rect& r);
    virtual void EnclosureToFramePoint(const Point32& p, Point32& frame);
    virtual void EnclosureToFrameRect(const Rect32& r, Rect32& frame);
    virtual void FrameToEnclosurePoint(const Point32& frame, Point32& p);
    virtual void FrameToEnclosureRect(const Rect32& frame, Rect32& r);
    virtual void PortToFramePoint(Point where, Point32& frame);
    virtual void PortToFrameRect(const Rect& r, Rect32& frame);
    virtual void FrameToPortPoint(const Point32& frame, Point& where);
    virtual void FrameToPortRect(const Rect32& frame, Rect& r);
    // The part of a frame rectangle inside the visible rectangle, in port coordinates.
    virtual bool VisiblePortRect(const Rect32& frame, Rect& r);
    virtual void RecurseSubviews();
    virtual void EmptyPaneHook() { }

    // Draws one printed page: the page rectangle (frame coordinates, from the printer) clips,
    // and the page-sized area at the frame's top-left is drawn.
    void DrawPrintedPageRect(const Rect32& pageRect, short pageWidth, short pageHeight);

    // How an enclosure draws one of its panes into an area (window coordinates): the border
    // first, then the pane with its subviews. Skips panes that are not really visible.
    static void DrawSubview(CPane* sub, const Rect& area, bool printing);

    // The drawing origin the pane sets on its port when prepared.
    void GetPortOrigin(short& h, short& v) const;
    // The frame of a pane in window coordinates grown by its border; false without a border.
    bool BorderWindowRect(Rect& r);

    // Read access.
    uint8_t GetHSizing() const { return hSizing; }
    uint8_t GetVSizing() const { return vSizing; }
    int32_t GetHEncl() const { return hEncl; }
    int32_t GetVEncl() const { return vEncl; }
    CEnvirons* GetEnvironment() const { return itsEnvironment; }
    bool IsPrinting() const { return printing; }
    uint8_t GetPrintClipMode() const { return printClipMode; }
    void SetRedrawAllOnResize(bool all) { redrawAllOnResize = all; }
    void SetLastTask(CTask* task) { itsLastTask = task; }

protected:
    static void PaintDimmed(const Rect& area);
    void InvalidateFrameAndBorder();
    void PlaceAt(int32_t h, int32_t v, bool redraw);
    void MoveInEnclosure(int32_t h, int32_t v, bool redraw);

    short width = 0;
    short height = 0;
    int32_t hEncl = 0;
    int32_t vEncl = 0;
    uint8_t hSizing = sizFIXEDSTICKY;
    uint8_t vSizing = sizFIXEDSTICKY;
    bool redrawAllOnResize = true;
    Rect32 frame;
    Rect32 visibleRect;
    int32_t hOrigin = 0;
    int32_t vOrigin = 0;
    CEnvirons* itsEnvironment = nullptr;
    uint8_t printClipMode = kPrintClipFrame;
    bool printing = false;
    CPaneBorder* itsBorder = nullptr;
    bool enabled = true;
    CTask* itsLastTask = nullptr;
};
