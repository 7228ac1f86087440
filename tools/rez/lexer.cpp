/*
 * Splits source text into tokens in a single pass, dropping blanks and comments and giving each
 * token the line it starts on. Words, numbers and punctuation keep their spelling, while quoted
 * text becomes a list of units that the parser later converts to Roman bytes. Numbers are not
 * checked here beyond their first characters; the parser does that when it knows which kind it
 * wants. The first fault throws a CompileError, so a caller gets either the full list, closed by
 * an end token, or nothing.
 */
#include "tools/rez/lexer.h"

#include "tools/rez/compiler.h"
#include "tools/rez/macroman.h"

#include <cctype>

namespace qb::rez {

namespace {

[[noreturn]] void Fail(const std::string& file, int line, const std::string& msg)
{
    throw CompileError(file + ":" + std::to_string(line) + ": " + msg);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<Token> Lex(const std::string& s, const std::string& file)
{
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const int start = line;
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n')
                    ++line;
                ++i;
            }
            // The error names the line where the comment began, since by now line has moved to the
            // end of the text.
            if (i + 1 >= s.size())
                Fail(file, start, "unterminated comment");
            i += 2;
            continue;
        }
        Token t;
        t.line = line;
        if (std::isalpha(uint8_t(c)) || c == '_') {
            size_t j = i;
            // A '#' may follow the first character, so a code such as ICN# is one word; it cannot
            // start one.
            while (j < s.size() && (std::isalnum(uint8_t(s[j])) || s[j] == '_' || s[j] == '#'))
                ++j;
            t.kind = Token::Word;
            t.text = s.substr(i, j - i);
            // A sign belongs to a number only when a digit follows directly. Letters and dots are
            // taken too, which covers 0x1F and 1.5 and leaves 12ab as one token for the parser to
            // refuse.
            i = j;
        } else if (std::isdigit(uint8_t(c))
            || ((c == '-' || c == '+') && i + 1 < s.size() && std::isdigit(uint8_t(s[i + 1])))) {
            size_t j = i + 1;
            while (j < s.size() && (std::isalnum(uint8_t(s[j])) || s[j] == '.'))
                ++j;
            t.kind = Token::Number;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (c == '"' || c == '\'') {
            const char quote = c;
            ++i;
            for (;;) {
                // Quoted text cannot run over a line end, so line needs no counting inside this
                // loop.
                if (i >= s.size() || s[i] == '\n')
                    Fail(file, line, "unterminated text");
                if (s[i] == quote) {
                    ++i;
                    break;
                }
                if (s[i] == '\\') {
                    if (i + 1 >= s.size())
                        Fail(file, line, "unterminated text");
                    const char e = s[i + 1];
                    i += 2;
                    switch (e) {
                    case 'n':
                        // Bytes given by number are stored as -1 - byte, which is negative even
                        // for zero: \n becomes -11 and \0 becomes -1. This keeps them apart from
                        // Unicode characters, which are zero or above.
                        t.units.push_back(-1 - 0x0A);
                        break;
                    case 'r':
                        t.units.push_back(-1 - 0x0D);
                        break;
                    case 't':
                        t.units.push_back(-1 - 0x09);
                        break;
                    case '0':
                        t.units.push_back(-1 - 0x00);
                        break;
                    case '\\':
                        t.units.push_back('\\');
                        break;
                    case '"':
                        t.units.push_back('"');
                        break;
                    case '\'':
                        t.units.push_back('\'');
                        break;
                    case 'x': {
                        // Exactly two digits are read, so \x41B is the byte 0x41 followed by the
                        // letter B.
                        const int hi = i < s.size() ? HexDigit(s[i]) : -1;
                        const int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
                        if (hi < 0 || lo < 0)
                            Fail(file, line, "\\x needs two hex digits");
                        t.units.push_back(-1 - (hi * 16 + lo));
                        i += 2;
                        break;
                    }
                    default:
                        Fail(file, line, std::string("unknown escape \\") + e);
                    }
                    continue;
                }
                char32_t cp = 0;
                // NextUtf8 itself moves i past the character, so the loop does not advance it
                // here.
                if (!NextUtf8(s, i, cp))
                    Fail(file, line, "malformed UTF-8");
                t.units.push_back(int32_t(cp));
            }
            t.kind = quote == '"' ? Token::String : Token::Char;
        } else if (std::string("{}()[],;=").find(c) != std::string::npos) {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++i;
        } else {
            Fail(file, line, std::string("unexpected character '") + c + "'");
        }
        out.push_back(std::move(t));
    }
    // The end token carries the last line, which gives errors at the end of the input a line to
    // name.
    Token end;
    end.line = line;
    out.push_back(end);
    return out;
}

} // namespace qb::rez
