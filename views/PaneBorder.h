// A frame drawn around a pane: any of the four edges, a box with a drop shadow, an oval or a
// rounded rectangle, with a pen size and pattern and margins between the pane and the border.
// "PBrd" template resources describe borders (30 bytes, big-endian).
#pragma once

#include "platform/quickdraw/qdtypes.h"

#include <cstdint>

// Edge flags.
enum : int32_t {
    kBorderLeft = 1,
    kBorderTop = 2,
    kBorderRight = 4,
    kBorderBottom = 8,
    kBorderBox = 15, // the only kind that can carry a shadow
    kBorderOval = 16,
    kBorderRoundRect = 32,
};

class CPaneBorder {
public:
    CPaneBorder();
    explicit CPaneBorder(int32_t edgeFlags);
    CPaneBorder(const CPaneBorder&) = delete;
    CPaneBorder& operator=(const CPaneBorder&) = delete;
    virtual ~CPaneBorder() = default;

    void SetBorderEdges(int32_t flags) { SetEdges(flags); }
    // Reads a "PBrd" template; a missing template, or a missing "PAT " with a positive ID,
    // raises the Resource Manager's error.
    void LoadTemplate(short templateID);

    virtual void SetBorderPattern(const Pattern& pat);
    virtual void GetBorderPattern(Pattern& pat);
    virtual void SetEdges(int32_t flags);
    virtual int32_t GetEdges();
    virtual void SetPenSize(short width, short height);
    virtual void GetPenSize(short& width, short& height);
    virtual void SetShadow(short hOffset, short vOffset, short width, short height);
    virtual void GetShadow(short& hOffset, short& vOffset, short& width, short& height);
    virtual void SetRoundCorners(short width, short height);
    virtual void GetRoundCorners(short& width, short& height);
    virtual void SetMargins(const Rect& margins);
    virtual void GetMargins(Rect& margins);
    // A pane rectangle grown to the border's outer rectangle.
    virtual void CalcBorderRect(Rect& r);
    virtual void DrawBorder(const Rect& r);
    virtual void EmptyBorderHookA() { }
    virtual void EmptyBorderHookB() { }

    bool HasShadow() const { return hasShadow; }

protected:
    int32_t edges = 0;
    Point penSize { 1, 1 };
    Point shadowOffset { 2, 2 };
    Point shadowSize { 0, 0 };
    bool hasShadow = false;
    Point cornerSize { 16, 16 };
    Pattern pattern;
    Rect margins { 0, 0, 0, 0 };
};
