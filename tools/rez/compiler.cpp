// Source files: includes, resource headers, typed raw fields, and the fork they make.
#include "tools/rez/compiler.h"

#include "platform/base/intlimits.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"
#include "tools/rez/macroman.h"
#include "tools/rez/parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace qb::rez {

// ---- Parser

void Parser::Fail(const std::string& msg) const { throw CompileError(Where() + ": " + msg); }

// Steps past the mark only on a match. A false return leaves the token in place, so callers can
// try another alternative or treat the mark as optional, as CompileResource does with the ';'
// after '}'.
bool Parser::Accept(char c)
{
    if (!IsPunct(c))
        return false;
    Next();
    return true;
}

bool Parser::AcceptWord(const char* w)
{
    if (!IsWord(w))
        return false;
    Next();
    return true;
}

void Parser::Expect(char c)
{
    if (!Accept(c))
        Fail(std::string("expected '") + c + "'");
}

std::string Parser::Word()
{
    if (Peek().kind != Token::Word)
        Fail("expected a word");
    return Next().text;
}

// Takes a Number token or a character literal, whose four Roman bytes Code packs into 32 bits, and
// checks the value against lo..hi, both included. Callers choose limits that fit the width they
// cast the result to.
int64_t Parser::Integer(int64_t lo, int64_t hi)
{
    const Token& t = Peek();
    int64_t v = 0;
    if (t.kind == Token::Char) {
        v = int64_t(Code());
    } else if (t.kind == Token::Number) {
        const std::string text = t.text;
        // strtoll sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would make a good number fail.
        errno = 0;
        char* end = nullptr;
        const bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
        const bool negHex
            = text.size() > 3 && (text.compare(0, 3, "-0x") == 0 || text.compare(0, 3, "-0X") == 0);
        // The base comes from the prefix, so a leading zero does not mean octal: 010 reads as 10
        // and 0x10 as 16.
        v = std::strtoll(text.c_str(), &end, hex || negHex ? 16 : 10);
        // The lexer takes letters into a number token, so 12ab arrives whole and is refused here
        // because end stops at the 'a'.
        if (errno || *end)
            Fail("bad number " + text);
        Next();
    } else {
        Fail("expected a number");
    }
    if (v < lo || v > hi)
        Fail("number " + std::to_string(v) + " out of range " + std::to_string(lo) + ".."
            + std::to_string(hi));
    return v;
}

double Parser::Real()
{
    if (Peek().kind != Token::Number)
        Fail("expected a number");
    const std::string text = Next().text;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // An overflowing number such as 1e999 comes back from strtod as infinity, which the second
    // test catches.
    if (*end || !std::isfinite(v))
        Fail("bad number " + text);
    return v;
}

bool Parser::Boolean()
{
    if (AcceptWord("true"))
        return true;
    if (AcceptWord("false"))
        return false;
    Fail("expected true or false");
}

// A negative unit is a byte given by an escape and skips the conversion: \x8A arrives as -139, and
// -1 - (-139) gives back 138. The other units are Unicode characters, and one without a Roman form
// is an error.
static std::string UnitsToRoman(const Parser& p, const std::vector<int32_t>& units)
{
    std::string out;
    for (int32_t u : units) {
        if (u < 0) {
            out += char(-1 - u);
            continue;
        }
        auto b = RomanFromUnicode(char32_t(u));
        if (!b) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
            p.Fail(std::string("character ") + buf + " has no Roman form");
        }
        out += char(*b);
    }
    return out;
}

// The limit counts Roman bytes after conversion, not the UTF-8 bytes of the source, so an accented
// letter with a Roman form counts as one.
std::string Parser::Roman(size_t max)
{
    if (Peek().kind != Token::String)
        Fail("expected a text in double quotes");
    std::string s = UnitsToRoman(*this, Peek().units);
    if (s.size() > max)
        Fail("text longer than " + std::to_string(max) + " bytes");
    Next();
    return s;
}

