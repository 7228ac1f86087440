/*
 * Writes a range of an engine instance's text as one RTF group. The font and color tables come
 * first: building them walks the attribute runs of the range and fills the maps from which the
 * body later takes its \f, \cf and \highlight numbers. Document information and page settings
 * follow, then a group for each paragraph run, whose opening words set the base language, font,
 * size and color kept in para_. Inside it, attribute runs state what differs from that base, and
 * their text passes through an escaper that keeps the output 7-bit.
 */
#include "rtf/rtf_writer.h"

#include "rtf/rtf_error.h"
#include "rtf/rtf_guards.h"
#include "rtf/rtf_languages.h"
#include "rtf/rtf_units.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"

#include <cstring>

namespace {

constexpr OSType kInfoTag = FourCC("Info");

// Keeps the high byte of each 16-bit channel, with red lowest: red 0xFFFF, green 0x8000, blue 0
// gives 0x0080FF. Colors that differ in the low bytes alone therefore share one table entry.
UInt32 ColorToKey(const RGBColor& c)
{
    return UInt32(c.red >> 8) | (UInt32(c.green >> 8) << 8) | (UInt32(c.blue >> 8) << 16);
}

// T must have the size and layout of the stored attribute, since sizeof v is passed as the buffer
// size and the bytes land directly in v. An engine error is thrown, so callers use the result
// unchecked.
template <typename T> T Attr(SInt32 offset, const char (&tag)[5], SteInstance* inst)
{
    T v {};
    ThrowRTFError(SteGetAttribute(offset, FourCC(tag), &v, SInt32(sizeof v), inst));
    return v;
}

// The buffer is cleared and its last byte forced to 0, so the later strcmp on it stays within 32
// bytes.
void ReadLang(SInt32 offset, char lang[32], SteInstance* inst)
{
    std::memset(lang, 0, 32);
    ThrowRTFError(SteGetAttribute(offset, FourCC("lang"), lang, 32, inst));
    lang[31] = 0;
}

// A starred item is written with \* before its word, which lets a reader that does not know the
// word skip the whole group instead of showing its text.
struct InfoItem {
    const char tag[5];
    const char* word;
    bool starred;
};
const InfoItem kInfoItems[] = {
    { "Titl", "title", false },
    { "Subj", "subject", false },
    { "Auth", "author", false },
    { "Mngr", "manager", true },
    { "Cmpy", "company", true },
    { "Ctgy", "category", true },
    { "Keyw", "keywords", false },
    { "Cmnt", "doccomm", false },
    { "Oper", "operator", false },
    { "Hlnk", "hlinkbase", true },
};

// Indexed by the result of RTFFontFamilyClass, so the order here and the class numbers there must
// change together.
const char* const kClassWords[] = { "fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech" };

// Big-endian 16-bit value inside picture data.
SInt16 Be16(const UInt8* p) { return SInt16(UInt16(p[0] << 8 | p[1])); }

} // namespace

// The comparison is exact and case-sensitive. A name not listed gives 0, which is written as
// \fnil.
int RTFFontFamilyClass(const char* name)
{
    static const struct {
        const char* name;
        int cls;
    } kClasses[] = {
        { "New York", 1 },
        { "Palatino", 1 },
        { "Times", 1 },
        { "Times New Roman", 1 },
        { "Arial", 2 },
        { "Arial Black", 2 },
        { "Geneva", 2 },
        { "Helvetica", 2 },
        { "Impact", 2 },
        { "Courier", 3 },
        { "Courier New", 3 },
        { "Monaco", 3 },
        { "Apple Chancery", 4 },
        { "Zapf Chancery", 4 },
        { "Symbol", 6 },
        { "Wingdings", 6 },
        { "Zapf Dingbats", 6 },
    };
    for (const auto& c : kClasses)
        if (std::strcmp(c.name, name) == 0)
            return c.cls;
    return 0;
}

