/*
 * Feeds RTF strings to the reader and checks the text, attributes, objects and document properties
 * the engine then holds. A typical test makes an Instance, reads one string into it, compares the
 * status with noErr or a negative code, and then asks for values by character offset. Text is
 * compared as Mac Roman bytes, so \x8e is e acute and \xdb the euro sign, and a picture takes up
 * one character. Small helpers encode real images and turn them into the hex digits that picture
 * groups need. Later tests add a package folder on disk, a pass through the writer and back, and
 * direct use of the input stream.
 */
#include "rtf_fixture.h"

#include "rtf/rtf_reader.h"

#include "platform/fonts/fonts.h"
#include "platform/fonts/full_names.h"
#include "platform/images/imagecodec.h"
#include "support/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using rtf_test::Instance;

namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

// One flat, opaque colour is enough, since the tests look at sizes and names and never at pixels.
// The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Image(qb::images::Kind kind, int w, int h)
{
    qb::images::Raster r;
    r.width = w;
    r.height = h;
    r.argb.assign(size_t(w) * h, 0xFF336699);
    std::vector<uint8_t> out;
    EXPECT_EQ(qb::images::EncodeImage(r, kind, out), noErr);
    return out;
}

// The body text of a small document.
std::string Read(const std::string& rtf, OSStatus expect = noErr)
{
    Instance e;
    // The message shows only the first 80 bytes, because one caller passes a hundred thousand
    // braces.
    EXPECT_EQ(e.read(rtf), expect) << rtf.substr(0, 80);
    return e.text();
}

// The expected text is in Roman bytes. A literal such as "\xca" "e{}" has to be split, since a hex
// escape takes in every hex digit that follows and would swallow the e.
struct TextCase {
    const char* rtf;
    const char* text;
};

TEST(RTFReader, ControlWordsEscapesAndCharsetsReadAsRomanText)
{
    const TextCase cases[] = {
        { "{\\rtf1 abc}", "abc" },
        { "{\\rtf1\\uc1 \\u8364?x}",
            "\xdb"
            "x" }, // the euro sign, fallback dropped
        { "{\\rtf1\\uc0 \\u8364?x}", "\xdb?x" },
        { "{\\rtf1 a{\\*\\unknownword hidden}b}", "ab" },
        { "{\\rtf1 a{\\unknownword shown}b}", "ashownb" },
        { "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabc x}", "x" }, // 29 letters
        { "{\\rtf1\\ansi \\'e9}", "\x8e" },
        { "{\\rtf1\\mac \\'8e}", "\x8e" },
        { "{\\rtf1\\ansi \\'80\\'a6\\'d7}", "\xdb|*" },
        { "{\\rtf1\\next \\'85\\'e1}", "\x80\xae" },
        { "{\\rtf1\\pc \\'e9}", "\xe9" },
        { "{\\rtf1\\ansi\\f23 \\'e9\\f0 \\'e9}", "\xe9\x8e" }, // the Symbol family keeps its bytes
        { "{\\rtf1 a\\tab b\\par c\\line d\\~e\\{\\}\\\\}",
            "a\tb\rc\rd\xca"
            "e{}\\" },
        { "{\\rtf1 \\bullet\\emdash\\endash\\ldblquote\\rdblquote\\lquote\\rquote}",
            "\xa5\xd1\xd0\xd2\xd3\xd4\xd5" },
        { "{\\rtf1 a{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\header h}b}", "ab" },
        { "{\\rtf1 a\\bin0 b}", "ab" }, // \bin0 reads no raw bytes
        { "{\\rtf1 a\\bin-5 b}", "ab" },
        { "{\\rtf1 a{\\*\\x\\bin3 }}}}b}", "ab" }, // raw bytes in a skipped group
        { "{\\rtf1 x\\u-4064 ?y}", "x?y" }, // a unit Roman lacks, through UTF-16
        { "{\\rtf1\r\na\r\nb}", "ab" },
    };
    for (const auto& c : cases) {
        // A new instance for each case keeps text and styles of one from reaching the next.
        Instance e;
        ASSERT_EQ(e.read(c.rtf), noErr) << c.rtf;
        std::string text = e.text();
        // Unicode insertions come back as Roman where Roman has the character.
        EXPECT_EQ(text, c.text) << c.rtf;
    }
}

