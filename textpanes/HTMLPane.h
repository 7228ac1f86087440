// The media pane that shows an HTML page: the renderer draws it, clicked links to local pages
// navigate, and a pop-up menu goes back and forward through the pages seen since it loaded.
#pragma once

#include "framework/Garbage.h"
#include "platform/html/html.h"
#include "textpanes/MediaPane.h"

#include <string>

class CFileRef;

constexpr short kHistoryMenuID = 36;
enum : long { cmdHistoryBack = 1450, cmdHistoryForward = 1451 };

// Lets the renderer give memory back when the application runs short. One is made with the
// first HTML pane and stays on the application's garbage list to the end of the process.
class CHTMLGarbage : public CGarbage {
public:
    void FreeMemory(Size bytes) override;
    // The one object, made on first use.
    static CHTMLGarbage& Get();
};

class CHTMLPane : public CMediaPane {
public:
    CHTMLPane() = default;
    ~CHTMLPane() override;
    void InitHTMLPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);

    void LoadFile(const CFileRef& file);

    // Called by the renderer for every URL it shows, and for every link it turns into a file.
    void NoteNewURL(const char* url, const char* targetFrame, bool addToHistory);
    OSStatus URLToFSSpec(const char* rootURL, const char* linkURL, FSSpec* spec, URLSourceType kind);

    // Goes one entry back (-1) or forward (+1) in the history, as the pop-up's items do.
    void GoInHistory(int step);
    long HistoryCount() const { return historyCount; }
    long HistoryIndex() const { return historyIndex; }
    std::string HistoryURL(long index) const; // empty outside the history
    HRReference GetRenderer() const { return renderer; }
    bool IsAnchored() const { return anchored; }

    // ---- CMediaPane
    void CloseContent() override;
    bool CanZoom() override { return false; }
    void GetScaledBounds(Rect& r, double scale) override;
    void SetContentBounds(const Rect&) override { }
    bool HandleEventForPane(EventRecord* event) override;

    // ---- CView and CPane
    void FollowEnclosureResize(const Rect& delta) override;
    void MakeActive() override;
    void MakeInactive() override;
    void DrawIfVisible(const Rect* area) override;
    void HandleClickEvent(MouseInfo* info) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;

private:
    void SetRenderingRect();
    void PopUpHistoryMenu(Point where);
    void EmptyHistory();

    HRReference renderer = nullptr;
    long historyCount = 0;
    long historyIndex = -1;
    long indexCapacity = 0;
    Handle index = nullptr; // s32 offsets into the strings
    long stringBytesUsed = 0;
    long stringCapacity = 0;
    Handle strings = nullptr; // NUL-terminated URLs, back to back
    bool anchored = false;
};
