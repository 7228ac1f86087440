// The tab ruler above the body text: it shows the page's tab stops and default interval over a
// scale in the user's units, and edits them by drags (a press where there is no stop adds one, a
// stop dragged off the ruler goes away, a stop or the interval dropped within a pixel of another
// stop lands on it). It owns its tab stop list and hands the body text a copy after each change.
#pragma once

#include "platform/memory/memory.h"
#include "views/Pane.h"

#include <vector>

class CBodyScrollPane;
class CEIcon;
class CSteText;

// Makes a tab stop list sound: a handle of at least 4 bytes, a count from 0 to what the handle
// holds, an interval of at least 1 (else the default), and stops above 0, ascending, each once.
// True when the list was changed.
bool RepairTabStopList(Handle list);

// One mark of the ruler's scale.
enum : uint8_t { kShortTick = 0, kMiddleTick = 1, kLongTick = 2 };
struct RulerTick {
    short h; // from the ruler's left edge
    uint8_t kind;
};

class CTabRuler : public CPane {
public:
    static constexpr short kHeight = 13;
    static constexpr short kOffRuler = -1000;
    enum : short { kNoDrag = 0, kStopDrag = 1, kIntervalDrag = 2 };

    CTabRuler() = default;
    ~CTabRuler() override;

    // 13 pixels high at the top of the scroll pane's interior, as wide as it; hidden at first.
    void Init(CBodyScrollPane* scrollPane, CBureaucrat* document, CSteText* text);
    // The unit's size in points is first / second.
    void SetUnits(short first, short second);
    // Takes the list (repaired when unsound) and hands a copy to the text. A null list fails
    // the check "aTabs" and changes nothing.
    void SetTabs(Handle tabs, bool dimmed);
    Handle GetTabs() const { return tabs; }
    void SetDimmed(bool dimmed);
    bool IsDimmed() const { return dimmed; }

    // The scale's marks from the ruler's left edge up to (not including) `right`, skipping those
    // left of `left`.
    std::vector<RulerTick> Ticks(short left, short right) const;
    float GetTickSpacing() const { return tickSpacing; }
    short GetTicksPerUnit() const { return ticksPerUnit; }
    bool IsHalved() const { return halved; }

    void DrawIfVisible(const Rect* area) override;
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;

private:
    short LastStop() const;
    // The inset frame the clicks and positions are measured in.
    Rect32 DragArea() const;
    // Where the pointer (frame coordinates) puts the dragged stop or interval.
    short PositionAt(const Point32& p) const;
    void RemoveStopAt(short index);
    void InsertStop(short position);
    void SetInterval(short interval);
    // Draws the ruler's columns from `from` to `to` (frame, both included), `rows` high.
    void RedrawColumns(int32_t from, int32_t to, short rows = kHeight);
    void HandToText();

    CSteText* text = nullptr;
    Handle tabs = nullptr;
    CEIcon* stopIcon = nullptr;
    CEIcon* intervalIcon = nullptr;
    CEIcon* handleIcon = nullptr;
    float tickSpacing = 9;
    short ticksPerUnit = 8;
    bool halved = true;
    short dragMode = kNoDrag;
    short dragPosition = kOffRuler;
    short lastStopBeforeDrag = 0;
    bool dimmed = false;
};
