// The pane's lines and clip: the empty line after a final return, and the view cut to whole
// lines unless the clip is off.
#include "textpanes_fixture.h"

#include "platform/backend/headless.h"
#include "platform/base/byteio.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"

#include <string>
#include <vector>

namespace tptest {
namespace {

TEST_F(TextPanesTest, ATextEndingWithAReturnHasOneLineMoreThanTheEngine)
{
    CSteText* pane = MakePane();
    pane->SetTextBytes("one\r", 4, false);
    EXPECT_EQ(SteCountLines(pane->GetEngine()), 1);
    EXPECT_EQ(pane->GetLineCount(), 2);
    EXPECT_EQ(pane->LineOfOffset(4), 1); // the caret after the return is on the empty line
    EXPECT_EQ(pane->LineOfOffset(3), 0);
    const long first = pane->GetLinesHeight(0, 1);
    EXPECT_GT(first, 0);
    EXPECT_EQ(pane->GetLinesHeight(0, 2), 2 * first); // as high as the line above
    // The extra line depends on the text as it now ends: without the final return the pane's count
    // falls back to 1.
    pane->SetTextBytes("one", 3, false);
    EXPECT_EQ(pane->GetLineCount(), 1);
}

TEST_F(TextPanesTest, WithTheWholeLineClipAPartlyVisibleLastLineIsCutOff)
{
    CSteText* pane = MakePane();
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line\r";
    pane->SetTextBytes(text.data(), long(text.size()), false);
    // The view is read again after the clip changes, so turning the clip off must resize this same
    // view, not put another in its place.
    const SteView* view = pane->GetEngine()->currentView;
    const long line = pane->GetLinesHeight(0, 1);
    ASSERT_GT(line, 0);
    const long frame = 200;
    const long shown = view->viewRect.bottom - view->viewRect.top;
    EXPECT_TRUE(pane->GetWholeLineClip());
    EXPECT_EQ(shown, frame / line * line);
    pane->SetWholeLineClip(false);
    EXPECT_EQ(view->viewRect.bottom - view->viewRect.top, frame);
}

TEST_F(TextPanesTest, APaneFromAViewTemplate)
{
    struct Case {
        int16_t wrap, flags, editable, styled;
    };
    // The two cases differ in each of the four fields, so a field that is ignored or fixed fails
    // one of them. Flag 0x100 turns the whole-line clip on; 0x200 leaves it off.
    for (const Case& c : { Case { 0, 0x100, 0, 1 }, Case { 150, 0x200, 1, 0 } }) {
        Bytes b;
        qb::ByteWriter w(b);
        // The template has no field names, only 16-bit values in a fixed order, 23 of them or 46
        // bytes. One left out here would shift the meaning of those after it.
        for (int16_t v : { 1, 1, 1 }) // visible, active, wants clicks
            w.s16(v);
        for (int16_t v : { 200, 100, 5, 5, 0, 0, 0, 0 }) // size, place, sizing, redraw, clip
            w.s16(v);
        for (int16_t v : { 0, 0, 0, 0, 1, 1, 0, 0 }) // bounds, scales, position
            w.s16(v);
        for (int16_t v : { c.wrap, c.flags, c.editable, c.styled })
            w.s16(v);
        auto* pane = new CSteText;
        qb::ByteReader r(b.data(), b.size());
        pane->InitFromTemplate(window, director, r);
        ASSERT_NE(pane->GetEngine(), nullptr);
        EXPECT_EQ(pane->GetWrapWidth(), c.wrap);
        EXPECT_EQ(pane->GetWholeLineClip(), (c.flags & 0x100) != 0);
        EXPECT_EQ(pane->IsEditable(), c.editable != 0);
        EXPECT_EQ(pane->IsStyled(), c.styled != 0);
        EXPECT_EQ(pane->IsStylable(), c.styled != 0);
        EXPECT_TRUE(pane->WantsClicks());
        const SteView* view = pane->GetEngine()->currentView;
        // A positive wrap width sets the layout's width, whatever the frame's: 150 here inside a
        // frame 200 wide.
        if (c.wrap > 0) {
            EXPECT_EQ(view->destRect.right - view->destRect.left, c.wrap);
        }
    }
    // 30 bytes hold 15 of the 23 values, so the reading runs out after the bounds and must raise,
    // not go on with made-up fields.
    Bytes cut(30, 0);
    qb::ByteReader r(cut.data(), cut.size());
    auto* pane = new CSteText;
    EXPECT_THROW(pane->InitFromTemplate(window, director, r), CException);
}

} // namespace
} // namespace tptest

