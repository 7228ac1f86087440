// The colour-menu icons take the text's colour and its half shade at the template's markers;
// missing colour cursors and icons raise.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace apptest {
namespace {

Handle HandleOf(const Bytes& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

Bytes BytesAt(Handle h, size_t offset, size_t n)
{
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    return Bytes(p + offset, p + offset + n);
}

TEST_F(AppTest, AColourIsWrittenWithItsHalfShadeAtTheTemplatesMarkers)
{
    // Resources of a file of the test's own, searched before the application's: the start-up
    // finds the markers in this template.
    const std::string path = Path("icons.rsrc");
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum file = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(file, 0);
    Bytes model(40, 0);
    const Bytes full = { 0xDE, 0xAD, 0xDE, 0xAD }, half = { 0xBE, 0xEF, 0xBE, 0xEF };
    std::copy(full.begin(), full.end(), model.begin() + 10);
    std::copy(half.begin(), half.end(), model.begin() + 22);
    const unsigned char noName[1] = { 0 };
    AddResource(HandleOf(model), FourCC("cicn"), 310, noName);
    AddResource(HandleOf(model), FourCC("cicn"), 319, noName);
    AddResource(HandleOf(model), FourCC("cicn"), 329, noName);
    StartApp();
    const Bytes other = BytesAt(GetResource(FourCC("cicn"), 329), 10, 6);

    app->PatchIconColor(RGBColor { 0x1000, 0x2000, 0xFFFF }, false);
    Handle icon = GetResource(FourCC("cicn"), 319);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(BytesAt(icon, 10, 6), (Bytes { 0x10, 0x00, 0x20, 0x00, 0xFF, 0xFF }));
    // (c + 0xFFFF) / 2 for each component.
    EXPECT_EQ(BytesAt(icon, 22, 6), (Bytes { 0x87, 0xFF, 0x8F, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(BytesAt(GetResource(FourCC("cicn"), 329), 10, 6), other); // the other icon untouched

    app->PatchIconColor(RGBColor { 0, 0, 0 }, true);
    EXPECT_EQ(BytesAt(GetResource(FourCC("cicn"), 329), 10, 6), Bytes(6, 0));
    EXPECT_EQ(
        BytesAt(GetResource(FourCC("cicn"), 329), 22, 6), (Bytes { 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF }));
    CloseResFile(file);
}

TEST_F(AppTest, MissingColourResourcesRaise)
{
    StartApp();
    auto errorOf = [](auto&& call) {
        try {
            call();
        } catch (const CException& e) {
            return e.error;
        }
        return OSErr(noErr);
    };
    EXPECT_EQ(errorOf([&] { app->SetColorCursor(402); }), resNotFound);
    // The program's own icon, gone with its resource file.
    const ResFileRefNum appFile = HomeResFile(GetResource(FourCC("cicn"), 319));
    CloseResFile(appFile);
    EXPECT_EQ(errorOf([&] { app->PatchIconColor(RGBColor {}, false); }), resNotFound);
    ResFileRefNum reopened = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&reopened), noErr);
    // Without colour the arrow is set and nothing is looked up.
    gHasColour = 0;
    EXPECT_EQ(errorOf([&] { app->SetColorCursor(402); }), noErr);
}

} // namespace
} // namespace apptest
