// The text engine tests' fixture: EngineTest, an instance in a headless offscreen port with a
// monospaced first style (every character 7 pixels wide at 12 points) so that layouts can be
// predicted; Engine, an instance with a view on its own offscreen port; the checker of the
// storage invariants every operation must keep; bytes in and out of handles and big-endian
// fixtures.
#pragma once

#include "textengine/flavors/descstream.h"
#include "textengine/flavors/flavors.h"
#include "textengine/flavors/fonttable.h"
#include "textengine/flavors/scrap.h"
#include "textengine/instance/platformglue.h"
#include "textengine/textengine.h"

#include "platform/base/byteio.h"
#include "platform/events/events.h"
#include "platform/fonts/script.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ste_test {

constexpr SInt16 kMono = kFontMonaco;

using Bytes = std::vector<uint8_t>;

// Big-endian fixture building, byte by byte.
struct Be {
    Bytes b;
    Be& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Be& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Be& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Be& s16(int16_t v) { return u16(uint16_t(v)); }
    Be& s32(int32_t v) { return u32(uint32_t(v)); }
    Be& tag(const char (&t)[5]) { return u32(FourCC(t)); }
    Be& str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Be& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Be& raw(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// A descriptor stream holding a list of one record with the given length and item count, and in
// it one item header (key, type, length) with no data after it: the damaged streams' fixture.
inline Bytes OneItemHeaderStream(
    SInt32 recordLength, SInt32 itemCount, const char (&key)[5], const char (&type)[5], SInt32 itemLength)
{
    return Be()
        .zeros(12)
        .tag("list")
        .s32(1)
        .s32(0)
        .tag("reco")
        .s32(recordLength)
        .s32(itemCount)
        .s32(0)
        .tag(key)
        .tag(type)
        .s32(itemLength)
        .b;
}

// A "FISH" built by hand: each entry {stored, local, encoding, 0, name offset} and its name.
inline Bytes FontTableBytes(
    const std::vector<std::pair<SInt16, std::string>>& fonts, UInt32 version = 0x01018000)
{
    Be head, names;
    head.tag("FISH").u32(version).s32(SInt32(fonts.size())).s32(0);
    size_t namesAt = 16 + 16 * fonts.size();
    for (const auto& [family, name] : fonts) {
        head.s16(family).s16(family).u32(0).s32(0).s32(SInt32(namesAt + names.b.size()));
        names.u8(uint8_t(name.size())).str(name);
        while (names.b.size() % 4)
            names.u8(0);
    }
    return head.raw(names.b).b;
}

inline Handle ToHandle(const Bytes& b)
{
    Handle h = NewHandle(Size(b.size()));
    if (!b.empty())
        std::memcpy(*h, b.data(), b.size());
    return h;
}

inline Bytes FromHandle(Handle h)
{
    Size n = GetHandleSize(h);
    return Bytes(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + n);
}

// An owned handle for tests.
struct H {
    Handle h = nullptr;
    H()
        : h(NewHandle(0))
    {
    }
    explicit H(const Bytes& b)
        : h(ToHandle(b))
    {
    }
    ~H()
    {
        if (h)
            DisposeHandle(h);
    }
    H(const H&) = delete;
    H& operator=(const H&) = delete;
    Bytes bytes() const { return FromHandle(h); }
    operator Handle() const { return h; }
};

inline SInt16 Family(const char* name)
{
    Str255 p = {};
    p[0] = uint8_t(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    SInt16 f = 0;
    GetFNum(p, &f);
    return f;
}

// Everything every operation promises to leave consistent: the text's size and CR count,
// ascending and merged runs from 0 with their sentinels, CR paragraph starts, table indices in
// range with reference counts equal to the runs using them, ascending lines, one placeholder per
// object in the list and the selection inside the text.
inline void ExpectStorageInvariants(const SteInstance* inst)
{
    SCOPED_TRACE("storage invariants");
    const SInt32 len = inst->textLength;
    ASSERT_EQ(GetHandleSize(inst->text), len);
    EXPECT_EQ(inst->crCount, SteCountCRs(*inst->text, len));
    const UInt8* t = SteTextOf(inst);
    const SteRun* runs = SteStyleRunsOf(inst);
    ASSERT_GE(inst->styleRunCount, 1);
    ASSERT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[inst->styleRunCount].start, len + 1);
    EXPECT_EQ(runs[inst->styleRunCount].index, -1);
    std::vector<SInt32> uses(size_t(inst->styleCount), 0);
    for (SInt32 i = 0; i < inst->styleRunCount; ++i) {
        ASSERT_LT(runs[i].start, runs[i + 1].start) << "style run " << i;
        if (i > 0) {
            EXPECT_NE(runs[i - 1].index, runs[i].index) << "style run " << i << " not merged";
        }
        ASSERT_GE(runs[i].index, 0);
        ASSERT_LT(runs[i].index, inst->styleCount);
        ++uses[size_t(runs[i].index)];
    }
    for (SInt32 s = 0; s < inst->styleCount; ++s)
        EXPECT_EQ(SteStyleTableOf(inst)[s].refCount, uses[size_t(s)]) << "style " << s;
    const SteRun* paras = SteParaRunsOf(inst);
    ASSERT_EQ(paras[0].start, 0);
    EXPECT_EQ(paras[inst->paraRunCount].start, len + 1);
    std::vector<SInt32> rulerUses(size_t(inst->rulerCount), 0);
    for (SInt32 i = 0; i < inst->paraRunCount; ++i) {
        ASSERT_LT(paras[i].start, paras[i + 1].start) << "paragraph run " << i;
        if (i > 0) {
            EXPECT_NE(paras[i - 1].index, paras[i].index) << "paragraph run " << i << " not merged";
            EXPECT_EQ(t[paras[i].start - 1], kSteCR) << "paragraph run " << i;
        }
        ASSERT_GE(paras[i].index, 0);
        ASSERT_LT(paras[i].index, inst->rulerCount);
        ++rulerUses[size_t(paras[i].index)];
    }
    for (SInt32 r = 0; r < inst->rulerCount; ++r)
        EXPECT_EQ(SteRulerTableOf(inst)[r].refCount, rulerUses[size_t(r)]) << "ruler " << r;
    const SteLine* lines = SteLinesOf(inst);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[inst->lineCount].start, len);
    for (SInt32 i = 1; i < inst->lineCount; ++i) {
        EXPECT_LT(lines[i - 1].start, lines[i].start) << "line " << i;
        EXPECT_LE(lines[i - 1].origin, lines[i].origin) << "line " << i;
    }
    SInt32 objects = 0;
    for (SteObject* o = inst->firstObject; o && o != inst->lastObject; o = o->next) {
        ++objects;
        ASSERT_GE(o->offset, 0);
        ASSERT_LT(o->offset, len);
        EXPECT_EQ(t[o->offset], kSteObjectChar);
        EXPECT_EQ(SteStyleEntryAt(o->offset, inst).m.style.object, o);
    }
    EXPECT_EQ(inst->lastObject->offset, len + 1);
    SInt32 placeholders = 0;
    for (SInt32 i = 0; i < len; ++i)
        if (SteStyleEntryAt(i, inst).m.style.object)
            ++placeholders;
    EXPECT_EQ(objects, placeholders);
    EXPECT_LE(inst->selStart, inst->selEnd);
    EXPECT_LE(inst->selEnd, len);
}

// An instance with one view on a 400 x 300 offscreen port, for tests that need more than one
// instance or none of the fixture's monospaced set-up.
class Engine {
public:
    explicit Engine(UInt32 features = 0, bool withView = true)
        : world_(Rect { 0, 0, 300, 400 })
    {
        Rect32 dest { 0, 0, 300, 400 };
        Rect32 view { 0, 0, 300, 400 };
        SteCreate(withView ? &dest : nullptr, withView ? &view : nullptr, features, &inst_);
    }
    ~Engine() { SteDispose(inst_); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SteInstance* operator->() const { return inst_; }
    SteInstance* get() const { return inst_; }

    void set(const std::string& text)
    {
        ASSERT_EQ(SteInsertFlavors(0, inst_->textLength, text.data(), SInt32(text.size()),
                      kSteEncodingMultiRun, 0, 0, nullptr, nullptr, inst_),
            noErr);
    }
    std::string text() const
    {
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
        if (end == -2)
            end = inst_->textLength;
        EXPECT_EQ(SteStreamRange(start, end, flavor, flags, h, inst_), noErr);
        return h.bytes();
    }

private:
    qb::test::OffscreenWorld world_;
    SteInstance* inst_ = nullptr;
};

// Inserts text with a list of flavors over [start, end).
inline OSErr Insert(SteInstance* inst, const std::string& text,
    const std::vector<std::pair<OSType, Handle>>& flavors, SInt32 start = -1, SInt32 end = -1,
    TextEncoding encoding = kSteEncodingMultiRun, UInt32 flags = 0)
{
    std::vector<OSType> types;
    std::vector<Handle> handles;
    for (const auto& [t, h] : flavors) {
        types.push_back(t);
        handles.push_back(h);
    }
    return SteInsertFlavors(start, end, text.data(), SInt32(text.size()), encoding, flags,
        SInt32(types.size()), types.data(), handles.data(), inst);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace(Rect { 0, 0, 400, 600 });
        ASSERT_NE(world_->port(), nullptr);
        TextFont(kMono);
        TextSize(12);
        TextFace(0);
        qb::textengine::ResetGlueState();
        // Start the event layer, so input scripted by a test is not the backend's first.
        Point mouse;
        GetGlobalMouse(&mouse);
    }