// Packs the four bytes with the first character highest: CURS gives 0x43555253. A bare word will
// do where the lexer can read it as one; a code with a space or a leading digit needs single
// quotes.
uint32_t Parser::Code()
{
    std::string s;
    if (Peek().kind == Token::Char)
        s = UnitsToRoman(*this, Peek().units);
    else if (Peek().kind == Token::Word)
        s = Peek().text;
    else
        Fail("expected a four-character code");
    if (s.size() != 4)
        Fail("a four-character code needs exactly four characters: " + s);
    Next();
    uint32_t v = 0;
    for (unsigned char c : s)
        v = (v << 8) | c;
    return v;
}

// Returns the first regular file among the candidates, so a file beside the current source hides
// one of the same name in an include directory. An absolute name is tried only as it stands.
std::string Parser::FilePath()
{
    if (Peek().kind != Token::String)
        Fail("expected a file name in double quotes");
    std::string name;
    for (int32_t u : Peek().units) {
        // Escaped bytes are negative units, so \n or \x41 in a file name is refused along with
        // non-ASCII characters.
        if (u < 0 || u >= 0x80)
            Fail("file names are plain ASCII");
        name += char(u);
    }
    namespace fs = std::filesystem;
    std::vector<std::string> tries;
    if (fs::path(name).is_absolute())
        tries.push_back(name);
    else {
        tries.push_back((fs::path(folder_) / name).string());
        for (const std::string& dir : options_.includeDirs)
            tries.push_back((fs::path(dir) / name).string());
    }
    for (const std::string& t : tries) {
        std::error_code ec;
        if (fs::is_regular_file(t, ec)) {
            Next();
            return t;
        }
    }
    Fail("cannot find " + name);
}

std::vector<uint8_t> Parser::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Parser::Rect(ByteWriter& w)
{
    Expect('(');
    for (int i = 0; i < 4; ++i) {
        if (i)
            Expect(',');
        w.s16(int16_t(Integer(kMinSInt16, kMaxSInt16)));
    }
    Expect(')');
}

void Parser::Point(ByteWriter& w)
{
    Expect('(');
    w.s16(int16_t(Integer(kMinSInt16, kMaxSInt16)));
    Expect(',');
    w.s16(int16_t(Integer(kMinSInt16, kMaxSInt16)));
    Expect(')');
}

// ---- Raw bodies

namespace {

struct IntField {
    const char* name;
    int bytes;
};
constexpr IntField kIntFields[]
    = { { "int8", 1 }, { "uint8", 1 }, { "int16", 2 }, { "uint16", 2 }, { "int32", 4 }, { "uint32", 4 } };

void PutInt(ByteWriter& w, int bytes, int64_t v)
{
    if (bytes == 1)
        w.u8(uint8_t(v));
    else if (bytes == 2)
        w.u16(uint16_t(v));
    else
        w.u32(uint32_t(v));
}

} // namespace