// Documents laid out as common word processors write them: code page and generator words,
// style sheets, themes and revision tables in starred groups, \uN with its \'XX fallback, a
// field whose result is the text, and a picture given twice (\shppict and \nonshppict).
TEST(RTFReader, WordProcessorDocuments)
{
    const auto png = Image(qb::images::Kind::PNG, 2, 2);
    const std::string wordLike
        = "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\deflang1033\\deflangfe1033\r\n"
          "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New "
          "Roman;}\r\n"
          "{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial{\\*\\falt "
          "Helv};}}\r\n"
          "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
          "{\\*\\defchp \\fs22}{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\f0\\fs24 \\snext0 Normal;}"
          "{\\*\\cs10 \\additive Default Paragraph Font;}}"
          "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u-3913 ?;}}}}"
          "{\\*\\rsidtbl \\rsid123\\rsid456}{\\*\\generator Some Writer 1.0;}"
          "{\\info{\\title Report}{\\author A. Person}{\\creatim\\yr2024\\mo1\\dy2}{\\*\\company Firm}}"
          "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\gutter0\\ltrsect\r\n"
          "\\widowctrl\\ftnbj{\\*\\xmlnstbl {\\xmlns1 http://example.com/ns}}\\pard\\plain \\ltrpar"
          "\\s0\\qj \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
          "\\f1\\fs22\\lang2057\\insrsid123 Caf\\'e9 {\\b\\cf2 costs \\u8364\\'80 5}"
          "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}}\\par\r\n"
          "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}"
          "\\picscalex100\\picscaley100\\piccropl0\\picw53\\pich53\\picwgoal600\\pichgoal300\\pngblip"
          "\\bliptag-1{\\*\\blipuid 0123456789abcdef0123456789abcdef}"
        + Hex(png)
        + "}}{\\nonshppict{\\pict\\picw53\\pich53\\wmetafile8\\bliptag-1 0100090000}}\\par\r\n"
          "{\\*\\themedata 504b0304}{\\*\\datastore 0105}}";
    Instance e;
    ASSERT_EQ(e.read(wordLike), noErr);
    // The offsets used below come from this string: the bold red words start at 5, the link at 14,
    // and the picture is the \x01 at 19, between two returns. Only one picture appears although
    // the file gives it twice, and nothing from the starred tables or the field's instruction
    // shows.
    ASSERT_EQ(e.text(), "Caf\x8e costs \xdb 5link\r\x01\r");
    EXPECT_EQ(e.langAt(0), "en_GB");
    EXPECT_EQ(e.get<OSType>(0, "pjst"), FourCC("full"));
    // \sa160 is in twips, twentieths of a point: 160 / 20 = 8 points, held as a Fixed with the
    // whole part in the upper 16 bits.
    EXPECT_EQ(e.get<Fixed>(0, "spaf"), 8 << 16);
    EXPECT_TRUE(e.get<Boolean>(6, "bold"));
    // \cf2 is red because the colour table opens with an empty entry 0, so black is 1 and red 2.
    EXPECT_EQ(e.get<RGBColor>(6, "colr").red, 0xFFFF);
    EXPECT_FALSE(e.get<Boolean>(15, "bold"));
    // \fs counts half points, so \fs22 is 11 points.
    EXPECT_EQ(e.get<Fixed>(0, "ptsz"), 11 << 16);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(19, &o, e.get()), noErr);
    // The goal size decides: 600 and 300 twips are 30 and 15 points, whatever \picw53 says.
    EXPECT_EQ(SteObjGetSize(o).h, 30);
    EXPECT_EQ(SteObjGetSize(o).v, 15);
    char title[16] = {};
    SInt32 size = 0;
    ASSERT_EQ(SteGetProperty(FourCC("Info"), SInt32(FourCC("Titl")), 16, &size, title, e.get()), noErr);
    EXPECT_EQ(std::string(title, size_t(size)), "Report");

    // A rich edit control's output: no trailing group, the default font by \deff.
    const std::string editLike
        = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
          "Calibri;}}\r\n{\\*\\generator Edit 10.0;}\\viewkind4\\uc1 \r\n"
          "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 One\\par\r\nTwo \\i it\\i0\\par\r\n}\r\n";
    Instance r;
    ASSERT_EQ(r.read(editLike), noErr);
    // Line breaks in the source are not text, and those after the closing brace are accepted,
    // though a second closing brace would be an error.
    EXPECT_EQ(r.text(), "One\rTwo it\r");
    EXPECT_TRUE(r.get<Boolean>(8, "ital"));
    EXPECT_EQ(r.langAt(0), "en");
    SteLeadingValue l = r.get<SteLeadingValue>(0, "ledg");
    EXPECT_EQ(l.mode, FourCC("rele"));
    // With \slmult1 the spacing is a multiple of 240: 276 / 240 = 1.15 lines, kept as the extra
    // 0.15 in relative mode. The comparison is approximate because 0.15 has no exact Fixed value.
    EXPECT_NEAR(l.value / 65536.0, 0.15, 0.001);
}