    void TearDown() override
    {
        SteDispose(inst);
        inst = nullptr;
        world_.reset();
    }

    // A view `width` pixels wide (destination and view), 200 high, at (10, 10).
    void Make(SInt32 width = 70, UInt32 features = 0, SInt32 height = 200)
    {
        SteDispose(inst);
        inst = nullptr;
        Rect32 dest { 10, 10, 10 + height, 10 + width };
        Rect32 view { 10, 10, 10 + height, 10 + width };
        ASSERT_EQ(SteCreate(&dest, &view, features, &inst), noErr);
    }

    // Replaces the whole text (no undo recorded, nothing counted).
    void Set(const std::string& text)
    {
        Handle h = NewHandle(Size(text.size()));
        if (!text.empty())
            BlockMove(text.data(), *h, Size(text.size()));
        ASSERT_EQ(SteUseText(h, inst), noErr);
        ASSERT_EQ(SteRecalc(inst), noErr);
    }

    // Inserts over a range as the owner would (undoable, redrawn).
    OSErr Insert(const std::string& text, SInt32 start = -1, SInt32 end = -1, UInt32 flags = 0)
    {
        return SteInsertFlavors(start, end, text.data(), SInt32(text.size()), kSteEncodingMultiRun, flags, 0,
            nullptr, nullptr, inst);
    }

    std::string Text() const
    {
        return std::string(reinterpret_cast<const char*>(SteTextOf(inst)), size_t(inst->textLength));
    }

    std::vector<SInt32> LineStarts() const
    {
        std::vector<SInt32> starts;
        for (SInt32 i = 0; i < SteCountLines(inst); ++i) {
            SInt32 s = 0;
            SteGetLineRange(i, &s, nullptr, inst);
            starts.push_back(s);
        }
        return starts;
    }

    void Select(SInt32 start, SInt32 end) { SteSetSelection(start, end, inst); }

    std::pair<SInt32, SInt32> Selection() const { return { inst->selStart, inst->selEnd }; }

    static SteStyle Face(Style face)
    {
        SteStyle s;
        s.face = face;
        return s;
    }

    // The face of the style run at an offset.
    Style FaceAt(SInt32 offset) const { return SteStyleEntryAt(offset, inst).m.style.face; }

    void CheckInvariants() const { ExpectStorageInvariants(inst); }

    SteInstance* inst = nullptr;

private:
    std::optional<qb::test::OffscreenWorld> world_;
};

} // namespace ste_test
