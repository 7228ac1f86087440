// A window that records the drag status records sent to it, shared by the drop site tests.
#pragma once

#include "views/DragDrop.h"
#include "views/Window.h"

#include <vector>

class StatusWindow : public CWindow {
public:
    StatusWindow(const Rect& bounds, CBureaucrat* supervisor)
        : CWindow(bounds, true, zoomDocProc, false, true, supervisor)
    {
    }
    void HandleCommandEvent(long command, EventRecord* event) override
    {
        if (command == cmdDragStatus)
            statuses.push_back(*reinterpret_cast<DragStatus*>(event));
    }
    // How many records of `kind` came.
    int Count(int16_t kind) const
    {
        int n = 0;
        for (const DragStatus& s : statuses)
            n += s.kind == kind;
        return n;
    }
    std::vector<DragStatus> statuses;
};
