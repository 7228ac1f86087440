// The text of the pages of a PDF written by cairo.
#include "support/pdf_text.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

namespace qb::test {
namespace {

// One object of the file, cut out between its "N 0 obj" and its "endobj".
struct Object {
    std::string dict; // everything before the stream, or the whole object
    std::string stream; // decoded
};

// Unpacks zlib data piece by piece until inflate returns anything but Z_OK. The end of the stream
// and damaged or cut-off data both end the loop that way, and whatever was unpacked by then is
// returned.
std::string Inflate(const std::string& in)
{
    std::string out;
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    char buf[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room inflate left unused: with 384 of the 16384 bytes left, 16000 are
        // appended.
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

// Finds objects by scanning the text for their headers instead of following the cross-reference
// table, and keys them by number. Only generation 0 is matched, and a later object with the same
// number replaces the earlier one.
std::map<int, Object> ReadObjects(const std::string& pdf)
{
    std::map<int, Object> objects;
    static const std::regex head(R"((\d+) 0 obj)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), head); it != std::sregex_iterator(); ++it) {
        const size_t begin = size_t(it->position(0) + it->length(0));
        const size_t end = pdf.find("endobj", begin);
        // An object cut off before its "endobj" ends the scan; those already read are kept.
        if (end == std::string::npos)
            break;
        std::string body = pdf.substr(begin, end - begin);
        Object o;
        const size_t s = body.find("stream");
        if (s != std::string::npos && body.compare(s - 3, 3, "end") != 0) {
            o.dict = body.substr(0, s);
            // Six is the length of "stream". The line end after the keyword (CR, LF or both) is
            // not data, and leaving it in would put it where inflate expects the zlib header.
            size_t data = s + 6;
            if (data < body.size() && body[data] == '\r')
                ++data;
            if (data < body.size() && body[data] == '\n')
                ++data;
            // The last "endstream" is taken, so the same word among the data bytes does not cut
            // the stream short. A line end before it stays in raw, which does no harm to a Flate
            // stream, as inflate stops at its own end mark.
            const size_t stop = body.rfind("endstream");
            std::string raw = body.substr(data, stop == std::string::npos ? std::string::npos : stop - data);
            o.stream = o.dict.find("/FlateDecode") != std::string::npos ? Inflate(raw) : raw;
        } else {
            o.dict = body;
        }
        objects[std::stoi((*it)[1])] = std::move(o);
    }
    return objects;
}

// A code-to-text map of a ToUnicode CMap, and the byte length of its codes.
struct CMap {
    // Half the hex digits of the first code space's lower bound: <0000> has four digits, so codes
    // are two bytes. It stays 1 when the map names no code space.
    size_t codeBytes = 1;
    std::map<uint32_t, std::string> text;
};

// Takes four hex digits at a time as one UTF-16 unit, so a code may map to several characters:
// "00660069" gives "fi". "00E9" falls in the two-byte case and becomes C3 A9. Fewer than four
// digits left at the end are dropped.
std::string Utf16HexToUtf8(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        const uint32_t c = uint32_t(std::stoul(hex.substr(i, 4), nullptr, 16));
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Collects the single mappings first and the ranges after them, so a range wins where both name
// the same code.
CMap ReadCMap(const std::string& s)
{
    CMap map;
    static const std::regex range(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)");
    if (std::smatch m; std::regex_search(s, m, std::regex(R"(begincodespacerange\s*<([0-9A-Fa-f]+)>)")))
        map.codeBytes = m[1].length() / 2;
    static const std::regex chars(R"(beginbfchar([\s\S]*?)endbfchar)");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), chars); it != std::sregex_iterator(); ++it) {
        const std::string block = (*it)[1];
        for (auto p = std::sregex_iterator(block.begin(), block.end(), range); p != std::sregex_iterator();
             ++p)
            map.text[uint32_t(std::stoul((*p)[1], nullptr, 16))] = Utf16HexToUtf8((*p)[2]);
    }
    static const std::regex ranges(R"(beginbfrange([\s\S]*?)endbfrange)");
    static const std::regex triple(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), ranges); it != std::sregex_iterator(); ++it) {
        const std::string block = (*it)[1];
        for (auto p = std::sregex_iterator(block.begin(), block.end(), triple); p != std::sregex_iterator();
             ++p) {
            // The three numbers are the first code, the last code and the text of the first:
            // <0003> <0005> <0041> maps 3, 4 and 5 to A, B and C. The limit of 65536 entries also
            // ends the loop when hi is the largest 32-bit value, where c <= hi would always hold.
            const uint32_t lo = uint32_t(std::stoul((*p)[1], nullptr, 16));
            const uint32_t hi = uint32_t(std::stoul((*p)[2], nullptr, 16));
            const uint32_t first = uint32_t(std::stoul((*p)[3], nullptr, 16));
            for (uint32_t c = lo; c <= hi && c - lo < 65536; ++c) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", first + (c - lo));
                map.text[c] = Utf16HexToUtf8(hex);
            }
        }
    }
    return map;
}

// Splits the bytes into codes of the map's length, high byte first, so 00 03 with two-byte codes
// looks up 3. Codes the map lacks add nothing, and without a map the bytes are returned unchanged.
std::string Decode(const std::string& bytes, const CMap* map)
{
    if (!map)
        return bytes;
    std::string out;
    for (size_t i = 0; i + map->codeBytes <= bytes.size(); i += map->codeBytes) {
        uint32_t code = 0;
        for (size_t k = 0; k < map->codeBytes; ++k)
            code = (code << 8) | static_cast<unsigned char>(bytes[i + k]);
        auto found = map->text.find(code);
        if (found != map->text.end())
            out += found->second;
    }
    return out;
}