TEST(RTFReader, MalformedInputFailsWithItsOwnCode)
{
    // The codes separate the kinds of failure: -93700 for groups that do not balance, -93701 for a
    // bad hex digit in text or picture data, -93703 for data that ends inside a control word and
    // -93704 for a control word that is too long. The last case has 30 letters, one more than the
    // 29 accepted in the table of text cases.
    struct Case {
        const char* rtf;
        OSStatus code;
    } cases[] = {
        { "{\\rtf1 abc", -93700 },
        { "{\\rtf1 abc}}", -93700 },
        { "}", -93700 },
        { "{\\rtf1 \\'g0}", -93701 },
        { "{\\rtf1 {\\pict\\macpict zz}}", -93701 },
        { "{\\rtf1 \\", -93703 },
        { "{\\rtf1 \\fs-", -93703 },
        { "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcd x}", -93704 },
    };
    for (const auto& c : cases) {
        Instance e;
        EXPECT_EQ(e.read(c.rtf), c.code) << c.rtf;
    }
    // Text read before the failure stays.
    Instance e;
    EXPECT_EQ(e.read("{\\rtf1 abc"), -93700);
    EXPECT_EQ(e.text(), "abc");
}

TEST(RTFReader, UnicodeStaysInItsDestination)
{
    Instance e;
    // The euro sign goes through the Unicode path inside a font name and inside a title. It must
    // join the title and stay out of the body, and the question mark after it is dropped as its
    // fallback.
    ASSERT_EQ(e.read("{\\rtf1{\\fonttbl{\\f0 Fo\\u8364?o;}}{\\info{\\title T\\u8364?}}body}"), noErr);
    EXPECT_EQ(e.text(), "body");
    char title[16] = {};
    SInt32 size = 0;
    ASSERT_EQ(SteGetProperty(FourCC("Info"), SInt32(FourCC("Titl")), 16, &size, title, e.get()), noErr);
    EXPECT_EQ(std::string(title, size_t(size)), "T\xdb");
}

// A font or attachment name is never text, also when a nested group starts a picture or the
// data ends inside one of its groups.
TEST(RTFReader, NamesStayOutOfTheBody)
{
    // The x stands before the name and the y after it, so a body of x or xy shows that nothing
    // leaked. In the middle two cases the name goes on with "al;" after the nested picture group
    // has closed, and the rest must still go to the font table.
    const struct {
        const char* rtf;
        OSStatus code;
    } cases[] = {
        { "{\\rtf1 x{\\fonttbl{\\f0 Ari{\\*\\panose 02", -93700 },
        { "{\\rtf1 x{\\fonttbl{\\f0 Ari{\\info{\\pict\\wmetafile8 00}}al;}}y}", noErr },
        { "{\\rtf1 x{\\fonttbl{\\f0 Ari{\\pict{\\pict\\wmetafile8 00}}al;}}y}", noErr },
        { "{\\rtf1 x{{\\NeXTGraphic pic{\\*\\x", -93700 },
    };
    for (const auto& c : cases) {
        Instance e;
        EXPECT_EQ(e.read(c.rtf), c.code) << c.rtf;
        EXPECT_EQ(e.text(), c.code == noErr ? "xy" : "x") << c.rtf;
    }
}

