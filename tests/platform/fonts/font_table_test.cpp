// The font number table: classic names, numbers given to installed families, persistence.
#include "platform/fonts/fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds a Pascal string, a length byte and then the text: "Times" becomes 5 followed by its five
// letters. The length must fit in one byte, so names are limited to 255 characters.
std::string P(const std::string& s)
{
    std::string r(1, char(s.size()));
    return r + s;
}

SInt16 Num(const std::string& name)
{
    std::string p = P(name);
    // A value no test expects, so a call that left the number unset could not pass for the 0 that
    // unknown names give.
    SInt16 n = -99;
    GetFNum(reinterpret_cast<ConstStr255Param>(p.data()), &n);
    return n;
}

// Gives an empty string for a number that has no name, as the check on 777 relies on.
std::string Name(SInt16 number)
{
    Str255 s;
    GetFontName(number, s);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

class FontTableTest : public ::testing::Test {
protected:
    // A fresh table before and after: a table file naming the default families would override
    // what later tests set.
    void SetUp() override { Fresh(); }
    void TearDown() override { Fresh(); }
    // The file has to go before the reload, or its numbers would be read straight back in.
    // Removing a file that does not exist is not an error, so this also works on the first run.
    static void Fresh()
    {
        std::filesystem::remove(qb::fonts::FontTablePath());
        qb::fonts::ReloadFontTable();
    }
    void WriteTable(const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(qb::fonts::FontTablePath()).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the reload reads it.
        std::ofstream(qb::fonts::FontTablePath(), std::ios::binary) << content;
        qb::fonts::ReloadFontTable();
    }
};

// Lookup ignores case, while the name given back has the table's own spelling: "times" finds 20,
// and 20 reads back as "Times".
TEST_F(FontTableTest, ClassicNamesHaveTheirNumbersAndMetricAlikeFamilies)
{
    struct Case {
        const char* name;
        SInt16 number;
        const char* family;
    } cases[] = {
        { "Helvetica", 21, "Liberation Sans" },
        { "times", 20, "Liberation Serif" },
        { "COURIER", 22, "Liberation Mono" },
        { "Monaco", 4, "DejaVu Sans Mono" },
        { "Geneva", 3, "DejaVu Sans" },
        { "New York", 2, "DejaVu Serif" },
        { "Symbol", 23, nullptr },
        { "Palatino", 16, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Num(c.name), c.number);
        // A null family means the table does not fix which one is used; the checks after it still
        // require some family.
        if (c.family) {
            EXPECT_EQ(qb::fonts::RenderFamily(c.number), c.family);
        }
        EXPECT_FALSE(qb::fonts::RenderFamily(c.number).empty());
        EXPECT_TRUE(RealFont(c.number, 12));
    }
    EXPECT_EQ(Name(21), "Helvetica");
    EXPECT_EQ(Name(20), "Times");
    TextEncoding enc = 99;
    EXPECT_EQ(FMGetFontFamilyTextEncoding(23, &enc), noErr);
    EXPECT_EQ(enc, 33u);
    EXPECT_EQ(FMGetFontFamilyTextEncoding(21, &enc), noErr);
    EXPECT_EQ(enc, 0u);
}

// The system font's family name leads back to 0 rather than to a newly assigned number, and so
// does "Chicago".
TEST_F(FontTableTest, SystemAndApplicationFonts)
{
    std::string sys = Name(0);
    EXPECT_EQ(sys, "DejaVu Sans");
    EXPECT_EQ(Name(1), "Liberation Sans");
    EXPECT_EQ(Num(sys), 0);
    EXPECT_EQ(Num("dejavu sans"), 0);
    EXPECT_EQ(Num("Chicago"), 0);
    EXPECT_EQ(qb::fonts::RenderFamily(1), "Liberation Sans");
    // Unknown numbers draw the application font.
    EXPECT_EQ(qb::fonts::RenderFamily(777), "Liberation Sans");
    // Drawing falls back to a usable family for an unknown number, but RealFont and the name
    // lookup still report it as unknown.
    EXPECT_FALSE(RealFont(777, 12));
    EXPECT_EQ(Name(777), "");
}

// GetFNum answers 0 both for an unknown name and for the system font. FMGetFontFamilyFromName
// tells them apart: kInvalidFontFamily for the first, 0 for the second.
TEST_F(FontTableTest, UnknownNamesGiveZeroOrInvalid)
{
    EXPECT_EQ(Num("No Such Font Anywhere"), 0);
    EXPECT_EQ(Num(""), 0);
    std::string p = P("No Such Font Anywhere");
    EXPECT_EQ(FMGetFontFamilyFromName(reinterpret_cast<ConstStr255Param>(p.data())), kInvalidFontFamily);
    std::string sys = P("DejaVu Sans");
    EXPECT_EQ(FMGetFontFamilyFromName(reinterpret_cast<ConstStr255Param>(sys.data())), 0);
    std::string helv = P("Helvetica");
    EXPECT_EQ(FMGetFontFamilyFromName(reinterpret_cast<ConstStr255Param>(helv.data())), 21);
    Str255 name;
    EXPECT_EQ(FMGetFontFamilyName(777, name), kFMInvalidFontFamilyErr);
    EXPECT_EQ(FMGetFontFamilyName(22, name), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Courier");
}

TEST_F(FontTableTest, InstalledFamiliesGetStableNumbersThatSurviveAReload)
{
    // Numbers are handed out from 1024 up in the order names are first looked up, so the order of
    // these calls matters. If serif gets n, mono gets n + 1 and Arial n + 2.
    SInt16 serif = Num("DejaVu Serif");
    SInt16 mono = Num("liberation mono");
    EXPECT_GE(serif, 1024);
    EXPECT_EQ(mono, serif + 1);
    EXPECT_EQ(Num("DejaVu Serif"), serif);
    EXPECT_EQ(Name(mono), "Liberation Mono"); // the installed spelling
    // A name fontconfig binds to a metric-compatible installed family.
    SInt16 arial = Num("Arial");
    EXPECT_EQ(arial, mono + 1);
    EXPECT_EQ(qb::fonts::RenderFamily(arial), "Liberation Sans");
    EXPECT_EQ(Name(arial), "Arial");

    // The names are looked up in another order this time. Numbers assigned afresh would give
    // Liberation Mono the lowest one, so equal results show that the earlier numbers were kept.
    qb::fonts::ReloadFontTable();
    EXPECT_EQ(Num("Liberation Mono"), mono);
    EXPECT_EQ(Num("Arial"), arial);
    EXPECT_EQ(Num("DejaVu Serif"), serif);
    EXPECT_EQ(Name(serif), "DejaVu Serif");
    // New families continue after the highest number kept.
    EXPECT_EQ(Num("Liberation Serif"), arial + 1);
}

// Each bad line is skipped without stopping the lines after it. Liberation Mono keeps 2000 because
// its line comes before both the 1600 line that repeats the name and the line that repeats the
// number.
TEST_F(FontTableTest, TableFileLinesAreCheckedAndConfigureTheDefaults)
{
    WriteTable("# comment\n"
               "1\tDejaVu Serif\n"
               "2000\tLiberation Mono\n"
               "abc\tDejaVu Sans Mono\n" // not a number
               "99999999\tDejaVu Sans\n" // out of range
               "1500\t\n" // no name
               "1600\tLiberation Mono\n" // duplicate name: the first line counts
               "2000\tDejaVu Serif\n" // duplicate number
               "5\tGeneva\n" // the classic numbers are not taken from the file
               "1700\t\xff\xfe\n" // not UTF-8
               "no tab at all\n"
               "1800\tGone Font That Was Uninstalled\n");
    // The line for number 1 replaces the application font's family, which is Liberation Sans in a
    // fresh table.
    EXPECT_EQ(qb::fonts::RenderFamily(1), "DejaVu Serif");
    EXPECT_EQ(Num("Liberation Mono"), 2000);
    EXPECT_EQ(Num("Geneva"), 3);
    // A family no longer installed keeps its number but is not found by name.
    EXPECT_EQ(Name(1800), "Gone Font That Was Uninstalled");
    EXPECT_EQ(Num("Gone Font That Was Uninstalled"), 0);
    // Its only line in the file had no valid number, so it is assigned one now: one past 2000, the
    // highest number kept.
    EXPECT_EQ(Num("DejaVu Sans Mono"), 2001);
    // Saving keeps the configured default and every number.
    qb::fonts::ReloadFontTable();
    EXPECT_EQ(qb::fonts::RenderFamily(1), "DejaVu Serif");
    EXPECT_EQ(Num("DejaVu Sans Mono"), 2001);
    EXPECT_EQ(Num("Liberation Mono"), 2000);
}

TEST_F(FontTableTest, InstalledFamiliesAreListedWithNumbers)
{
    auto families = qb::fonts::InstalledFamilies();
    // An empty list would make the loop below pass without checking anything.
    ASSERT_FALSE(families.empty());
    bool sawSans = false;
    for (const auto& f : families) {
        // Zero is also the answer for an unknown name, so a listed family needs a number that
        // cannot be mistaken for it.
        EXPECT_NE(f.number, 0);
        EXPECT_EQ(Name(f.number), f.name);
        sawSans |= f.name == "Liberation Sans";
    }
    EXPECT_TRUE(sawSans);
    // Listing twice gives the same numbers.
    auto again = qb::fonts::InstalledFamilies();
    // Must stop the test on a mismatch, since the loop indexes the second list by the size of the
    // first.
    ASSERT_EQ(again.size(), families.size());
    for (size_t i = 0; i < families.size(); ++i)
        EXPECT_EQ(again[i].number, families[i].number);
}

} // namespace
