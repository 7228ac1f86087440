// The simple text record: line layout, editing keys, clicks, the scrap and its hooks, the
// password echo, the one-run style scrap and the text box's justification.
#include "platform/backend/headless.h"
#include "platform/events/events.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/scrap/scrap.h"
#include "platform/textedit/textedit.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh offscreen port with a known font, no pending input and an empty text
// scrap. Records come from Make and are disposed in TearDown, so tests must not dispose them. The
// protected helpers read back line starts, text and drawn pixels.
class TextEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rect bounds { 0, 0, 120, 400 };
        // The port has to exist before the erase and the font calls below, which act on the
        // current port.
        offscreen_.emplace(bounds);
        world_ = offscreen_->port();
        ASSERT_NE(world_, nullptr);
        EraseRect(&bounds);
        TextFont(kFontHelvetica);
        TextSize(12);
        qb::headless::DiscardInput();
        // Cleared hooks keep cut and copy away from the shared clipboard; tests that want it
        // install hooks themselves.
        qb::textedit::SetScrapHooks({});
        TESetScrapLength(0);
    }
    // Disposes the records while the port they were made in still exists, then drops the port. The
    // hooks outlive a single test, so the plain text pair is put back here even if a test
    // installed its own.
    void TearDown() override
    {
        for (TEHandle te : made_)
            TEDispose(te);
        qb::textedit::SetScrapHooks({ qb::scrap::PutPlainText, qb::scrap::GetPlainText });
        offscreen_.reset();
    }
    // The same rectangle serves as destination and view, so width is both the wrapping width and
    // the visible width. The text goes in after creation, which makes TESetText do the layout.
    TEHandle Make(short width, const std::string& text = "", bool styled = false)
    {
        Rect r { 10, 10, 110, short(10 + width) };
        TEHandle te = styled ? TEStyleNew(&r, &r) : TENew(&r, &r);
        made_.push_back(te);
        TESetText(text.data(), long(text.size()), te);
        return te;
    }
    // The length comes from teLength, not from a terminator, so returns and other control bytes
    // are kept.
    static std::string Text(TEHandle te) { return std::string(*TEGetText(te), size_t((**te).teLength)); }
    // Reads nLines + 1 entries: the one after the last line holds the text length. Two lines over
    // 16 characters give 0, 11, 16, and an empty record gives just 0.
    static std::vector<int> Starts(TEHandle te)
    {
        std::vector<int> v;
        for (int i = 0; i <= (**te).nLines; ++i)
            v.push_back((**te).lineStarts[i]);
        return v;
    }
    // Measures in the current font, so expected widths follow the font set in SetUp instead of
    // fixed pixel counts.
    static short W(const std::string& s) { return TextWidth(s.data(), 0, short(s.size())); }
    // Counts the pixels that are not white. The mask drops the alpha byte, so only colour decides.
    int Ink(const Rect& r)
    {
        qb::qd::PixelBuffer buf;
        qb::qd::GetPortPixels(world_, &buf);
        int n = 0;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h)
                if ((qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF) != 0xFFFFFF)
                    ++n;
        return n;
    }
    // Scans column by column, so the first hit is the leftmost one; -1 means the area is blank.
    int LeftmostInk(const Rect& r)
    {
        qb::qd::PixelBuffer buf;
        qb::qd::GetPortPixels(world_, &buf);
        for (int h = r.left; h < r.right; ++h)
            for (int v = r.top; v < r.bottom; ++v)
                if ((qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF) != 0xFFFFFF)
                    return h;
        return -1;
    }

    // Borrowed from offscreen_, so it is valid only until TearDown resets that.
    GWorldPtr world_ = nullptr;
    std::optional<qb::test::OffscreenWorld> offscreen_;
    std::vector<TEHandle> made_;
};