// Reading leaves the engine's no-recalculation and undo features as they were, after a failure
// too, and writing leaves a picture's data unlocked.
TEST(RTFReader, StateRestoredOnEveryExit)
{
    // One instance serves all the cases, so a flag left wrong by one read would also show in the
    // next. Passing -1 to SteFeatureFlag asks for the present value, while 0 or 1 sets it.
    Instance e;
    for (SInt16 undo : { 0, 1 })
        for (const char* rtf : { "{\\rtf1 {\\b x}y}", "{\\rtf1 {\\b x}y" }) {
            SteFeatureFlag(kSteFeatureUndo, undo, e.get());
            // The status is not checked here: the second string lacks its last brace and is meant
            // to fail.
            e.read(rtf);
            EXPECT_EQ(SteFeatureFlag(kSteFeatureNoRecalc, -1, e.get()), 0) << rtf;
            EXPECT_EQ(SteFeatureFlag(kSteFeatureUndo, -1, e.get()), undo) << rtf;
        }
    // A caller that had recalculation off beforehand must find it still off, so the reader has to
    // put back the earlier value, not just clear the flag.
    SteFeatureFlag(kSteFeatureNoRecalc, 1, e.get());
    EXPECT_EQ(e.read("{\\rtf1 z}"), noErr);
    EXPECT_EQ(SteFeatureFlag(kSteFeatureNoRecalc, -1, e.get()), 1);

    // A complete picture of 14 bytes (000e), with a frame of 40 by 60 (0028, 003c), then the
    // version and end codes.
    ASSERT_EQ(e.read("{\\rtf1 {\\pict\\macpict 000e000000000028003c1101ffab}}"), noErr);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(SteGetTextLength(e.get()) - 1, &o, e.get()), noErr);
    // The state is taken before e.rtf() runs the writer and compared afterwards, so a lock the
    // writer left behind would show.
    SInt8 state = HGetState(SteObjGetData(o));
    EXPECT_NE(e.rtf().find("\\pict"), std::string::npos);
    EXPECT_EQ(HGetState(SteObjGetData(o)), state);
}

TEST(RTFReader, AThousandNestedGroupsAreReadAndOneMoreFails)
{
    std::string ok = "{\\rtf1 ";
    std::string bad = ok;
    for (int i = 0; i < 998; ++i)
        ok += "{";
    ok += "x";
    for (int i = 0; i < 998; ++i)
        ok += "}";
    ok += "}";
    EXPECT_EQ(Read(ok), "x");
    // These groups are never closed. The read must stop at the depth limit with an error, before
    // it has any text.
    for (int i = 0; i < 100000; ++i)
        bad += "{";
    EXPECT_EQ(Read(bad, -93700), "");
    // Exactly 1,000 open groups are read; one more fails, keeping the text before it.
    auto nested = [](int depth) {
        // The document's own brace counts as one level, hence depth - 1 more before the b. With
        // 1001 the last opening brace fails, so a is kept and b is never reached.
        return "{\\rtf1 a" + std::string(size_t(depth - 1), '{') + "b" + std::string(size_t(depth), '}');
    };
    EXPECT_EQ(Read(nested(1000)), "ab");
    EXPECT_EQ(Read(nested(1001), -93700), "a");
}

