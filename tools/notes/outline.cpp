/*
 * Parses the indented text outline into a tree of topics and pages. ParseOutline feeds the parser
 * one line at a time. A line that lies deep enough under the current page becomes one of its
 * paragraphs, and other lines open a topic or a page at the depth their indentation gives. The
 * first error raises with the file name and line number, so no partial tree comes back.
 */
#include "tools/notes/outline.h"

#include <sstream>
#include <stdexcept>

namespace notes {
namespace {

// Keeps plain pointers into the growing tree, in open and page. They stay valid because a new
// entry is appended only to the list below the last open topic, and pointers into that list or
// deeper ones are dropped or replaced in the same step.
class Parser {
public:
    Parser(const std::string& fileName)
        : fileName(fileName)
    {
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(fileName + ":" + std::to_string(lineNumber) + ": " + what);
    }

    void Line(std::string line, int number)
    {
        lineNumber = number;
        // Carriage returns go too, so files with CRLF line ends parse alike. Because trailing
        // spaces are cut, a lone "- " arrives as "-" and is plain text, not a bullet.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos)
            return;
        if (line[indent] == '\t')
            Fail("indent with spaces, not tabs");
        const std::string content = line.substr(indent);
        // Comment lines are skipped at any depth, so a paragraph can't begin with "//" either.
        if (content.starts_with("//"))
            return;
        // A page's paragraphs lie one level deeper than the page.
        if (page && indent >= (pageDepth + 1) * 2) {
            // Only the expected indentation is cut. For a page at depth 1 that is 4 spaces;
            // further spaces stay in the text and keep a prefix such as "# " from being
            // recognised.
            Body(line.substr((pageDepth + 1) * 2));
            return;
        }
        if (indent % 2 != 0)
            Fail("indentation is two spaces per level");
        const size_t depth = indent / 2;
        const bool isTopic = content.starts_with("topic ");
        if (!isTopic && !content.starts_with("page "))
            Fail("expected \"topic NAME\" or \"page NAME\"");
        // A depth equal to the number of open topics is a child of the innermost one; anything
        // deeper has no parent.
        if (depth > open.size())
            Fail("entry nested deeper than the topic above it");
        // Closes the topics at this depth and below, so open.back() is the parent. This must come
        // before the append, which may move the siblings in memory.
        open.resize(depth);
        Node node;
        node.isTopic = isTopic;
        node.name = content.substr(isTopic ? 6 : 5);
        if (node.name.empty())
            Fail("an entry needs a name");
        std::vector<Node>& siblings = depth == 0 ? roots : open.back()->children;
        siblings.push_back(std::move(node));
        Node* added = &siblings.back();
        page = isTopic ? nullptr : added;
        pageDepth = depth;
        // Tab stops set on one page don't carry over to the next entry.
        tabs.clear();
        if (isTopic)
            open.push_back(added);
    }

    std::vector<Node> Take() { return std::move(roots); }

private:
    void Body(const std::string& text)
    {
        // Sets the stops for the paragraphs that follow on this page: "tabs 40 120" gives two, and
        // a bare "tabs" clears them. The space is required, so a word such as "tabsize" is still
        // ordinary text.
        if (text == "tabs" || text.starts_with("tabs ")) {
            tabs.clear();
            std::istringstream numbers(text.substr(4));
            int stop = 0;
            while (numbers >> stop) {
                if (stop <= 0 || (!tabs.empty() && stop <= tabs.back()))
                    Fail("tab stops must be positive and rising");
                tabs.push_back(stop);
            }
            // Reading stops at the first thing that is no number; if that isn't the end of the
            // line, something like "40 x" was written.
            if (!numbers.eof())
                Fail("tab stops are numbers");
            return;
        }
        Paragraph p;
        p.tabs = tabs;
        if (text == "picture") {
            p.kind = ParagraphKind::Picture;
            page->body.push_back(std::move(p));
            return;
        }
        static const struct {
            const char* prefix;
            ParagraphKind kind;
        } kPrefixes[] = { { "## ", ParagraphKind::Subheading }, { "# ", ParagraphKind::Heading },
            { "> ", ParagraphKind::Indented }, { "= ", ParagraphKind::Centred },
            { "- ", ParagraphKind::Bullet } };
        std::string rest = text;
        // Only one prefix is taken off: "# - x" is a heading with the text "- x". The table's
        // order doesn't matter, as "## x" doesn't start with "# ".
        for (const auto& k : kPrefixes)
            if (text.starts_with(k.prefix)) {
                p.kind = k.kind;
                rest = text.substr(std::string(k.prefix).size());
                break;
            }
        p.spans = Spans(rest);
        page->body.push_back(std::move(p));
    }

    // Adds characters to the last span and starts a new one at each brace. "a {bi b} c" gives "a
    // ", then "b" in bold italic, then " c".
    std::vector<Span> Spans(const std::string& text)
    {
        std::vector<Span> spans(1);
        bool inStyle = false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\\') {
                if (++i >= text.size())
                    Fail("a backslash ends the line");
                c = text[i];
                if (c == 't')
                    c = '\t';
                else if (c != '\\' && c != '{' && c != '}')
                    Fail(std::string("unknown escape \\") + c);
                spans.back().text += c;
            } else if (c == '{') {
                if (inStyle)
                    Fail("styles do not nest");
                // The first space ends the style's name and is not part of the text. In the
                // example above the brace is at 2 and the space at 5, so the name is the 2
                // characters from 3, and the loop goes on at 6.
                const size_t space = text.find(' ', i);
                if (space == std::string::npos)
                    Fail("a style needs a name and a text");
                Span styled;
                const std::string name = text.substr(i + 1, space - i - 1);
                if (name == "red")
                    styled.colour = Colour::Red;
                else if (name == "blue")
                    styled.colour = Colour::Blue;
                else if (name == "green")
                    styled.colour = Colour::Green;
                else if (name.empty() || name.find_first_not_of("biu") != std::string::npos)
                    Fail("unknown style \"" + name + "\"");
                else
                    for (char f : name)
                        styled.face |= f == 'b' ? kFaceBold : f == 'i' ? kFaceItalic : kFaceUnderline;
                spans.push_back(styled);
                inStyle = true;
                i = space;
            } else if (c == '}') {
                if (!inStyle)
                    Fail("a closing brace without a style");
                spans.emplace_back();
                inStyle = false;
            } else {
                spans.back().text += c;
            }
        }
        if (inStyle)
            Fail("a style is not closed");
        // Drops the empty spans that braces leave at the ends of the text or between two styles.
        std::vector<Span> kept;
        for (Span& s : spans)
            if (!s.text.empty())
                kept.push_back(std::move(s));
        return kept;
    }

    std::string fileName;
    int lineNumber = 0;
    std::vector<Node> roots;
    std::vector<Node*> open; // the topics enclosing the next entry, by depth
    Node* page = nullptr;
    size_t pageDepth = 0;
    std::vector<int> tabs;
};

} // namespace

std::vector<Node> ParseOutline(std::istream& in, const std::string& fileName)
{
    Parser parser(fileName);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
        parser.Line(line, ++number);
    // Moves the tree out of the parser, so this has to be the last call on it.
    return parser.Take();
}

} // namespace notes
