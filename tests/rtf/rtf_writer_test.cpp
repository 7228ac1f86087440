/*
 * Checks the mapping between locale names and RTF language numbers, and the RTF that the writer
 * makes from an engine instance. Where a document is written, the test sets text first, then lays
 * attributes, pictures or information over character ranges whose end is excluded, and compares
 * the output from e.rtf(), a handle or a file with expected RTF. OneFontTable and DefaultTab build
 * the parts that depend on the engine's starting font and tab width, so the golden texts hold
 * whatever those defaults are. Later attributes override earlier ones on the same range, so the
 * order of the calls matters.
 */
#include "rtf_fixture.h"

#include "rtf/rtf_languages.h"
#include "rtf/rtf_writer.h"

#include "platform/fonts/fonts.h"
#include "support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using rtf_test::Instance;

namespace {

// The engine gives a Pascal string: byte 0 holds the length and the characters start at byte 1,
// with no terminator to rely on.
std::string FontName(SInt16 family)
{
    Str255 name = {};
    GetFontName(family, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// A PICT whose frame is (0, 0, bottom, right), with a little opcode data after the frame.
Handle MakePict(SInt16 bottom, SInt16 right)
{
    // The leading word, 14, is the size of the whole block: 2 bytes of size, 8 of frame and 4 of
    // opcode data. Each number is high byte first, so bottom 40 and right 60 come out as 0028 and
    // 003c in the hex the picture tests expect.
    const UInt8 bytes[] = { 0, 14, 0, 0, 0, 0, UInt8(bottom >> 8), UInt8(bottom), UInt8(right >> 8),
        UInt8(right), 0x11, 0x01, 0xFF, 0xAB };
    Handle h = NewHandle(sizeof bytes);
    std::memcpy(*h, bytes, sizeof bytes);
    return h;
}

TEST(RTFLanguages, LocalesAndLanguageNumbersMapBothWays)
{
    // A language number is primary + 1024 * sub-language: en_GB is 9 + 2 * 1024 = 2057. A known
    // language with no region or an unknown one takes sub-language 1, so en and en_XX both give 9
    // + 1024 = 1033, while an unknown language gives 0.
    struct Case {
        const char* locale;
        SInt32 lang;
    } cases[] = {
        { "en_UK", 2057 },
        { "en_GB", 2057 },
        { "en", 1033 },
        { "en_US", 1033 },
        { "en_XX", 1033 },
        { "de_CH", 2055 },
        { "zh_MO", 5124 },
        { "no-nyn_NO", 2068 },
        { "fr_RE", 8204 },
        { "bg", 1026 },
        { "pap", 1145 },
        { "ar_QA", 16385 },
        { "es_US", 21514 },
        { "se_FI", 3131 },
        { "gd_IE", 2108 },
        { "bn_BD", 2117 },
        { "mn_CN", 2128 },
        { "tzm_DZ", 2143 },
        { "ks_IN", 2144 },
        { "ne_IN", 2145 },
        { "quz_PE", 3179 },
        { "ti_ER", 2163 },
        { "x", 0 },
        { "", 0 },
        { "qq_QQ", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RTFLangFromLocale(c.locale), c.lang) << c.locale;

    // Sub-language 0, or one without a suffix in the table, gives the bare code: 9, 9 + 9 * 1024
    // and 9 + 40 * 1024 all read "en". Primary numbers outside the table, here 0 and 122, give an
    // empty string.
    struct Back {
        SInt32 lang;
        const char* locale;
    } back[] = { { 2057, "en_GB" }, { 1033, "en_US" }, { 9, "en" }, { 0, "" }, { 122, "" },
        { 1026 + 1024, "bg" }, { 121, "pap" }, { 26 + 3 * 1024, "sh.Cy_YU" }, { 9 + 9 * 1024, "en" },
        { 9 + 40 * 1024, "en" } };
    for (const auto& b : back) {
        char locale[kRTFLocaleSize];
        // Filling the buffer first makes a missing terminator show, and an empty result must have
        // been written rather than left over.
        std::memset(locale, 'x', sizeof locale);
        LocaleFromRTFLang(b.lang, locale);
        EXPECT_STREQ(locale, b.locale) << b.lang;
    }
}

// Every locale the table gives reads back as a number of its own language that gives the same
// locale again (codes are unique and plain, each suffix leads back to its first position); a
// bare code reads as sub-language 1.
TEST(RTFLanguages, EveryLocaleReadsBack)
{
    int withSuffix = 0;
    for (SInt32 primary = 1; primary <= kRTFLanguageCount; ++primary) {
        char bare[kRTFLocaleSize];
        LocaleFromRTFLang(primary, bare);
        ASSERT_GE(std::strlen(bare), 2u) << primary;
        // The sub-language takes the six bits above the ten of the primary number, so 0 to 63
        // covers each value a 16-bit language number can hold.
        for (SInt32 sub = 0; sub < 64; ++sub) {
            char locale[kRTFLocaleSize];
            LocaleFromRTFLang(primary + sub * 1024, locale);
            SInt32 lang = RTFLangFromLocale(locale);
            // No suffix for this position: the bare code has lost the sub-language, so it can read
            // back only as sub-language 1.
            if (std::strcmp(locale, bare) == 0) {
                EXPECT_EQ(lang, primary + 1024) << locale;
                continue;
            }
            ++withSuffix;
            // The low ten bits are the primary language. The full number may differ from the one
            // started with, because a suffix listed twice leads back to its first position.
            EXPECT_EQ(lang & 0x3FF, primary) << locale;
            char again[kRTFLocaleSize];
            LocaleFromRTFLang(lang, again);
            EXPECT_STREQ(again, locale) << primary << " " << sub;
        }
    }
    // A suffix lost from the table would pass the loop as a bare code, so the number of suffixed
    // positions is pinned too. A change to the table's suffixes has to change this count.
    EXPECT_EQ(withSuffix, 150);
}

// Names match by exact case, so "monaco" falls to class 0 just as an unknown name does.
TEST(RTFWriter, KnownFontNamesGiveTheirFamilyClass)
{
    EXPECT_EQ(RTFFontFamilyClass("Times New Roman"), 1);
    EXPECT_EQ(RTFFontFamilyClass("Helvetica"), 2);
    EXPECT_EQ(RTFFontFamilyClass("Monaco"), 3);
    EXPECT_EQ(RTFFontFamilyClass("Zapf Chancery"), 4);
    EXPECT_EQ(RTFFontFamilyClass("Symbol"), 6);
    EXPECT_EQ(RTFFontFamilyClass("monaco"), 0);
    EXPECT_EQ(RTFFontFamilyClass("Unknown"), 0);
}

// The font table of a document in the one font the engine starts with, by the writer's class
// table.
std::string OneFontTable(SInt16 font)
{
    // Indexed by the class number, so the order must stay in step with RTFFontFamilyClass: 0 is
    // fnil, 2 fswiss, 6 ftech.
    static const char* kWords[] = { "fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech" };
    return "{\\fonttbl\n{\\f0\\" + std::string(kWords[RTFFontFamilyClass(FontName(font).c_str())]) + " "
        + FontName(font) + ";}}\n";
}

std::string DefaultTab(SteInstance* inst)
{
    // Turns a 16.16 fixed-point width in points into twips, 20 to the point: 20 / 65536 is 5 /
    // 16384, and adding 8192 rounds to the nearest. For 36 points, 36 * 65536 * 5 >> 14 gives 720.
    return "\\deftab" + std::to_string((SteGetDefaultTabWidth(inst) * 5 + 8192) >> 14) + "\n";
}

// One paragraph in one style: no run group, \cf0 for the first colour met, \'8e, \tab, and
// \par though the text has no final CR.
TEST(RTFWriter, OneParagraphGolden)
{
    Instance e;
    e.set(std::string("a\x8e\tb{}\\"));
    SInt16 font = e.get<SInt16>(0, "font");
    // \fs counts half-points, hence the shift by 15 below rather than 16: 12 points is 786432, and
    // 786432 >> 15 is 24.
    Fixed size = e.get<Fixed>(0, "ptsz");
    std::string expected = "{\\rtf1\\mac\n" + OneFontTable(font)
        + "{\\colortbl\n\\red0\\green0\\blue0;}\n{\\info}\n" + DefaultTab(e.get()) + "{\\pard\\plain\\f0\\fs"
        + std::to_string(size >> 15) + "\\cf0\\ql\\qnatural a\\'8e\\tab b\\{\\}\\\\\\par}}";
    EXPECT_EQ(e.rtf(), expected);
}

// A whole document byte for byte: information, page settings, the paragraph's language 1033, a
// run in 2057 with its own colour, and a picture shown at half its frame after the last CR.
TEST(RTFWriter, WholeDocumentGolden)
{
    Instance e;
    e.set("one two\r");
    e.lang(0, 8, "en_US");
    e.lang(4, 7, "en_GB");
    e.attr(4, 7, "colr", RGBColor { 0xFFFF, 0, 0 });
    e.attr(4, 7, "bold", Boolean(1));
    // Offset 8 is the end of the text, after the CR, so the picture forms a last paragraph without
    // a CR of its own and still gets \par.
    SteSetSelection(8, 8, e.get());
    ASSERT_EQ(SteInsertObject(FourCC("PICT"), MakePict(40, 60), Point { 20, 30 }, e.get()), noErr);
    ASSERT_EQ(SteSetProperty(FourCC("Info"), SInt32(FourCC("Titl")), 3, "T{}", e.get()), noErr);
    ASSERT_EQ(SteSetProperty(FourCC("Info"), SInt32(FourCC("Cmpy")), 2, "Co", e.get()), noErr);
    UInt8 page[32] = {};
    // Page settings in the order width, height, left, top, right, bottom, gutter, first page
    // number. The first seven are 16.16 points, the last a plain integer. 612 points become 612 *
    // 20 = 12240 twips. The writer puts right before top, and a gutter of 0 and a first page of 1
    // leave no keyword in the expected text.
    const SInt32 values[8] = { 612 << 16, 792 << 16, 50 << 16, 55 << 16, 60 << 16, 65 << 16, 0, 1 };
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            page[i * 4 + b] = UInt8(UInt32(values[i]) >> (24 - 8 * b));
    ASSERT_EQ(SteSetProperty(FourCC("Info"), SInt32(FourCC("Page")), 32, page, e.get()), noErr);

    std::string expected = "{\\rtf1\\mac\n" + OneFontTable(e.get<SInt16>(0, "font"))
        + "{\\colortbl\n\\red0\\green0\\blue0;\n\\red255\\green0\\blue0;}\n"
          "{\\info{\\title T\\{\\}}\n{\\*\\company Co}\n}\n"
          "\\paperw12240\\paperh15840\\margl1000\\margr1200\\margt1100\\margb1300"
        + DefaultTab(e.get()) + "{\\pard\\plain\\lang1033\\f0\\fs"
        + std::to_string(e.get<Fixed>(0, "ptsz") >> 15)
        + "\\cf0\\ql\\qnatural one {\\lang2057\\cf1\\b two}\\par\n"
          "{\\pict\\macpict\\picw60\\pich40\\picscalex50\\picscaley50 000e000000000028003c1101ffab}\\par}}";
    EXPECT_EQ(e.rtf(), expected);
}

TEST(RTFWriter, EmptySelectionWritesCompleteDocument)
{
    Instance e;
    // The handle starts with three bytes of its own, so finding the header at offset 0 shows that
    // the output replaces them instead of following them.
    Handle h = NewHandle(3);
    ASSERT_EQ(SteWriteRTFToHandle(-1, -1, h, e.get()), noErr);
    std::string s(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
    DisposeHandle(h);
    EXPECT_EQ(s.substr(0, 11), "{\\rtf1\\mac\n");
    EXPECT_NE(s.find("\\par}}"), std::string::npos);
    EXPECT_EQ(s.back(), '}');
}

// Runs, colours, languages, information and page settings.
TEST(RTFWriter, StyledRunsInformationAndPage)
{
    Instance e;
    e.set("one two three\r");
    RGBColor red { 0xFFFF, 0, 0 };
    e.attr(4, 7, "colr", red);
    e.attr(4, 7, "bold", Boolean(1));
    e.attr(8, 13, "pptm", SInt16(0));
    e.attr(8, 13, "pbcl", RGBColor { 0, 0xFFFF, 0 });
    e.lang(0, 14, "en_US");
    // Has to come after the en_US call, which covers the whole text and would otherwise overwrite
    // this range. en_UK gives 2057, the same number as en_GB.
    e.lang(8, 13, "en_UK");
    e.attr(0, 14, "pjst", FourCC("cent"));
    const char title[] = "My {title}";
    ASSERT_EQ(SteSetProperty(FourCC("Info"), SInt32(FourCC("Titl")), 10, title, e.get()), noErr);
    ASSERT_EQ(SteSetProperty(FourCC("Info"), SInt32(FourCC("Cmpy")), 3, "ACo", e.get()), noErr);
    UInt8 page[32] = {};
    auto put = [&](int i, SInt32 v) {
        page[i * 4] = UInt8(v >> 24);
        page[i * 4 + 1] = UInt8(v >> 16);
        page[i * 4 + 2] = UInt8(v >> 8);
        page[i * 4 + 3] = UInt8(v);
    };
    const SInt32 twips[7] = { 11906, 16838, 1000, 1100, 1200, 1300, 360 };
    // The inverse of the writer's conversion, cut down to an integer, so the writer has to round:
    // 11906 twips become 39013580, and 39013580 * 5 / 16384 is just under 11906.
    for (int i = 0; i < 7; ++i)
        put(i, (SInt64(twips[i]) * 16384) / 5);
    put(7, 3);
    ASSERT_EQ(SteSetProperty(FourCC("Info"), SInt32(FourCC("Page")), 32, page, e.get()), noErr);

    std::string s = e.rtf();
    // Colours are numbered in the order they are met: black text 0, red 1, and the green
    // background 2, which \highlight2 refers to below.
    EXPECT_NE(
        s.find("{\\colortbl\n\\red0\\green0\\blue0;\n\\red255\\green0\\blue0;\n\\red0\\green255\\blue0;}"),
        std::string::npos)
        << s;
    EXPECT_NE(s.find("{\\info{\\title My \\{title\\}}\n{\\*\\company ACo}\n}\n"), std::string::npos) << s;
    EXPECT_NE(
        s.find(
            "\\paperw11906\\paperh16838\\margl1000\\margr1200\\margt1100\\margb1300\\gutter360\\pgnstart3"),
        std::string::npos)
        << s;
    EXPECT_NE(s.find("{\\pard\\plain\\lang1033\\f0"), std::string::npos) << s;
    // The paragraph states 1033, so a run names a language only where it differs. The text ends in
    // a CR, so its \par is the last one and no empty paragraph follows.
    EXPECT_NE(s.find("\\qc one {\\cf1\\b two} {\\lang2057\\highlight2 three}\\par\n}}"), std::string::npos)
        << s;
}

TEST(RTFWriter, PictureAtHalfSize)
{
    Instance e;
    e.set("ab");
    // An insertion point between the two characters, so the picture is written inside a paragraph
    // that has text on both sides.
    SteSetSelection(1, 1, e.get());
    ASSERT_EQ(SteInsertObject(FourCC("PICT"), MakePict(40, 60), Point { 20, 30 }, e.get()), noErr);
    std::string s = e.rtf();
    EXPECT_NE(
        s.find("{\\pict\\macpict\\picw60\\pich40\\picscalex50\\picscaley50 000e000000000028003c1101ffab}"),
        std::string::npos)
        << s;
}

TEST(RTFWriter, FileReplacedOnlyWhenComplete)
{
    qb::test::TempFolder folder { "rtfwrite" };
    ASSERT_TRUE(folder.Made());
    const char* dir = folder.Path().c_str();
    std::string path = folder.Path() + "/out.rtf";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // Longer than the new document, so any old bytes left at the end would make the comparison
        // fail.
        std::string old(5000, 'x');
        std::fwrite(old.data(), 1, old.size(), f);
        std::fclose(f);
    }
    FSRef ref;
    // This one reference serves every later write, so it must still lead to the path after the
    // file has been replaced.
    ASSERT_EQ(qb::files::MakeFSRef(path, ref), noErr);
    Instance e;
    e.set("short");
    ASSERT_EQ(SteWriteRTFToFile(0, 5, &ref, e.get()), noErr);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string got(10000, 0);
    got.resize(std::fread(got.data(), 1, got.size(), f));
    std::fclose(f);
    EXPECT_EQ(got, e.rtf(0, 5));

    // A failure while writing leaves the file as it was, and no temporary file behind.
    e.get()->hooks.familyToFontName = [](SInt16, Str255) -> OSErr { return -4321; };
    // The error from the font name hook has to come back unchanged. The hook is cleared straight
    // after, since later writes need font names again.
    EXPECT_EQ(SteWriteRTFToFile(0, 5, &ref, e.get()), -4321);
    e.get()->hooks.familyToFontName = nullptr;
    f = std::fopen(path.c_str(), "rb");
    std::string after(10000, 0);
    after.resize(std::fread(after.data(), 1, after.size(), f));
    std::fclose(f);
    EXPECT_EQ(after, got);
    int entries = 0;
    if (DIR* d = opendir(dir)) {
        // Passes over names with a leading dot, "." and ".." among them, leaving out.rtf as the
        // one entry. If the folder can't be opened the count stays 0 and the check fails.
        while (dirent* ent = readdir(d))
            if (ent->d_name[0] != '.')
                ++entries;
        closedir(d);
    }
    EXPECT_EQ(entries, 1);

    // A file that may not be written is refused and kept, as writing in place would refuse it.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    int probe = open(path.c_str(), O_RDWR);
    bool writable = probe >= 0; // the owner of every file may write it when run as the superuser
    if (probe >= 0)
        close(probe);
    // Writes "sh" instead of "short", so a replaced file would differ from the earlier contents.
    OSStatus locked = SteWriteRTFToFile(0, 2, &ref, e.get());
    f = std::fopen(path.c_str(), "rb");
    std::string kept(10000, 0);
    kept.resize(std::fread(kept.data(), 1, kept.size(), f));
    std::fclose(f);
    if (writable)
        EXPECT_EQ(locked, noErr);
    else {
        EXPECT_EQ(locked, wrPermErr);
        EXPECT_EQ(kept, got);
    }

    // A document larger than the file buffer is written whole.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // Each six-character piece is written as word\'8e\tab and a space, 13 bytes, so 20000 of them
    // make about 260000 bytes.
    std::string large;
    for (int i = 0; i < 20000; ++i)
        large += "word\x8e\t";
    e.set(large);
    ASSERT_EQ(SteWriteRTFToFile(0, SteGetTextLength(e.get()), &ref, e.get()), noErr);
    std::string expected = e.rtf(0);
    // Guards the test itself: output of 131072 bytes or less would no longer fill the buffer
    // several times over.
    ASSERT_GT(expected.size(), 65536u * 2);
    f = std::fopen(path.c_str(), "rb");
    // The ten spare bytes let a file that is too long be read as longer than expected instead of
    // being cut to a match.
    std::string whole(expected.size() + 10, 0);
    whole.resize(std::fread(whole.data(), 1, whole.size(), f));
    std::fclose(f);
    // Compares inside EXPECT_TRUE so that a failure prints the two sizes and not both documents.
    EXPECT_TRUE(whole == expected) << whole.size() << " bytes, expected " << expected.size();
}

} // namespace
