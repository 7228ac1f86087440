// Shared helpers of the flavor, attribute, object, clipboard and tracking tests: an instance
// with a view on an offscreen port, bytes in and out of handles, and big-endian fixtures.
#pragma once

#include "textengine/flavors/descstream.h"
#include "textengine/flavors/flavors.h"
#include "textengine/flavors/fonttable.h"
#include "textengine/flavors/scrap.h"
#include "textengine/textengine.h"

#include "platform/base/byteio.h"
#include "platform/fonts/script.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ste2 {

using Bytes = std::vector<uint8_t>;

// Big-endian fixture building, byte by byte.
struct Be {
    // Each call appends to b and returns the builder, so a fixture reads as one chain. Wider
    // values are split down to u8, high byte first, whatever the host's byte order.
    Bytes b;
    Be& u8(uint8_t v) { b.push_back(v); return *this; }
    Be& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Be& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Be& s16(int16_t v) { return u16(uint16_t(v)); }
    Be& s32(int32_t v) { return u32(uint32_t(v)); }
    // The array of five admits only four characters plus the terminator, so a literal of another
    // length does not compile.
    Be& tag(const char (&t)[5]) { return u32(FourCC(t)); }
    Be& str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Be& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    Be& raw(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); return *this; }
};

// The caller owns the result. Empty input gives a handle of size zero and skips the copy, as
// data() may then be null.
inline Handle ToHandle(const Bytes& b)
{
    Handle h = NewHandle(Size(b.size()));
    if (!b.empty())
        std::memcpy(*h, b.data(), b.size());
    return h;
}

// Copies the bytes out; the handle stays with the caller.
inline Bytes FromHandle(Handle h)
{
    Size n = GetHandleSize(h);
    return Bytes(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + n);
}

// An owned handle for tests.
struct H {
    Handle h = nullptr;
    H() : h(NewHandle(0)) {}
    explicit H(const Bytes& b) : h(ToHandle(b)) {}
    ~H() { if (h) DisposeHandle(h); }
    // A copy would dispose the same handle twice.
    H(const H&) = delete;
    H& operator=(const H&) = delete;
    Bytes bytes() const { return FromHandle(h); }
    // Only lends the handle. A call that takes ownership must not be given one, because the
    // destructor still disposes it.
    operator Handle() const { return h; }
};