RTFWriter::RTFWriter(SInt32 start, SInt32 end, SteInstance* inst)
    : inst_(inst)
{
    SInt32 selStart = 0, selEnd = 0;
    SteGetSelection(&selStart, &selEnd, inst);
    // An argument of -1 stands for the matching end of the current selection.
    if (start == -1)
        start = selStart;
    if (end == -1)
        end = selEnd;
    // The end is limited first because it is the upper bound for the start; std::clamp needs its
    // bounds in order. With length 10, a request for 12 to 20 becomes the empty range 10 to 10.
    SInt32 length = SteGetTextLength(inst);
    end = std::clamp<SInt32>(end, 0, length);
    start = std::clamp<SInt32>(start, 0, end);
    start_ = start;
    end_ = end;
    scratch_ = NewHandle(0);
    if (!scratch_)
        ThrowRTFError(memFullErr);
}

RTFWriter::~RTFWriter() { DisposeHandle(scratch_); }

// The two tables must be written before the body, as they also fill fonts_ and colors_, which the
// paragraphs look up. The \mac word declares the character set in which the escaped high bytes are
// to be read.
void RTFWriter::Write(RTFOutputStream& out)
{
    out.PutChar('{');
    out.PutControlWord("rtf1");
    out.PutControlWord("mac");
    out.PutChar('\n');
    WriteFontTable(out);
    WriteColorTable(out);
    WriteInfo(out);
    WriteDocumentSettings(out);
    WriteParagraphs(out);
    out.PutChar('}');
}

void RTFWriter::WriteFontTable(RTFOutputStream& out)
{
    SInt32 offset = start_;
    SInt16 previous = -1;
    bool first = true;
    // The body runs once even for an empty range, so the font at start_ still gets an entry for
    // the paragraph that will name it. Numbers follow first appearance: fonts 4, 9, 4 become \f0
    // and \f1.
    do {
        SInt16 font = Attr<SInt16>(offset, "font", inst_);
        if ((first || font != previous) && !fonts_.count(font)) {
            fonts_[font] = SInt32(fontOrder_.size());
            fontOrder_.push_back(font);
        }
        first = false;
        previous = font;
        SInt32 rs = 0, re = 0;
        SteGetRunRange(SteOffsetToRun(offset, inst_), &rs, &re, inst_);
        // A run that does not reach past offset would repeat forever, so the walk jumps to the end
        // instead.
        offset = re > offset ? re : end_;
    } while (offset < end_);

    out.PutChar('{');
    out.PutControlWord("fonttbl");
    for (size_t i = 0; i < fontOrder_.size(); ++i) {
        Str255 name = {};
        GetFontName(fontOrder_[i], name);
        // The hook gets the same name buffer, so whatever it leaves there is used both for the
        // class lookup and for the output.
        if (inst_->hooks.familyToFontName)
            ThrowRTFError(SteInvokeFamilyToFontNameProc(fontOrder_[i], name, inst_->hooks.familyToFontName));
        // The name is a Pascal string with its length in byte 0. At most 255 characters plus the
        // terminator fit exactly into 256 bytes.
        char cname[256];
        std::memcpy(cname, name + 1, name[0]);
        cname[name[0]] = 0;
        out.PutChar('\n');
        out.PutChar('{');
        out.PutControlWord("f");
        out.PutNumber(SInt32(i));
        out.PutControlWord(kClassWords[RTFFontFamilyClass(cname)]);
        out.PutChar(' ');
        WriteEscapedText(out, name + 1, name[0]);
        // The semicolon ends the font entry, as RTF requires; the brace closes its group.
        out.PutString(";}");
    }
    out.PutChar('}');
    out.PutChar('\n');
}

void RTFWriter::WriteColorTable(RTFOutputStream& out)
{
    // A key gets the next free index when first seen, and colorOrder_ keeps the keys in that order
    // so that table position and index agree.
    auto add = [this](UInt32 key) {
        if (!colors_.count(key)) {
            colors_[key] = SInt32(colorOrder_.size());
            colorOrder_.push_back(key);
        }
    };
    SInt32 offset = start_;
    bool first = true;
    UInt32 previous = 0;
    do {
        UInt32 key = ColorToKey(Attr<RGBColor>(offset, "colr", inst_));
        if (first || key != previous)
            add(key);
        first = false;
        previous = key;
        // Mode 0 is the case in which WriteRun emits \highlight, so just those backgrounds need an
        // entry.
        if (Attr<SInt16>(offset, "pptm", inst_) == 0)
            add(ColorToKey(Attr<RGBColor>(offset, "pbcl", inst_)));
        SInt32 rs = 0, re = 0;
        SteGetRunRange(SteOffsetToRun(offset, inst_), &rs, &re, inst_);
        offset = re > offset ? re : end_;
    } while (offset < end_);

    out.PutChar('{');
    out.PutControlWord("colortbl");
    for (UInt32 key : colorOrder_) {
        out.PutChar('\n');
        out.PutControlWord("red");
        out.PutNumber(SInt32(key & 0xFF));
        out.PutControlWord("green");
        out.PutNumber(SInt32((key >> 8) & 0xFF));
        out.PutControlWord("blue");
        out.PutNumber(SInt32((key >> 16) & 0xFF));
        out.PutChar(';');
    }
    out.PutChar('}');
    out.PutChar('\n');
}

