// The root of the view tree, reached through gDesktop: it encloses every window and keeps them
// in two layers, the regular windows and above them the floating ones (each list front to
// back, kept in the Window Manager's order). It decides which window is on top and active,
// keeps modal windows in front, dispatches mouse-downs by the part of the screen they hit,
// computes the cursor region outside windows, drags windows and processes pending updates.
#pragma once

#include "framework/PtrArray.h"
#include "platform/windows/windows.h"
#include "views/View.h"

class CWindow;

class CDesktop : public CView {
public:
    using WindowFunc = void (*)(CWindow* window, void* data);
    using WindowTest = bool (*)(CWindow* window, void* data);

    CDesktop();
    ~CDesktop() override;

    // ---- CView
    bool IsReallyVisible() override;
    void GetVisibleRect(Rect32& r) override;
    bool ContainsWindowPoint(Point where) override;
    void Show() override;
    void Hide() override;
    void MakeActive() override;
    void MakeInactive() override;
    void RouteClick(MouseInfo* info) override;
    bool IsClickNear(Point a, Point b) override;
    void HandleMouseUp(MouseInfo*) override { }
    void TrackCursorRegion(Point where, RgnHandle region) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void SetPreparedView() override;

    // ---- Operations introduced here, in slot order
    virtual void AddWindowObject(CWindow* window);
    virtual void RemoveWindowObject(CWindow* window);
    virtual void SelectWindowObject(CWindow* window);
    virtual void ShowWindowObject(CWindow* window);
    virtual void HideWindowObject(CWindow* window);
    virtual void DragWindowObject(CWindow* window, EventRecord* event);
    virtual void UpdateRegularWindows();
    virtual void UpdateFloatingWindows();
    virtual CWindow* GetTopWindow();
    virtual void GetDesktopBounds(Rect& r);
    // The last of the run of modal windows at the front (null when the front one is not
    // modal); `visible` is set when any of the run is visible (never cleared).
    virtual CWindow* FindTopModalWindow(bool& visible);
    virtual void RecalcTopFloater();
    virtual CWindow* GetNthWindow(long index);
    virtual long GetWindowIndex(CWindow* window);
    virtual long GetNumWindows();
    virtual void ForEachWindow(WindowFunc fn, void* data);
    virtual CWindow* FindWindowMatching(WindowTest fn, void* data);
    // Moves a regular window to a 1-based layer position; false when refused.
    virtual bool SetWindowIndex(CWindow* window, long index);
    virtual CWindow* GetWindowObject(WindowRef window);

    // Activation recorded in the directors while the application cannot show active windows.
    void MarkDirectorActive(CWindow* window);
    void ClearDirectorActive(CWindow* window);

    // Read access.
    CWindow* GetTopFloater() const { return itsTopFloater; }
    CList<CWindow>* GetWindows() const { return itsWindows; }
    CList<CWindow>* GetFloaters() const { return itsFloaters; }

protected:
    CWindow* FirstVisibleWindow();
    void UpdateLayer(CList<CWindow>* list);

    Rect bounds { 0, 0, 0, 0 };
    CList<CWindow>* itsWindows = nullptr;
    CWindow* itsTopWindow = nullptr;
    CList<CWindow>* itsFloaters = nullptr;
    CWindow* itsTopFloater = nullptr;
};

// Places new windows: staggers document windows and centres dialogs.
class CDecorator {
public:
    CDecorator();
    CDecorator(const CDecorator&) = delete;
    CDecorator& operator=(const CDecorator&) = delete;
    virtual ~CDecorator() = default;

    virtual void PlaceNewWindow(CWindow* window);
    virtual void StaggerWindow(CWindow* window);
    virtual void CentreWindow(CWindow* window);
    virtual short GetPlacedCount();

    short GetDefaultWidth() const { return defaultWidth; }
    short GetDefaultHeight() const { return defaultHeight; }

protected:
    void Restart();

    int16_t placedCount = 0;
    int16_t staggerIndex = 1;
    int16_t defaultWidth = 0;
    int16_t defaultHeight = 0;
    int16_t nextH = 4;
    int16_t nextV = 0;
};
