// Playback: a sink for the picture reader that draws through the current port's bottleneck
// procedures, mapping the picture's source rectangle onto the destination rectangle.
#include "platform/pictures/pictinternal.h"

#include "platform/base/intlimits.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictfonts.h"
#include "platform/quickdraw/qdhooks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <numeric>

namespace qb::pictures::detail {

namespace {

using pict::PictImage;
using pict::PictPixPat;
using pict::RegionShape;

Pattern ToPattern(const pict::Pattern8& p)
{
    Pattern pat;
    std::memcpy(pat.pat, p.data(), 8);
    return pat;
}

// Source rectangle -> destination rectangle, as MapPt does it.
struct Mapping {
    Rect src, dst;
    int64_t sw = 1, sh = 1, dw = 1, dh = 1;
    bool scaled = false;

    // An empty or inverted side on either rectangle falls back to a 1:1 scale on that axis, which
    // keeps the divisions below from hitting zero while the offset still applies.
    Mapping(const Rect& s, const Rect& d)
        : src(s)
        , dst(d)
    {
        sw = int64_t(s.right) - s.left;
        sh = int64_t(s.bottom) - s.top;
        dw = int64_t(d.right) - d.left;
        dh = int64_t(d.bottom) - d.top;
        if (sw <= 0 || dw <= 0)
            sw = dw = 1;
        if (sh <= 0 || dh <= 0)
            sh = dh = 1;
        scaled = sw != dw || sh != dh;
    }
    // Scales about the source's left edge in 64 bits, then clamps to a 16-bit coordinate. With a
    // source of 0 to 100 and a destination of 10 to 60, x(50) is 10 + 50 * 50 / 100 = 35. Division
    // truncates towards zero, so points left of the source round towards its edge.
    int16_t x(int v) const { return Clamp16(dst.left + (int64_t(v) - src.left) * dw / sw); }
    int16_t y(int v) const { return Clamp16(dst.top + (int64_t(v) - src.top) * dh / sh); }
    Point pt(Point p) const { return { y(p.v), x(p.h) }; }
    Rect rect(const Rect& r) const { return { y(r.top), x(r.left), y(r.bottom), x(r.right) }; }
    // Sizes (pen, oval) scale without the offset; a non-zero size stays at least 1.
    int16_t sizeH(int v) const { return v > 0 ? Clamp16(std::max<int64_t>(1, v * dw / sw)) : int16_t(v); }
    // A 1-pixel pen at half scale gives 1 / 2 = 0 and is raised to 1 so that it still draws; zero
    // and negative sizes pass through unscaled.
    int16_t sizeV(int v) const { return v > 0 ? Clamp16(std::max<int64_t>(1, v * dh / sh)) : int16_t(v); }
};

// The port state a picture may change, saved before playback and put back after it.
struct SavedState {
    PenState pen;
    PixPatHandle pnPixPat, bkPixPat, fillPixPat;
    Pattern bkPat, fillPat;
    RGBColor fore, back, op, hilite;
    int32_t fgColor, bkColor;
    short font, size, mode, chExtra;
    Style face;
    Fixed spExtra;
    UInt8 hiliteMode;
    RgnHandle clip;
};

// Receives the reader's decoded opcodes one call at a time. Attribute calls update the port or the
// members below; shape calls map their coordinates, pick the port's custom procedure or the
// standard one, and draw at once. begin must run before the first call and end after the last,
// because end restores the port and frees the saved clip, which the destructor does not do.
class Player final : public pict::PictSink {
public:
    Player(GrafPtr port, const Rect& dst)
        : port_(port)
        , dst_(dst)
        , map_(dst, dst)
    {
    }
    // The port may have been given these patterns by handle, so they can only go once end has put
    // the caller's own pattern handles back.
    ~Player() override
    {
        for (auto& entry : regions_)
            DisposeRgn(entry.second);
        if (clipBase_)
            DisposeRgn(clipBase_);
        for (PixPatHandle pp : pixPats_)
            DisposePixPat(pp);
    }