TEST(RTFReader, TruncatedAtEveryByte)
{
    const std::string fixture
        = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
          "{\\colortbl;\\red255\\green0\\blue0;}{\\info{\\title A}{\\author B}}"
          "\\paperw11906\\margl1000 {\\pard\\plain\\f1\\fs20\\cf1\\b bold\\b0  \\'e9\\u8364?\\tab x\\par}"
          "{\\pict\\macpict\\picw2\\pich2 000a00000000000200021101ff}\\bin2 ab}";
    // The lengths run from 0 to the full size, so the empty input and the whole document are
    // covered too.
    for (size_t n = 0; n <= fixture.size(); ++n) {
        Instance e;
        OSStatus err = e.read(fixture.substr(0, n));
        // Whatever the cut, a failure must be one of the reader's own codes, -93700 to -93708, and
        // not an error passed up from the engine or the picture importer.
        EXPECT_TRUE(err == noErr || (err <= -93700 && err >= -93708)) << n << ": " << err;
    }
}

TEST(RTFReader, CharacterAndParagraphProperties)
{
    Instance e;
    // This colour table has no empty first entry, so \cf1 is the second colour given. The letters
    // A to F sit at offsets 0 to 5, and each follows the control words it is there to test.
    ASSERT_EQ(e.read("{\\rtf1{\\colortbl\\red0\\green0\\blue0;\\red255\\green128\\blue300;}"
                     "\\pard\\qc\\li720\\sb240\\sl-360\\tqr\\tldot\\tx1440\\keepn "
                     "\\fs36\\b\\i\\uldb\\cf1\\highlight1 A\\plain\\highlight-1\\cf9 B\\expnd4 C\\expnd0 D"
                     "\\super E\\nosupersub\\lang2057 F}"),
        noErr);
    EXPECT_EQ(e.text(), "ABCDEF");
    EXPECT_EQ(e.get<Fixed>(0, "ptsz"), 18 << 16);
    EXPECT_TRUE(e.get<Boolean>(0, "bold"));
    EXPECT_TRUE(e.get<Boolean>(0, "ital"));
    EXPECT_EQ(e.get<OSType>(0, "unds"), FourCC("dubl"));
    RGBColor c = e.get<RGBColor>(0, "colr");
    EXPECT_EQ(c.red, 0xFFFF);
    // Multiplying by 257 spreads 8 bits over 16, so that 255 gives 65535, full intensity.
    EXPECT_EQ(c.green, 128 * 257);
    EXPECT_EQ(c.blue, 0xFFFF); // clamped to 255, full intensity
    EXPECT_EQ(e.get<SInt16>(0, "pptm"), 0);
    EXPECT_EQ(e.get<SInt16>(1, "pptm"), 1); // negative \highlight ignored
    EXPECT_FALSE(e.get<Boolean>(1, "bold"));
    EXPECT_TRUE(e.get<Boolean>(2, "pexp"));
    EXPECT_FALSE(e.get<Boolean>(3, "pexp"));
    EXPECT_FALSE(e.get<Boolean>(3, "cond"));
    EXPECT_GT(e.get<Fixed>(4, "xshf"), 0);
    EXPECT_EQ(e.langAt(5), "en_GB");
    Instance plain;
    ASSERT_EQ(plain.read("{\\rtf1\\lang1033 a\\plain b}"), noErr);
    // \plain clears the language along with the other character attributes, so b has none.
    EXPECT_EQ(plain.langAt(0), "en_US");
    EXPECT_EQ(plain.langAt(1), "");
    EXPECT_EQ(e.get<OSType>(0, "pjst"), FourCC("cent"));
    // Twips again: 720 / 20 = 36 points of indent, and 240 / 20 = 12 points before the paragraph.
    EXPECT_EQ(e.get<Fixed>(0, "lein"), 36 << 16);
    EXPECT_EQ(e.get<Fixed>(0, "spbe"), 12 << 16);
    SteLeadingValue l = e.get<SteLeadingValue>(0, "ledg");
    // A negative \sl means an exact line height: 360 / 20 = 18 points in absolute mode.
    EXPECT_EQ(l.mode, FourCC("abso"));
    EXPECT_EQ(l.value, 18 << 16);
    SteTabsValue tabs = e.get<SteTabsValue>(0, "tabs");
    ASSERT_EQ(tabs.count, 1);
    // \tqr and \tldot describe the \tx that follows them, so they end up as alignment and leader
    // of the one stop at 1440 / 20 = 72 points.
    EXPECT_EQ(tabs.stops[0].position, 72 << 16);
    EXPECT_EQ(tabs.stops[0].alignment, FourCC("rght"));
    EXPECT_EQ(tabs.stops[0].leader, FourCC("DOTS"));
    EXPECT_TRUE(e.get<Boolean>(0, "kepn"));
}