// Stops at the closing brace and leaves it for CompileResource to consume. Fields append their
// bytes in source order, and nothing is padded between them unless the source asks for it with
// align.
void RawBody(Parser& p, ByteWriter& w)
{
    while (!p.IsPunct('}')) {
        if (p.AtEnd())
            p.Fail("missing '}'");
        const std::string field = p.Word();
        bool done = false;
        for (const IntField& f : kIntFields) {
            if (field != f.name)
                continue;
            // Signed and unsigned spellings both take the whole bit pattern (0xFFFF for -1).
            const int64_t lo = -(int64_t(1) << (8 * f.bytes - 1)), hi = (int64_t(1) << (8 * f.bytes)) - 1;
            // The limits come to -128..255 for one byte and -32768..65535 for two. Commas repeat
            // the field, so int16 1, 2, 3; writes six bytes.
            do
                PutInt(w, f.bytes, p.Integer(lo, hi));
            while (p.Accept(','));
            done = true;
        }
        // The integer loop has already written the values; this empty branch keeps the name from
        // reaching the unknown field error.
        if (done) {
        } else if (field == "ostype") {
            do
                w.u32(p.Code());
            while (p.Accept(','));
        } else if (field == "pstring") {
            // The width includes the length byte: pstring[8] "abc" writes 3, the three characters
            // and four zeros. At the largest width, 256, the text is at most 255 bytes, which the
            // length byte can still hold.
            size_t width = 0;
            if (p.Accept('[')) {
                width = size_t(p.Integer(1, 256));
                p.Expect(']');
            }
            const std::string s = p.Roman(width ? width - 1 : 255);
            w.u8(uint8_t(s.size()));
            w.bytes(s.data(), s.size());
            if (width)
                w.zeros(width - 1 - s.size());
        } else if (field == "cstring") {
            const std::string s = p.Roman();
            // A zero from \0 or \x00 would end the string early for a reader that stops at the
            // terminator.
            if (s.find('\0') != std::string::npos)
                p.Fail("a cstring cannot hold a zero byte");
            w.bytes(s.data(), s.size());
            w.u8(0);
        } else if (field == "text") {
            const std::string s = p.Roman();
            w.bytes(s.data(), s.size());
        } else if (field == "rect") {
            p.Rect(w);
        } else if (field == "point") {
            p.Point(w);
        } else if (field == "fixed") {
            const double v = p.Real();
            if (v < -32768.0 || v >= 32768.0)
                p.Fail("fixed value out of range");
            w.s32(int32_t(std::llround(v * 65536.0)));
        } else if (field == "hex") {
            if (p.Peek().kind != Token::String)
                p.Fail("expected hex digits in double quotes");
            std::string digits;
            for (int32_t u : p.Peek().units) {
                // The last value is the unit of an escaped \n. Pairs are formed after these
                // separators are dropped, so "4 8" gives the single byte 0x48.
                if (u == ' ' || u == '\t' || u == -1 - 0x0A)
                    continue;
                if (!(u >= '0' && u <= '9') && !(u >= 'a' && u <= 'f') && !(u >= 'A' && u <= 'F'))
                    p.Fail("hex data holds a character that is not a hex digit");
                digits += char(u);
            }
            if (digits.size() % 2)
                p.Fail("hex data needs an even number of digits");
            p.Next();
            for (size_t i = 0; i < digits.size(); i += 2)
                w.u8(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
        } else if (field == "file") {
            const std::vector<uint8_t> bytes = p.ReadFile(p.FilePath());
            w.bytes(bytes.data(), bytes.size());
        } else if (field == "align") {
            const size_t n = size_t(p.Integer(1, 256));
            w.padTo(n);
        } else {
            p.Fail("unknown field " + field);
        }
        p.Expect(';');
    }
}

// ---- Files

namespace {

constexpr int kMaxIncludeDepth = 32;

// State shared by a source and what it includes: one output list and one table of definitions, so
// duplicates are caught across files. The caller owns options and out, which must outlive the
// Unit.
struct Unit {
    const Options& options;
    std::vector<Resource>& out;
    std::map<std::pair<uint32_t, int16_t>, std::string> seen;
    std::vector<std::string> stack; // files being compiled, for include cycles
};

std::string CodeText(uint32_t code)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += char(code >> (24 - 8 * i));
    return RomanToUtf8(s);
}

void CompileTokens(Unit& u, Parser& p);

// Gives the file its own tokens and parser, with the file's folder as the base for relative names
// inside it. The path opens the file; shownAs only labels messages.
void CompilePath(Unit& u, const std::string& path, const std::string& shownAs)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string canonical = fs::weakly_canonical(path, ec).string();
    // Only files still being compiled are on the stack, so a file included twice side by side
    // passes this test; CompileResource then reports any resource it defines twice.
    for (const std::string& s : u.stack)
        if (s == canonical)
            throw CompileError(shownAs + ": included from itself");
    if (int(u.stack.size()) >= kMaxIncludeDepth)
        throw CompileError(shownAs + ": includes nested too deeply");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(shownAs + ": cannot read");
    std::stringstream text;
    text << in.rdbuf();
    u.stack.push_back(canonical);
    Parser p(Lex(text.str(), shownAs), shownAs, fs::path(path).parent_path().string(), u.options);
    CompileTokens(u, p);
    // A CompileError skips this pop, which does not matter because CompileFile and CompileText
    // give up the whole Unit on an error.
    u.stack.pop_back();
}

