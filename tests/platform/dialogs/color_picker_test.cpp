// The colour picker: the colour shown as "#RRGGBB", confirmed or cancelled, and the hexadecimal
// form read back.
#include "dialogs_fixture.h"

#include "platform/dialogs/color_picker.h"

#include <cstring>

namespace {

using qb::dialogs::ColorToHex;
using qb::dialogs::HexToColor;

// Drives GetColor through a responder that stands in for the user: it notes the text in the field,
// writes the test's own text over it and answers OK. The lambda holds its variables by reference,
// so changing `typed` is enough to reuse it for the second call. The last test converts text and
// colours directly, without a dialog.
class ColorPickerTest : public dlgtest::DialogTest { };

TEST_F(ColorPickerTest, ShowsTheColourAndGivesTheConfirmedOne)
{
    std::string shown;
    std::string typed = "#00ff80";
    qb::dialogs::SetResponder([&](DialogRef d, qb::dialogs::ModalKind) {
        shown = ItemText(d, qb::dialogs::kColorPickerField);
        DialogItemType type;
        Handle h;
        Rect r;
        GetDialogItem(d, qb::dialogs::kColorPickerField, &type, &h, &r);
        Str255 text;
        text[0] = uint8_t(typed.size());
        std::memcpy(text + 1, typed.data(), typed.size());
        SetDialogItemText(h, text);
        return DialogItemIndex(kStdOkItemIndex);
    });
    const RGBColor start { 0x3333, 0x6666, 0x9999 };
    RGBColor out { 1, 2, 3 };
    // The literal is split after \x06 because C is a hexadecimal digit and would be read into the
    // escape.
    EXPECT_TRUE(GetColor(Point { -1, -1 },
        reinterpret_cast<ConstStr255Param>("\x06"
                                           "Colour"),
        &start, &out));
    EXPECT_EQ(shown, "#336699");
    // Each byte is repeated to fill 16 bits: 80 becomes 0x8080, ff becomes 0xFFFF.
    EXPECT_EQ(out.red, 0x0000);
    EXPECT_EQ(out.green, 0xFFFF);
    EXPECT_EQ(out.blue, 0x8080);

    // Confirmed as shown: the starting colour, not its 8-bit form.
    const RGBColor fine { 0x1234, 0x5678, 0x9ABC };
    typed = "#12569a"; // as shown, in lower case
    EXPECT_TRUE(GetColor(Point { -1, -1 }, nullptr, &fine, &out));
    // Read back from the text, 12 would have given 0x1212.
    EXPECT_EQ(out.red, 0x1234);
    EXPECT_EQ(out.blue, 0x9ABC);

    // The responder is still set and would press OK, so a queued answer has to come before it.
    qb::dialogs::QueueAnswers({ kStdCancelItemIndex });
    RGBColor kept { 1, 2, 3 };
    EXPECT_FALSE(GetColor(Point { -1, -1 }, nullptr, &start, &kept));
    EXPECT_EQ(kept.red, 1);
}

TEST_F(ColorPickerTest, HexColoursConvertBothWaysAndBadOnesAreRefused)
{
    EXPECT_EQ(ColorToHex(RGBColor { 0xFFFF, 0x8000, 0 }), "#FF8000");
    auto c = HexToColor(" 1a2B3c ");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->red, 0x1A1A);
    EXPECT_EQ(c->green, 0x2B2B);
    EXPECT_EQ(c->blue, 0x3C3C);
    // Blanks around the digits and a missing # are accepted, but there must be exactly six digits
    // with no gap.
    for (const char* bad : { "", "#", "#12345", "#GG0000", "#1234567", "12 456" })
        EXPECT_FALSE(HexToColor(bad)) << bad;
}

} // namespace
