// The pane's lines and clip: the empty line after a final return, and the view cut to whole
// lines unless the clip is off.
#include "textpanes_fixture.h"

#include "textengine/textengine.h"

#include <string>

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

} // namespace
} // namespace tptest
