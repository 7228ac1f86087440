// Drops on the document window's background: the window is its own drop target where no pane
// under the pointer takes the drag, frames its interior while a picture file is over it and
// makes a dropped picture file the window background.
#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "app/EditApp.h"

#include "platform/quickdraw/quickdraw.h"
#include "textpanes/DragFlavors.h"
#include "views/DragDropHandler.h"

namespace {

// The picture files a drop on the background takes.
constexpr OSType kPictureFileTypes[] = { FourCC("qtif"), FourCC("PICT"), FourCC("PICS"), FourCC("GIFf"),
    FourCC("PNGf"), FourCC("TIFF"), FourCC("8BPS"), FourCC(".SGI"), FourCC("BMPf"), FourCC("JPEG"),
    FourCC("PNTG"), FourCC("TPIC"), FourCC("qdgx"), 0 };
constexpr OSType kNoFlavors[] = { 0 };

// Carries the window and the point through the untyped data pointer, because the lambda that reads
// them captures nothing.
struct SubviewTest {
    CDocWindow* window;
    Point where;
};

} // namespace

CDocWindow::~CDocWindow() { SetDragHandler(nullptr); }

// The window owns its handler: replacing it deletes the old one, and the destructor passes null to
// delete the last. Passing the handler already installed must return early, or it would be deleted
// and then stored again.
void CDocWindow::SetDragHandler(CDragDropHandler* handler)
{
    if (handler == itsDragHandler)
        return;
    delete itsDragHandler;
    itsDragHandler = handler;
    acceptsDrags = handler != nullptr;
    acceptedFlavors = kNoFlavors;
    acceptedFileTypes = kPictureFileTypes;
    if (handler)
        handler->SetWindow(this);
}

bool CDocWindow::SubviewAcceptsDrag(CView* view, Point windowPoint)
{
    // The flavour check comes last because it needs a drag under way; with no handler or no
    // current drag, the pane's own answer is enough.
    if (!view->acceptsDrags || !view->CanAcceptDrag(windowPoint))
        return false;
    // A pane that would refuse the drag's items leaves the drop to the background.
    return !itsDragHandler || !itsDragHandler->theDrag || itsDragHandler->FlavorsAcceptable(view);
}

bool CDocWindow::IsDropOnBackground(Point global)
{
    if (!macWindow)
        return false;
    SetPreparedView();
    Point local = global;
    GlobalToLocal(&local);
    Rect32 interior;
    GetInteriorRect(interior);
    // Right and bottom are exclusive: with an interior from 0 to 200 across, h = 199 is inside and
    // h = 200 is not.
    if (local.h < interior.left || local.h >= interior.right || local.v < interior.top
        || local.v >= interior.bottom)
        return false;
    if (!itsSubviews)
        return true;
    SubviewTest test { this, local };
    auto accepts = [](CView* view, void* data) {
        auto* t = static_cast<SubviewTest*>(data);
        return t->window->SubviewAcceptsDrag(view, t->where);
    };
    // One accepting pane anywhere in the subview trees is enough to take the drop away from the
    // background.
    for (long i = 1; i <= itsSubviews->GetNumItems(); ++i)
        if (itsSubviews->ItemAt(i)->FindSubviewMatching(accepts, &test))
            return false;
    return true;
}

bool CDocWindow::CanAcceptDrag(Point windowPoint)
{
    if (!acceptsDrags || !AcceptsDrop() || !IsVisible())
        return false;
    SetPreparedView();
    // The background test takes a global point and converts it back itself, so the window point is
    // made global first.
    Point global = windowPoint;
    LocalToGlobal(&global);
    return IsDropOnBackground(global);
}

void CDocWindow::HiliteDropArea()
{
    if (!macWindow)
        return;
    SetPreparedView();
    Rect bounds;
    GetPortBounds(GetWindowPort(macWindow), &bounds);
    ClipRect(&bounds);
    Rect32 interior;
    GetInteriorRect(interior);
    Rect frame { short(interior.top), short(interior.left), short(interior.bottom), short(interior.right) };
    PenNormal();
    // Exclusive-or drawing makes this method a toggle: a second call over unchanged pixels erases
    // the frame. The flag flipped at the end records which state is on screen, and callers test it
    // first so that repeated calls don't invert the frame.
    PenMode(patXor);
    PenPat(&qd.gray);
    FrameRect(&frame);
    InsetRect(&frame, 1, 1);
    FrameRect(&frame);
    PenNormal();
    dropAreaHilited = !dropAreaHilited;
}

void CDocWindow::UnhiliteDropArea()
{
    if (dropAreaHilited)
        HiliteDropArea();
}

void CDocWindow::DragEntered(CDragDropHandler*)
{
    if (!dropAreaHilited)
        HiliteDropArea();
}

void CDocWindow::DragExited(CDragDropHandler*) { UnhiliteDropArea(); }

short CDocWindow::BeginDrop(CDragDropHandler*)
{
    // The frame goes before the items are delivered, since a new background redraws the window and
    // a later exclusive-or would then draw a frame instead of erasing one.
    UnhiliteDropArea();
    return kDropDeliverItems;
}

void CDocWindow::DropItem(CDragDropHandler*, DragItemRef item) { ReceivePictureDrop(item); }

void CDocWindow::ReceivePictureDrop(DragItemRef item)
{
    DragRef drag = itsDragHandler ? itsDragHandler->theDrag : nullptr;
    FSSpec file {};
    // An item that yields no file is passed over and the background stays as it was.
    if (!drag || !DragGetFSSpec(drag, item, &file))
        return;
    if (CEditApp* app = EditApp())
        app->SetBackgroundPattern(0, &file);
}
