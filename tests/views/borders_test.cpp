// Pane borders: the outer rectangle for each kind, what is drawn, and "PBrd" templates with
// their patterns.
#include "views_fixture.h"

#include "platform/base/byteio.h"
#include "views/PaneBorder.h"

using namespace vtest;

namespace {

// Checks CPaneBorder by the rectangle CalcBorderRect leaves in its argument, by window pixels
// after DrawBorder, and by the settings read back after LoadTemplate. Template packs the fields of
// a "PBrd" resource into bytes; the later tests register these in a TestResources under an ID,
// then load them directly or through a pane's MakeBorder. DrawBorder is given no window, so the
// drawing test makes its window the prepared view first.
class Borders : public ViewsTest { };

// Gives 30 bytes: four for the edges, then thirteen shorts. Heights come before widths here, while
// SetPenSize and the getters put the width first.
std::vector<uint8_t> Template(int32_t edges, short penH, short penW, short shadowV, short shadowH,
    short shadowHeight, short shadowWidth, short cornerH, short cornerW, short patternID,
    Rect margins = { 0, 0, 0, 0 })
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s32(edges);
    for (short v : { penH, penW, shadowV, shadowH, shadowHeight, shadowWidth, cornerH, cornerW, patternID,
             margins.top, margins.left, margins.bottom, margins.right })
        w.s16(v);
    return out;
}