    // Saves the port state and then resets it, so that what the caller had set does not leak into
    // the picture. Saving must come first, as the resets overwrite the same fields.
    void begin()
    {
        saved_.pen = {};
        GetPenState(&saved_.pen);
        saved_.pnPixPat = port_->pnPixPat;
        saved_.bkPixPat = port_->bkPixPat;
        saved_.fillPixPat = port_->fillPixPat;
        saved_.bkPat = port_->bkPat;
        saved_.fillPat = port_->fillPat;
        saved_.fore = port_->rgbFgColor;
        saved_.back = port_->rgbBkColor;
        saved_.op = port_->rgbOpColor;
        saved_.hilite = port_->rgbHiliteColor;
        saved_.fgColor = port_->fgColor;
        saved_.bkColor = port_->bkColor;
        saved_.font = port_->txFont;
        saved_.size = port_->txSize;
        saved_.mode = port_->txMode;
        saved_.face = port_->txFace;
        saved_.spExtra = port_->spExtra;
        saved_.chExtra = port_->chExtra;
        saved_.hiliteMode = LMGetHiliteMode();
        saved_.clip = NewRgn();
        clipBase_ = NewRgn();
        if (saved_.clip)
            GetClip(saved_.clip);
        if (clipBase_ && saved_.clip)
            CopyRgn(saved_.clip, clipBase_);

        // The state every picture starts from (recording assumes the same).
        PenNormal();
        Pattern white, black;
        std::memset(white.pat, 0, 8);
        std::memset(black.pat, 0xFF, 8);
        BackPat(&white);
        port_->fillPat = black;
        port_->fillPixPat = nullptr;
        fillPat_ = black;
        fillPixPat_ = nullptr;
        RGBColor k { 0, 0, 0 }, w { 0xFFFF, 0xFFFF, 0xFFFF };
        RGBForeColor(&k);
        RGBBackColor(&w);
        OpColor(&k);
        TextFont(0);
        TextFace(normal);
        TextSize(0);
        TextMode(srcOr);
        SpaceExtra(0);
        port_->chExtra = 0;
    }

    void end()
    {
        SetPenState(&saved_.pen);
        port_->pnPixPat = saved_.pnPixPat;
        port_->bkPixPat = saved_.bkPixPat;
        port_->fillPixPat = saved_.fillPixPat;
        port_->bkPat = saved_.bkPat;
        port_->fillPat = saved_.fillPat;
        port_->rgbFgColor = saved_.fore;
        port_->rgbBkColor = saved_.back;
        port_->rgbOpColor = saved_.op;
        port_->rgbHiliteColor = saved_.hilite;
        port_->fgColor = saved_.fgColor;
        port_->bkColor = saved_.bkColor;
        TextFont(saved_.font);
        TextFace(saved_.face);
        TextSize(saved_.size);
        TextMode(saved_.mode);
        SpaceExtra(saved_.spExtra);
        port_->chExtra = saved_.chExtra;
        LMSetHiliteMode(saved_.hiliteMode);
        if (saved_.clip) {
            SetClip(saved_.clip);
            DisposeRgn(saved_.clip);
        }
    }

    // ---- PictSink

    void header(const pict::PictHeader& h) override { map_ = Mapping(h.sourceRect, dst_); }

