// Typed keys in the page's body draw what a redraw of the whole body would: also when a word
// wraps onto a new line in a size other than the line above; and all they change is reported to
// the screen as the window port's damage.
#include "app_fixture.h"

#include "app/BodyText.h"
#include "app/DocWindow.h"
#include "platform/backend/headless.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"

#include <string>
#include <vector>

namespace apptest {
namespace {

// Records the window port's damage, which is all the screen is told of what was drawn.
Rect gDamage;
QDDamageProcPtr gForward = nullptr;
void RecordDamage(GrafPtr port, const Rect* r)
{
    if (EmptyRect(&gDamage))
        gDamage = *r;
    else
        UnionRect(&gDamage, r, &gDamage);
    gForward(port, r);
}

class BodyTypingTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        doc = NewNoteFile(Path("typing.quillbox"));
        body = dynamic_cast<CBodyText*>(doc->GetBody());
        ASSERT_NE(body, nullptr);
        window = doc->GetPanes().window;
    }
    // The window's pixels, from the buffer's top left.
    std::vector<uint32_t> Pixels(Rect& bounds)
    {
        window->SetPreparedView();
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
        bounds = buf.bounds;
        std::vector<uint32_t> px;
        for (int v = bounds.top; v < bounds.bottom; ++v)
            for (int h = bounds.left; h < bounds.right; ++h)
                px.push_back(qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF);
        return px;
    }
    // Types the key through the event loop; the pixels it changed outside the damage it reported.
    int TypeAndCountUnreported(char c)
    {
        Rect bounds;
        const std::vector<uint32_t> before = Pixels(bounds);
        CGrafPtr port = window->GetMacPort();
        gDamage = Rect {};
        gForward = port->damageProc;
        port->damageProc = RecordDamage;
        qb::headless::KeyDownChar(0, UInt8(c));
        qb::headless::KeyUp(0);
        RunSteps(2); // the key, then the window's update
        port->damageProc = gForward;
        const std::vector<uint32_t> after = Pixels(bounds);
        const int width = bounds.right - bounds.left;
        int unreported = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            const short h = short(int(i) % width), v = short(int(i) / width);
            unreported += after[i] != before[i] && !PtInRect(Point { v, h }, &gDamage);
        }
        return unreported;
    }
    TestDoc* doc = nullptr;
    CBodyText* body = nullptr;
    CDocWindow* window = nullptr;
};

TEST_F(BodyTypingTest, AWordWrappingInAnotherSizeIsDrawnAndReportedToTheScreen)
{
    struct Case {
        const char* name;
        const char* before; // in 24 points
        short size; // of the typed words
    };
    const Case cases[] = {
        { "smaller, after a larger paragraph", "Red roses bloom in June.\r", 12 },
        { "smaller, on the larger line", "Red roses bloom ", 12 },
        { "larger, after a smaller paragraph", "Red roses bloom in June.\r", 36 },
    };
    std::string typed;
    while (typed.size() < 300)
        typed += "Water daily and twice a week ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long length = long(strlen(c.before));
        body->SetTextBytes(c.before, length, true);
        body->BecomeTarget(true);
        body->SetSelection(0, length, false);
        body->SetFontSize(24);
        body->SetSelection(length, length, false);
        body->SetFontSize(c.size);
        body->SetFace(italic);
        RunSteps(2);
        long lines = body->GetLineCount();
        int wraps = 0;
        for (char ch : typed) {
            ASSERT_EQ(TypeAndCountUnreported(ch), 0) << "after wrap " << wraps << ", at '" << ch << "'";
            if (body->GetLineCount() == lines)
                continue;
            lines = body->GetLineCount();
            if (++wraps == 4)
                break;
            // Each new line shows as a redraw of the whole body shows it.
            Rect bounds;
            const std::vector<uint32_t> typedPixels = Pixels(bounds);
            body->InvalidateFrame();
            window->ProcessUpdate();
            EXPECT_EQ(Pixels(bounds), typedPixels) << "wrap " << wraps;
        }
        EXPECT_EQ(wraps, 4);
    }
}

} // namespace
} // namespace apptest