TEST(RTFReader, FontsAndSymbol)
{
    Instance e;
    ASSERT_EQ(e.read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss NoSuchFontAnywhere;}{\\f1\\fnil Arial;}"
                     "{\\f2\\froman Times New Roman;}{\\f3\\fnil Symbol;}{\\f4\\fmodern Other Missing;}"
                     "{\\f5\\fmodern DejaVu Sans Bold;}}"
                     "\\f0 a\\f1 b\\f2 c\\f3\\'e9\\f4 d\\f5 e}"),
        noErr);
    // Looks the name up as the reader would, so the test holds whether or not the font is
    // installed. GetFNum takes a Pascal string, length byte first, and gives 0 for an unknown
    // name; then the family word decides: 21 for \fswiss, 20 for \froman, 22 for \fmodern.
    auto expectFamily = [&](SInt32 offset, const char* name, SInt16 fallback) {
        Str255 p = {};
        p[0] = UInt8(std::strlen(name));
        std::memcpy(p + 1, name, p[0]);
        SInt16 f = 0;
        GetFNum(p, &f);
        EXPECT_EQ(e.get<SInt16>(offset, "font"), f ? f : fallback) << name;
    };
    expectFamily(0, "NoSuchFontAnywhere", 21);
    expectFamily(1, "Arial", 21);
    expectFamily(2, "Times New Roman", 20);
    expectFamily(4, "Other Missing", 22);
    // A face's full name gives its family.
    SInt16 face = FamilyOfFullName("DejaVu Sans Bold");
    EXPECT_EQ(e.get<SInt16>(5, "font"), face ? face : 22);
    if (e.get<SInt16>(3, "font") == 23) {
        EXPECT_EQ(e.text()[3], '\xe9'); // the Symbol font keeps its bytes
    }
}

// The system font is written under its family's name; that name reads back as the system font,
// not as the fallback family of a name that is not found.
TEST(RTFReader, TheSystemFontsNameReadsAsTheSystemFont)
{
    Str255 system = {};
    GetFontName(systemFont, system);
    const std::string name(reinterpret_cast<const char*>(system + 1), system[0]);
    ASSERT_FALSE(name.empty());
    Instance e;
    ASSERT_EQ(e.read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil " + name + ";}}\\f0 a\\f1 b}"),
        noErr);
    // Arial must give some other family, or the next check would prove nothing.
    EXPECT_NE(e.get<SInt16>(0, "font"), systemFont);
    EXPECT_EQ(e.get<SInt16>(1, "font"), systemFont) << name;
}

TEST(RTFReader, PagePropertiesAndEmptyInput)
{
    Instance e;
    // Empty input is not an error, and it still stores the default page settings checked below.
    ASSERT_EQ(e.read(""), noErr);
    EXPECT_EQ(e.text(), "");
    UInt8 page[32] = {};
    SInt32 size = 0;
    ASSERT_EQ(SteGetProperty(FourCC("Info"), SInt32(FourCC("Page")), 32, &size, page, e.get()), noErr);
    ASSERT_EQ(size, 32);
    // The property is eight 32-bit numbers with the high byte first. The cast keeps the top byte's
    // shift from running into the sign bit of an int.
    auto at = [&](int i) {
        return SInt32(
            UInt32(page[i * 4]) << 24 | page[i * 4 + 1] << 16 | page[i * 4 + 2] << 8 | page[i * 4 + 3]);
    };
    EXPECT_EQ(at(0), 612 << 16); // 12240 twips
    EXPECT_EQ(at(1), 792 << 16);
    EXPECT_EQ(at(7), 1);
}