// Finds the colors of the written range because WriteColorTable collected them with the same key
// function. A color without an entry falls back to index 0.
SInt32 RTFWriter::ColorIndex(const RGBColor& c) const
{
    auto it = colors_.find(ColorToKey(c));
    return it == colors_.end() ? 0 : it->second;
}

void RTFWriter::WriteInfo(RTFOutputStream& out)
{
    out.PutChar('{');
    out.PutControlWord("info");
    for (const InfoItem& item : kInfoItems) {
        // The first call passes no buffer and asks for the size alone; an error here means the
        // item is left out. The second call fetches the bytes, and its failure is thrown.
        SInt32 size = 0;
        if (SteGetProperty(kInfoTag, SInt32(FourCC(item.tag)), 0, &size, nullptr, inst_) != noErr)
            continue;
        // The extra byte keeps the vector from being empty, so data() is a real pointer even for a
        // property of size 0.
        std::vector<UInt8> bytes(size_t(size) + 1);
        ThrowRTFError(SteGetProperty(kInfoTag, SInt32(FourCC(item.tag)), size, &size, bytes.data(), inst_));
        out.PutChar('{');
        if (item.starred)
            out.PutString("\\*");
        out.PutControlWord(item.word);
        out.PutChar(' ');
        WriteEscapedText(out, bytes.data(), size);
        out.PutChar('}');
        out.PutChar('\n');
    }
    out.PutChar('}');
    out.PutChar('\n');
}

void RTFWriter::WriteDocumentSettings(RTFOutputStream& out)
{
    UInt8 page[32];
    SInt32 size = 0;
    // The page record is eight big-endian 32-bit values. A missing record, or one that is not
    // exactly 32 bytes long, writes no page words.
    if (SteGetProperty(kInfoTag, SInt32(FourCC("Page")), 32, &size, page, inst_) == noErr && size == 32) {
        auto fixedAt = [&](int i) {
            return Fixed(SInt32(UInt32(page[i * 4]) << 24 | UInt32(page[i * 4 + 1]) << 16
                | UInt32(page[i * 4 + 2]) << 8 | page[i * 4 + 3]));
        };
        SInt32 v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = fixedAt(i);
        const char* words[] = { "paperw", "paperh", "margl", "margr", "margt", "margb" };
        // The record holds the margins as left, top, right, bottom while the words run left,
        // right, top, bottom, so \margr takes value 4 and \margt value 3. A width of 612 points
        // comes out as \paperw12240.
        const int index[] = { 0, 1, 2, 4, 3, 5 };
        for (int i = 0; i < 6; ++i) {
            out.PutControlWord(words[i]);
            out.PutNumber(FixedToTwips(v[index[i]]));
        }
        if (v[6] != 0) {
            out.PutControlWord("gutter");
            out.PutNumber(FixedToTwips(v[6]));
        }
        // The last value is a plain page number, not Fixed, so it is written without conversion.
        // RTF starts at page 1 by default, so 1 needs no word.
        if (v[7] != 1) {
            out.PutControlWord("pgnstart");
            out.PutNumber(v[7]);
        }
    }
    if (SteGetProperty(kInfoTag, SInt32(FourCC("PRec")), 0, &size, nullptr, inst_) == noErr) {
        Handle h = NewHandle(size);
        if (!h)
            ThrowRTFError(memFullErr);
        // Reading the property and writing the hex can both throw, so the handle is disposed on
        // either way out.
        try {
            ThrowRTFError(SteGetProperty(kInfoTag, SInt32(FourCC("PRec")), size, &size, *h, inst_));
            out.PutString("{\\*");
            out.PutControlWord("macprintrecord");
            out.PutChar(' ');
            out.PutHandleHex(h);
            out.PutChar('}');
            out.PutChar('\n');
        } catch (...) {
            DisposeHandle(h);
            throw;
        }
        DisposeHandle(h);
    }
    out.PutControlWord("deftab");
    out.PutNumber(FixedToTwips(SteGetDefaultTabWidth(inst_)));
    if (SteFeatureFlag(kSteFeatureNoHangingTab, -1, inst_))
        out.PutControlWord("notabind");
    out.PutChar('\n');
}

