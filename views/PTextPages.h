// A pane that shows one page of a "TEXT" resource at a time and turns to the next page on a
// click. The text starts with the page count in two digits; each page follows two carriage
// returns and is a run of lines, each with two digits of extra space above it, a marker (">"
// bold from here on, ":" plain) and its text.
#pragma once

#include "views/Pane.h"

#include <string>
#include <vector>

class CPTextPages : public CPane {
public:
    CPTextPages() = default;
    ~CPTextPages() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short textID);

    void OnPress(Point where, int16_t modifiers, uint32_t when) override;
    void DrawIfVisible(const Rect* area) override;

    short GetPage() const { return itsPage; }
    short GetPageCount() const { return itsPageCount; }

    struct Line {
        short spacing = 0;
        char marker = 0;
        std::string text;
    };
    // The lines of a page (from 0) of such a text; none when the page does not exist.
    static std::vector<Line> PageLines(const char* text, long length, short page);
    // The number of pages: the stated count when the text holds that many, else the pages it
    // holds.
    static short CountPages(const char* text, long length);

protected:
    short itsPage = 0;
    short itsPageCount = 0;
    Handle itsText = nullptr;
};
