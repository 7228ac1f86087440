// The panes that give dialogs and the document window their textured background: a group pane
// that takes a click only where one of its subviews would, a pattern pane that fills its frame
// with the application's background pattern except where registered views lie, and a sunken,
// black-framed white-border box. A pane with a non-rectangular outline gives a pattern pane its
// true shape through CExtPane.
#pragma once

#include "framework/PtrArray.h"
#include "views/Pane.h"

// A pane that is not rectangular: its outline in its own frame coordinates.
class CExtPane {
public:
    virtual void GetOutlineRgn(RgnHandle region) = 0;

protected:
    ~CExtPane() = default;
};

class CGroupPane : public CPane {
public:
    CGroupPane() = default;
    ~CGroupPane() override = default;

    // True exactly where a visible subview that wants clicks lies under the point.
    bool ContainsWindowPoint(Point where) override;

    virtual void InitGroupPane(CView* enclosure, CBureaucrat* supervisor, short width, short height,
        long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing);
};

// Region kinds of registered views.
enum : uint8_t {
    kPatternCutOut = 0, // the view paints its own background
    kPatternFilled = 1, // patterned even over cut-out views, not over white ones
    kPatternWhite = 2, // painted white, except over cut-out views
};

struct CPatternView {
    CView* view = nullptr; // not owned
    uint8_t kind = kPatternCutOut;
};

class CPatternPane : public CGroupPane {
public:
    CPatternPane() = default;
    ~CPatternPane() override;

    virtual void InitPatternPane(CView* enclosure, CBureaucrat* supervisor, short width, short height,
        long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing);

    // A view is registered at most once, with the kind of its last registration, at the end.
    void AddView(CView* view, uint8_t kind);
    void RemoveView(CView* view);
    // Recomputes the pattern and white regions from the views' current frames.
    void CalcRegions();

    void DrawIfVisible(const Rect* area) override;

    RgnHandle GetPatternRgn() const { return patternRgn; }
    RgnHandle GetWhiteRgn() const { return whiteRgn; }
    CList<CPatternView>* GetViews() const { return itsViews; }

    bool useFillPattern = false; // gBackgroundFillPat, else gBackgroundPixPat

protected:
    RgnHandle patternRgn = nullptr;
    RgnHandle whiteRgn = nullptr;
    CList<CPatternView>* itsViews = nullptr;
};

class CWhiteBorderBox : public CPane {
public:
    CWhiteBorderBox() = default;
    ~CWhiteBorderBox() override = default;

    virtual void InitWhiteBorderBox(CView* enclosure, CBureaucrat* supervisor, short width, short height,
        long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing);
    bool ContainsWindowPoint(Point) override { return false; }
    void DrawIfVisible(const Rect* area) override;
};