namespace tptest {
namespace {

// A scroll keeps the layout and brings the line into view; a new width breaks the lines again.
TEST_F(TextPanesTest, ScrollingKeepsTheLinesAndANewWidthBreaksThemAgain)
{
    CSteText* pane = MakePane();
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(100 + i) + " of a text long enough to wrap twice at this width\r";
    pane->SetTextBytes(text.data(), long(text.size()), false);
    SteInstance* inst = pane->GetEngine();
    const SInt32 lines = SteCountLines(inst);
    // A copy, not a reference: the checks after the scroll need the layout as it was before it.
    const Rect32 laidOut = inst->currentView->destRect;

    const long target = long(text.find("line 150"));
    pane->SetSelection(target, target, false);
    pane->ScrollToSelection();
    EXPECT_EQ(SteCountLines(inst), lines);
    EXPECT_EQ(
        inst->currentView->destRect.bottom - inst->currentView->destRect.top, laidOut.bottom - laidOut.top);
    Point32 caret;
    SInt16 height = 0;
    SteOffsetToPoint(SInt32(target), 0, &caret, &height, inst);
    const Rect32& view = inst->currentView->viewRect;
    EXPECT_GT(view.top, laidOut.top); // scrolled
    EXPECT_GE(caret.v, view.top);
    EXPECT_LT(caret.v, view.bottom);

    // The fields run top, left, bottom, right, so only the right edge moves and the height stays.
    pane->ResizeFrame(Rect { 0, 0, 0, 300 });
    EXPECT_LT(SteCountLines(inst), lines); // twice as wide: fewer lines
}

TEST_F(TextPanesTest, ATextScrolledFarPastSixteenBitCoordinatesIsStillDrawn)
{
    CSteText* pane = MakePane();
    pane->Show();
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "WWWWWWWWWW\r";
    pane->SetTextBytes(text.data(), long(text.size()), false);
    // Guards the test itself: with lines too low, the last offset would not lie past 16 bits. 5000
    // lines need to be about 14 high.
    ASSERT_GT(pane->GetLinesHeight(0, pane->GetLineCount()), 65536);
    auto darkPixels = [&] {
        int dark = 0;
        for (short v = 12; v < 208; ++v)
            for (short h = 12; h < 100; ++h)
                dark += PixelAt(window, h, v) != 0xFFFFFFu;
        return dark;
    };
    for (long at : { 0L, long(text.size()) / 2, long(text.size()) - 1 }) {
        SCOPED_TRACE(at);
        pane->SetSelection(at, at, false);
        pane->ScrollToSelection();
        pane->InvalidateFrame();
        RunSteps();
        EXPECT_GT(darkPixels(), 500);
    }
}

TEST_F(TextPanesTest, AHiddenPaneDrawsNothingWhileItsTextChanges)
{
    CSteText* pane = MakePane();
    pane->Hide();
    auto firstLines = [&] {
        std::vector<uint32_t> px;
        for (short v = 10; v < 30; ++v)
            for (short h = 10; h < 200; ++h)
                px.push_back(PixelAt(window, h, v));
        return px;
    };
    // Taken after Hide, and no steps run before the second sample, so a difference could come only
    // from drawing inside the two text calls.
    const std::vector<uint32_t> before = firstLines();
    const std::string text(60, 'W');
    pane->SetTextBytes(text.data(), long(text.size()), true); // drawn as the engine goes
    pane->InsertTextWithStyles("MMMM", 4, nullptr, true);
    EXPECT_EQ(firstLines(), before);
    // 60 and 4 characters: the text did change, so the equal pixels do not come from ignored
    // calls.
    EXPECT_EQ(pane->GetTextLength(), 64);
}

TEST_F(TextPanesTest, TheCursorIsTheArrowOverTheSelectionAndTheIBeamOverOtherText)
{
    CSteText* pane = MakePane();
    pane->SetTextBytes("hello wide world", 16, false);
    pane->SetSelection(0, 5, false);
    // An inactive pane shows the arrow everywhere, so without this the first check would pass
    // without testing the selection.
    pane->MakeActive();
    auto cursorAt = [&](long offset, RgnHandle region) {
        Point32 frame;
        pane->PointAtOffset(offset, frame);
        frame.v -= 3; // inside the line, above its bottom
        frame.h += 2;
        Point where;
        pane->FrameToWindowPoint16(frame, where);
        pane->SetDefaultCursor(where, region);
        return qb::headless::CursorThemeName();
    };
    RgnHandle region = NewRgn();
    SetRectRgn(region, -1000, -1000, 3000, 3000);
    EXPECT_EQ(cursorAt(2, region), "default"); // the selection may be dragged
    Rect kept;
    GetRegionBounds(region, &kept);
    EXPECT_LT(kept.right - kept.left, 300); // cut to the selection
    EXPECT_EQ(cursorAt(9, nullptr), "text");
    pane->MakeInactive();
    EXPECT_EQ(cursorAt(9, nullptr), "default");
    DisposeRgn(region);
}

TEST_F(TextPanesTest, AOneLineFieldScrollsSidewaysToKeepTheCaretInView)
{
    // The wrap width of 30000 is far beyond the frame's 120, which keeps the title on one line and
    // leaves scrolling as the only way to follow the caret.
    auto* field = new CSteText(
        window, director, 120, 20, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 30000, true, true, false);
    field->SetEditable(true, true, true);
    SteInstance* inst = field->GetEngine();
    // A reference, so caretInView sees the view as each scroll leaves it.
    const Rect32& view = inst->currentView->viewRect;
    auto caretInView = [&] {
        Point32 caret;
        SInt16 height = 0;
        SteOffsetToPoint(inst->selEnd, 0, &caret, &height, inst);
        return caret.h >= view.left && caret.h <= view.right;
    };
    Point32 at;
    // Nothing here asks for a scroll: each typed key must bring the caret into view by itself.
    for (char c : std::string("a title much longer than the field is wide")) {
        field->HandleTypedKey(c, 0);
        EXPECT_TRUE(caretInView()) << c;
    }
    field->GetPosition(at);
    EXPECT_GT(at.h, 0);
    EXPECT_EQ(SteCountLines(inst), 1);
    // As wide as its text: the position can reach its end, no further.
    Rect32 bounds;
    field->GetBounds(bounds);
    Point32 end;
    SInt16 height = 0;
    SteOffsetToPoint(inst->textLength, 0, &end, &height, inst);
    // Subtracting the layout's left edge gives the text's width: an end point 240 from that edge
    // makes the right bound 241.
    EXPECT_EQ(bounds.right, end.h - inst->currentView->destRect.left + 1);

    field->SetSelection(0, 0, false);
    field->ScrollToSelection();
    field->GetPosition(at);
    EXPECT_EQ(at.h, 0);
    EXPECT_TRUE(caretInView());

    // Without sideways scrolling the field keeps its place.
    field->SetHorizontalScrolling(false);
    field->SetSelection(inst->textLength, inst->textLength, false);
    field->ScrollToSelection();
    field->GetPosition(at);
    EXPECT_EQ(at.h, 0);
}

} // namespace
} // namespace tptest
