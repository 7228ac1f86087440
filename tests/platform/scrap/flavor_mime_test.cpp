// Flavors at the boundary: private target names, which targets a flavor list offers, text line
// ends and encodings both ways, and pictures as PNG.
#include "platform/images/imagecodec.h"
#include "platform/pictures/pictwriter.h"
#include "platform/scrap/flavor_mime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb::flavors {
namespace {

// Checks the conversions between flavors and the target names and bytes of other programs, with no
// clipboard involved: known bytes go in and the result is compared. Naming and offers come first,
// then text in Roman and UTF-16, then pictures. The picture tests start from a few pixels and
// compare decoded pixels, so they do not depend on the exact bytes of either encoding. The small
// helpers turn literals into buffers and back.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(FlavorMime, PrivateTargetsNameTheTypeInHex)
{
    // The suffix is the type's four bytes in upper-case hex: 's', 't', 'y', 'l' are 73, 74, 79,
    // 6C. Parsing takes lower case as well.
    EXPECT_EQ(PrivateTarget(FourCC("styl")), "application/x-quillbox-flavor-7374796C");
    OSType t = 0;
    EXPECT_TRUE(ParsePrivateTarget("application/x-quillbox-flavor-7374796c", &t));
    EXPECT_EQ(t, FourCC("styl"));
    // With every bit set, a sign slip in writing or reading the digits would show.
    EXPECT_TRUE(ParsePrivateTarget(PrivateTarget(0xFFFFFFFF), &t));
    EXPECT_EQ(t, 0xFFFFFFFFu);
    // In turn: seven digits, nine digits, a digit that is not hex, another prefix, an ordinary
    // target and an empty name.
    for (const char* bad : { "application/x-quillbox-flavor-7374796",
             "application/x-quillbox-flavor-7374796C0", "application/x-quillbox-flavor-7374796G",
             "application/x-other-flavor-7374796C", "text/plain", "" })
        EXPECT_FALSE(ParsePrivateTarget(bad, &t)) << bad;
}

TEST(FlavorMime, OffersEachTargetOncePreferringUnicodeText)
{
    // Both text flavors could supply the same three text targets. Unicode supplies them even
    // though kText is listed first, because Roman text cannot hold all of its characters, and no
    // target is offered twice.
    auto offers = OffersForFlavors({ kText, FourCC("styl"), kUnicodeText, kRTF, kPicture });
    std::vector<std::string> targets;
    for (auto& o : offers) {
        targets.push_back(o.target);
        if (o.target.rfind("text/plain", 0) == 0 || o.target == "UTF8_STRING") {
            EXPECT_EQ(o.flavor, kUnicodeText) << o.target;
        }
    }
    EXPECT_EQ(targets,
        (std::vector<std::string> { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
            PrivateTarget(FourCC("styl")), "text/rtf", "application/rtf", "image/png" }));

    // Without a Unicode flavor the same three targets come from kText.
    auto textOnly = OffersForFlavors({ kText });
    ASSERT_EQ(textOnly.size(), 3u);
    EXPECT_EQ(textOnly[0].flavor, kText);
}

TEST(FlavorMime, ForeignTargetsGiveFlavors)
{
    // Eight targets give five flavors: the repeated private name counts once, TARGETS gives
    // nothing, and the text targets together give both text flavors. The private flavor comes
    // first although it is fourth in the input.
    auto got = FlavorsForTargets({ "TARGETS", "image/jpeg", "UTF8_STRING", PrivateTarget(FourCC("WEcf")),
        "text/plain", "application/rtf", "image/png", PrivateTarget(FourCC("WEcf")) });
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].flavor, FourCC("WEcf"));
    EXPECT_FALSE(got[0].translated);
    EXPECT_EQ(got[1].flavor, kText);
    EXPECT_EQ(got[1].target, "UTF8_STRING"); // better than text/plain
    EXPECT_TRUE(got[1].translated);
    EXPECT_EQ(got[2].flavor, kUnicodeText);
    EXPECT_EQ(got[3].flavor, kRTF);
    EXPECT_EQ(got[3].target, "application/rtf");
    EXPECT_EQ(got[4].flavor, kPicture);
    EXPECT_EQ(got[4].target, "image/png"); // PNG before JPEG
    // The first two names describe the selection instead of carrying content, and text/html has no
    // matching flavor.
    EXPECT_TRUE(FlavorsForTargets({ "TARGETS", "TIMESTAMP", "text/html" }).empty());
}