TEST_F(TextEditTest, LinesWrapAtSpacesBreakLongWordsAndEndAtReturns)
{
    // The record is made one pixel wider than fits, which lets a case name its width by the text
    // that should fill a line.
    struct Case {
        std::string text;
        std::string fits; // the widest first line the width allows
        std::vector<int> starts;
    };
    // With room for "alpha be", the first line ends after "alpha " at 6 and the second after "beta
    // " at 11. Ten m's at four to a line start at 0, 4 and 8. A return belongs to the line it
    // ends, so "one\rtwo\r" gives 4 and 8.
    const std::vector<Case> cases = {
        { "alpha beta gamma", "alpha beta ", { 0, 11, 16 } },
        { "alpha beta gamma", "alpha be", { 0, 6, 11, 16 } }, // breaks after the last space that fits
        { "alpha   beta", "alpha", { 0, 8, 12 } }, // spaces at the break hang
        { "mmmmmmmmmm", "mmmm", { 0, 4, 8, 10 } }, // a word wider than the line
        { "one\rtwo\r", "one two three", { 0, 4, 8 } }, // no empty line after a final return
        { "", "x", { 0 } },
    };
    for (const Case& c : cases) {
        TEHandle te = Make(short(W(c.fits) + 1), c.text);
        EXPECT_EQ(Starts(te), c.starts) << c.text << " / " << c.fits;
        EXPECT_EQ((**te).nLines, short(c.starts.size() - 1));
    }
    // A negative crOnly breaks lines at returns alone, however narrow the record: the return at
    // offset 16 puts the next start at 17. Setting the field lays nothing out, hence the TECalText
    // call.
    TEHandle crOnly = Make(W("alpha") + 1, "alpha beta gamma\rx");
    (**crOnly).crOnly = -1;
    TECalText(crOnly);
    EXPECT_EQ(Starts(crOnly), (std::vector<int> { 0, 17, 18 }));
}

TEST_F(TextEditTest, KeysTypeDeleteAndMoveTheCaret)
{
    TEHandle te = Make(300, "");
    TEActivate(te);
    for (char c : std::string("held"))
        TEKey(c, te);
    EXPECT_EQ(Text(te), "held");
    TEKey(28, te); // left
    TEKey(28, te);
    // Two steps left of the end of "held" is offset 2, so the letter lands between 'e' and 'l' and
    // the caret moves to 3. The backspace then removes it again, and the forward delete takes the
    // original 'l'.
    TEKey('l', te);
    EXPECT_EQ(Text(te), "helld");
    TEKey(8, te); // backspace
    TEKey(0x7F, te); // forward delete
    EXPECT_EQ(Text(te), "hed");
    EXPECT_EQ((**te).selStart, 2);
    TESetSelect(0, 3, te);
    TEKey('x', te); // typing replaces the selection
    EXPECT_EQ(Text(te), "x");
    TEKey(27, te); // escape is not text
    TEKey(1, te); // nor home
    EXPECT_EQ(Text(te), "x");
    TEKey(8, te);
    TEKey(8, te); // backspace at the start does nothing
    EXPECT_EQ(Text(te), "");

    TESetText("ab\rcd", 5, te);
    TESetSelect(4, 4, te);
    // Offset 4 is column 1 of "cd", which on the line above is offset 1. Going down returns to 4,
    // and going down once more, with no line below, lands on 5.
    TEKey(30, te); // up: same column on the line above
    EXPECT_EQ((**te).selStart, 1);
    TEKey(31, te);
    TEKey(31, te); // down past the last line goes to the end
    EXPECT_EQ((**te).selStart, 5);
}

TEST_F(TextEditTest, InsertKeepsTheSelectionAfterTheTextAndLengthIsCapped)
{
    TEHandle te = Make(300, "world");
    TESetSelect(0, 5, te);
    // The text goes in before the selection without replacing it, so the range 0 to 5 shifts by
    // six to 6 to 11. TEDelete then removes just "world".
    TEInsert("hello ", 6, te);
    EXPECT_EQ(Text(te), "hello world");
    EXPECT_EQ((**te).selStart, 6);
    EXPECT_EQ((**te).selEnd, 11);
    TEDelete(te);
    EXPECT_EQ(Text(te), "hello ");

    std::string big(qb::textedit::kMaxLength, 'a');
    // The length passed is 100 more than big holds, so this relies on the cut to kMaxLength coming
    // before the bytes are read.
    TESetText(big.data(), long(big.size()) + 100, te); // more than fits: cut to the limit
    EXPECT_EQ((**te).teLength, qb::textedit::kMaxLength);
    // The count is compared as well as the length, so a refused key must not register as a change
    // either.
    UInt32 changes = qb::textedit::ChangeCount(te);
    TEKey('b', te); // a full record refuses more
    EXPECT_EQ((**te).teLength, qb::textedit::kMaxLength);
    EXPECT_EQ(qb::textedit::ChangeCount(te), changes);
}

