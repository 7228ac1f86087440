// A group frame drawn around the items it encloses, with gaps where other items (its title
// label or check box, a touching frame) cross its edge. An option- or command-click on it can
// send a command.
#pragma once

#include "views/Pane.h"

class CPFramePane : public CPane {
public:
    CPFramePane() = default;
    ~CPFramePane() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);

    // The pieces of other items that cross the frame's edge, from their current frames.
    void ComputeFrameRegion();

    void DrawIfVisible(const Rect* area) override;
    void RouteClick(MouseInfo* info) override;
    bool ContainsWindowPoint(Point where) override;

    void SetCommand(long command) { itsCommand = int32_t(command); }
    RgnHandle GetFrameRegion() const { return itsFrameRegion; }

protected:
    void AddToFrameRegion(CView* view, const Rect& frameWindow);

    RgnHandle itsFrameRegion = nullptr;
    int32_t itsCommand = 0;
};
