/*
 * Turns a stream of RTF bytes into text, pictures, attributes and document properties of a text
 * engine instance. Parse sorts each byte into control word, brace, hex digit or plain character;
 * control words are looked up in a keyword table and dispatched by class, while characters go to
 * the current destination. Braces save and restore the formatting, destination and reading mode on
 * a stack. Formatting words change just the reader's own state, which is handed to the engine when
 * the next character of text arrives. Text waits in one of two buffers, 8-bit or UTF-16, so Finish
 * has to follow Parse to insert what is left.
 */
#include "rtf/rtf_reader.h"

#include "rtf/rtf_error.h"
#include "rtf/rtf_guards.h"
#include "rtf/rtf_units.h"

#include "platform/base/intlimits.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/full_names.h"
#include "platform/images/graphics.h"
#include "platform/memory/memory.h"
#include "platform/text/encodings.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

// One control word: cls picks the branch in DispatchKeyword, and what action means depends on that
// class.
struct Keyword {
    const char* word;
    int cls;
    SInt32 action;
    // Stands in for a missing number: \b uses 1, while \b0 keeps its own 0.
    SInt32 def;
    bool useDefault;
};

// Packs a four-character tag into an integer so that it fits the def column. The array length of 5
// counts the terminator, so a shorter tag has to be padded with spaces, as in "=   ".
constexpr SInt32 T(const char (&s)[5]) { return SInt32(FourCC(s)); }

// The first value is 0, which is also what BeginDestination puts in picFormat_, so a picture that
// names no format counts as a bitmap.
enum { kFormatBitmap, kFormatPNG, kFormatJPEG, kFormatWMF, kFormatOS2, kFormatEMF, kFormatPICT, kFormatDIB };

// In classes 2, 3 and 4 the action is a case label in DoProperty, DoDocumentProperty and
// DoPictureProperty, so a number changed here must be changed there too. The order of the rows
// does not affect the lookup.
const Keyword kKeywords[] = {
    // Special characters: a Mac OS Roman byte.
    { "par", 0, 13, 0, false },
    { "cell", 0, 13, 0, false },
    { "\n", 0, 13, 0, false },
    { "\r", 0, 13, 0, false },
    { "~", 0, 202, 0, false },
    { "emspace", 0, 202, 0, false },
    { "enspace", 0, 202, 0, false },
    { "sect", 0, 13, 0, false },
    { "page", 0, 13, 0, false },
    { "column", 0, 13, 0, false },
    { "line", 0, 13, 0, false },
    { "tab", 0, 9, 0, false },
    { "bullet", 0, 165, 0, false },
    // Mac OS Roman 0xD1 is the em dash and 0xD0 the en dash.
    { "emdash", 0, 209, 0, false },
    { "endash", 0, 208, 0, false },
    { "ldblquote", 0, 210, 0, false },
    { "rdblquote", 0, 211, 0, false },
    { "lquote", 0, 212, 0, false },
    { "rquote", 0, 213, 0, false },
    { "{", 0, 123, 0, false },
    { "}", 0, 125, 0, false },
    { "\\", 0, 92, 0, false },
    // Destinations: 0 picture, 1 skip, 2 font table, 3 colour table, 4 information, 5 information
    // item, 6 print record, 7 attachment.
    { "info", 1, 4, 0, false },
    { "title", 1, 5, T("Titl"), true },
    { "subject", 1, 5, T("Subj"), true },
    { "author", 1, 5, T("Auth"), true },
    { "manager", 1, 5, T("Mngr"), true },
    { "company", 1, 5, T("Cmpy"), true },
    { "category", 1, 5, T("Ctgy"), true },
    { "keywords", 1, 5, T("Keyw"), true },
    { "doccomm", 1, 5, T("Cmnt"), true },
    { "operator", 1, 5, T("Oper"), true },
    { "hlinkbase", 1, 5, T("Hlnk"), true },
    { "macprintrecord", 1, 6, 0, false },
    { "buptim", 1, 1, 0, false },
    { "colortbl", 1, 3, 0, false },
    { "comment", 1, 1, 0, false },
    { "creatim", 1, 1, 0, false },
    { "fonttbl", 1, 2, 0, false },
    { "footer", 1, 1, 0, false },
    { "footerf", 1, 1, 0, false },
    { "footerl", 1, 1, 0, false },
    { "footerr", 1, 1, 0, false },
    { "footnote", 1, 1, 0, false },
    { "ftncn", 1, 1, 0, false },
    { "ftnsep", 1, 1, 0, false },
    { "ftnsepc", 1, 1, 0, false },
    { "header", 1, 1, 0, false },
    { "headerf", 1, 1, 0, false },
    { "headerl", 1, 1, 0, false },
    { "headerr", 1, 1, 0, false },
    { "pict", 1, 0, 0, false },
    { "printim", 1, 1, 0, false },
    { "nonshppict", 1, 1, 0, false },
    { "revtim", 1, 1, 0, false },
    { "rxe", 1, 1, 0, false },
    { "shppict", 1, 0, 0, false },
    { "stylesheet", 1, 1, 0, false },
    { "tc", 1, 1, 0, false },
    { "txe", 1, 1, 0, false },
    { "windowcaption", 1, 1, 0, false },
    { "xe", 1, 1, 0, false },
    { "NeXTHelpMarker", 1, 1, 0, false },
    { "NeXTGraphic", 1, 7, 0, false },
    { "upr", 1, 1, 0, false },
    { "ud", 1, 0, 0, false },
    // Character and paragraph properties.
    { "plain", 2, 0, 0, false },
    { "f", 2, 1, 1, false },
    { "fs", 2, 2, 24, false },
    { "b", 2, 3, 1, false },
    { "i", 2, 4, 1, false },
    { "ul", 2, 5, 1, false },
    { "uldb", 2, 6, 1, false },
    { "ulw", 2, 7, 1, false },
    { "ulth", 2, 8, 1, false },
    { "uld", 2, 9, 1, false },
    { "uldash", 2, 10, 1, false },
    { "uldashd", 2, 11, 1, false },
    { "uldashdd", 2, 12, 1, false },
    { "ulwave", 2, 13, 1, false },
    { "ulnone", 2, 5, 0, true },
    { "strike", 2, 14, 1, false },
    { "striked", 2, 15, 0, false },
    { "scaps", 2, 16, 1, false },
    { "caps", 2, 17, 1, false },
    { "v", 2, 18, 1, false },
    { "outl", 2, 19, 1, false },
    { "shad", 2, 20, 1, false },
    { "embo", 2, 21, 1, false },
    { "impr", 2, 22, 1, false },
    { "cf", 2, 23, 0, false },
    { "highlight", 2, 24, 0, false },
    { "up", 2, 25, 0, false },
    { "dn", 2, 26, 0, false },
    { "super", 2, 27, 1, true },
    { "sub", 2, 27, 2, true },
    { "nosupersub", 2, 27, 0, true },
    { "expnd", 2, 28, 0, false },
    { "expndtw", 2, 28, 0, false },
    { "lang", 2, 29, 0, false },
    { "uc", 2, 30, 1, false },
    { "pard", 2, 31, 0, false },
    { "qnatural", 2, 32, T("deft"), true },
    { "qc", 2, 32, T("cent"), true },
    { "ql", 2, 32, T("left"), true },
    { "qr", 2, 32, T("rght"), true },
    { "qj", 2, 32, T("full"), true },
    { "rtlpar", 2, 33, T("R->L"), true },
    { "ltrpar", 2, 33, T("L->R"), true },
    { "sb", 2, 34, 0, false },
    { "sa", 2, 35, 0, false },
    { "sl", 2, 36, 0, false },
    { "slmult", 2, 37, 0, false },
    { "li", 2, 38, 0, false },
    { "ri", 2, 39, 0, false },
    { "fi", 2, 40, 0, false },
    { "brdrb", 2, 44, 0, false },
    { "brdrth", 2, 45, T("THKL"), true },
    { "brdrdot", 2, 45, T("DTDL"), true },
    { "keep", 2, 46, 1, true },
    { "keepn", 2, 47, 1, true },
    { "pagebb", 2, 48, 1, true },
    { "widctlpar", 2, 49, 1, true },
    { "nowidctlpar", 2, 49, 0, true },
    { "noline", 2, 50, 1, true },
    { "hyphpar", 2, 51, 1, false },
    { "tx", 2, 41, 0, false },
    { "tqr", 2, 42, T("rght"), true },
    { "tqc", 2, 42, T("cent"), true },
    { "tqdec", 2, 42, T("decm"), true },
    { "tldot", 2, 43, T("DOTS"), true },
    { "tlhyph", 2, 43, T("HYPH"), true },
    { "tlul", 2, 43, T("UNDL"), true },
    { "tlth", 2, 43, T("THKL"), true },
    { "tleq", 2, 43, T("=   "), true },
    // Document properties.
    { "deff", 3, 52, 0, false },
    { "deflang", 3, 53, 0, false },
    { "deftab", 3, 54, 720, false },
    { "notabind", 3, 55, 1, false },
    { "paperh", 3, 56, 15840, false },
    { "paperw", 3, 57, 12240, false },
    { "margt", 3, 58, 1440, false },
    { "margl", 3, 59, 1800, false },
    { "margb", 3, 60, 1440, false },
    { "margr", 3, 61, 1800, false },
    { "gutter", 3, 62, 0, false },
    { "pgnstart", 3, 63, 1, false },
    // Picture properties.
    { "pich", 4, 64, 0, false },
    { "picw", 4, 65, 0, false },
    { "pichgoal", 4, 66, 0, false },
    { "picwgoal", 4, 67, 0, false },
    { "picscalex", 4, 68, 0, false },
    { "picscaley", 4, 69, 0, false },
    { "macpict", 4, 70, kFormatPICT, true },
    { "pngblip", 4, 70, kFormatPNG, true },
    { "jpegblip", 4, 70, kFormatJPEG, true },
    { "wmetafile", 4, 70, kFormatWMF, true },
    { "dibitmap", 4, 70, kFormatDIB, true },
    { "wbitmap", 4, 70, kFormatBitmap, true },
    { "pmmetafile", 4, 70, kFormatOS2, true },
    { "emfblip", 4, 70, kFormatEMF, true },
    // Character sets (the action is a text encoding).
    { "mac", 5, 0, 0, false },
    { "next", 5, 2817, 0, false },
    { "ansi", 5, 1280, 0, false },
    { "pc", 5, 1024, 0, false },
    { "pca", 5, 1040, 0, false },
    // Fallback font families of a font table entry.
    { "froman", 6, 20, 0, false },
    { "fswiss", 6, 21, 0, false },
    { "fmodern", 6, 22, 0, false },
    // Colour components.
    { "red", 7, 0, 0, false },
    { "green", 7, 1, 0, false },
    { "blue", 7, 2, 0, false },
    // Special keywords.
    { "bin", 8, 0, 0, false },
    { "*", 8, 2, 0, false },
    { "'", 8, 1, 0, false },
    { "u", 8, 3, 0, false },
};
// Adding or removing a keyword means updating this count as well.
static_assert(std::size(kKeywords) == 176);