TEST(RTFReader, PicturesBecomeObjectsOfTheirGoalSize)
{
    const auto png = Image(qb::images::Kind::PNG, 4, 3);
    {
        Instance e;
        // The image is 4 by 3 pixels, but the goal of 1440 by 720 twips makes the object 72 by 36
        // points.
        ASSERT_EQ(e.read("{\\rtf1 a{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Hex(png) + "}b}"), noErr);
        ASSERT_EQ(e.text().size(), 3u);
        SteObject* o = nullptr;
        ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
        EXPECT_EQ(SteObjGetKind(o), FourCC("PICT"));
        EXPECT_EQ(SteObjGetSize(o).h, 72);
        EXPECT_EQ(SteObjGetSize(o).v, 36);
    }
    {
        // \picw and \pich before the format word still count.
        Instance e;
        ASSERT_EQ(e.read("{\\rtf1 {\\pict\\picw60\\pich40\\macpict\\picscalex50\\picscaley50 "
                         "000e000000000028003c1101ffab}}"),
            noErr);
        SteObject* o = nullptr;
        ASSERT_EQ(SteFindObjectAt(0, &o, e.get()), noErr);
        // No goal is given, so the size is \picw and \pich times the scale: 60 and 40 at 50
        // percent give 30 and 20.
        EXPECT_EQ(SteObjGetSize(o).h, 30);
        EXPECT_EQ(SteObjGetSize(o).v, 20);
    }
    {
        Instance e;
        // The importer's own error for data it cannot read.
        EXPECT_NE(e.read("{\\rtf1 a{\\pict\\pngblip 00112233}b}"), noErr);
        // The read stops at the picture, so the a before it stays and the b after it is not read.
        EXPECT_EQ(e.text(), "a");
    }
    {
        Instance e; // formats without a converter are dropped
        ASSERT_EQ(e.read("{\\rtf1 a{\\pict\\wmetafile8 0011}b}"), noErr);
        EXPECT_EQ(e.text(), "ab");
    }
}

// Makes a package folder with one TIFF inside and puts the same TIFF next to the package, so that
// a name leading out of the folder would find a picture that can be read.
class RTFDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Made());
        ASSERT_EQ(mkdir((dir_ + "/pkg.rtfd").c_str(), 0755), 0);
        auto tiff = Image(qb::images::Kind::TIFF, 5, 7);
        for (const char* name : { "/pkg.rtfd/pic.tiff", "/secret.tiff" }) {
            std::ofstream f(dir_ + name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(tiff.data()), std::streamsize(tiff.size()));
        }
        ASSERT_EQ(qb::files::MakeFSRef(dir_ + "/pkg.rtfd", folder_), noErr);
    }
    qb::test::TempFolder temp_ { "rtfd" };
    // Initialised from temp_, so it must stay declared after it.
    std::string dir_ = temp_.Path();
    FSRef folder_ {};
};

TEST_F(RTFDTest, TiffAttachmentBecomesPicture)
{
    Instance e;
    // The \xac byte after the inner group is the attachment's placeholder. It never becomes text:
    // the body is a, the picture and b, three characters.
    ASSERT_EQ(e.read("{\\rtf1 a{{\\NeXTGraphic pic.tiff \\width100 \\height100}\xac}b}", &folder_), noErr);
    ASSERT_EQ(e.text().size(), 3u);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
    EXPECT_EQ(SteObjGetKind(o), FourCC("PICT"));
    char name[32] = {};
    // Goes in as the room in the buffer and comes back as the length of the name.
    SInt32 size = sizeof name;
    ASSERT_EQ(SteObjGetProperty(o, FourCC("OEDE"), SInt32(FourCC("pnam")), &size, name), noErr);
    EXPECT_EQ(std::string(name, size_t(size)), "pic.tiff");
}

