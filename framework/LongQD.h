// Points and rectangles with 32-bit coordinates, and their conversions to the toolkit's 16-bit
// types (clamped). Header-only and free of framework dependencies, so the text engine can use it.
#pragma once

#include "platform/base/intlimits.h"
#include "platform/base/types.h"

#include <algorithm>
#include <cstdint>

struct Point32 {
    int32_t v = 0;
    int32_t h = 0;
};

struct Rect32 {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
};

inline void PointToPoint32(Point p, Point32* out) { *out = { p.v, p.h }; }

inline void Point32ToPoint(const Point32* p, Point* out)
{
    out->v = Clamp16(p->v);
    out->h = Clamp16(p->h);
}

inline void SetPoint32(Point32* p, int32_t h, int32_t v) { *p = { v, h }; }

inline void AddPoint32(const Point32* src, Point32* dst)
{
    dst->v += src->v;
    dst->h += src->h;
}

inline void SubPoint32(const Point32* src, Point32* dst)
{
    dst->v -= src->v;
    dst->h -= src->h;
}

inline bool EqualPoint32(const Point32* a, const Point32* b) { return a->v == b->v && a->h == b->h; }

inline bool Point32FitsQD(const Point32* p) { return Fits16(p->v) && Fits16(p->h); }

inline void RectToRect32(const Rect* r, Rect32* out) { *out = { r->top, r->left, r->bottom, r->right }; }

inline void Rect32ToRect(const Rect32* r, Rect* out)
{
    out->top = Clamp16(r->top);
    out->left = Clamp16(r->left);
    out->bottom = Clamp16(r->bottom);
    out->right = Clamp16(r->right);
}

inline void SetRect32(Rect32* r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    *r = { top, left, bottom, right };
}

inline void OffsetRect32(Rect32* r, int32_t dh, int32_t dv)
{
    r->left += dh;
    r->right += dh;
    r->top += dv;
    r->bottom += dv;
}

inline void InsetRect32(Rect32* r, int32_t dh, int32_t dv)
{
    r->left += dh;
    r->right -= dh;
    r->top += dv;
    r->bottom -= dv;
}

inline bool EmptyRect32(const Rect32* r) { return !(r->top < r->bottom && r->left < r->right); }

// The intersection keeps its raw coordinates even when empty.
inline bool SectRect32(const Rect32* a, const Rect32* b, Rect32* out)
{
    Rect32 s { std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
        std::min(a->right, b->right) };
    *out = s;
    return !EmptyRect32(out);
}

inline void UnionRect32(const Rect32* a, const Rect32* b, Rect32* out)
{
    *out = { std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
        std::max(a->right, b->right) };
}

inline bool PtInRect32(const Point32* p, const Rect32* r)
{
    return r->left <= p->h && p->h < r->right && r->top <= p->v && p->v < r->bottom;
}

inline void PointsToRect32(const Point32* a, const Point32* b, Rect32* out)
{
    *out = { std::min(a->v, b->v), std::min(a->h, b->h), std::max(a->v, b->v), std::max(a->h, b->h) };
}

inline bool EqualRect32(const Rect32* a, const Rect32* b)
{
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

inline bool Rect32FitsQD(const Rect32* r)
{
    return Fits16(r->top) && Fits16(r->left) && Fits16(r->bottom) && Fits16(r->right);
}

// Right and bottom themselves are allowed.
inline void PinPoint32InRect32(const Rect32* r, Point32* p)
{
    p->h = std::clamp(p->h, r->left, std::max(r->left, r->right));
    p->v = std::clamp(p->v, r->top, std::max(r->top, r->bottom));
}