// Matches the whole word with case, and returns nullptr for a word that is not in the table.
const Keyword* FindKeyword(const std::string& word)
{
    // The keys are views of the string literals in kKeywords, which live as long as the program,
    // so the map copies no text.
    static const std::unordered_map<std::string_view, const Keyword*> map = [] {
        std::unordered_map<std::string_view, const Keyword*> m;
        for (const Keyword& k : kKeywords)
            m.emplace(k.word, &k);
        return m;
    }();
    auto it = map.find(word);
    return it == map.end() ? nullptr : it->second;
}

bool IsLetter(UInt8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(UInt8 c) { return c >= '0' && c <= '9'; }
// Returns -1 for anything but a hex digit, which Parse turns into kRTFHexErr.
int HexValue(UInt8 c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first three equal the actions of \froman, \fswiss and \fmodern in the keyword table, because
// DispatchKeyword stores that action directly as the fallback family.
constexpr SInt16 kFamilyTimes = 20, kFamilyHelvetica = 21, kFamilyCourier = 22, kFamilySymbol = 23;

// NeXTSTEP bytes 0x80-0xFF as Mac OS Roman.
const UInt8 kNextToRoman[128] = {
    0xCA,
    0xCB,
    0xE7,
    0xE5,
    0xCC,
    0x80,
    0x81,
    0x82,
    0xE9,
    0x83,
    0xE6,
    0xE8,
    0xED,
    0xEA,
    0xEB,
    0xEC,
    0x3F,
    0x84,
    0xF1,
    0xEE,
    0xEF,
    0xCD,
    0x85,
    0xF4,
    0xF2,
    0xF3,
    0x86,
    0x3F,
    0x3F,
    0xB5,
    0x2A,
    0xD6,
    0xA9,
    0xC1,
    0xA2,
    0xA3,
    0xDA,
    0xB4,
    0xC4,
    0xA4,
    0x3F,
    0xD5,
    0xD2,
    0xC7,
    0xDC,
    0xDD,
    0x3F,
    0x3F,
    0xA8,
    0xD0,
    0xA0,
    0xE0,
    0xE1,
    0x7C,
    0xA6,
    0xA5,
    0xE2,
    0xE3,
    0xD3,
    0xC8,
    0xC9,
    0xE4,
    0xC2,
    0xC0,
    0x31,
    0x60,
    0xAB,
    0xF6,
    0xF7,
    0xF8,
    0xF9,
    0xFA,
    0xAC,
    0x32,
    0xFB,
    0xFC,
    0x33,
    0xFD,
    0xFE,
    0xFF,
    0xD1,
    0xB1,
    0x3F,
    0x3F,
    0x3F,
    0x88,
    0x87,
    0x89,
    0x8B,
    0x8A,
    0x8C,
    0x8D,
    0x8F,
    0x8E,
    0x90,
    0x91,
    0x93,
    0xAE,
    0x92,
    0xBB,
    0x94,
    0x95,
    0x3F,
    0x96,
    0x3F,
    0xAF,
    0xCE,
    0xBC,
    0x98,
    0x97,
    0x99,
    0x9B,
    0x9A,
    0xBE,
    0x9D,
    0x9C,
    0x9E,
    0xF5,
    0x9F,
    0x3F,
    0x3F,
    0xBF,
    0xCF,
    0xA7,
    0x3F,
    0xD8,
    0x3F,
    0x3F,
};

// Converts through Unicode: byte to code unit, then code unit to Mac OS Roman. The characters in
// the switch have no Mac OS Roman form, so a plain look-alike replaces them; 0xB2, a superscript
// two, becomes '2'.
UInt8 AnsiToRoman(UInt8 c)
{
    switch (c) {
    case 0xA6:
        return '|';
    case 0xAD:
        return '-';
    case 0xB2:
        return '2';
    case 0xB3:
        return '3';
    case 0xB9:
        return '1';
    case 0xD7:
        return '*';
    case 0xFD:
        return 'y';
    default:
        break;
    }
    static const uint16_t* table = qb::text::ByteToUnicodeTable(1280);
    // 0xFFFF marks a byte without a character. It gives '?', so the text keeps its length.
    if (!table || table[c] == 0xFFFF)
        return '?';
    int r = qb::text::UnicodeToRomanByte(table[c]);
    return r < 0 ? UInt8('?') : UInt8(r);
}

// One unit gives exactly one byte, with '?' for a character that Mac OS Roman lacks.
UInt8 UnitToRoman(UInt16 unit)
{
    int r = qb::text::UnicodeToRomanByte(unit);
    return r < 0 ? UInt8('?') : UInt8(r);
}

// Writes the high byte first whatever the byte order of the machine: 0x01020304 becomes 01 02 03
// 04. The cast to unsigned keeps the shifts well defined for negative values.
void PutBe32(UInt8* p, SInt32 v)
{
    p[0] = UInt8(UInt32(v) >> 24);
    p[1] = UInt8(UInt32(v) >> 16);
    p[2] = UInt8(UInt32(v) >> 8);
    p[3] = UInt8(v);
}

// A picture from image data through a graphics importer of the given type.
Handle ImportPicture(OSType subtype, Handle data, const FSSpec* file)
{
    ComponentInstance ci = nullptr;
    if (OpenADefaultComponent(GraphicsImporterComponentType, subtype, &ci) != noErr || !ci)
        ThrowRTFError(kRTFImportErr);
    // A file takes precedence: when one is given, data is not looked at.
    short setSelect = file ? kGraphicsImportSetDataFileSelect : kGraphicsImportSetDataHandleSelect;
    // Both calls are checked before any data is set, and the component is closed by hand before
    // throwing because nothing else would release it.
    if (!ComponentFunctionImplemented(ci, setSelect)
        || !ComponentFunctionImplemented(ci, kGraphicsImportGetAsPictureSelect)) {
        CloseComponent(ci);
        ThrowRTFError(kRTFImportErr);
    }
    ComponentResult r = file ? GraphicsImportSetDataFile(ci, file) : GraphicsImportSetDataHandle(ci, data);
    PicHandle picture = nullptr;
    if (r == noErr)
        r = GraphicsImportGetAsPicture(ci, &picture);
    // Closed ahead of the result check, so success and failure both release the component.
    CloseComponent(ci);
    // An importer that reports success but yields no picture is still an error, reported as
    // kRTFImportErr.
    if (r != noErr || !picture)
        ThrowRTFError(r != noErr ? SInt32(r) : SInt32(kRTFImportErr));
    // The picture now belongs to the caller; the data handle was the caller's throughout.
    return reinterpret_cast<Handle>(picture);
}

// One plain name inside the folder: no separator, no parent, nothing hidden.
bool IsPlainFileName(const std::string& name)
{
    // A double dot is refused anywhere in the name, so "a..tiff" fails as well as "..". A zero
    // byte would end the path early in calls that take C strings.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos
        && name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

RTFReader::RTFReader(SteInstance* inst)
    : inst_(inst)
{
    FindKeyword(""); // builds the keyword map once
}

// Reads to the end of the stream and then stores the page record. The order of the tests matters:
// raw bytes come before all syntax, and backslashes and braces come before hex digits, so that
// control words can still appear inside picture data.
void RTFReader::Parse(RTFInputStream& in)
{
    while (!in.AtEnd()) {
        UInt8 c = in.GetChar();
        // The bytes counted by \bin may look like braces, backslashes or line ends and must be
        // passed on untouched.
        if (mode_ == kRaw) {
            PutChar(c);
            continue;
        }
        // Bare line ends in the source are layout and carry no text. One after a backslash is read
        // by ReadControlWord instead and becomes a paragraph end.
        if (c == '\r' || c == '\n')
            continue;
        if (c == '\\') {
            ReadControlWord(in);
            continue;
        }
        if (c == '{' || c == '}') {
            uSkip_ = 0;
            if (c == '{')
                PushGroup();
            else
                PopGroup();
            continue;
        }
        // kHexByte covers the two digits after \' and then returns to normal, while kHexData goes
        // on pairing digits. Line ends were dropped above; any other byte that is no hex digit
        // raises an error.
        if (mode_ == kHexByte || mode_ == kHexData) {
            int v = HexValue(c);
            if (v < 0)
                ThrowRTFError(kRTFHexErr);
            // Two shifts of four bits push out whatever was there before, so hexValue_ needs no
            // reset: '4' and then '1' leave 0x41.
            hexValue_ = UInt8(hexValue_ << 4 | v);
            if (++hexDigits_ == 2) {
                hexDigits_ = 0;
                UInt8 byte = hexValue_;
                if (mode_ == kHexByte)
                    mode_ = kNormal;
                PutChar(byte);
            }
            continue;
        }
        PutChar(c);
    }
    // A group left open is an error, just as PopGroup refuses a closing brace too many.
    if (!stack_.empty())
        ThrowRTFError(kRTFGroupErr);
    // Eight big-endian values of 4 bytes each make up the 32 bytes. The first seven are lengths
    // and are converted from twips.
    UInt8 page[32];
    for (int i = 0; i < 7; ++i)
        PutBe32(page + i * 4, TwipsToFixed(page_[i]));
    // The first page number is a count, not a length, so it is stored unconverted.
    PutBe32(page + 28, page_[7]);
    // Stored as paper width, paper height, left, top, right, bottom, gutter, first page.
    ThrowRTFError(SteSetProperty(FourCC("Info"), SInt32(FourCC("Page")), 32, page, inst_));
}

// Parse does not flush at its end, so without this call the text since the last flush would be
// lost.
void RTFReader::Finish() { FlushText(); }

// Called just after a backslash. Reads either one symbol, or letters with an optional signed
// number and one optional space, then dispatches the result.
void RTFReader::ReadControlWord(RTFInputStream& in)
{
    if (in.AtEnd())
        ThrowRTFError(kRTFEndOfDataErr);
    UInt8 c = in.GetChar();
    // A symbol such as \{, \' or \* is a single character without a number, and a space after it
    // is ordinary text.
    if (!IsLetter(c)) {
        DispatchKeyword(std::string(1, char(c)), 0, false);
        return;
    }
    std::string word(1, char(c));
    bool ended = false;
    while (true) {
        // Data may end within a word, which is then dispatched as it stands; only a lone backslash
        // or a trailing minus sign is an error.
        if (in.AtEnd()) {
            ended = true;
            break;
        }
        c = in.GetChar();
        if (!IsLetter(c))
            break;
        word += char(c);
        // The longest accepted word has 29 letters; the thirtieth raises the error.
        if (word.size() > 29)
            ThrowRTFError(kRTFWordTooLongErr);
    }
    bool negative = false, hasParam = false;
    SInt64 param = 0;
    // A minus sign without digits leaves hasParam false, so the table's default applies.
    if (!ended && c == '-') {
        if (in.AtEnd())
            ThrowRTFError(kRTFEndOfDataErr);
        negative = true;
        c = in.GetChar();
    }
    while (!ended && IsDigit(c)) {
        hasParam = true;
        // Clamped so that long digit strings stay within the 32-bit range.
        param = std::min<SInt64>(param * 10 + (c - '0'), kMaxSInt32);
        if (in.AtEnd()) {
            ended = true;
            break;
        }
        c = in.GetChar();
    }
    // One space after a control word belongs to it and is swallowed. Anything else is put back to
    // be read again: in \b{ the brace must still open a group. At the end of the data nothing
    // extra was read, so nothing goes back.
    if (!ended && c != ' ')
        in.Unget();
    // The digits were clamped to kMaxSInt32, so the negated value fits 32 bits too.
    DispatchKeyword(word, SInt32(negative ? -param : param), hasParam);
}

// Carries out one control word. Unknown words are ignored, unless \* came just before: then the
// rest of the group is skipped, until PopGroup restores the outer destination.
void RTFReader::DispatchKeyword(const std::string& word, SInt32 param, bool hasParam)
{
    const Keyword* k = FindKeyword(word);
    if (!k) {
        if (star_)
            destination_ = kSkip;
        star_ = false;
        return;
    }
    // The mark made by \* concerns just the next word, so a known word clears it before anything
    // else happens.
    star_ = false;
    if (k->useDefault || !hasParam)
        param = k->def;
    if (uSkip_ > 0 && !(k->cls == 8 && (k->action == 0 || k->action == 1))) {
        --uSkip_;
        return;
    }
    switch (k->cls) {
    case 0: {
        // The action is already a Mac OS Roman byte. Charset 0 keeps InsertChar from translating
        // it a second time, and the restorer brings back the document's charset when the block
        // ends.
        SavedValueRestorer keepCharset(charset_);
        charset_ = 0;
        PutChar(UInt8(k->action));
        break;
    }
    case 1:
        BeginDestination(k->action, param);
        break;
    case 2:
        DoProperty(k->action, param);
        // Marks the state as changed without calling the engine, so several words in a row, as in
        // \b\i\fs24, cost one update at the next character.
        propertiesChanged_ = true;
        break;
    case 3:
        DoDocumentProperty(k->action, param);
        break;
    case 4:
        if (destination_ == kPicture)
            DoPictureProperty(k->action, param);
        break;
    case 5:
        // The charset is not part of the saved group state, so it stays in force after the group
        // closes.
        charset_ = TextEncoding(k->action);
        break;
    case 6:
        if (destination_ == kFontTable)
            fallbackFamily_ = SInt16(k->action);
        break;
    case 7:
        // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes 32896. A
        // component without a number is ignored.
        if (destination_ == kColorTable && hasParam) {
            // Components run 0-255, 255 being full intensity.
            SInt32 v = std::clamp<SInt32>(param, 0, 255) * 257;
            (k->action == 0 ? red_ : k->action == 1 ? green_ : blue_) = v;
        }
        break;
    case 8:
        // Skipped groups still obey \bin, since its raw bytes must be counted past and may contain
        // braces.
        if (destination_ == kSkip && k->action != 0)
            break;
        switch (k->action) {
        case 0:
            // A count of 0 or less reads no raw bytes.
            if (param > 0) {
                // PutChar counts this down and leaves raw mode with the last byte.
                rawCount_ = param;
                mode_ = kRaw;
            }
            break;
        case 1:
            mode_ = kHexByte;
            hexDigits_ = 0;
            break;
        case 2:
            star_ = true;
            break;
        case 3:
            // RTF writes code units above 32767 as negative numbers; the cast brings them back, so
            // -3913 becomes 61623.
            PutUnicode(UInt16(param));
            // Set after PutUnicode, because outside the main text that call ends in PutChar, which
            // would otherwise take the character itself for a fallback and drop it.
            uSkip_ = ucCount_;
            break;
        default:
            ThrowRTFError(kRTFKeywordClassErr);
        }
        break;
    default:
        ThrowRTFError(kRTFKeywordClassErr);
    }
}

// The new group inherits formatting and destination, so a group inside a skipped one is skipped
// too, but it starts in normal mode even when the outer group was reading hex digits.
void RTFReader::PushGroup()
{
    // Limits how far nested input can make the stack grow.
    if (stack_.size() >= size_t(kRTFMaxGroupDepth))
        ThrowRTFError(kRTFGroupErr);
    stack_.push_back(Saved { chars_, ucCount_, para_, destination_, mode_ });
    mode_ = kNormal;
}

// Finishes the destination if this group began one, then restores what PushGroup saved.
void RTFReader::PopGroup()
{
    if (stack_.empty())
        ThrowRTFError(kRTFGroupErr);
    bool attachment = false;
    // A group nested inside a picture or font table has the same destination as its parent, so
    // closing it does not end the destination. This has to run before the restore, as
    // EndDestination works on the current destination_.
    if (destination_ != stack_.back().destination) {
        attachment = destination_ == kAttachment;
        EndDestination();
    }
    Saved s = stack_.back();
    stack_.pop_back();
    chars_ = s.chars;
    ucCount_ = s.ucCount;
    para_ = s.para;
    destination_ = s.destination;
    mode_ = s.mode;
    // The attachment character after an attachment group belongs to it.
    if (attachment)
        destination_ = kSkip;
    // The engine still holds the inner group's attributes, so the restored ones must be applied
    // before more text goes in.
    propertiesChanged_ = true;
}

// Starts collecting for a new destination and clears what an earlier one left behind. Within a
// skipped group nothing can start.
void RTFReader::BeginDestination(int action, SInt32 param)
{
    if (destination_ == kSkip)
        return;
    switch (action) {
    case 0:
        // Text read so far is inserted first, so that the picture lands after it.
        FlushText();
        data_.clear();
        destination_ = kPicture;
        mode_ = kHexData;
        hexDigits_ = 0;
        picFormat_ = 0;
        picW_ = picH_ = 0;
        // -1 means that no goal size was given, which EndPicture tells apart from a goal of 0.
        goalW_ = goalH_ = -1;
        // Scales are percentages, so 100 leaves the size unchanged.
        scaleX_ = scaleY_ = 100;
        break;
    case 2:
        FlushText();
        destination_ = kFontTable;
        name_.clear();
        break;
    case 3:
        destination_ = kColorTable;
        break;
    case 4:
        destination_ = kInfo;
        break;
    case 5:
        // Words like \title count just inside \info; elsewhere their contents are skipped and do
        // not end up in the text.
        if (destination_ != kInfo) {
            destination_ = kSkip;
            break;
        }
        // The parameter is the property tag from the def column of the keyword table.
        infoTag_ = OSType(param);
        data_.clear();
        destination_ = kInfoItem;
        break;
    case 6:
        destination_ = kPrintRecord;
        mode_ = kHexData;
        hexDigits_ = 0;
        data_.clear();
        break;
    case 7:
        FlushText();
        destination_ = kAttachment;
        name_.clear();
        break;
    default:
        destination_ = kSkip;
        break;
    }
}

// Called by PopGroup while the collected data and destination_ are still in place, to turn that
// data into a picture, a font or a document property.
void RTFReader::EndDestination()
{
    switch (destination_) {
    case kPicture:
        EndPicture();
        break;
    case kFontTable:
        // An unterminated last entry still counts.
        if (fontBeingDefined_ >= 0)
            ResolveFont();
        name_.clear();
        // \deff normally precedes the font table, so up to here defaultFont_ is the document's own
        // font number; now it can become a font family for \plain to use.
        defaultFont_ = MappedFont(defaultFont_);
        break;
    case kInfoItem:
        // The collected bytes are stored as they came, without charset translation or a
        // terminator.
        ThrowRTFError(
            SteSetProperty(FourCC("Info"), SInt32(infoTag_), SInt32(data_.size()), data_.data(), inst_));
        break;
    case kPrintRecord:
        ThrowRTFError(SteSetProperty(
            FourCC("Info"), SInt32(FourCC("PRec")), SInt32(data_.size()), data_.data(), inst_));
        break;
    case kAttachment:
        EndAttachment();
        break;
    default:
        break;
    }
}

// Takes over the picture handle and disposes of it if the insertion fails. The optional name is
// attached to the inserted object.
void RTFReader::InsertPicture(Handle picture, SInt32 height, SInt32 width, const std::string* name)
{
    // A Point holds the vertical value first and has 16 bits for each, so larger sizes are cut to
    // 32767.
    Point size { SInt16(std::clamp<SInt32>(height, 0, kMaxSInt16)),
        SInt16(std::clamp<SInt32>(width, 0, kMaxSInt16)) };
    OSErr err = SteInsertObject(FourCC("PICT"), picture, size, inst_);
    if (err != noErr) {
        DisposeHandle(picture);
        ThrowRTFError(err);
    }
    if (name) {
        SInt32 start = 0, end = 0;
        SteGetSelection(&start, &end, inst_);
        SteObject* object = nullptr;
        // The selection now stands just after the new object, which is therefore looked up one
        // position earlier.
        if (start > 0 && SteFindObjectAt(start - 1, &object, inst_) == noErr && object)
            ThrowRTFError(SteObjSetProperty(
                object, FourCC("OEDE"), SInt32(FourCC("pnam")), SInt32(name->size()), name->data()));
    }
}

// Builds a picture from the collected bytes: a PICT is copied directly, PNG and JPEG go through an
// importer. Other formats leave picture null and insert nothing.
void RTFReader::EndPicture()
{
    Handle picture = nullptr;
    if (picFormat_ == kFormatPICT) {
        picture = NewHandle(Size(data_.size()));
        if (!picture)
            ThrowRTFError(memFullErr);
        if (!data_.empty())
            std::memcpy(*picture, data_.data(), data_.size());
    } else if (picFormat_ == kFormatPNG || picFormat_ == kFormatJPEG) {
        Handle data = NewHandle(Size(data_.size()));
        if (!data)
            ThrowRTFError(memFullErr);
        if (!data_.empty())
            std::memcpy(*data, data_.data(), data_.size());
        // The importer throws on failure, and the data handle has to be released on that path as
        // well.
        try {
            picture
                = ImportPicture(picFormat_ == kFormatPNG ? FourCC("PNGf") : FourCC("JPEG"), data, nullptr);
        } catch (...) {
            DisposeHandle(data);
            throw;
        }
        DisposeHandle(data);
    }
    data_.clear();
    if (!picture)
        return;
    // Goal sizes are in twips; \picw and \pich are pixels of a PICT, in whatever order they came.
    SInt32 width = goalW_ >= 0 ? goalW_ / 20 : (picFormat_ == kFormatPICT ? picW_ : 0);
    // A goal of 1440 twips gives 72 points. Without a goal a PICT uses its own size and the
    // imported formats pass 0.
    SInt32 height = goalH_ >= 0 ? goalH_ / 20 : (picFormat_ == kFormatPICT ? picH_ : 0);
    // Applies a percentage and rounds halves up: 75 at 50% is (7500 + 100) / 200 = 38. The 64-bit
    // product leaves room for large sizes and scales.
    auto scaled = [](SInt32 v, SInt32 scale) { return SInt32((SInt64(v) * scale * 2 + 100) / 200); };
    InsertPicture(picture, scaled(height, scaleY_), scaled(width, scaleX_), nullptr);
}

// Inserts a TIFF file from the document's folder as a picture. With no folder, an unsuitable name
// or no such file, the attachment is left out without an error.
void RTFReader::EndAttachment()
{
    std::string name = name_;
    name_.clear();
    // The shortest usable input has 7 bytes: "a.tiff" and the one byte after it that is removed
    // below.
    if (!folder_ || name.size() <= 6)
        return;
    // The last byte collected is the separator after the file name, as in "a.tiff ".
    name.pop_back();
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".tiff") != 0)
        return;
    std::string fileName = qb::text::RomanToUTF8(name);
    if (!IsPlainFileName(fileName))
        return;
    std::string path = *folder_ + "/" + fileName;
    // Tests that the file can be opened, because ImportPicture would throw and end the whole
    // reading over a missing file.
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
        return;
    probe.close();
    FSSpec spec;
    if (qb::files::MakeFSSpec(path, spec) != noErr)
        return;
    Handle picture = ImportPicture(FourCC("TIFF"), nullptr, &spec);
    // No size is known here, so 0 is passed for both sides. The recorded name is the Mac OS Roman
    // one, not the UTF-8 file name.
    InsertPicture(picture, 0, 0, &name);
}

// Takes characters from plain text, hex pairs, raw data and special keywords alike, and hands each
// to the current destination. Destinations without a case here drop it.
void RTFReader::PutChar(UInt8 c)
{
    if (mode_ == kRaw) {
        // The count includes the current byte: with \bin3 the third byte brings it to 0 and ends
        // raw mode, yet is itself still delivered below.
        if (--rawCount_ <= 0)
            mode_ = kNormal;
    } else if (uSkip_ > 0) {
        --uSkip_;
        return;
    }
    switch (destination_) {
    case kText:
        InsertChar(c);
        break;
    case kPicture:
    case kInfoItem:
    case kPrintRecord:
        data_.push_back(c);
        break;
    case kFontTable:
        // A semicolon ends one font entry. For \f0\fswiss Helvetica; the number 0, the fallback 21
        // and the name are all known at this point.
        if (c == ';') {
            ResolveFont();
            name_.clear();
            // Keeps one entry's family hint from carrying over to the next.
            fallbackFamily_ = 1;
        } else if (name_.size() < 255)
            name_ += char(c);
        break;
    case kColorTable:
        // Each semicolon adds a colour, even with no components before it. A table that starts
        // with a bare semicolon thus gets black as entry 0, and \cf1 refers to the first colour
        // written out.
        if (c == ';') {
            colors_.push_back(RGBColor { UInt16(red_), UInt16(green_), UInt16(blue_) });
            red_ = green_ = blue_ = 0;
        }
        break;
    case kAttachment:
        if (name_.size() < 255)
            name_ += char(c);
        break;
    default:
        break;
    }
}

// Main text takes the unit as it is, without going through Mac OS Roman.
void RTFReader::PutUnicode(UInt16 unit)
{
    if (destination_ == kText) {
        InsertUnicode(unit);
        return;
    }
    // Other destinations hold 8-bit bytes: the character as Mac OS Roman.
    SavedValueRestorer keepCharset(charset_);
    charset_ = 0;
    PutChar(UnitToRoman(unit));
}

// Adds one byte to the 8-bit buffer after converting it to Mac OS Roman where the charset calls
// for it.
void RTFReader::InsertChar(UInt8 c)
{
    // ASCII needs no conversion, and bytes in the kFamilySymbol font keep their codes, since they
    // select that font's own symbols.
    if (c >= 128 && chars_.font != kFamilySymbol) {
        if (charset_ == 1280)
            c = AnsiToRoman(c);
        else if (charset_ == 2817)
            c = kNextToRoman[c - 128];
    }
    if (propertiesChanged_) {
        // The waiting text belongs to the old formatting and must go in before the new attributes
        // are set.
        FlushText();
        ApplyProperties();
        propertiesChanged_ = false;
    }
    // At most one of the two buffers holds text at a time, which is what keeps 8-bit and Unicode
    // text in document order.
    if (!text16_.empty())
        FlushText();
    text8_ += char(c);
    if (text8_.size() >= 256)
        FlushText();
}

// The counterpart of InsertChar for UTF-16 units, with the same order: flush, apply, then empty
// the other buffer.
void RTFReader::InsertUnicode(UInt16 unit)
{
    if (propertiesChanged_) {
        FlushText();
        ApplyProperties();
        propertiesChanged_ = false;
    }
    if (!text8_.empty())
        FlushText();
    text16_ += char16_t(unit);
    if (text16_.size() >= 256)
        FlushText();
}

// Inserts whichever buffer holds text at the current selection; with both empty it does nothing.
void RTFReader::FlushText()
{
    SInt32 start = 0, end = 0;
    if (!text8_.empty()) {
        std::string t;
        // Emptied before the insertion, so a throw does not leave text behind to be inserted
        // again.
        t.swap(text8_);
        SteGetSelection(&start, &end, inst_);
        ThrowRTFError(SteInsertFlavors(
            start, end, t.data(), SInt32(t.size()), kSteEncodingMultiRun, 2, 0, nullptr, nullptr, inst_));
    }
    if (!text16_.empty()) {
        std::u16string t;
        t.swap(text16_);
        std::vector<uint8_t> bytes = qb::text::UTF16ToBigEndian(t);
        SteGetSelection(&start, &end, inst_);
        ThrowRTFError(SteInsertFlavors(start, end, bytes.data(), SInt32(bytes.size()), kSteEncodingUnicode, 2,
            0, nullptr, nullptr, inst_));
    }
}

// Hands the engine the complete character and paragraph state, not just the differences, so it
// needs no record of what was set before.
void RTFReader::ApplyProperties()
{
    const CharState& s = chars_;
    Fixed size = s.size;
    Fixed shift = s.shift;
    if (s.superSub) {
        SInt32 points = size >> 16;
        size = Fixed(((points * 3 + 2) / 5) << 16);
        shift = s.superSub == 1 ? Fixed(((points * 2 + 2) / 5) << 16) : Fixed(-(((points + 2) / 5) << 16));
    }
    SteLeadingValue leading { para_.leadingMode, para_.leading };
    size_t langLength = strnlen(s.language, kRTFLocaleSize - 1);
    // Each entry points into the reader's state or at a local above, and its size must agree with
    // the type of that value.
    struct Item {
        OSType tag;
        const void* value;
        SInt32 size;
    } items[] = {
        { FourCC("font"), &s.font, 2 },
        { FourCC("ptsz"), &size, 4 },
        { FourCC("bold"), &s.bold, 1 },
        { FourCC("ital"), &s.italic, 1 },
        { FourCC("undl"), &s.underline, 1 },
        { FourCC("unds"), &s.underlineKind, 4 },
        { FourCC("strk"), &s.strike, 1 },
        { FourCC("outl"), &s.outline, 1 },
        { FourCC("shad"), &s.shadow, 1 },
        { FourCC("dstr"), &s.doubleStrike, 1 },
        { FourCC("smcp"), &s.smallCaps, 1 },
        { FourCC("alcp"), &s.allCaps, 1 },
        { FourCC("hidn"), &s.hidden, 1 },
        { FourCC("embo"), &s.embossed, 1 },
        { FourCC("engr"), &s.engraved, 1 },
        { FourCC("colr"), &s.color, 6 },
        { FourCC("pbcl"), &s.background, 6 },
        { FourCC("pptm"), &s.backgroundMode, 2 },
        { FourCC("xshf"), &shift, 4 },
        { FourCC("pexp"), &s.extended, 1 },
        { FourCC("cond"), &s.condensed, 1 },
        { FourCC("lang"), s.language, SInt32(langLength) },
        { FourCC("pjst"), &para_.justification, 4 },
        { FourCC("LDIR"), &para_.direction, 4 },
        { FourCC("spbe"), &para_.spaceBefore, 4 },
        { FourCC("spaf"), &para_.spaceAfter, 4 },
        { FourCC("ledg"), &leading, 8 },
        { FourCC("lein"), &para_.left, 4 },
        { FourCC("riin"), &para_.right, 4 },
        { FourCC("fidt"), &para_.first, 4 },
        { FourCC("keep"), &para_.keep, 1 },
        { FourCC("kepn"), &para_.keepNext, 1 },
        { FourCC("pbrb"), &para_.breakBefore, 1 },
        { FourCC("wido"), &para_.widow, 1 },
        { FourCC("wdov"), &para_.widowGiven, 1 },
        { FourCC("!ln#"), &para_.noLines, 1 },
        { FourCC("!hyp"), &para_.noHyphens, 1 },
        { FourCC("tabs"), &para_.tabs, 244 },
        { FourCC("BBRD"), &para_.border, 4 },
    };
    OSType tags[std::size(items)];
    const void* values[std::size(items)];
    SInt32 sizes[std::size(items)];
    // Counts the entries really passed, which can be one fewer than the table holds.
    SInt32 n = 0;
    for (const Item& i : items) {
        // The engine has no empty locale: no language leaves the one in place.
        if (i.tag == FourCC("lang") && i.size == 0)
            continue;
        tags[n] = i.tag;
        values[n] = i.value;
        sizes[n] = i.size;
        ++n;
    }
    // Turns undo off for the attribute change; the restorer sets the feature back on leaving.
    FeatureFlagRestorer noUndo(inst_, kSteFeatureUndo, 0);
    SInt32 start = 0, end = 0;
    SteGetSelection(&start, &end, inst_);
    OSErr err = SteSetAttributes(start, end, n, tags, values, sizes, inst_);
    if (err == noErr && langLength == 0 && start == end) {
        // No language: the "lang" tag cannot name none, the typing style can.
        SteStyle none;
        none.locale = nullptr;
        err = SteSetTypingStyle(kSteModeLocale, &none, inst_);
    }
    ThrowRTFError(err);
}

void RTFReader::ResetCharacterState(SInt16 font, SInt32 lang)
{
    chars_ = CharState {};
    chars_.font = font;
    LocaleFromRTFLang(lang, chars_.language);
}

// Translates a document's font number to a font family. A number missing from the table is
// returned as it is, cut to 16 bits.
SInt16 RTFReader::MappedFont(SInt32 number) const
{
    for (const auto& [n, family] : fontMap_)
        if (n == number)
            return family;
    return SInt16(number);
}

// Records one formatting word in the character or paragraph state. The engine sees the result
// later, through ApplyProperties.
void RTFReader::DoProperty(int action, SInt32 param)
{
    CharState& s = chars_;
    ParaState& p = para_;
    static const char kUnderlineKinds[][5]
        = { "deft", "dubl", "word", "thck", ".   ", "-   ", ".-  ", "..- ", "wave" };
    switch (action) {
    case 0:
        ResetCharacterState(SInt16(defaultFont_), defaultLang_);
        break;
    case 1:
        // Inside the font table \f announces the number of the entry being defined; elsewhere it
        // selects a font.
        if (destination_ == kFontTable)
            fontBeingDefined_ = param;
        else
            s.font = MappedFont(param);
        break;
    case 2:
        // \fs counts half points, and shifting by 15 instead of 16 halves the value: 24 becomes
        // 12.0. The clamp keeps the shift within 32 bits.
        s.size = Fixed(std::clamp<SInt32>(param, 0, 65534) << 15);
        break;
    case 3:
        s.bold = param != 0;
        break;
    case 4:
        s.italic = param != 0;
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        s.underline = param != 0;
        s.underlineKind = FourCC(kUnderlineKinds[action - 5]);
        break;
    case 14:
        s.strike = param != 0;
        break;
    case 15:
        s.doubleStrike = param != 0;
        break;
    case 16:
        s.smallCaps = param != 0;
        break;
    case 17:
        s.allCaps = param != 0;
        break;
    case 18:
        s.hidden = param != 0;
        break;
    case 19:
        s.outline = param != 0;
        break;
    case 20:
        s.shadow = param != 0;
        break;
    case 21:
        s.embossed = param != 0;
        break;
    case 22:
        s.engraved = param != 0;
        break;
    case 23:
        // An index outside the table leaves the previous colour in place.
        if (param >= 0 && size_t(param) < colors_.size())
            s.color = colors_[size_t(param)];
        break;
    case 24:
        // Ignored when negative or beyond the table, like \cf.
        if (param >= 0 && size_t(param) < colors_.size()) {
            const RGBColor& c = colors_[size_t(param)];
            s.background = c;
            // Index 0 with a black entry, as an empty first colour gives, sets mode 1; black at
            // another index counts as a real colour.
            s.backgroundMode = (param == 0 && c.red == 0 && c.green == 0 && c.blue == 0) ? 1 : 0;
        }
        break;
    case 25:
        s.shift = Fixed(std::clamp<SInt32>(param, -65534, 65534) << 15);
        break;
    case 26:
        s.shift = Fixed(-(std::clamp<SInt32>(param, -65534, 65534) << 15));
        break;
    case 27:
        s.superSub = UInt8(param);
        break;
    case 28:
        // Just the sign of the amount is kept; 0 turns both flags off.
        s.condensed = param < 0;
        s.extended = param > 0;
        break;
    case 29:
        LocaleFromRTFLang(param, s.language);
        break;
    case 30:
        ucCount_ = std::max<SInt32>(param, 0);
        break;
    case 31:
        p = ParaState {};
        break;
    case 32:
        p.justification = OSType(param);
        break;
    case 33:
        p.direction = OSType(param);
        break;
    case 34:
        p.spaceBefore = TwipsToFixed(param);
        break;
    case 35:
        p.spaceAfter = TwipsToFixed(param);
        break;
    case 36:
        // A positive value and a negative one select different modes, the negative one storing its
        // absolute value. 0 changes nothing.
        if (param > 0) {
            p.leadingMode = FourCC("atle");
            p.leading = TwipsToFixed(param);
        } else if (param < 0) {
            p.leadingMode = FourCC("abso");
            // The lowest 32-bit integer has no positive counterpart, so it is raised by one before
            // the sign is flipped.
            p.leading = TwipsToFixed(-std::max<SInt32>(param, -kMaxSInt32));
        }
        break;
    case 37:
        // Reads \sl as a multiple of a 12-point line and stores what exceeds one line: a leading
        // of 24.0 becomes 24 / 12 - 1 = 1.0 and 12.0 becomes 0. It depends on \sl having come
        // first.
        if (param == 1) {
            p.leadingMode = FourCC("rele");
            SInt64 v = SInt64(p.leading) / 12 - 0x10000;
            p.leading = Fixed(std::max<SInt64>(v, 0));
        }
        break;
    case 38:
        p.left = TwipsToFixed(param);
        break;
    case 39:
        p.right = TwipsToFixed(param);
        break;
    case 40:
        p.first = TwipsToFixed(param);
        break;
    case 41:
        // Alignment and leader words precede \tx and gather in pendingTab_, which \tx completes.
        // Stops beyond kSteMaxTabs are dropped.
        if (p.tabs.count < kSteMaxTabs) {
            pendingTab_.position = TwipsToFixed(param);
            p.tabs.stops[p.tabs.count++] = pendingTab_;
        }
        // Reset even when the stop was dropped, so that its alignment and leader do not pass to
        // the next one.
        pendingTab_.alignment = FourCC("left");
        pendingTab_.leader = FourCC("NONE");
        break;
    case 42:
        pendingTab_.alignment = OSType(param);
        break;
    case 43:
        pendingTab_.leader = OSType(param);
        break;
    case 44:
        p.border = FourCC("SLDL");
        break;
    case 45:
        // A style word refines a border that \brdrb has already started; without one it has no
        // effect.
        if (p.border == FourCC("SLDL"))
            p.border = OSType(param);
        break;
    case 46:
        p.keep = param != 0;
        break;
    case 47:
        p.keepNext = param != 0;
        break;
    case 48:
        p.breakBefore = param != 0;
        break;
    case 49:
        p.widow = param != 0;
        // Notes that the document set widow control itself, whichever way.
        p.widowGiven = 1;
        break;
    case 50:
        p.noLines = param != 0;
        break;
    case 51:
        // Stored inverted: \hyphpar0 turns noHyphens on.
        p.noHyphens = param == 0;
        break;
    default:
        break;
    }
}

// Tab settings go straight to the engine, while the page values wait in page_ until Parse stores
// them. The indices follow the layout of that record: width, height, left, top, right, bottom,
// gutter, first page.
void RTFReader::DoDocumentProperty(int action, SInt32 param)
{
    switch (action) {
    case 52:
        defaultFont_ = param;
        break;
    case 53:
        defaultLang_ = param;
        break;
    case 54:
        SteSetDefaultTabWidth(TwipsToFixed(param), inst_);
        break;
    case 55:
        SteFeatureFlag(kSteFeatureNoHangingTab, param != 0 ? 1 : 0, inst_);
        break;
    case 56:
        page_[1] = param;
        break;
    case 57:
        page_[0] = param;
        break;
    case 58:
        page_[3] = param;
        break;
    case 59:
        page_[2] = param;
        break;
    case 60:
        page_[5] = param;
        break;
    case 61:
        page_[4] = param;
        break;
    case 62:
        page_[6] = param;
        break;
    case 63:
        page_[7] = param;
        break;
    default:
        break;
    }
}

// Stores the values alone; EndPicture reads them when the group closes, so the words may come in
// any order.
void RTFReader::DoPictureProperty(int action, SInt32 param)
{
    switch (action) {
    case 64:
        picH_ = param;
        break;
    case 65:
        picW_ = param;
        break;
    case 66:
        // Raised to at least 0, since a negative goal would be taken for one that was not given.
        goalH_ = std::max<SInt32>(param, 0);
        break;
    case 67:
        goalW_ = std::max<SInt32>(param, 0);
        break;
    case 68:
        scaleX_ = std::clamp<SInt32>(param, 0, 100000);
        break;
    case 69:
        scaleY_ = std::clamp<SInt32>(param, 0, 100000);
        break;
    case 70:
        picFormat_ = int(param);
        break;
    default:
        break;
    }
}

// Finds a family for the collected font name and files it under the number from \f. It tries the
// family name, then the full name of a face, then the fallback.
void RTFReader::ResolveFont()
{
    std::string name = name_;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    Str255 p = {};
    // A Pascal string: the length comes first, in one byte, which limits the name to 255
    // characters.
    p[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(p + 1, name.data(), p[0]);
    SInt16 family = 0;
    if (!name.empty())
        GetFNum(p, &family);
    auto same = [&](const char* other) { return strcasecmp(name.c_str(), other) == 0; };
    // Family 0 is the system font, found by its own name, or no family found.
    bool known = family != 0;
    if (!known && !name.empty()) {
        // A face's full name ("DejaVu Sans Bold"), unless it is the system font's name.
        Str255 system = {};
        GetFontName(0, system);
        std::string systemName(reinterpret_cast<const char*>(system + 1), system[0]);
        if (same(systemName.c_str())) {
            // Family 0 is a genuine match here, so it must not be replaced by the fallback below.
            known = true;
        } else {
            family = FamilyOfFullName(qb::text::RomanToUTF8(name).c_str());
            known = family != 0;
        }
    }
    if (!known) {
        // The family hint from \froman, \fswiss or \fmodern is the starting point, and three
        // widespread font names override it.
        family = fallbackFamily_;
        if (same("Times New Roman"))
            family = kFamilyTimes;
        else if (same("Arial"))
            family = kFamilyHelvetica;
        else if (same("Courier New"))
            family = kFamilyCourier;
    }
    if (fontBeingDefined_ >= 0) {
        bool found = false;
        // A number defined twice keeps one entry, holding the later family.
        for (auto& [n, f] : fontMap_)
            if (n == fontBeingDefined_) {
                f = family;
                found = true;
            }
        if (!found)
            fontMap_.emplace_back(fontBeingDefined_, family);
    }
    // Marks the entry as done, so that EndDestination does not resolve it again when the table
    // closes.
    fontBeingDefined_ = -1;
}