    // Replaces the clip instead of narrowing it: the picture's clip is cut against the caller's
    // original one, so a later clip may be larger than an earlier one yet stays inside clipBase_
    // when that exists. If the region cannot be allocated, the previous clip stays.
    void clip(const RegionShape& r) override
    {
        RgnHandle rgn = NewRgn();
        if (!rgn)
            return;
        SetRegionFromRects(rgn, mapRects(r));
        if (clipBase_)
            SectRgn(rgn, clipBase_, rgn);
        SetClip(rgn);
        DisposeRgn(rgn);
        // unseen caches the bounds of the drawable area, which the new clip has just changed.
        drawAreaKnown_ = false;
    }
    void backPattern(const pict::Pattern8& p) override
    {
        Pattern pat = ToPattern(p);
        BackPat(&pat);
    }
    void penPattern(const pict::Pattern8& p) override
    {
        Pattern pat = ToPattern(p);
        PenPat(&pat);
    }
    // Kept in the player until a fill verb needs it. Clearing fillPixPat_ matters, since prepare
    // would otherwise hand the port the earlier pixel pattern along with this one.
    void fillPattern(const pict::Pattern8& p) override
    {
        fillPat_ = ToPattern(p);
        fillPixPat_ = nullptr;
    }
    void backPixPat(const PictPixPat& p) override
    {
        if (PixPatHandle pp = makePixPat(p))
            BackPixPat(pp);
        else
            backPattern(p.pattern);
    }
    void penPixPat(const PictPixPat& p) override
    {
        if (PixPatHandle pp = makePixPat(p))
            PenPixPat(pp);
        else
            penPattern(p.pattern);
    }
    void fillPixPat(const PictPixPat& p) override
    {
        fillPat_ = ToPattern(p.pattern);
        fillPixPat_ = makePixPat(p);
    }
    void penSize(Point p) override { PenSize(map_.sizeH(p.h), map_.sizeV(p.v)); }
    void penMode(int16_t m) override { PenMode(m); }
    // fontName must come before the font is selected for the translation to apply; ids without a
    // recorded name are used as they are.
    void textFont(int16_t f) override
    {
        auto it = fonts_.find(f);
        TextFont(it != fonts_.end() ? it->second : f);
    }
    void fontName(int16_t id, const std::string& name) override { fonts_[id] = FontFamilyNumber(name, id); }
    void textFace(uint8_t f) override { TextFace(f); }
    void textMode(int16_t m) override { TextMode(m); }
    // The size is set unscaled; textScale folds the picture's scaling into the fraction given to
    // the text procedure.
    void textSize(int16_t s) override { TextSize(s); }
    void spaceExtra(Fixed v) override { SpaceExtra(v); }
    void charExtra(int16_t v) override { port_->chExtra = v; }
    // A ratio with a zero or negative part is ignored and the previous one stays, which keeps
    // textScale free of zero denominators.
    void textRatio(Point n, Point d) override
    {
        if (n.h > 0 && n.v > 0 && d.h > 0 && d.v > 0) {
            numer_ = n;
            denom_ = d;
        }
    }
    void foreColor(const RGBColor& c) override { RGBForeColor(&c); }
    void backColor(const RGBColor& c) override { RGBBackColor(&c); }
    void hiliteColor(const RGBColor& c) override { HiliteColor(&c); }
    void opColor(const RGBColor& c) override { OpColor(&c); }
    // Clears only the highlight bit, which tells QuickDraw to use the highlight colour for the
    // next inversion; end restores the whole byte.
    void hiliteMode() override { LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~kHiliteBitMask)); }
    void defaultHilite() override
    {
        RGBColor c;
        LMGetHiliteRGB(&c);
        HiliteColor(&c);
    }