TEST_F(Borders, TheOuterRectangleOfEachKind)
{
    struct Row {
        int32_t edges;
        short penW, penH;
        Rect margins;
        Rect outer; // around (10, 10, 50, 30)
    };
    // The pen lies outside the rectangle, on the chosen edges only. With right and bottom edges
    // and a 3 by 1 pen, right goes from 50 to 53 and bottom from 30 to 31. The round rectangle
    // moves out by margin plus pen: left is 10 - 2 - 1 = 7, right is 50 + 2 + 1 = 53.
    const Row rows[] = {
        { kBorderLeft | kBorderTop, 2, 2, { 0, 0, 0, 0 }, R(8, 8, 50, 30) },
        { kBorderRight | kBorderBottom, 3, 1, { 0, 0, 0, 0 }, R(10, 10, 53, 31) },
        { kBorderBox, 1, 1, { 0, 0, 0, 0 }, R(9, 9, 51, 31) },
        { kBorderOval, 2, 3, { 0, 0, 0, 0 }, R(8, 7, 52, 33) },
        { kBorderRoundRect, 1, 1, { -2, -2, 2, 2 }, R(7, 7, 53, 33) }, // margins move it away
        { 0, 1, 1, { 0, 0, 0, 0 }, R(10, 10, 50, 30) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edges);
        CPaneBorder b(row.edges);
        b.SetPenSize(row.penW, row.penH);
        b.SetMargins(row.margins);
        Rect r = R(10, 10, 50, 30);
        b.CalcBorderRect(r);
        EXPECT_TRUE(EqualRect(&r, &row.outer)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    CPaneBorder shadow;
    shadow.SetShadow(2, 2, 3, 4);
    Rect r = R(10, 10, 50, 30);
    shadow.CalcBorderRect(r);
    // A plain box gives (9, 9, 51, 31), as in the table. The shadow's width of 3 makes the right
    // 54 and its height of 4 makes the bottom 35; left and top stay.
    Rect expected = R(9, 9, 54, 35);
    EXPECT_TRUE(EqualRect(&r, &expected));
}

TEST_F(Borders, ShadowsBelongToBoxesOnly)
{
    CPaneBorder b(kBorderLeft);
    b.SetShadow(2, 2, 3, 3);
    // Setting a shadow replaces the left edge with a whole box, and choosing other edges later
    // drops the shadow.
    EXPECT_EQ(b.GetEdges(), kBorderBox);
    EXPECT_TRUE(b.HasShadow());
    b.SetEdges(kBorderBox);
    EXPECT_TRUE(b.HasShadow());
    b.SetEdges(kBorderTop);
    EXPECT_FALSE(b.HasShadow());
    b.SetShadow(2, 2, 0, 3); // a zero size is no shadow
    EXPECT_FALSE(b.HasShadow());
}

TEST_F(Borders, TwoEdgesDrawTwoLines)
{
    CWindow* w = NewDirector()->OpenWindow(R(100, 100, 300, 200));
    w->ProcessUpdate();
    w->SetPreparedView();
    CPaneBorder b(kBorderLeft | kBorderTop);
    b.SetPenSize(2, 2);
    b.DrawBorder(R(20, 20, 60, 50));
    EXPECT_EQ(PixelAt(w, 18, 30), 0u); // the left line, two pixels wide
    EXPECT_EQ(PixelAt(w, 19, 30), 0u);
    EXPECT_EQ(PixelAt(w, 40, 18), 0u); // the top line
    // Column 20 is the rectangle's own first column, so the line at 18 and 19 has not entered it.
    EXPECT_EQ(PixelAt(w, 20, 30), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(w, 60, 30), 0xFFFFFFu); // no right edge
    EXPECT_EQ(PixelAt(w, 40, 50), 0xFFFFFFu); // no bottom edge
}

TEST_F(Borders, TemplatesAndTheirPatterns)
{
    TestResources res;
    res.Add(FourCC("PBrd"), 200, Template(kBorderLeft, 1, 1, 2, 2, 3, 3, 0, 0, 0));
    // Pen and corner sizes all differ, so a swapped height and width would show in the getters.
    res.Add(FourCC("PBrd"), 201, Template(kBorderRoundRect, 2, 3, 0, 0, 0, 0, 10, 12, 300, R(-1, -1, 1, 1)));
    res.Add(FourCC("PBrd"), 202, Template(kBorderBox, 1, 1, 0, 0, 0, 0, 0, 0, -5)); // its pattern is missing
    res.Add(FourCC("PBrd"), 203, Template(kBorderBox, 1, 1, 0, 0, 0, 0, 0, 0, 301)); // missing, positive ID
    res.Add(FourCC("PBrd"), 204, { 0, 0, 0, 15, 0, 1 }); // cut short
    res.Add(FourCC("PAT "), 300, { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 });

    CPaneBorder b;
    b.LoadTemplate(200); // a shadow makes it a box
    EXPECT_EQ(b.GetEdges(), kBorderBox);
    EXPECT_TRUE(b.HasShadow());
    Pattern p;
    b.GetBorderPattern(p);
    EXPECT_EQ(p.pat[0], 0xFF); // black

    b.LoadTemplate(201);
    EXPECT_EQ(b.GetEdges(), kBorderRoundRect);
    short w, h;
    b.GetRoundCorners(w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 10);
    b.GetPenSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    b.GetBorderPattern(p);
    EXPECT_EQ(p.pat[0], 0xAA);
    EXPECT_EQ(p.pat[1], 0x55);
    Rect m;
    b.GetMargins(m);
    EXPECT_EQ(m.left, -1);
    EXPECT_EQ(m.right, 1);

    b.LoadTemplate(202);
    // The border still had pattern 300 from the load before, so black shows that the old pattern
    // is not kept.
    b.GetBorderPattern(p);
    EXPECT_EQ(p.pat[0], 0xFF); // a missing pattern with a negative ID: black

    struct Bad {
        short id;
        OSErr error;
    };
    // The sign of the ID decides for a missing pattern: -5 falls back to black, 301 fails the
    // load. Template 204 has only 6 of the 30 bytes and ends after the pen height.
    for (Bad bad : { Bad { 203, resNotFound }, Bad { 204, eofErr }, Bad { 999, resNotFound } }) {
        SCOPED_TRACE(bad.id);
        try {
            b.LoadTemplate(bad.id);
            // The error is checked only in the handler, so a load that returned normally would
            // otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const CException& e) {
            EXPECT_EQ(e.error, bad.error);
        }
    }
}

TEST_F(Borders, PanesMakeBordersFromTemplatesWithoutRedrawing)
{
    TestResources res;
    res.Add(FourCC("PBrd"), 210, Template(kBorderBox, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    CWindow* w = NewDirector()->OpenWindow(R(100, 100, 300, 200));
    auto* pane = new TestPane(w, 50, 50, 10, 10);
    w->ProcessUpdate();
    pane->MakeBorder(210);
    ASSERT_NE(pane->GetBorder(), nullptr);
    EXPECT_EQ(pane->GetBorder()->GetEdges(), kBorderBox);
    // ProcessUpdate emptied the update region beforehand, so anything in it now would come from
    // MakeBorder.
    EXPECT_TRUE(EmptyRgn(w->GetMacWindow()->updateRgn));
    EXPECT_THROW(pane->MakeBorder(999), CException);
    // A failed load leaves the pane without a border; the one from template 210 is gone too.
    EXPECT_EQ(pane->GetBorder(), nullptr);
}

} // namespace
