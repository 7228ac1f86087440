// The page indicator of the document window's footer: the current page's number and the
// topic's page count ("3 / 7") between two arrow buttons that go to the previous and next page
// (held: repeatedly; Option: to the first and last page). A click on the numbers asks for a
// page to go to.
#pragma once

#include "views/IconButton.h"

class CEIcon;

// An arrow button that shows its own icon while the window is inactive, and an empty sunken
// box (not the panes' dimmed pattern) while it is disabled.
class CArrowButton : public CIButton {
public:
    ~CArrowButton() override;
    // Made from the 'IBut' template; the inactive icon is a cached colour icon (0: none).
    void InitArrow(short templateID, short inactiveIconID, CView* enclosure, CBureaucrat* supervisor);
    void SetOptionFlag(bool enable) override;
    bool GetOptionFlag() override { return arrowEnabled; }
    void DrawCurrentState() override;
    void DrawState(uint8_t state) override;

private:
    CEIcon* inactiveIcon = nullptr;
    bool arrowEnabled = true;
};

class CSideNum : public CPane {
public:
    static constexpr short kWidth = 96, kBandHeight = 18;

    // 96 wide, fixed left, fitted to the enclosure's height; page 1 of 1.
    void Init(CView* enclosure, CBureaucrat* supervisor, short h, short v);
    // Stores both when either changed; redraws the numbers when asked.
    void SetPageNumbers(int32_t current, int32_t count, bool redraw);

    void DrawIfVisible(const Rect* area) override;
    void DrawPageNumbers();
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;

    CArrowButton* GetLeftArrow() const { return leftArrow; }
    CArrowButton* GetRightArrow() const { return rightArrow; }
    // The band (18 high, centred) and the numbers' area, in frame coordinates.
    Rect32 Band() const;
    Rect32 NumberArea() const;

    int32_t pageNumber = 1;
    int32_t pageCount = 1;

private:
    // Each arrow is enabled while there is a page its way.
    void UpdateArrows();

    CArrowButton* leftArrow = nullptr;
    CArrowButton* rightArrow = nullptr;
};