// A group covers one paragraph run, cut to the written range. It opens with \pard\plain to reset
// everything, then states the attributes found at its first character; WriteRun relies on para_
// holding exactly the character values written here.
void RTFWriter::WriteParagraphs(RTFOutputStream& out)
{
    SInt32 index = SteOffsetToParaRun(start_, inst_);
    SInt32 groupStart = start_;
    do {
        SInt32 ps = 0, pe = 0;
        SteGetParaRunRange(index, &ps, &pe, inst_);
        SInt32 groupEnd = std::min(pe, end_);
        // Taken when the run does not reach past groupStart, as with an empty range; it lets the
        // loop end after this group.
        if (groupEnd <= groupStart)
            groupEnd = end_;
        out.PutChar('{');
        out.PutControlWord("pard");
        out.PutControlWord("plain");

        SInt32 o = groupStart;
        ReadLang(o, para_.lang, inst_);
        para_.font = Attr<SInt16>(o, "font", inst_);
        para_.size = Attr<Fixed>(o, "ptsz", inst_);
        para_.color = Attr<RGBColor>(o, "colr", inst_);
        OSType just = Attr<OSType>(o, "pjst", inst_);
        OSType dir = Attr<OSType>(o, "LDIR", inst_);
        Fixed before = Attr<Fixed>(o, "spbe", inst_), after = Attr<Fixed>(o, "spaf", inst_);
        Fixed left = Attr<Fixed>(o, "lein", inst_), right = Attr<Fixed>(o, "riin", inst_);
        Fixed first = Attr<Fixed>(o, "fidt", inst_);
        SteLeadingValue leading = Attr<SteLeadingValue>(o, "ledg", inst_);
        Boolean keep = Attr<Boolean>(o, "keep", inst_), keepNext = Attr<Boolean>(o, "kepn", inst_);
        Boolean breakBefore = Attr<Boolean>(o, "pbrb", inst_), widow = Attr<Boolean>(o, "wido", inst_);
        Boolean widowGiven = Attr<Boolean>(o, "wdov", inst_), noLines = Attr<Boolean>(o, "!ln#", inst_);
        Boolean noHyph = Attr<Boolean>(o, "!hyp", inst_);
        SteTabsValue tabs = Attr<SteTabsValue>(o, "tabs", inst_);
        OSType border = Attr<OSType>(o, "BBRD", inst_);

        // A locale without an RTF language number gives 0, and then no \lang is written.
        if (SInt32 lang = para_.lang[0] ? RTFLangFromLocale(para_.lang) : 0) {
            out.PutControlWord("lang");
            out.PutNumber(lang);
        }
        out.PutControlWord("f");
        // The count test keeps operator[] from adding a font to the map after the table has been
        // written; an unknown font becomes \f0.
        out.PutNumber(fonts_.count(para_.font) ? fonts_[para_.font] : 0);
        out.PutControlWord("fs");
        // \fs counts half points, and a shift by 15 turns Fixed points into them: 12 points is
        // 786432, giving \fs24.
        out.PutNumber(para_.size >> 15);
        out.PutControlWord("cf");
        out.PutNumber(ColorIndex(para_.color));

        if (just == FourCC("cent"))
            out.PutControlWord("qc");
        else if (just == FourCC("deft")) {
            // \ql comes first so that a reader that ignores \qnatural still gets left alignment.
            out.PutControlWord("ql");
            out.PutControlWord("qnatural");
        } else if (just == FourCC("full"))
            out.PutControlWord("qj");
        else if (just == FourCC("left"))
            out.PutControlWord("ql");
        else if (just == FourCC("rght"))
            out.PutControlWord("qr");
        if (dir == FourCC("L->R"))
            out.PutControlWord("ltrpar");
        else if (dir == FourCC("R->L"))
            out.PutControlWord("rtlpar");

        // Zero values are left out because \pard has already reset them. Negative ones are kept: a
        // first-line indent of -18 points gives \fi-360.
        const struct {
            const char* word;
            Fixed value;
        } spacing[] = { { "sb", before }, { "sa", after }, { "li", left }, { "ri", right }, { "fi", first } };
        for (const auto& s : spacing)
            if (s.value != 0) {
                out.PutControlWord(s.word);
                out.PutNumber(FixedToTwips(s.value));
            }
        if (leading.value > 0) {
            out.PutControlWord("sl");
            // A relative value counts extra lines beyond single spacing, and \slmult1 takes 240
            // per line. For 0.5 extra, 1.5 times 12 points is 18 points, giving \sl360\slmult1.
            if (leading.mode == FourCC("rele")) {
                out.PutNumber(FixedToTwips(Fixed((SInt64(leading.value) + 0x10000) * 12)));
                out.PutControlWord("slmult1");
            } else if (leading.mode == FourCC("abso")) {
                // In RTF a negative \sl is an exact line height and a positive one a minimum, so
                // the sign alone separates this case from the last branch. Twelve points exactly
                // gives \sl-240.
                out.PutNumber(-FixedToTwips(leading.value));
                out.PutControlWord("slmult0");
            } else {
                out.PutNumber(FixedToTwips(leading.value));
                out.PutControlWord("slmult0");
            }
        }
        if (keep)
            out.PutControlWord("keep");
        if (keepNext)
            out.PutControlWord("keepn");
        if (breakBefore)
            out.PutControlWord("pagebb");
        // Written when the setting was given explicitly; otherwise the choice is left to the
        // reader's default.
        if (widowGiven)
            out.PutControlWord(widow ? "widctlpar" : "nowidctlpar");
        if (noLines)
            out.PutControlWord("noline");
        if (noHyph)
            out.PutControlWord("hyphpar0");
        if (border == FourCC("SLDL"))
            out.PutString("\\brdrb\\brdrs");
        else if (border == FourCC("THKL"))
            out.PutString("\\brdrb\\brdrth");
        else if (border == FourCC("DTDL"))
            out.PutString("\\brdrb\\brdrdot");
        // Alignment and leader words apply to the next \tx, so they must come before it. A decimal
        // tab with dots at 72 points gives \tqdec\tldot\tx1440; a left tab has no alignment word
        // because that is the default.
        for (SInt32 t = 0; t < std::min<SInt32>(tabs.count, kSteMaxTabs); ++t) {
            const auto& s = tabs.stops[t];
            if (s.alignment == FourCC("cent"))
                out.PutControlWord("tqc");
            else if (s.alignment == FourCC("decm"))
                out.PutControlWord("tqdec");
            else if (s.alignment == FourCC("rght"))
                out.PutControlWord("tqr");
            if (s.leader == FourCC("=   "))
                out.PutControlWord("tleq");
            else if (s.leader == FourCC("DOTS"))
                out.PutControlWord("tldot");
            else if (s.leader == FourCC("HYPH"))
                out.PutControlWord("tlhyph");
            else if (s.leader == FourCC("THKL"))
                out.PutControlWord("tlth");
            else if (s.leader == FourCC("UNDL"))
                out.PutControlWord("tlul");
            out.PutControlWord("tx");
            out.PutNumber(FixedToTwips(s.position));
        }
        // This space ends the last control word and is swallowed by the reader. Without it, text
        // starting with a digit or letter would be read as part of that word.
        out.PutChar(' ');
        WriteRun(out, groupStart, groupEnd);
        // The last group must end its paragraph. A final carriage return has already been written
        // as \par by WriteEscapedText, so the word is added when the text ends otherwise or the
        // range is empty.
        if (groupEnd == end_) {
            UInt8 last = 0;
            if (end_ > start_)
                last = SteTextOf(inst_)[end_ - 1];
            if (last != 13)
                out.PutControlWord("par");
        }
        out.PutChar('}');
        groupStart = groupEnd;
        ++index;
    } while (groupStart < end_);
}

