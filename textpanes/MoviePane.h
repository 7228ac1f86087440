// The media pane that plays a movie page: the movie above its controller bar, or the bar alone
// across the bottom of the pane for a movie without a picture (sound only).
#pragma once

#include "platform/movies/movies.h"
#include "textpanes/MediaPane.h"

class CFileRef;

class CMoviePane : public CMediaPane {
public:
    CMoviePane() = default;
    ~CMoviePane() override;
    void InitMoviePane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);

    // Error 1015 without a movie toolbox; file and movie errors are thrown.
    void LoadFile(const CFileRef& file);

    // ---- CMediaPane
    void CloseContent() override;
    void GetScaledBounds(Rect& r, double scale) override;
    void SetContentBounds(const Rect& r) override;
    bool HandleEventForPane(EventRecord* event) override;

    // ---- CView and CPane
    void MakeActive() override;
    void MakeInactive() override;
    void DrawIfVisible(const Rect* area) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void HandleClickEvent(MouseInfo* info) override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleAutoKey(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleKeyUp(char character, uint8_t keyCode, EventRecord* event) override;

    // Around every controller call that may draw: the controller draws only inside the pane's
    // clip, and pending updates outside it are neither added nor lost.
    // The window's pending update in the pane's port, taken out of the window's update region
    // (a new region, the caller's).
    RgnHandle TakePendingUpdate(WindowRef w);
    void BeginControllerClip();
    void EndControllerClip();

    Movie GetMovie() const { return movie; }
    MovieController GetController() const { return controller; }

private:
    bool ContentLargerThanFrame();
    WindowRef MacWindow();
    // The window's pending update region, in the port's coordinates.
    void GetPendingUpdate(RgnHandle rgn);

    RgnHandle savedClip = nullptr;
    RgnHandle keptUpdate = nullptr;
    bool hasPreClipped = false;
    Movie movie = nullptr;
    MovieController controller = nullptr;
    short movieFile = -1;
    short movieResource = 0;
    bool controllerSetsCursor = false;
};