std::string gClipboard;
int gPuts = 0;

TEST_F(TextEditTest, CutCopyPasteGoThroughTheScrapAndItsHooks)
{
    gClipboard.clear();
    gPuts = 0;
    qb::textedit::ScrapHooks hooks;
    hooks.putText = [](const void* p, long n) {
        gClipboard.assign(static_cast<const char*>(p), size_t(n));
        ++gPuts;
    };
    // The handle is resized first and dereferenced afterwards, because resizing may move its
    // block.
    hooks.getText = [](Handle out) {
        SetHandleSize(out, Size(gClipboard.size()));
        memcpy(*out, gClipboard.data(), gClipboard.size());
        return true;
    };
    qb::textedit::SetScrapHooks(hooks);

    TEHandle te = Make(300, "cut me");
    TESetSelect(0, 4, te);
    TECut(te);
    EXPECT_EQ(Text(te), "me");
    EXPECT_EQ(gClipboard, "cut ");
    EXPECT_EQ(TEGetScrapLength(), 4);
    // Changes the clipboard without touching the record's own scrap, which still holds "cut ". The
    // paste must therefore come from getText.
    gClipboard = "from outside ";
    TESetSelect(0, 0, te);
    TEPaste(te);
    EXPECT_EQ(Text(te), "from outside me");

    // A password record never hands its text out and draws only bullets.
    TEHandle pw = Make(300, "secret");
    qb::textedit::SetEchoChar(pw, 0xA5);
    TESetSelect(0, 6, pw);
    // Copy and cut must both leave the put count alone, and the cut must not delete the text,
    // since it could not be pasted back.
    int puts = gPuts;
    TECopy(pw);
    TECut(pw);
    EXPECT_EQ(gPuts, puts);
    EXPECT_EQ(Text(pw), "secret");
    EXPECT_EQ(gClipboard, "from outside ");
}

TEST_F(TextEditTest, ByDefaultTheClipboardHoldsPlainText)
{
    // SetUp cleared the hooks, so the default pair is installed again before anything is copied.
    qb::textedit::SetScrapHooks({ qb::scrap::PutPlainText, qb::scrap::GetPlainText });
    qb::scrap::ResetForTesting();
    TEHandle te = Make(300, "line one\rline two");
    // Offsets 5 to 13 cover "one", the return and "line", eight characters, so the copy has to
    // carry a return across unchanged.
    TESetSelect(5, 13, te);
    TECopy(te);
    ScrapRef scrap = nullptr;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    char buf[32] = {};
    // Goes in as the room in buf and comes back as the number of bytes, which the string below is
    // built from.
    Size n = sizeof buf;
    ASSERT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &n, buf), noErr);
    EXPECT_EQ(std::string(buf, size_t(n)), "one\rline");
    TESetSelect(0, 0, te);
    TEPaste(te);
    EXPECT_EQ(Text(te), "one\rlineline one\rline two");
    qb::scrap::ResetForTesting();
}

// Draws a password record and a plain record of four bullet characters in the same box, then
// compares them pixel by pixel. The box is erased in between so nothing of the first drawing
// remains.
TEST_F(TextEditTest, PasswordRecordDrawsOneBulletPerCharacter)
{
    Rect box { 10, 10, 40, 300 };
    TEHandle pw = Make(290, "wxyz");
    qb::textedit::SetEchoChar(pw, 0xA5);
    TEUpdate(&box, pw);
    qb::qd::PixelBuffer buf;
    qb::qd::GetPortPixels(world_, &buf);
    std::vector<uint32_t> shown;
    for (int v = box.top; v < box.bottom; ++v)
        for (int h = box.left; h < box.right; ++h)
            shown.push_back(qb::qd::ReadPixelARGB(buf, h, v));
    EraseRect(&box);
    TEHandle bullets = Make(290, "\xA5\xA5\xA5\xA5");
    TEUpdate(&box, bullets);
    std::vector<uint32_t> expected;
    for (int v = box.top; v < box.bottom; ++v)
        for (int h = box.left; h < box.right; ++h)
            expected.push_back(qb::qd::ReadPixelARGB(buf, h, v));
    // Two blank boxes would compare equal too, so this makes sure something was drawn.
    EXPECT_GT(Ink(box), 0);
    EXPECT_EQ(shown, expected);
    // Clicks and measurement use the bullets too: the end of the text is four bullets wide.
    EXPECT_EQ(TEGetPoint(4, pw).h, TEGetPoint(4, bullets).h);
}