// Splits the range at attribute runs and writes each with the words that set it apart from para_.
// The surrounding braces limit those words to the run, so the paragraph's values hold again
// afterwards.
void RTFWriter::WriteRun(RTFOutputStream& out, SInt32 start, SInt32 end)
{
    SInt32 offset = start;
    while (offset < end) {
        SInt32 rs = 0, re = 0;
        SteGetRunRange(SteOffsetToRun(offset, inst_), &rs, &re, inst_);
        SInt32 runEnd = std::min(re, end);
        if (runEnd <= offset)
            runEnd = end;

        char lang[32];
        ReadLang(offset, lang, inst_);
        SInt16 font = Attr<SInt16>(offset, "font", inst_);
        Fixed size = Attr<Fixed>(offset, "ptsz", inst_);
        RGBColor color = Attr<RGBColor>(offset, "colr", inst_);
        RGBColor back = Attr<RGBColor>(offset, "pbcl", inst_);
        SInt16 backMode = Attr<SInt16>(offset, "pptm", inst_);
        Fixed shift = Attr<Fixed>(offset, "xshf", inst_);
        Boolean condensed = Attr<Boolean>(offset, "cond", inst_);
        Boolean extended = Attr<Boolean>(offset, "pexp", inst_);
        OSType underlineKind = Attr<OSType>(offset, "unds", inst_);

        bool open = false;
        // The brace is opened by the first word needed, so a run that matches the paragraph is
        // written as bare text without a group.
        auto word = [&](const char* w) {
            if (!open) {
                out.PutChar('{');
                open = true;
            }
            out.PutControlWord(w);
        };
        auto wordNumber = [&](const char* w, SInt32 n) {
            word(w);
            out.PutNumber(n);
        };
        if (lang[0] && std::strcmp(lang, para_.lang) != 0)
            if (SInt32 n = RTFLangFromLocale(lang))
                wordNumber("lang", n);
        if (font != para_.font)
            wordNumber("f", fonts_.count(font) ? fonts_[font] : 0);
        if (size != para_.size)
            wordNumber("fs", size >> 15);
        // Compared as keys, since two colors that share a table entry would yield the same \cf
        // number.
        if (ColorToKey(color) != ColorToKey(para_.color))
            wordNumber("cf", ColorIndex(color));
        if (backMode == 0)
            wordNumber("highlight", ColorIndex(back));
        // Bold, italic and the other styles below are not part of the paragraph's opening words,
        // and \plain has turned them off, so they are written whenever they are on.
        if (Attr<Boolean>(offset, "bold", inst_))
            word("b");
        if (Attr<Boolean>(offset, "ital", inst_))
            word("i");
        if (Attr<Boolean>(offset, "undl", inst_)) {
            const struct {
                const char kind[5];
                const char* word;
            } kUnderlines[]
                = { { "-   ", "uldash" }, { ".   ", "uld" }, { ".-  ", "uldashd" }, { "..- ", "uldashdd" },
                      { "dubl", "uldb" }, { "thck", "ulth" }, { "wave", "ulwave" }, { "word", "ulw" } };
            // An underline kind missing from the table is written as a plain single underline.
            const char* w = "ul";
            for (const auto& u : kUnderlines)
                if (underlineKind == FourCC(u.kind))
                    w = u.word;
            word(w);
        }
        const struct {
            const char tag[5];
            const char* word;
        } kFaces[] = { { "strk", "strike" }, { "outl", "outl" }, { "shad", "shad" }, { "dstr", "striked1" },
            { "smcp", "scaps" }, { "alcp", "caps" }, { "hidn", "v" }, { "embo", "embo" },
            { "engr", "impr" } };
        for (const auto& f : kFaces)
            if (Attr<Boolean>(offset, f.tag, inst_))
                word(f.word);
        // Both words take half points and a positive number, the direction being in the word: a
        // shift of -3 points gives \dn6.
        if (shift > 0)
            wordNumber("up", shift >> 15);
        else if (shift < 0)
            wordNumber("dn", (-shift) >> 15);
        // \expnd counts quarter points, and 196608 is 3.0 in Fixed, so the spacing is a twelfth of
        // the font size. At 12 points that is 4 quarter points, or one point; at 10 points 3.33 is
        // cut to 3. Condensed wins if both are set.
        if (condensed)
            wordNumber("expnd", -(size / 196608));
        else if (extended)
            wordNumber("expnd", size / 196608);
        // The delimiter belongs to the control words just written. Without an open group it would
        // show up as a space in the text.
        if (open)
            out.PutChar(' ');

        SteObject* object = nullptr;
        // An object is written in place of text when it sits alone in its run, exactly at this
        // offset. The length test comes first, so longer runs skip the lookup.
        if (runEnd - offset == 1 && SteFindObjectAt(offset, &object, inst_) == noErr && object
            && SteObjGetOffset(object) == offset)
            WriteObject(out, offset);
        else {
            ThrowRTFError(SteStreamRange(offset, runEnd, FourCC("TEXT"), 0, scratch_, inst_));
            HandleStateRestorer keepState(scratch_);
            // Locked because the escaper holds a pointer into the handle while the output may grow
            // a handle of its own and move memory.
            HLock(scratch_);
            WriteEscapedText(out, reinterpret_cast<const UInt8*>(*scratch_), SInt32(GetHandleSize(scratch_)));
        }
        if (open)
            out.PutChar('}');
        offset = runEnd;
    }
}

