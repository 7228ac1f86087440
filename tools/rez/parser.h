// The parser shared by the compiler's parts: token access, typed values and error reports.
#pragma once

#include "platform/base/byteio.h"
#include "tools/rez/compiler.h"
#include "tools/rez/lexer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb::rez {

class Parser {
public:
    Parser(std::vector<Token> tokens, std::string file, std::string folder, const Options& options)
        : tokens_(std::move(tokens))
        , file_(std::move(file))
        , folder_(std::move(folder))
        , options_(options)
    {
    }

    const Token& Peek() const { return tokens_[pos_]; }
    Token Next()
    {
        Token t = tokens_[pos_];
        if (pos_ + 1 < tokens_.size())
            ++pos_;
        return t;
    }
    bool AtEnd() const { return Peek().kind == Token::End; }
    bool IsWord(const char* w) const { return Peek().kind == Token::Word && Peek().text == w; }
    bool IsPunct(char c) const { return Peek().kind == Token::Punct && Peek().text[0] == c; }
    bool Accept(char c);
    bool AcceptWord(const char* w);
    void Expect(char c);
    std::string Word();

    // An integer in [lo, hi]: decimal, 0x hex, or a four-character literal.
    int64_t Integer(int64_t lo, int64_t hi);
    double Real();
    bool Boolean();
    // A text in the Roman encoding (at most `max` bytes).
    std::string Roman(size_t max = SIZE_MAX);
    // A four-character code: 'TEXT', or a four-letter word.
    uint32_t Code();
    // A file named by a text: the including file's folder first, then the -I folders.
    std::string FilePath();
    // (top, left, bottom, right) and (v, h), written as s16 values.
    void Rect(ByteWriter& w);
    void Point(ByteWriter& w);
    // Reads `path` whole.
    std::vector<uint8_t> ReadFile(const std::string& path);

    [[noreturn]] void Fail(const std::string& msg) const;
    std::string Where() const { return file_ + ":" + std::to_string(Peek().line); }
    const std::string& File() const { return file_; }
    const std::string& Folder() const { return folder_; }

private:
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::string file_;
    std::string folder_;
    const Options& options_;
};

// Typed fields of raw resource bodies, up to the closing brace.
void RawBody(Parser& p, ByteWriter& w);

// Bodies of the types the format knows; false when `type` has no template.
bool TemplateBody(Parser& p, uint32_t type, int16_t id, ByteWriter& w);

// Images from PNG files.
void CursorBody(Parser& p, ByteWriter& w);
void IconListBody(Parser& p, ByteWriter& w);
void ColorIconBody(Parser& p, ByteWriter& w);
void ColorCursorBody(Parser& p, ByteWriter& w);

} // namespace qb::rez
