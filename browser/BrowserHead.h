// The header strip above the outline. For now a plain pane of its place that knows the outline
// below it; its drawing, pop-up and drags come with the browser's small panes.
#pragma once

#include "views/Pane.h"

class CBrowser;

class CBrowserHead : public CPane {
public:
    using CPane::CPane;
    void SetBrowser(CBrowser* browser) { theBrowser = browser; }
    CBrowser* GetBrowser() const { return theBrowser; }

private:
    CBrowser* theBrowser = nullptr;
};