// GetFNum wants a Pascal string, so the length goes into the first byte: "abc" becomes 3, a, b, c.
// Names are limited to 255 characters, and an unknown family gives 0.
inline SInt16 Family(const char* name)
{
    Str255 p = {};
    p[0] = uint8_t(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    SInt16 f = 0;
    GetFNum(p, &f);
    return f;
}

// An instance with one view on a 400 x 300 offscreen port.
class Engine {
public:
    explicit Engine(UInt32 features = 0, bool withView = true)
    {
        Rect bounds{0, 0, 300, 400};
        NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0);
        // Makes this world the current port, which coordinate conversion and pixel reads in the
        // tests rely on. With several engines, the one built last is current.
        SetGWorld(world_, nullptr);
        Rect32 dest{0, 0, 300, 400};
        Rect32 view{0, 0, 300, 400};
        // Without a view both rectangles are passed as null.
        SteCreate(withView ? &dest : nullptr, withView ? &view : nullptr, features, &inst_);
    }
    ~Engine()
    {
        // The instance goes first, while its port still exists.
        SteDispose(inst_);
        DisposeGWorld(world_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SteInstance* operator->() const { return inst_; }
    SteInstance* get() const { return inst_; }

    // Replaces the whole text. A failed ASSERT leaves only this helper, so the calling test
    // carries on.
    void set(const std::string& text)
    {
        ASSERT_EQ(SteInsertFlavors(0, inst_->textLength, text.data(), SInt32(text.size()), kSteEncodingMultiRun, 0,
                                   0, nullptr, nullptr, inst_),
                  noErr);
    }
    std::string text() const
    {
        // Built from the stored length, as no terminator is assumed.
        return std::string(reinterpret_cast<const char*>(*inst_->text), size_t(inst_->textLength));
    }
    void style(SInt32 start, SInt32 end, UInt32 mode, const SteStyle& s)
    {
        ASSERT_EQ(SteSetStyleRange(start, end, mode, &s, inst_), noErr);
    }
    void ruler(SInt32 start, SInt32 end, UInt32 mask, const SteRuler& r)
    {
        ASSERT_EQ(SteSetRulerRange(start, end, mask, &r, inst_), noErr);
    }
    SteStyle styleAt(SInt32 offset) const { return SteStyleEntryAt(offset, inst_).m.style; }
    SteRuler rulerAt(SInt32 offset) const { return SteRulerAt(offset, inst_); }
    Bytes stream(OSType flavor, SInt32 start = 0, SInt32 end = -2, UInt32 flags = 0) const
    {
        H h;
        // A default argument cannot read a member, so -2 stands for the end of the text. Other
        // values, -1 included, are passed on unchanged.
        if (end == -2)
            end = inst_->textLength;
        EXPECT_EQ(SteStreamRange(start, end, flavor, flags, h, inst_), noErr);
        return h.bytes();
    }

private:
    GWorldPtr world_ = nullptr;
    SteInstance* inst_ = nullptr;
};

} // namespace ste2

namespace ste2 {

// The storage invariants every operation keeps: ascending runs from 0 with their sentinels, CR
// paragraph starts, table indices in range and reference counts equal to the runs using them.
inline void ExpectConsistent(const SteInstance* inst)
{
    const SteRun* runs = SteStyleRunsOf(inst);
    // Counts the runs that use each table entry, for comparison with the stored reference counts.
    // The range checks are ASSERTs so that a bad index ends the check before it is used here.
    std::vector<SInt32> styleUse(size_t(inst->styleCount), 0);
    ASSERT_EQ(runs[0].start, 0);
    for (SInt32 i = 0; i < inst->styleRunCount; ++i) {
        // Reading i + 1 is fine for the last run too, because a sentinel follows it.
        ASSERT_LT(runs[i].start, runs[i + 1].start);
        ASSERT_GE(runs[i].index, 0);
        ASSERT_LT(runs[i].index, inst->styleCount);
        ++styleUse[size_t(runs[i].index)];
    }
    // The sentinel lies one past the end offset, so that offset still belongs to the last run. For
    // "ab" it is 3.
    EXPECT_EQ(runs[inst->styleRunCount].start, inst->textLength + 1);
    for (SInt32 i = 0; i < inst->styleCount; ++i)
        EXPECT_EQ(SteStyleTableOf(inst)[i].refCount, styleUse[size_t(i)]) << "style " << i;
    const SteRun* paras = SteParaRunsOf(inst);
    std::vector<SInt32> rulerUse(size_t(inst->rulerCount), 0);
    const UInt8* t = SteTextOf(inst);
    for (SInt32 i = 0; i < inst->paraRunCount; ++i) {
        ASSERT_LT(paras[i].start, paras[i + 1].start);
        // The first paragraph starts at 0 and has no character before it.
        if (i > 0) {
            EXPECT_EQ(t[paras[i].start - 1], kSteCR);
        }
        ASSERT_GE(paras[i].index, 0);
        ASSERT_LT(paras[i].index, inst->rulerCount);
        ++rulerUse[size_t(paras[i].index)];
    }
    EXPECT_EQ(paras[inst->paraRunCount].start, inst->textLength + 1);
    for (SInt32 i = 0; i < inst->rulerCount; ++i)
        EXPECT_EQ(SteRulerTableOf(inst)[i].refCount, rulerUse[size_t(i)]) << "ruler " << i;
    SInt32 objects = 0;
    // The list ends at the sentinel lastObject, which is not a real object and is not counted.
    for (SteObject* o = inst->firstObject; o && o != inst->lastObject; o = o->next) {
        ++objects;
        ASSERT_GE(o->offset, 0);
        ASSERT_LT(o->offset, inst->textLength);
        EXPECT_EQ(t[o->offset], kSteObjectChar);
        EXPECT_EQ(SteStyleEntryAt(o->offset, inst).m.style.object, o);
    }
    // Counts again from the text side. The loop above cannot see a styled character whose object
    // is missing from the list; unequal totals reveal it.
    SInt32 placeholders = 0;
    for (SInt32 i = 0; i < inst->textLength; ++i)
        if (SteStyleEntryAt(i, inst).m.style.object)
            ++placeholders;
    EXPECT_EQ(objects, placeholders);
}

// Inserts text with a list of flavors over [start, end).
inline OSErr Insert(SteInstance* inst, const std::string& text, const std::vector<std::pair<OSType, Handle>>& flavors,
                    SInt32 start = -1, SInt32 end = -1, TextEncoding encoding = kSteEncodingMultiRun,
                    UInt32 flags = 0)
{
    // Splits the pairs into two parallel arrays in the same order, as SteInsertFlavors expects; an
    // empty list passes a count of 0.
    std::vector<OSType> types;
    std::vector<Handle> handles;
    for (const auto& [t, h] : flavors) {
        types.push_back(t);
        handles.push_back(h);
    }
    return SteInsertFlavors(start, end, text.data(), SInt32(text.size()), encoding, flags, SInt32(types.size()),
                            types.data(), handles.data(), inst);
}

} // namespace ste2
