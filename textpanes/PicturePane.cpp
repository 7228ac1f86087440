/*
 * Shows one picture in a pane, scaled by the pane's zoom, and copies it to the clipboard. The pane
 * is one user of a shared CPictureDrawer: loading gives the old drawer back, takes the new one,
 * then applies the zoom and asks for a redraw. Without a drawer the pane is blank.
 */
#include "textpanes/PicturePane.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/PictureDrawer.h"

CPicturePane::CPicturePane() = default;

CPicturePane::~CPicturePane() { CloseContent(); }

void CPicturePane::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    InitMediaPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
}

void CPicturePane::LoadFile(const CFileRef& file)
{
    // Checked before the old content is closed, so a failure here leaves the present picture in
    // place.
    RequirePictureDecoding();
    CloseContent();
    itsDrawer = CPictureDrawer::GetDrawerForFile(file);
    ApplyZoom();
    InvalidateFrame();
}

void CPicturePane::LoadPicture(PicHandle picture)
{
    RequirePictureDecoding();
    CloseContent();
    itsDrawer = CPictureDrawer::GetDrawerForPicture(picture);
    ApplyZoom();
    InvalidateFrame();
}

void CPicturePane::CloseContent()
{
    CPictureDrawer::ReleaseDrawer(itsDrawer);
    // Cleared so that closing again, as the destructor does, cannot release the same use twice.
    itsDrawer = nullptr;
}

void CPicturePane::GetScaledBounds(Rect& out, double scale)
{
    out = Rect { 0, 0, 0, 0 };
    if (!itsDrawer)
        return;
    itsDrawer->GetNaturalBounds(out);
    // A large picture at double size stays within the 16-bit coordinates.
    out.right = Clamp16(SInt64(out.left + (out.right - out.left) * scale));
    // A height of 20000 at scale 2 comes to 40000 and is cut to 32767.
    out.bottom = Clamp16(SInt64(out.top + (out.bottom - out.top) * scale));
}

bool CPicturePane::RedrawsOnScroll() { return itsDrawer && itsDrawer->HasCache(); }

void CPicturePane::DrawIfVisible(const Rect*)
{
    Rect whole;
    FrameToPortRect(frame, whole);
    if (!itsDrawer) {
        EraseRect(&whole);
        return;
    }
    // The zoom is applied to a copy; scaling `bounds` itself would enlarge the picture again at
    // each draw.
    Rect32 content = bounds;
    content.top *= vScale;
    content.bottom *= vScale;
    content.left *= hScale;
    content.right *= hScale;
    Rect destination;
    FrameToPortRect(content, destination);
    itsDrawer->Draw(destination);
    RgnHandle rest = NewRgn();
    RgnHandle drawn = NewRgn();
    RectRgn(rest, &whole);
    RectRgn(drawn, &destination);
    // Only the part of the frame outside the picture is erased, after drawing, so the picture is
    // not wiped first.
    DiffRgn(rest, drawn, rest);
    EraseRgn(rest);
    DisposeRgn(drawn);
    DisposeRgn(rest);
}

void CPicturePane::HandleCommand(long command)
{
    if (command != cmdCopy || !itsDrawer) {
        CMediaPane::HandleCommand(command);
        return;
    }
    auto* clipboard = dynamic_cast<CExtClipboard*>(gScrapDirector);
    if (!clipboard)
        return;
    // Fetched before the clipboard is cleared: if there is no picture or this raises, the old
    // contents remain.
    PicHandle picture = itsDrawer->GetPicture();
    if (!picture)
        return;
    clipboard->ClearForScript();
    try {
        clipboard->PutDataAndRefresh(FourCC("PICT"), reinterpret_cast<Handle>(picture));
    } catch (...) {
        DisposeHandle(reinterpret_cast<Handle>(picture));
        throw;
    }
    DisposeHandle(reinterpret_cast<Handle>(picture));
}

void CPicturePane::EnableMenuCommands()
{
    CMediaPane::EnableMenuCommands();
    // Follows the inherited method so that its choices cannot undo this one.
    if (itsDrawer && gMenuBar)
        gMenuBar->EnableCommand(cmdCopy);
}