void RTFWriter::WriteObject(RTFOutputStream& out, SInt32 offset)
{
    SteObject* object = nullptr;
    ThrowRTFError(SteFindObjectAt(offset, &object, inst_));
    // Objects of other kinds write nothing, so they are missing from the output along with their
    // character.
    if (SteObjGetKind(object) != FourCC("PICT"))
        return;
    Handle data = SteObjGetData(object);
    // Ten bytes are the least that hold the picture's 2-byte size field and the four 16-bit frame
    // coordinates read below.
    if (!data || GetHandleSize(data) < 10)
        return;
    const UInt8* p = reinterpret_cast<const UInt8*>(*data);
    // The frame is copied into locals before any output, since data is not locked here and p must
    // not be used after memory may have moved.
    SInt32 top = Be16(p + 2), left = Be16(p + 4), bottom = Be16(p + 6), right = Be16(p + 8);
    SInt32 frameWidth = right - left, frameHeight = bottom - top;
    Point shown = SteObjGetSize(object);
    // Gives the shown size as a percentage of the frame, rounded to nearest: 50 shown on a frame
    // of 75 is 10075 / 150, so 67. An empty or inverted frame gives 100 and avoids a division by
    // zero.
    auto scale = [](SInt32 size, SInt32 frame) {
        if (frame <= 0)
            return SInt32(100);
        return SInt32((SInt64(size) * 100 * 2 + frame) / (2 * frame));
    };
    out.PutChar('{');
    out.PutControlWord("pict");
    out.PutControlWord("macpict");
    out.PutControlWord("picw");
    out.PutNumber(frameWidth);
    out.PutControlWord("pich");
    out.PutNumber(frameHeight);
    out.PutControlWord("picscalex");
    out.PutNumber(scale(shown.h, frameWidth));
    out.PutControlWord("picscaley");
    out.PutNumber(scale(shown.v, frameHeight));
    out.PutChar(' ');
    out.PutHandleHex(data);
    out.PutChar('}');
}

// Bytes that need no change are gathered and written in one piece when a special byte or the end
// is reached. For a{b the writes are a, then the escaped brace, then b. Length may be 0, which
// writes nothing.
void RTFWriter::WriteEscapedText(RTFOutputStream& out, const UInt8* text, SInt32 length)
{
    SInt32 plain = 0; // start of the bytes not yet written unchanged
    for (SInt32 i = 0; i < length; ++i) {
        UInt8 c = text[i];
        if (c != 9 && c != 13 && c != '\\' && c != '{' && c != '}' && c < 128)
            continue;
        if (i > plain)
            out.Write(text + plain, i - plain);
        plain = i + 1;
        // The space after \tab and the newline after \par end the control word and do not count as
        // text.
        if (c == 9)
            out.PutString("\\tab ");
        else if (c == 13)
            out.PutString("\\par\n");
        else if (c >= 128) {
            // High bytes go out as two hex digits, so the stream stays 7-bit; the byte 0xA5
            // becomes \'a5.
            out.PutString("\\'");
            out.PutHexByte(c);
        } else {
            out.PutChar('\\');
            out.PutChar(c);
        }
    }
    // Writes what follows the last special byte, or the whole text if there was none.
    if (length > plain)
        out.Write(text + plain, length - plain);
}
