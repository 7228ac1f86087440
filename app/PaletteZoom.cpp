// The zoom between a document's window and its row of the database palette when the window is
// hidden or shown. A hidden palette is shown for a window going into it, and hidden again when
// that window comes back.
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "platform/drag/drag.h"

namespace {

constexpr SInt16 kZoomSteps = 10;

} // namespace

void CEditApp::ZoomDocumentSwitcher(CEditDoc* document, const Rect& rect, bool showing)
{
    CDocSwitcher* palette = gDocSwitcher;
    if (!palette)
        return;
    if (!showing)
        paletteShownForZoom = false;
    if (!palette->IsShown()) {
        if (showing)
            return;
        palette->ToggleVisible();
        paletteShownForZoom = true;
    }
    Rect row {};
    if (palette->GetDocumentRowRect(document, row)) {
        if (showing)
            ZoomRects(&row, &rect, kZoomSteps, kZoomDecelerate);
        else
            ZoomRects(&rect, &row, kZoomSteps, kZoomDecelerate);
    }
    if (showing && paletteShownForZoom && document == recentDocument) {
        palette->ToggleVisible();
        paletteShownForZoom = false;
    }
}