TEST_F(TextEditTest, ClicksPlaceTheCaretAndDoubleClicksSelectAWord)
{
    TEHandle te = Make(300, "one two three");
    // Offset 5 lies inside "two", which spans 4 to 7. The extra pixel moves the point off the
    // character edge, where rounding could choose a neighbour.
    Point p = TEGetPoint(5, te);
    p.h += 1;
    TEClick(p, false, te);
    EXPECT_EQ((**te).selStart, 5);
    EXPECT_EQ((**te).selEnd, 5);
    TEClick(p, false, te); // again at once: a double click
    EXPECT_EQ((**te).selStart, 4);
    EXPECT_EQ((**te).selEnd, 7);
    // Lets the double-click interval run out, so the next click counts as a new single click.
    qb::headless::AdvanceTicks(GetDblTime() + 1);
    Point q = TEGetPoint(11, te);
    TEClick(q, true, te); // shift-click extends from the far end
    EXPECT_EQ((**te).selStart, 4);
    EXPECT_EQ((**te).selEnd, 11);

    // A drag with the button down extends the selection to where the pointer goes.
    qb::headless::AdvanceTicks(GetDblTime() + 1);
    Point start = TEGetPoint(0, te), end = TEGetPoint(3, te);
    // The simulated mouse takes global points while TEClick takes local ones, so each point is
    // kept in both forms.
    Point gs = start, ge = end;
    LocalToGlobal(&gs);
    LocalToGlobal(&ge);
    // The whole drag is queued before TEClick is called, because TEClick follows the mouse until
    // the button is released. WaitNextEvent takes only the press, as an event loop would, and
    // leaves the move and release for the tracking.
    qb::headless::MouseDown(gs);
    qb::headless::MouseMove(ge, 0, 5);
    qb::headless::MouseUp(ge, 0, 30);
    EventRecord ev;
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    TEClick(start, false, te);
    EXPECT_EQ((**te).selStart, 0);
    EXPECT_EQ((**te).selEnd, 3);
    qb::headless::DiscardInput();
    FlushEvents(everyEvent, 0);
}

TEST_F(TextEditTest, OffsetsAndPointsAgree)
{
    // The lines start at 0, 11 and 17 and the text ends at 22, so the offsets tried include line
    // starts, middles, the return and the end.
    TEHandle te = Make(W("alpha beta") + 1, "alpha beta gamma\rdelta");
    for (int o : { 0, 3, 6, 11, 16, 17, 22 }) {
        Point p = TEGetPoint(short(o), te);
        p.v -= 1; // inside the line, above the baseline
        EXPECT_EQ(TEGetOffset(p, te), o) << o;
    }
    // Point lists v first: this is 110 down, under the third line, and gives the end of the text.
    Point below { 110, 20 };
    EXPECT_EQ(TEGetOffset(below, te), 22);
    // Lines count from 1 with both ends included, and the two line numbers may come in either
    // order.
    EXPECT_EQ(TEGetHeight(3, 1, te), 3 * (**te).lineHeight);
    EXPECT_EQ(TEGetHeight(1, 3, te), 3 * (**te).lineHeight);
    EXPECT_EQ(TEGetHeight(99, 2, te), 2 * (**te).lineHeight); // stops at the last line
}