TEST(FlavorMime, TextLeavesWithLineFeedsAndComesBackWithReturns)
{
    struct Case {
        std::string roman; // "TEXT" bytes
        std::string external; // UTF-8
    };
    const Case out[] = {
        { "a\rb\r", "a\nb\n" },
        { "a\r\nb", "a\nb" },
        { "caf\x8E", "caf\xC3\xA9" }, // Roman e-acute
        { "", "" },
    };
    for (auto& c : out) {
        EXPECT_EQ(
            RomanToExternal(reinterpret_cast<const uint8_t*>(c.roman.data()), c.roman.size()), c.external);
        std::vector<uint8_t> back;
        // Empty text must import too: no bytes means an empty flavor, not a failure.
        ASSERT_TRUE(ImportFlavor(kText, "UTF8_STRING", reinterpret_cast<const uint8_t*>(c.external.data()),
            c.external.size(), back));
        // A CR LF pair left as one LF, which comes back as one CR, so "a\r\nb" would return as
        // "a\rb". The other cases return unchanged.
        if (c.roman.find("\r\n") == std::string::npos) {
            EXPECT_EQ(Str(back), c.roman);
        }
    }
    // CR LF, LF and CR each become a single CR. A malformed byte gives one '?', and so does a
    // whole character Roman lacks, though E4 B8 80 is three bytes. The length 3 keeps the NULs in
    // their literal, and the split literal keeps 'b' from being read as another hex digit of \xFF.
    const Case in[] = {
        { "a\rb\rc\r", "a\r\nb\nc\r" }, { "x", "\xEF\xBB\xBFx" }, // the byte-order mark goes
        { "x", std::string("x\0\0", 3) }, // so do trailing NULs
        { "a?b",
            "a\xFF"
            "b" }, // malformed UTF-8
        { "?", "\xE4\xB8\x80" }, // a character Roman lacks
    };
    for (size_t i = 0; i < std::size(in); ++i) {
        auto& c = in[i];
        std::vector<uint8_t> r
            = ExternalToRoman(reinterpret_cast<const uint8_t*>(c.external.data()), c.external.size());
        EXPECT_EQ(Str(r), c.roman) << i;
    }
}

TEST(FlavorMime, UnicodeTextBothWays)
{
    // "utxt" is UTF-16 big-endian; a mark of either order is honoured and dropped; CR and the
    // paragraph separator leave as LF.
    std::vector<uint8_t> be { 0x00, 'a', 0x00, '\r', 0x20, 0x29, 0x00, 0xE9 };
    EXPECT_EQ(UnicodeToExternal(be.data(), be.size()), "a\n\n\xC3\xA9");
    std::vector<uint8_t> markedBE { 0xFE, 0xFF, 0x00, 'a' };
    EXPECT_EQ(UnicodeToExternal(markedBE.data(), markedBE.size()), "a");
    // After the mark FF FE the low byte comes first, so AC 20 reads as U+20AC.
    std::vector<uint8_t> markedLE { 0xFF, 0xFE, 'a', 0x00, 0xAC, 0x20 };
    EXPECT_EQ(UnicodeToExternal(markedLE.data(), markedLE.size()), "a\xE2\x82\xAC");
    // Half a unit at the end is dropped: three bytes give one character.
    std::vector<uint8_t> odd { 0x00, 'a', 0x00 };
    EXPECT_EQ(UnicodeToExternal(odd.data(), odd.size()), "a");

    // Import writes the high byte first and adds no mark. The LF returns as CR, here 00 0D.
    std::string ext = "\xE2\x82\xAC\n";
    EXPECT_EQ(ExternalToUnicode(reinterpret_cast<const uint8_t*>(ext.data()), ext.size()),
        (std::vector<uint8_t> { 0x20, 0xAC, 0x00, 0x0D }));
}

