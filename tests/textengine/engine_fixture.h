// A text engine instance in a headless offscreen port, with a monospaced first style (every
// character 7 pixels wide at 12 points) so that layouts can be predicted, and a checker of the
// storage invariants every operation must keep.
#pragma once

#include "textengine/instance/platformglue.h"
#include "textengine/textengine.h"

#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ste_test {

constexpr SInt16 kMono = kFontMonaco;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rect bounds{0, 0, 400, 600};
        ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
        GetGWorld(&savedPort_, &savedDevice_);
        SetGWorld(world_, nullptr);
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
        SetGWorld(savedPort_, savedDevice_);
        DisposeGWorld(world_);
    }

    // A view `width` pixels wide (destination and view), 200 high, at (10, 10).
    void Make(SInt32 width = 70, UInt32 features = 0, SInt32 height = 200)
    {
        SteDispose(inst);
        inst = nullptr;
        Rect32 dest{10, 10, 10 + height, 10 + width};
        Rect32 view{10, 10, 10 + height, 10 + width};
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

    std::pair<SInt32, SInt32> Selection() const { return {inst->selStart, inst->selEnd}; }

    static SteStyle Face(Style face)
    {
        SteStyle s;
        s.face = face;
        return s;
    }

    // The face of the style run at an offset.
    Style FaceAt(SInt32 offset) const { return SteStyleEntryAt(offset, inst).m.style.face; }

    // Everything every operation promises to leave consistent.
    void CheckInvariants() const
    {
        SCOPED_TRACE("storage invariants");
        const SInt32 len = inst->textLength;
        ASSERT_EQ(GetHandleSize(inst->text), len);
        EXPECT_EQ(inst->crCount, SteCountCRs(*inst->text, len));
        const SteRun* runs = SteStyleRunsOf(inst);
        ASSERT_GE(inst->styleRunCount, 1);
        EXPECT_EQ(runs[0].start, 0);
        EXPECT_EQ(runs[inst->styleRunCount].start, len + 1);
        EXPECT_EQ(runs[inst->styleRunCount].index, -1);
        std::vector<SInt32> uses(size_t(inst->styleCount), 0);
        for (SInt32 i = 0; i < inst->styleRunCount; ++i) {
            if (i > 0) {
                EXPECT_LT(runs[i - 1].start, runs[i].start) << "style run " << i;
                EXPECT_NE(runs[i - 1].index, runs[i].index) << "style run " << i << " not merged";
            }
            ASSERT_GE(runs[i].index, 0);
            ASSERT_LT(runs[i].index, inst->styleCount);
            ++uses[size_t(runs[i].index)];
        }
        for (SInt32 s = 0; s < inst->styleCount; ++s)
            EXPECT_EQ(SteStyleTableOf(inst)[s].refCount, uses[size_t(s)]) << "style " << s;
        const SteRun* paras = SteParaRunsOf(inst);
        EXPECT_EQ(paras[0].start, 0);
        EXPECT_EQ(paras[inst->paraRunCount].start, len + 1);
        std::vector<SInt32> rulerUses(size_t(inst->rulerCount), 0);
        for (SInt32 i = 0; i < inst->paraRunCount; ++i) {
            if (i > 0) {
                EXPECT_LT(paras[i - 1].start, paras[i].start) << "paragraph run " << i;
                EXPECT_NE(paras[i - 1].index, paras[i].index) << "paragraph run " << i << " not merged";
                EXPECT_EQ(SteTextOf(inst)[paras[i].start - 1], kSteCR) << "paragraph run " << i;
            }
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
        for (SteObject* o = inst->firstObject; o != inst->lastObject; o = o->next) {
            ++objects;
            ASSERT_LT(o->offset, len);
            EXPECT_EQ(SteTextOf(inst)[o->offset], kSteObjectChar);
            EXPECT_EQ(SteStyleEntryAt(o->offset, inst).m.style.object, o);
        }
        EXPECT_EQ(inst->lastObject->offset, len + 1);
        (void)objects;
        EXPECT_LE(inst->selStart, inst->selEnd);
        EXPECT_LE(inst->selEnd, len);
    }

    SteInstance* inst = nullptr;

private:
    GWorldPtr world_ = nullptr;
    CGrafPtr savedPort_ = nullptr;
    GDHandle savedDevice_ = nullptr;
};

} // namespace ste_test
