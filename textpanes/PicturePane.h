// The pane of a picture page: one shared picture drawer, the picture laid out at its natural
// size (the bounds scroll), drawn scaled through the drawer's cache, and copied to the
// clipboard as 'PICT'.
#pragma once

#include "views/Panorama.h"

class CFileRef;
class CPictureDrawer;

class CPicturePane : public CPanorama {
public:
    CPicturePane();
    ~CPicturePane() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);

    // Both fail with error 1015 when pictures cannot be decoded here; the old content goes first.
    void LoadFile(const CFileRef& file);
    void LoadPicture(PicHandle picture);
    virtual void CloseContent();
    // The natural bounds scaled (truncated); empty without a drawer.
    virtual void GetScaledBounds(Rect& out, double scale);
    virtual void SetContentBounds(const Rect&) { }
    // While the drawer has a cache, scrolling draws again instead of moving the bits.
    virtual bool RedrawsOnScroll();
    // Lays the content out at its natural size.
    void ApplyZoom();

    void DrawIfVisible(const Rect* area) override;
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;

    CPictureDrawer* GetDrawer() const { return itsDrawer; }

private:
    CPictureDrawer* itsDrawer = nullptr; // shared: released, never deleted
};
