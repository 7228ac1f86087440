// The media pane of a picture page: one shared picture drawer, the picture laid out by the
// zoom mode, drawn scaled through the drawer's cache, and copied to the clipboard as 'PICT'.
#pragma once

#include "textpanes/MediaPane.h"

class CFileRef;
class CPictureDrawer;

class CPicturePane : public CMediaPane {
public:
    CPicturePane();
    ~CPicturePane() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);

    // Both fail with error 1015 when pictures cannot be decoded here; the old content goes first.
    void LoadFile(const CFileRef& file);
    void LoadPicture(PicHandle picture);
    void CloseContent() override;
    // The natural bounds scaled (truncated); empty without a drawer.
    void GetScaledBounds(Rect& out, double scale) override;
    void SetContentBounds(const Rect&) override { }
    // While the drawer has a cache, scrolling draws again instead of moving the bits.
    bool RedrawsOnScroll() override;

    void DrawIfVisible(const Rect* area) override;
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;

    CPictureDrawer* GetDrawer() const { return itsDrawer; }

private:
    CPictureDrawer* itsDrawer = nullptr; // shared: released, never deleted
};
