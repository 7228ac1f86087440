// Tokens of the resource source format (see resources/README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::rez {

struct Token {
    enum Kind { End, Word, Number, String, Char, Punct };
    Kind kind = End;
    std::string text; // words, numbers and punctuation as written
    std::vector<int32_t> units; // strings and character literals: code points, or -1 - byte
    int line = 0;
};

// Splits a source text into tokens; throws CompileError (compiler.h) on a malformed token.
std::vector<Token> Lex(const std::string& text, const std::string& fileName);

} // namespace qb::rez
