// The single-script answers the multi-script paths of the callers test.
#include "platform/fonts/script.h"

#include <gtest/gtest.h>

namespace {

// Pins the Script Manager's answers for a system with one enabled script, Roman, then checks run
// finding, highlighting and format order in their simplest case.
TEST(Script, OneRomanScriptLeftToRight)
{
    EXPECT_EQ(GetScriptManagerVariable(smEnabled), 1);
    EXPECT_EQ(GetScriptManagerVariable(smDoubleByte), 0);
    EXPECT_EQ(GetScriptManagerVariable(smBidirect), 0);
    EXPECT_EQ(GetScriptManagerVariable(smGenFlags) & smfDualCaret, 0);
    EXPECT_EQ(GetScriptManagerVariable(smSysScript), smRoman);
    EXPECT_EQ(GetScriptManagerVariable(smKeyScript), smRoman);
    EXPECT_EQ(GetSysDirection(), 0);
    EXPECT_NE(GetScriptVariable(smRoman, smScriptEnabled), 0);
    EXPECT_NE(GetScriptVariable(smSystemScript, smScriptFlags) & (1 << smsfSingByte), 0);
    EXPECT_EQ(GetScriptVariable(smRoman, smScriptAppFond), GetAppFont());
    for (SInt16 script = 1; script <= 32; ++script)
        EXPECT_EQ(GetScriptVariable(script, smScriptEnabled), 0) << script;

    SInt32 used = 0;
    EXPECT_EQ(FindScriptRun("abc", 3, &used), smRoman);
    EXPECT_EQ(used, 3);

    OffsetTable t;
    // The ends come in reversed and go out sorted: 5 and 2 give the range 2 to 5. The next call
    // clamps -3 and 99 to the text, 0 to 6.
    HiliteText("abcdef", 6, 5, 2, t);
    EXPECT_EQ(t[0].offFirst, 2);
    EXPECT_EQ(t[0].offSecond, 5);
    EXPECT_EQ(t[1].offSecond, 0);
    HiliteText("abcdef", 6, -3, 99, t);
    EXPECT_EQ(t[0].offFirst, 0);
    EXPECT_EQ(t[0].offSecond, 6);

    // Formats 3 to 5 fill three entries; the -1 kept in the fourth shows that writing stops there.
    SInt16 order[4] = { -1, -1, -1, -1 };
    GetFormatOrder(order, 3, 5, false, nullptr, nullptr);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[2], 5);
    EXPECT_EQ(order[3], -1);
}

} // namespace