// The shown strings of a content stream, one line each.
std::string ContentText(const std::string& s, const std::map<std::string, CMap>& fonts)
{
    std::string out, line;
    // Null until a Tf picks a font, and again after a Tf naming one without a known map; Decode
    // then passes the bytes through.
    const CMap* font = nullptr;
    // Tf has its font name before the size, as in "/F1 12 Tf", so the latest name seen is the font
    // when the operator arrives.
    std::string lastName;
    std::vector<std::string> strings; // operands since the last operator
    size_t i = 0;
    // Operands precede their operator in a content stream, so strings are held back until the
    // operator tells whether they are shown.
    while (i < s.size()) {
        const char c = s[i];
        if (c == '<' && i + 1 < s.size() && s[i + 1] != '<') {
            const size_t end = s.find('>', i);
            std::string hex = s.substr(i + 1, end - i - 1), bytes;
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                bytes += char(std::stoi(hex.substr(k, 2), nullptr, 16));
            strings.push_back(bytes);
            i = end + 1;
        } else if (c == '(') {
            std::string bytes;
            // Nested parentheses belong to the string, and only the one that brings depth to 0 is
            // left out: (a(b)c) gives a(b)c. A parenthesis after a backslash is added without
            // touching depth.
            int depth = 1;
            for (++i; i < s.size() && depth > 0; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    bytes += s[++i];
                } else if (s[i] == '(') {
                    ++depth;
                    bytes += s[i];
                } else if (s[i] == ')') {
                    if (--depth > 0)
                        bytes += s[i];
                } else {
                    bytes += s[i];
                }
            }
            strings.push_back(bytes);
        } else if (c == '/') {
            size_t end = i + 1;
            while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) && s[end] != '/'
                && s[end] != '[' && s[end] != '<' && s[end] != '(')
                ++end;
            lastName = s.substr(i + 1, end - i - 1);
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'' || c == '"') {
            size_t end = i;
            while (end < s.size()
                && (std::isalpha(static_cast<unsigned char>(s[end])) || s[end] == '*' || s[end] == '\''
                    || s[end] == '"'))
                ++end;
            const std::string op = s.substr(i, end - i);
            if (op == "Tf") {
                auto f = fonts.find(lastName);
                font = f == fonts.end() ? nullptr : &f->second;
            } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
                // TJ has an array of strings with spacing numbers between them. The numbers and
                // brackets were skipped one character at a time, so [(He) -20 (llo)] TJ comes out
                // as the single line "Hello" when no map applies.
                for (const std::string& b : strings)
                    line += Decode(b, font);
                out += line + "\n";
                line.clear();
            }
            // Cleared after every operator, so strings given to one that shows nothing cannot slip
            // into the next line.
            strings.clear();
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

std::vector<std::string> PdfPageTexts(const std::string& path)
{
    // A file that cannot be opened leaves pdf empty; no objects are found then, and the result has
    // no pages.
    std::ifstream f(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(f)), {});
    std::map<int, Object> objects = ReadObjects(pdf);
    // Fonts by resource name, with their ToUnicode maps.
    std::map<std::string, CMap> fonts;
    static const std::regex fontRef(R"(/([A-Za-z0-9_.+-]+)\s+(\d+)\s+0\s+R)");
    static const std::regex toUnicode(R"(/ToUnicode\s+(\d+)\s+0\s+R)");
    for (auto& [number, o] : objects) {
        // Looks for resource dictionaries of the form "/Font << /F1 5 0 R >>"; the font objects
        // themselves carry "/Type /Font" and are passed over. The names go into one table for the
        // whole document, so a name met again takes the later map.
        const size_t at = o.dict.find("/Font");
        if (at == std::string::npos || o.dict.find("/Type /Font") != std::string::npos)
            continue;
        const size_t open = o.dict.find("<<", at), close = o.dict.find(">>", open);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string list = o.dict.substr(open, close - open);
        for (auto it = std::sregex_iterator(list.begin(), list.end(), fontRef); it != std::sregex_iterator();
             ++it) {
            auto font = objects.find(std::stoi((*it)[2]));
            std::smatch m;
            // Indexing objects adds an empty entry for a missing number. That is allowed inside
            // this loop because inserting into a std::map leaves its iterators and references
            // valid.
            if (font != objects.end() && std::regex_search(font->second.dict, m, toUnicode))
                fonts[(*it)[1]] = ReadCMap(objects[std::stoi(m[1])].stream);
        }
    }
    // The pages in the page tree's order.
    std::vector<std::string> pages;
    static const std::regex kids(R"(/Kids\s*\[([^\]]*)\])");
    static const std::regex ref(R"((\d+)\s+0\s+R)");
    static const std::regex contents(R"(/Contents\s+(\d+)\s+0\s+R)");
    for (auto& [number, o] : objects) {
        std::smatch m;
        // Only the first page tree node by object number that has kids is read, and its kids are
        // taken as the pages themselves.
        if (o.dict.find("/Type /Pages") == std::string::npos || !std::regex_search(o.dict, m, kids))
            continue;
        const std::string list = m[1];
        for (auto it = std::sregex_iterator(list.begin(), list.end(), ref); it != std::sregex_iterator();
             ++it) {
            const Object& page = objects[std::stoi((*it)[1])];
            std::smatch c;
            std::string text;
            if (std::regex_search(page.dict, c, contents))
                text = ContentText(objects[std::stoi(c[1])].stream, fonts);
            // Added even when the page has no contents, so that positions in the result keep
            // matching page numbers.
            pages.push_back(text);
        }
        break;
    }
    return pages;
}

} // namespace qb::test
