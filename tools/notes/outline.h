// The text outlines the note files shipped with the program are written in (resources/*.outline):
// a tree of topics and pages, each page a list of paragraphs with a few kinds of paragraph and
// inline styles. The format:
//
//   // a comment (any line whose first characters are //)
//   topic Getting started          topics and pages; two spaces of indentation per level
//     page Welcome
//       # A heading                the page's paragraphs, indented one level below it:
//       ## A smaller heading       "# " heading, "## " smaller heading, "> " indented,
//       > An indented paragraph    "= " centred, "- " a bullet item, else a body paragraph
//       Text with {b bold}, {i italic}, {u underlined}, {bi bold italic} and {red red},
//       {blue blue} or {green green} words; \t is a tab, \{ \} \\ the characters themselves.
//       tabs 120 240               tab stops (pixels) of the paragraphs that follow; "tabs"
//                                  alone goes back to the default stops
//       picture                    the sample picture, in a paragraph of its own
//
// Texts are UTF-8; blank lines are ignored.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace notes {

enum class ParagraphKind { Body, Heading, Subheading, Indented, Centred, Bullet, Picture };
enum class Colour { None, Red, Blue, Green };

enum : uint8_t { kFaceBold = 1, kFaceItalic = 2, kFaceUnderline = 4 };

struct Span {
    std::string text; // UTF-8
    uint8_t face = 0;
    Colour colour = Colour::None;
};

struct Paragraph {
    ParagraphKind kind = ParagraphKind::Body;
    std::vector<Span> spans;
    std::vector<int> tabs; // tab stop positions; empty: the default stops
};

struct Node {
    bool isTopic = false;
    std::string name; // UTF-8
    std::vector<Node> children; // topics only
    std::vector<Paragraph> body; // pages only
};

// Parses an outline; a fault raises std::runtime_error with "NAME:LINE: what".
std::vector<Node> ParseOutline(std::istream& in, const std::string& fileName);

} // namespace notes