void CompileResource(Unit& u, Parser& p)
{
    Resource r;
    // Taken before the header is read, so that it marks the start of the definition.
    r.where = p.Where();
    r.type = p.Code();
    r.id = int16_t(p.Integer(kMinSInt16, kMaxSInt16));
    if (p.Peek().kind == Token::String) {
        r.name = p.Roman(255);
        // An empty name in quotes counts as no name.
        r.hasName = !r.name.empty();
    }
    bool raw = false;
    while (p.Peek().kind == Token::Word) {
        const std::string a = p.Word();
        if (a == "purgeable")
            r.attrs |= resPurgeable;
        else if (a == "locked")
            r.attrs |= resLocked;
        else if (a == "protected")
            r.attrs |= resProtected;
        else if (a == "preload")
            r.attrs |= resPreload;
        else if (a == "sysheap")
            r.attrs |= resSysHeap;
        else if (a == "raw")
            raw = true;
        else
            p.Fail("unknown attribute " + a);
    }
    p.Expect('{');
    ByteWriter w(r.data);
    // The word raw bypasses the template for the type; RawBody also serves when TemplateBody
    // returns false.
    if (raw || !TemplateBody(p, r.type, r.id, w))
        RawBody(p, w);
    p.Expect('}');
    p.Accept(';');

    auto key = std::make_pair(r.type, r.id);
    auto it = u.seen.find(key);
    if (it != u.seen.end())
        throw CompileError(r.where + ": '" + CodeText(r.type) + "' " + std::to_string(r.id)
            + " is already defined at " + it->second);
    // The place must be stored before the move below, which may leave r.where empty.
    u.seen[key] = r.where;
    u.out.push_back(std::move(r));
}

void CompileTokens(Unit& u, Parser& p)
{
    while (!p.AtEnd()) {
        // No resource type can be mistaken for this word, since a code has exactly four
        // characters. The included file is compiled on the spot, which keeps the output in source
        // order.
        if (p.AcceptWord("include")) {
            const std::string path = p.FilePath();
            p.Expect(';');
            CompilePath(u, path, path);
            continue;
        }
        CompileResource(u, p);
    }
}

} // namespace

// On failure, out keeps the resources completed before the error, so check the result before using
// them.
bool CompileFile(
    const std::string& path, const Options& options, std::vector<Resource>& out, std::string& error)
{
    Unit u { options, out, {}, {} };
    try {
        CompilePath(u, path, path);
    } catch (const CompileError& e) {
        error = e.what();
        return false;
    }
    return true;
}

// The text itself is not on the include stack, so cycle detection starts with the first file it
// includes. Lexing sits inside the try block so that its errors are returned the same way.
bool CompileText(const std::string& text, const std::string& fileName, const std::string& folder,
    const Options& options, std::vector<Resource>& out, std::string& error)
{
    Unit u { options, out, {}, {} };
    try {
        Parser p(Lex(text, fileName), fileName, folder, options);
        CompileTokens(u, p);
    } catch (const CompileError& e) {
        error = e.what();
        return false;
    }
    return true;
}

// The entries point at the resources' data bytes, so the resources must stay unchanged until
// WriteFork returns.
bool BuildFork(const std::vector<Resource>& resources, std::vector<uint8_t>& fork, std::string& error)
{
    std::vector<qb::res::ForkEntry> entries;
    for (const Resource& r : resources)
        entries.push_back({ r.type, r.id, r.attrs, r.hasName, r.name, { r.data.data(), r.data.size() } });
    if (qb::res::WriteFork(0, entries, fork) != noErr) {
        error = "the resources do not fit the resource file format (16 MiB)";
        return false;
    }
    return true;
}

} // namespace qb::rez