    void line(Point from, Point to) override
    {
        Point a = map_.pt(from), b = map_.pt(to);
        MoveTo(a.h, a.v);
        LineTo(b.h, b.v);
    }
    void text(Point loc, const uint8_t* chars, size_t count) override
    {
        Point at = map_.pt(loc);
        MoveTo(at.h, at.v);
        Point n, d;
        textScale(n, d);
        CQDProcsPtr procs = port_->grafProcs;
        if (procs && procs->textProc)
            procs->textProc(short(count), chars, n, d);
        else
            StdText(short(count), chars, n, d);
    }
    // The shapes bounded by a rectangle share this order: map, skip if unseen, prepare the verb,
    // then draw. The custom procedure is looked up first because its presence alone forbids
    // skipping.
    void rect(pict::Verb v, const Rect& r) override
    {
        Rect m = map_.rect(r);
        CQDProcsPtr procs = port_->grafProcs;
        if (unseen(m, procs && procs->rectProc))
            return;
        GrafVerb verb = prepare(v);
        if (procs && procs->rectProc)
            procs->rectProc(verb, &m);
        else
            StdRect(verb, &m);
    }
    void roundRect(pict::Verb v, const Rect& r, Point ov) override
    {
        Rect m = map_.rect(r);
        short ow = map_.sizeH(ov.h), oh = map_.sizeV(ov.v);
        CQDProcsPtr procs = port_->grafProcs;
        if (unseen(m, procs && procs->rRectProc))
            return;
        GrafVerb verb = prepare(v);
        if (procs && procs->rRectProc)
            procs->rRectProc(verb, &m, ow, oh);
        else
            StdRRect(verb, &m, ow, oh);
    }
    void oval(pict::Verb v, const Rect& r) override
    {
        Rect m = map_.rect(r);
        CQDProcsPtr procs = port_->grafProcs;
        if (unseen(m, procs && procs->ovalProc))
            return;
        GrafVerb verb = prepare(v);
        if (procs && procs->ovalProc)
            procs->ovalProc(verb, &m);
        else
            StdOval(verb, &m);
    }
    void arc(pict::Verb v, const Rect& r, int16_t start, int16_t angle) override
    {
        Rect m = map_.rect(r);
        CQDProcsPtr procs = port_->grafProcs;
        if (unseen(m, procs && procs->arcProc))
            return;
        GrafVerb verb = prepare(v);
        if (procs && procs->arcProc)
            procs->arcProc(verb, &m, start, angle);
        else
            StdArc(verb, &m, start, angle);
    }
    void polygon(pict::Verb v, const pict::PolygonShape& p) override
    {
        // polySize is a signed 16-bit byte count of a 10-byte header plus 4 bytes a point, so at
        // most (32767 - 10) / 4 = 8189 points fit, giving 32766 bytes. Further points are dropped.
        constexpr size_t kMaxPoints = (kMaxSInt16 - 10) / 4;
        size_t n = std::min(p.points.size(), kMaxPoints);
        Size bytes = Size(std::max(sizeof(MacPolygon), offsetof(MacPolygon, polyPoints) + n * sizeof(Point)));
        PolyHandle poly = reinterpret_cast<PolyHandle>(NewHandleClear(bytes));
        if (!poly)
            return;
        (*poly)->polySize = int16_t(10 + 4 * n);
        (*poly)->polyBBox = map_.rect(p.bounds);
        for (size_t i = 0; i < n; ++i)
            (*poly)->polyPoints[i] = map_.pt(p.points[i]);
        GrafVerb verb = prepare(v);
        CQDProcsPtr procs = port_->grafProcs;
        if (procs && procs->polyProc)
            procs->polyProc(verb, poly);
        else
            StdPoly(verb, poly);
        DisposeHandle(reinterpret_cast<Handle>(poly));
    }
    // Caches the mapped region under its serial, so drawing the same region again with another
    // verb skips the rebuilding. The lookup inserts a null entry for a new serial, and an entry
    // left null by a failed allocation is tried again next time.
    void region(pict::Verb v, const RegionShape& r, uint32_t serial) override
    {
        RgnHandle& rgn = regions_[serial];
        if (!rgn) {
            // The new entry already counts, so more than one means older regions remain. Dropping
            // them keeps one region at a time, and erasing other map entries leaves the rgn
            // reference valid.
            if (regions_.size() > 1)
                dropRegionsBut(serial);
            rgn = NewRgn();
            if (!rgn)
                return;
            SetRegionFromRects(rgn, mapRects(r));
        }
        GrafVerb verb = prepare(v);
        CQDProcsPtr procs = port_->grafProcs;
        if (procs && procs->rgnProc)
            procs->rgnProc(verb, rgn);
        else
            StdRgn(verb, rgn);
    }
    // Only the destination and the mask are mapped; src stays in the image's own coordinates, and
    // the drawing procedure does the scaling.
    void bits(const PictImage& img, const Rect& src, const Rect& dst, int16_t mode,
        const RegionShape* mask) override
    {
        Rect d = map_.rect(dst);
        RgnHandle maskRgn = nullptr;
        if (mask) {
            maskRgn = NewRgn();
            // Returns without drawing, since a null mask would mean no masking at all.
            if (!maskRgn)
                return;
            SetRegionFromRects(maskRgn, mapRects(*mask));
        }
        PixMap pm;
        BitMap bm;
        const BitMap* source = nullptr;
        if (img.monochrome) {
            // Both kinds of map point straight into the image's buffers without copying, so they
            // are valid only for this call; the const_cast is needed because baseAddr is not
            // const.
            bm.baseAddr = reinterpret_cast<Ptr>(const_cast<uint8_t*>(img.bits.data()));
            bm.rowBytes = int16_t(img.rowBytes);
            bm.bounds = img.bounds;
            source = &bm;
        } else {
            int32_t stride = img.width * 4;
            pm.baseAddr = reinterpret_cast<Ptr>(const_cast<uint32_t*>(img.argb.data()));
            pm.rowBytes = PixMapRowBytesField(stride);
            pm.longRowBytes = stride > 0x3FFF ? stride : 0;
            pm.bounds = img.bounds;
            pm.pixelType = RGBDirect;
            pm.pixelSize = 32;
            pm.cmpCount = 3;
            pm.cmpSize = 8;
            source = &pm;
        }
        CQDProcsPtr procs = port_->grafProcs;
        if (procs && procs->bitsProc)
            procs->bitsProc(source, &src, &d, mode, maskRgn);
        else
            StdBits(source, &src, &d, mode, maskRgn);
        if (maskRgn)
            DisposeRgn(maskRgn);
    }
    void comment(int16_t kind, const uint8_t* data, size_t size) override
    {
        Handle h = nullptr;
        if (size) {
            h = NewHandle(Size(size));
            if (!h)
                return;
            std::memcpy(*h, data, size);
        }
        CQDProcsPtr procs = port_->grafProcs;
        if (procs && procs->commentProc)
            procs->commentProc(kind, short(size), h);
        else
            StdComment(kind, short(size), h);
        // The handle is freed as soon as the procedure returns, so a comment procedure must copy
        // any data it wants to keep.
        if (h)
            DisposeHandle(h);
    }

private:
    std::vector<Rect> mapRects(const RegionShape& r) const
    {
        std::vector<Rect> out;
        out.reserve(r.rects.size());
        for (const Rect& rc : r.rects)
            out.push_back(map_.rect(rc));
        return out;
    }