TEST_F(TextEditTest, StyledRecordGivesAOneRunStyleScrap)
{
    TEHandle plain = Make(200, "abc");
    EXPECT_EQ(GetStylScrap(plain), nullptr);
    // Only tsSize is filled in, since doSize is the only mode passed and the other members are not
    // meant to be read.
    TextStyle ts;
    ts.tsSize = 18;
    TESetStyle(doSize, &ts, false, plain); // a plain record takes no style
    EXPECT_EQ((**plain).txSize, 12);

    TEHandle te = Make(200, "abc", true);
    ts.tsFont = kFontHelvetica;
    ts.tsFace = bold;
    ts.tsSize = 18;
    ts.tsColor = RGBColor { 0x1234, 0x5678, 0x9ABC };
    TESetStyle(doAll, &ts, false, te);
    ts.tsFace = bold | italic;
    TESetStyle(doFace | doToggle, &ts, false, te); // not all set: both get set
    EXPECT_EQ((**te).txFace, bold | italic);
    TESetSelect(0, 3, te);
    StScrpHandle scrap = GetStylScrap(te);
    ASSERT_NE(scrap, nullptr);
    ASSERT_EQ(GetHandleSize(scrap), 22);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(*scrap);
    short h = (**te).lineHeight, a = (**te).fontAscent;
    // The scrap is big-endian: a two-byte run count, then one 20-byte run with start offset (4),
    // line height (2), ascent (2), font (2), face and a zero byte, size (2) and three colour
    // components (6), 22 bytes in all.
    const std::vector<uint8_t> expected = { 0, 1, 0, 0, 0, 0, uint8_t(h >> 8), uint8_t(h), uint8_t(a >> 8),
        uint8_t(a), uint8_t(kFontHelvetica >> 8), uint8_t(kFontHelvetica), bold | italic, 0, 0, 18, 0x12,
        0x34, 0x56, 0x78, 0x9A, 0xBC };
    EXPECT_EQ(std::vector<uint8_t>(b, b + 22), expected);

    // Applying it to another record copies the style; a short scrap changes nothing.
    TEHandle other = Make(200, "xyz", true);
    SetStylScrap(0, 3, scrap, false, other);
    EXPECT_EQ((**other).txSize, 18);
    EXPECT_EQ((**other).txFace, bold | italic);
    // Twelve bytes end right after the font, before face and size, so the run is incomplete and
    // the third record keeps size 12.
    SetHandleSize(scrap, 12);
    TEHandle third = Make(200, "xyz", true);
    SetStylScrap(0, 3, scrap, false, third);
    EXPECT_EQ((**third).txSize, 12);
    DisposeHandle(scrap);
}

TEST_F(TextEditTest, TextBoxJustifiesWithinTheBox)
{
    const std::string text = "mid";
    Rect box { 20, 50, 40, 250 };
    int w = W(text);
    struct Case {
        short just;
        int left;
    };
    for (Case c :
        { Case { teFlushLeft, 50 }, Case { teCenter, 50 + (200 - w) / 2 }, Case { teFlushRight, 250 - w } }) {
        // The whole port is cleared on each pass, or ink from the previous justification would be
        // found first.
        Rect all = world_->portRect;
        EraseRect(&all);
        TETextBox(text.data(), long(text.size()), &box, c.just);
        int ink = LeftmostInk(all);
        // Glyphs may start slightly inside their advance width, so up to three pixels of space on
        // the left are accepted.
        EXPECT_GE(ink, c.left) << c.just;
        EXPECT_LE(ink, c.left + 3) << c.just;
        Rect outside { 0, 0, 20, 400 };
        EXPECT_EQ(Ink(outside), 0);
    }
}

TEST_F(TextEditTest, FeatureFlagsAnswerTheirPreviousState)
{
    TEHandle te = Make(200, "x");
    // Each call returns the state from before it acted: setting answers clear, and clearing
    // afterwards answers set.
    EXPECT_EQ(TEFeatureFlag(teFOutlineHilite, teBitTest, te), teBitClear);
    EXPECT_EQ(TEFeatureFlag(teFOutlineHilite, teBitSet, te), teBitClear);
    EXPECT_EQ(TEFeatureFlag(teFOutlineHilite, teBitTest, te), teBitSet);
    EXPECT_EQ(TEFeatureFlag(teFOutlineHilite, teBitClear, te), teBitSet);
    EXPECT_EQ(TEFeatureFlag(99, teBitSet, te), teBitClear); // unknown features are ignored
}

TEST_F(TextEditTest, InactiveRecordWithOutlineHiliteFramesTheSelection)
{
    TEHandle te = Make(300, "framed text");
    TESetSelect(0, 6, te);
    Rect view = (**te).viewRect;
    // The record has not been activated, so this first count is bare text and the baseline for the
    // two comparisons below.
    TEUpdate(&view, te);
    int plain = Ink(view);
    TEFeatureFlag(teFOutlineHilite, teBitSet, te);
    TEUpdate(&view, te);
    EXPECT_GT(Ink(view), plain);
    TEActivate(te);
    int active = Ink(view);
    EXPECT_GT(active, plain); // the selection is highlighted
}

} // namespace