TEST_F(RTFDTest, HostileNamesReadNothing)
{
    for (const char* name :
        { "../secret.tiff", "/tmp/x.tiff", ".hidden.tiff", "sub/pic.tiff", "missing.tiff", "pic.tif" }) {
        Instance e;
        std::string rtf = std::string("{\\rtf1 a{{\\NeXTGraphic ") + name + " \\width1}\xac}b}";
        // A name that gives no picture is not an error: the attachment and its placeholder drop
        // out and reading goes on.
        ASSERT_EQ(e.read(rtf, &folder_), noErr) << name;
        EXPECT_EQ(e.text(), "ab") << name;
    }
}

TEST(RTFRoundTrip, WriterReaderWriterSameBytes)
{
    Instance a;
    a.set("Plain \x8e text\twith tab\rSecond para bold and red\rThird\r");
    // The ranges overlap on purpose. Bold runs across the return at 21 into the second paragraph,
    // colour starts inside bold, and the language ends inside the third paragraph, so the writer
    // has to open and close styles at different places.
    a.attr(20, 30, "bold", Boolean(1));
    a.attr(25, 40, "colr", RGBColor { 0xFFFF, 0, 0 });
    a.attr(14, 40, "pjst", FourCC("rght"));
    a.lang(0, 50, "en_GB");
    SteSetSelection(48, 48, a.get());
    const UInt8 pict[] = { 0, 14, 0, 0, 0, 0, 0, 40, 0, 60, 0x11, 0x01, 0xFF, 0xAB };
    Handle h = NewHandle(sizeof pict);
    std::memcpy(*h, pict, sizeof pict);
    // The size is given as height and width, 20 by 30, half the picture's own frame of 40 by 60,
    // so the scaling has to survive the round trip as well.
    ASSERT_EQ(SteInsertObject(FourCC("PICT"), h, Point { 20, 30 }, a.get()), noErr);
    std::string first = a.rtf();

    Instance b;
    ASSERT_EQ(b.read(first), noErr);
    std::string second = b.rtf();
    // The reader stores page settings the first document had none of.
    size_t page = second.find("\\paperw");
    size_t deftab = second.find("\\deftab");
    ASSERT_NE(page, std::string::npos);
    // Removes everything from \paperw up to \deftab, the settings only the second document has.
    // All other bytes must be equal.
    second.erase(page, deftab - page);
    EXPECT_EQ(second, first);
}

} // namespace

namespace {

TEST(RTFStreams, UngetBeforeStartAndPrintRecord)
{
    Handle h = NewHandle(1);
    **h = 'x';
    RTFHandleInputStream in(h);
    try {
        in.Unget();
        // Reached only when Unget did not throw.
        ADD_FAILURE() << "no error";
    } catch (const RTFException& e) {
        EXPECT_EQ(e.code(), -93708);
    }
    // The failed Unget must leave the position alone, so the first byte is still next. Reading
    // past the end gives 0 and does not throw; AtEnd is the way to ask.
    EXPECT_EQ(in.GetChar(), 'x');
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.GetChar(), 0);
    DisposeHandle(h);

    Instance e;
    // The hex mixes upper and lower case and is broken by a line end, and still makes the three
    // bytes 0a, 0b and ff, none of which reach the text.
    ASSERT_EQ(e.read("{\\rtf1{\\*\\macprintrecord 0a0B\r\nff}x}"), noErr);
    EXPECT_EQ(e.text(), "x");
    UInt8 rec[8] = {};
    SInt32 size = 0;
    ASSERT_EQ(SteGetProperty(FourCC("Info"), SInt32(FourCC("PRec")), 8, &size, rec, e.get()), noErr);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(rec[0], 0x0a);
    EXPECT_EQ(rec[1], 0x0b);
    EXPECT_EQ(rec[2], 0xff);
    // The writer puts it back in the document settings.
    EXPECT_NE(e.rtf().find("{\\*\\macprintrecord 0a0bff}\n"), std::string::npos);
}

} // namespace