    void dropRegionsBut(uint32_t keep)
    {
        for (auto it = regions_.begin(); it != regions_.end();) {
            if (it->first != keep) {
                DisposeRgn(it->second);
                it = regions_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A shape whose bounds miss everything the port may draw into is skipped when nobody but
    // the standard procedures would see it (no recording, no custom procedure): shapes of
    // damaged pictures can be huge, and rasterising them costs time for nothing.
    bool unseen(const Rect& bounds, bool customProc)
    {
        if (customProc || port_->picSave || port_->rgnSave || port_->polySave)
            return false;
        if (!drawAreaKnown_) {
            RgnHandle area = NewRgn();
            if (!area)
                return false;
            qd::GetDrawingClip(port_, area);
            // Only the bounding box is kept, so a shape inside the box but outside the region is
            // still drawn and left to the clipping.
            GetRegionBounds(area, &drawArea_);
            DisposeRgn(area);
            drawAreaKnown_ = true;
        }
        Rect ignored;
        return !SectRect(&bounds, &drawArea_, &ignored);
    }

    // Fill verbs draw with the picture's fill pattern, which lives in the port only meanwhile.
    GrafVerb prepare(pict::Verb v)
    {
        if (v == pict::Verb::Fill) {
            port_->fillPat = fillPat_;
            port_->fillPixPat = fillPixPat_;
        }
        return GrafVerb(int(v));
    }

    // Combines the picture's scaling with the text ratio, one fraction for each axis. A picture
    // 200 wide drawn 100 wide with ratio 1/1 gives 100/200, reduced to 1/2.
    void textScale(Point& n, Point& d) const
    {
        int64_t nh = map_.dw * numer_.h, nv = map_.dh * numer_.v;
        int64_t dh = map_.sw * denom_.h, dv = map_.sh * denom_.v;
        auto reduce = [](int64_t& a, int64_t& b) {
            int64_t g = std::gcd(a, b);
            if (g > 1) {
                a /= g;
                b /= g;
            }
            // Both parts must fit a signed 16-bit Point. Halving them together keeps the ratio
            // nearly the same: 40000/30001 has no common factor and becomes 20000/15000. The floor
            // of 1 keeps a very lopsided fraction from ending in zero.
            while (a > kMaxSInt16 || b > kMaxSInt16) {
                a = std::max<int64_t>(1, a / 2);
                b = std::max<int64_t>(1, b / 2);
            }
        };
        reduce(nh, dh);
        reduce(nv, dv);
        n = { int16_t(nv), int16_t(nh) };
        d = { int16_t(dv), int16_t(dh) };
    }

    // Builds a pixel pattern from a solid colour or, failing that, from the decoded image. Null
    // means the caller has to use the plain pattern.
    PixPatHandle makePixPat(const PictPixPat& p)
    {
        if (!p.hasColor && !(p.hasImage && !p.image.argb.empty()))
            return nullptr;
        PixPatHandle pp = NewPixPat();
        if (!pp)
            return nullptr;
        // Registered before it is filled, so the destructor also frees a pattern abandoned by a
        // failure further down.
        pixPats_.push_back(pp);
        if (p.hasColor) {
            MakeRGBPat(pp, &p.color);
            (*pp)->pat1Data = ToPattern(p.pattern);
            return pp;
        }
        const PictImage& img = p.image;
        Size bytes = Size(size_t(img.width) * img.height * 4);
        if (!(*pp)->patData)
            (*pp)->patData = NewHandle(bytes);
        else
            SetHandleSize((*pp)->patData, bytes);
        if (!(*pp)->patMap)
            (*pp)->patMap = NewPixMap();
        // SetHandleSize returns no result, so the size is read back to catch a failed growth
        // before the copy writes past the block.
        if (!(*pp)->patData || !*(*pp)->patData || GetHandleSize((*pp)->patData) < bytes || !(*pp)->patMap
            || !*(*pp)->patMap)
            return nullptr;
        std::memcpy(*(*pp)->patData, img.argb.data(), size_t(bytes));
        PixMap& pm = **(*pp)->patMap;
        pm.baseAddr = nullptr;
        pm.rowBytes = int16_t(kPixMapFlag | (img.width * 4));
        pm.longRowBytes = 0;
        pm.bounds = { 0, 0, int16_t(img.height), int16_t(img.width) };
        pm.pixelType = RGBDirect;
        pm.pixelSize = 32;
        pm.cmpCount = 3;
        pm.cmpSize = 8;
        (*pp)->patType = kFullColorPattern;
        (*pp)->pat1Data = ToPattern(p.pattern);
        // Needed after writing the fields directly, so that QuickDraw discards anything it derived
        // from the old contents.
        PixPatChanged(pp);
        return pp;
    }

    GrafPtr port_;
    Rect dst_;
    Mapping map_;
    SavedState saved_ {};
    RgnHandle clipBase_ = nullptr;
    std::map<uint32_t, RgnHandle> regions_;
    std::vector<PixPatHandle> pixPats_;
    std::map<int16_t, short> fonts_;
    Pattern fillPat_;
    PixPatHandle fillPixPat_ = nullptr;
    Point numer_ { 1, 1 }, denom_ { 1, 1 };
    bool drawAreaKnown_ = false;
    Rect drawArea_;
};

} // namespace

} // namespace qb::pictures::detail

namespace qb::pictures {

// Plays into the current port; without a port or data it reports Truncated and draws nothing. The
// status comes back after end has run, so the port is restored for a damaged picture as well.
pict::PictStatus PlayPicture(const uint8_t* data, size_t size, const Rect& dst)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    if (!port || !data)
        return pict::PictStatus::Truncated;
    // Text opcodes end in StdText, which draws only once the text layer has been set up.
    if (!qd::GetTextHooks().drawText)
        InitFonts();
    detail::Player player(port, dst);
    player.begin();
    pict::PictStatus st = pict::ReadPicture(data, size, player);
    player.end();
    return st;
}

// Copies the bytes into a new handle that the caller owns. Ten bytes are the least accepted, a
// 2-byte size and an 8-byte frame; the content is not checked further.
PicHandle NewPictureFromBytes(const uint8_t* data, size_t size)
{
    if (!data || size < 10 || size > size_t(INT32_MAX))
        return nullptr;
    Handle h = NewHandle(Size(size));
    if (!h)
        return nullptr;
    std::memcpy(*h, data, size);
    return reinterpret_cast<PicHandle>(h);
}

PicHandle PictureFromPixMap(const PixMap* pm)
{
    if (!pm)
        return nullptr;
    std::vector<uint32_t> pixels;
    if (!detail::ReadPixels(pm, pm->bounds, pixels))
        return nullptr;
    int w = pm->bounds.right - pm->bounds.left, h = pm->bounds.bottom - pm->bounds.top;
    std::vector<uint8_t> bytes = pict::PictureFromPixels(pixels.data(), w, h, size_t(w));
    return NewPictureFromBytes(bytes.data(), bytes.size());
}

// Recognises two comment layouts by kind, size and marker values; other comments give false and
// leave baseline untouched. baseline may be null when the caller only wants to know whether one is
// present.
bool BaselineFromComment(short kind, const uint8_t* data, size_t size, short* baseline)
{
    if (!data)
        return false;
    qb::ByteReader r(data, size);
    // The 4-byte marker and a zero word put the baseline at offset 6, so 8 bytes are enough and
    // longer data is accepted.
    if (kind == 100 && size >= 8) {
        if (r.u32() != 0xB7787072u || r.u16() != 0)
            return false;
        short b = r.s16();
        if (baseline)
            *baseline = b;
        return true;
    }
    // Here the size must match exactly. The two marker words fill bytes 14 to 21 and are checked
    // before stepping back to the baseline at offset 4.
    if (kind == 498 && size == 22) {
        r.seek(14);
        if (r.u32() != 0x47728970u || r.u32() != 0x68AF626Au)
            return false;
        r.seek(4);
        short b = r.s16();
        if (baseline)
            *baseline = b;
        return true;
    }
    return false;
}

} // namespace qb::pictures

void DrawPicture(PicHandle myPicture, const Rect* dstRect)
{
    Handle h = reinterpret_cast<Handle>(myPicture);
    if (!h || !*h || !dstRect)
        return;
    // The handle stays put while it plays (a comment procedure may allocate).
    SInt8 state = HGetState(h);
    HLock(h);
    // The length is the handle's size, not the 16-bit size word inside the picture, so pictures
    // beyond 64K are passed in full.
    qb::pictures::PlayPicture(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), *dstRect);
    // Restores the saved state instead of unlocking, so a handle the caller had locked stays
    // locked.
    HSetState(h, state);
}

// Reads only the frame and not the opcodes. outRect becomes an empty rectangle first and stays so
// for a missing or too short picture; null is returned only when outRect is null.
Rect* QDGetPictureBounds(PicHandle picH, Rect* outRect)
{
    if (!outRect)
        return nullptr;
    *outRect = Rect {};
    Handle h = reinterpret_cast<Handle>(picH);
    if (!h || !*h || GetHandleSize(h) < 10)
        return outRect;
    qb::ByteReader r(*h, 10);
    r.u16();
    *outRect = qb::pict::ReadRect(r);
    return outRect;
}