TEST(FlavorMime, ExportRefusesMismatchedTargets)
{
    std::vector<uint8_t> out;
    auto rtf = Bytes("{\\rtf1 x}");
    EXPECT_TRUE(ExportFlavor(kRTF, rtf.data(), rtf.size(), "text/rtf", out));
    EXPECT_EQ(out, rtf);
    // A flavor leaves only through a target that belongs to it: RTF does not go out as plain text,
    // nor "styl" bytes under another type's private name.
    EXPECT_FALSE(ExportFlavor(kRTF, rtf.data(), rtf.size(), "text/plain", out));
    EXPECT_FALSE(ExportFlavor(FourCC("styl"), rtf.data(), rtf.size(), PrivateTarget(FourCC("WEcf")), out));
    EXPECT_TRUE(ExportFlavor(FourCC("styl"), rtf.data(), rtf.size(), PrivateTarget(FourCC("styl")), out));
    EXPECT_EQ(out, rtf);
}

// Four different opaque pixels, red and green above blue and white, so that swapped channels, rows
// or columns would show.
std::vector<uint8_t> TwoByTwo()
{
    const uint32_t px[4] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF };
    return qb::pict::PictureFromPixels(px, 2, 2, 2);
}

TEST(FlavorMime, PicturesLeaveAsPngAndComeBack)
{
    auto pict = TwoByTwo();
    std::vector<uint8_t> png;
    ASSERT_TRUE(ExportFlavor(kPicture, pict.data(), pict.size(), "image/png", png));
    qb::images::Raster r;
    ASSERT_EQ(qb::images::DecodeImage(png.data(), png.size(), r), noErr);
    ASSERT_EQ(r.width, 2);
    ASSERT_EQ(r.height, 2);
    EXPECT_EQ(r.at(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(r.at(1, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(r.at(0, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r.at(1, 1) & 0xFFFFFF, 0xFFFFFFu);

    // The second trip starts from the PNG: PNG to picture to PNG must keep the pixels, and this
    // time alpha is compared too.
    std::vector<uint8_t> back, png2;
    ASSERT_TRUE(ImportFlavor(kPicture, "image/png", png.data(), png.size(), back));
    ASSERT_TRUE(PictureToPng(back.data(), back.size(), png2));
    qb::images::Raster r2;
    ASSERT_EQ(qb::images::DecodeImage(png2.data(), png2.size(), r2), noErr);
    EXPECT_EQ(r2.argb, r.argb);
}

TEST(FlavorMime, DamagedPicturesAndImagesDoNotConvert)
{
    auto pict = TwoByTwo();
    std::vector<uint8_t> out;
    EXPECT_FALSE(PictureToPng(pict.data(), 9, out)); // shorter than the header
    auto empty = pict;
    // Bytes 2 to 9 hold the frame as top, left, bottom, right, two bytes each with the high byte
    // first. Copying top over bottom makes the height zero.
    empty[6] = empty[2]; // bottom = top
    empty[7] = empty[3];
    EXPECT_FALSE(PictureToPng(empty.data(), empty.size(), out));
    auto huge = pict;
    huge[6] = 0x7F; // 32767 x 2 is fine, but make it 32767 x 32767
    huge[8] = 0x7F;
    // The frame now claims a huge area while the data still holds four pixels, so it has to be
    // refused on its claimed size.
    EXPECT_FALSE(PictureToPng(huge.data(), huge.size(), out));
    // The eight signature bytes are right, so the refusal has to come from decoding what follows
    // them.
    auto junk = Bytes("\x89PNG\r\n\x1a\nnot really");
    EXPECT_FALSE(ImportFlavor(kPicture, "image/png", junk.data(), junk.size(), out));
}

} // namespace
} // namespace qb::flavors
