// Bodies of the resource types the format knows: strings, string lists, windows, dialogs,
// alerts, item lists, controls, menus and menu bars. Each writes the classic layout.
#include "platform/base/intlimits.h"
#include "tools/rez/parser.h"

#include <functional>
#include <map>
#include <optional>

namespace qb::rez {

namespace {

// Packs four characters high byte first, so "STR#" becomes 0x53545223. Being constexpr it can
// serve as a case label, and the array size rejects a literal of another length at compile time.
// The uint8_t casts keep characters above 127 from sign-extending into their neighbours.
constexpr uint32_t Type(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8)
        | uint32_t(uint8_t(s[3]));
}

// The length goes into one byte, so `s` must not exceed 255 bytes; callers here read their texts
// with Roman(255). A longer one would wrap the length while all its bytes were still written.
void PutPString(ByteWriter& w, const std::string& s)
{
    w.u8(uint8_t(s.size()));
    w.bytes(s.data(), s.size());
}

// Window placement codes kept after a template's title.
std::optional<uint16_t> NamedPosition(const std::string& name)
{
    static const std::map<std::string, uint16_t> names = {
        { "none", 0x0000 },
        { "centerMainScreen", 0x280A },
        { "alertPositionMainScreen", 0x300A },
        { "staggerMainScreen", 0x380A },
        { "centerParentWindow", 0xA80A },
        { "alertPositionParentWindow", 0xB00A },
        { "staggerParentWindow", 0xB80A },
        { "centerParentWindowScreen", 0x680A },
        { "alertPositionParentWindowScreen", 0x700A },
        { "staggerParentWindowScreen", 0x780A },
    };
    auto it = names.find(name);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

// Takes a name from the table or the raw 16-bit code, so centerMainScreen and 0x280A give the same
// two bytes.
uint16_t Position(Parser& p)
{
    if (p.Peek().kind == Token::Word) {
        const std::string name = p.Word();
        auto v = NamedPosition(name);
        if (!v)
            p.Fail("unknown position " + name);
        return *v;
    }
    return uint16_t(p.Integer(0, 0xFFFF));
}

// "key value;" statements in any order, each at most once; each value is read by its setter.
struct Fields {
    Parser& p;
    std::map<std::string, bool> given;
    // Stops at the closing brace without consuming it. A setter must read exactly its value,
    // because the semicolon is expected right after it.
    template <class Setters> void Read(const Setters& setters)
    {
        while (!p.IsPunct('}')) {
            if (p.AtEnd())
                p.Fail("missing '}'");
            const std::string key = p.Word();
            auto it = setters.find(key);
            if (it == setters.end())
                p.Fail("unknown field " + key);
            // Looking up a key not seen before adds it as false, so only a repeated key fails
            // here.
            if (given[key])
                p.Fail(key + " given twice");
            given[key] = true;
            it->second();
            p.Expect(';');
        }
    }
    // Call this after Read, which records the keys that were present.
    void Require(std::initializer_list<const char*> keys)
    {
        for (const char* k : keys)
            if (!given[k])
                p.Fail(std::string("missing field ") + k);
    }
};

using Setters = std::map<std::string, std::function<void()>>;

// The rect goes into a buffer because the source may give it after other fields, while the layouts
// here start with it.
void ReadRect(Parser& p, std::vector<uint8_t>& out)
{
    out.clear();
    ByteWriter w(out);
    p.Rect(w);
}

// 'STR ': one text.
void StringBody(Parser& p, ByteWriter& w)
{
    // The closing semicolon is optional for this single text.
    PutPString(w, p.Roman(255));
    p.Accept(';');
}

// 'STR#': texts in order; "[n]" places the next text at index n, leaving empty texts before it.
void StringListBody(Parser& p, ByteWriter& w)
{
    std::vector<std::string> items;
    while (!p.IsPunct('}')) {
        if (p.AtEnd())
            p.Fail("missing '}'");
        if (p.Accept('[')) {
            // The index counts from 1. After two texts, [5] grows the list to four, adding empty
            // texts 3 and 4, and the next text becomes the fifth. An index can only move forward:
            // [2] would fail there, and [3] adds nothing.
            const size_t index = size_t(p.Integer(1, kMaxSInt16));
            p.Expect(']');
            if (index <= items.size())
                p.Fail("index " + std::to_string(index) + " is already used");
            items.resize(index - 1);
        }
        items.push_back(p.Roman(255));
        // Either separator will do, and it may be left out.
        if (!p.Accept(';'))
            p.Accept(',');
    }
    if (items.size() > size_t(kMaxSInt16))
        p.Fail("too many strings");
    // The count comes before the texts, which is why they are collected first.
    w.u16(uint16_t(items.size()));
    for (const std::string& s : items)
        PutPString(w, s);
}

// 'ALRT': rect, item list, stages, optional position.
void AlertBody(Parser& p, ByteWriter& w)
{
    std::vector<uint8_t> rect;
    int16_t items = 0;
    // Written as it stands when the source has no stages statement.
    uint16_t stages = 0x5555;
    std::optional<uint16_t> position;
    Fields f { p, {} };
    f.Read(Setters {
        { "rect", [&] { ReadRect(p, rect); } },
        { "items", [&] { items = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); } },
        { "stages", [&] { stages = uint16_t(p.Integer(0, 0xFFFF)); } },
        { "position", [&] { position = Position(p); } },
    });
    f.Require({ "rect", "items" });
    w.bytes(rect.data(), rect.size());
    w.s16(items);
    w.u16(stages);
    // Without a position the body ends here at 12 bytes; with one it is 14.
    if (position)
        w.u16(*position);
}

// 'WIND' and 'DLOG': rect, definition, visible, close box, refCon, ['DLOG': item list], title,
// optional position (after an even pad).
void WindowBody(Parser& p, ByteWriter& w, bool dialog)
{
    std::vector<uint8_t> rect;
    int16_t proc = 0, items = 0;
    // A plain window has a close box unless told otherwise; a dialog has one only on request.
    bool visible = true, goAway = !dialog;
    int32_t refCon = 0;
    std::string title;
    std::optional<uint16_t> position;
    // The refcon range runs from the signed minimum to the unsigned maximum, so -1 and 0xFFFFFFFF
    // are both accepted and give the same four bytes.
    Setters s {
        { "rect", [&] { ReadRect(p, rect); } },
        { "proc", [&] { proc = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); } },
        { "visible", [&] { visible = p.Boolean(); } },
        { "goaway", [&] { goAway = p.Boolean(); } },
        { "refcon", [&] { refCon = int32_t(p.Integer(INT32_MIN, UINT32_MAX)); } },
        { "title", [&] { title = p.Roman(255); } },
        { "position", [&] { position = Position(p); } },
    };
    // Registered for dialogs only, so an items statement in a 'WIND' is reported as an unknown
    // field.
    if (dialog)
        s["items"] = [&] { items = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); };
    Fields f { p, {} };
    f.Read(s);
    f.Require({ "rect" });
    if (dialog)
        f.Require({ "items" });
    w.bytes(rect.data(), rect.size());
    w.s16(proc);
    // Each flag takes one byte, followed by a zero byte that keeps the next field on an even
    // offset.
    w.u8(visible ? 1 : 0);
    w.u8(0);
    w.u8(goAway ? 1 : 0);
    w.u8(0);
    w.s32(refCon);
    if (dialog)
        w.s16(items);
    PutPString(w, title);
    // The title has a variable length. In a 'WIND' 18 bytes precede it, so "Help" with its length
    // byte ends at 23 and one pad byte moves the position to 24. Without a position no pad is
    // written.
    if (position) {
        w.padTo(2);
        w.u16(*position);
    }
}

// 'CNTL': rect, value, visible, max, min, definition, refCon, title.
void ControlBody(Parser& p, ByteWriter& w)
{
    std::vector<uint8_t> rect;
    int16_t value = 0, max = 0, min = 0, proc = 0;
    bool visible = true;
    int32_t refCon = 0;
    std::string title;
    Fields f { p, {} };
    f.Read(Setters {
        { "rect", [&] { ReadRect(p, rect); } },
        { "value", [&] { value = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); } },
        { "visible", [&] { visible = p.Boolean(); } },
        { "max", [&] { max = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); } },
        { "min", [&] { min = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); } },
        { "proc", [&] { proc = int16_t(p.Integer(kMinSInt16, kMaxSInt16)); } },
        { "refcon", [&] { refCon = int32_t(p.Integer(INT32_MIN, UINT32_MAX)); } },
        { "title", [&] { title = p.Roman(255); } },
    });
    f.Require({ "rect" });
    w.bytes(rect.data(), rect.size());
    w.s16(value);
    w.u8(visible ? 1 : 0);
    w.u8(0);
    w.s16(max);
    w.s16(min);
    w.s16(proc);
    w.s32(refCon);
    PutPString(w, title);
}

// 'DITL': one item per statement: kind (rect) [disabled] text-or-ID.
void ItemListBody(Parser& p, ByteWriter& w)
{
    // `data` tells what follows the rect and the optional enabled or disabled word: a text, a
    // resource ID or nothing.
    struct Kind {
        uint8_t type;
        enum { Text, Id, Nothing } data;
    };
    static const std::map<std::string, Kind> kinds = {
        { "user", { 0, Kind::Nothing } },
        { "button", { 4, Kind::Text } },
        { "checkbox", { 5, Kind::Text } },
        { "radio", { 6, Kind::Text } },
        { "control", { 7, Kind::Id } },
        { "text", { 8, Kind::Text } },
        { "edit", { 16, Kind::Text } },
        { "icon", { 32, Kind::Id } },
        { "picture", { 64, Kind::Id } },
    };
    // Items are built in their own buffer because the count that precedes them is known only after
    // the last one.
    std::vector<uint8_t> items;
    ByteWriter iw(items);
    int count = 0;
    while (!p.IsPunct('}')) {
        if (p.AtEnd())
            p.Fail("missing '}'");
        const std::string kindName = p.Word();
        auto it = kinds.find(kindName);
        if (it == kinds.end())
            p.Fail("unknown item kind " + kindName);
        // Four zero bytes hold the place where the Dialog Manager keeps the item's handle or
        // procedure pointer in memory.
        iw.u32(0);
        p.Rect(iw);
        uint8_t type = it->second.type;
        // The top bit marks a disabled item: disabled text is 8 | 0x80 = 0x88. The word "enabled"
        // is accepted but changes nothing.
        if (p.AcceptWord("disabled"))
            type |= 0x80;
        else
            p.AcceptWord("enabled");
        iw.u8(type);
        if (it->second.data == Kind::Text) {
            const std::string text = p.Roman(255);
            PutPString(iw, text);
            // The next item must start on an even offset. The fields before the text take 13
            // bytes, so "OK" with its length byte ends at 16 and needs no pad, while "Yes" ends at
            // 17 and gets one.
            iw.padTo(2);
        } else if (it->second.data == Kind::Id) {
            // The ID is stored like a two-byte text: the length 2, then the number. That makes the
            // item 16 bytes, so no pad is needed.
            iw.u8(2);
            iw.s16(int16_t(p.Integer(kMinSInt16, kMaxSInt16)));
        } else {
            iw.u8(0);
        }
        p.Expect(';');
        ++count;
    }
    if (count == 0)
        p.Fail("an item list needs at least one item");
    // The layout stores the count less one, so three items give 2. An empty list would give -1 and
    // is refused above.
    w.s16(int16_t(count - 1));
    w.bytes(items.data(), items.size());
}

// 'MENU': ID, size placeholders, definition, enable flags, title, items, terminating zero.
void MenuBody(Parser& p, int16_t id, ByteWriter& w)
{
    // The menu takes the resource's own ID unless an id statement replaces it.
    int16_t menuID = id, proc = 0;
    std::string title;
    bool titleEnabled = true;
    bool haveTitle = false;
    struct Item {
        std::string text;
        uint8_t icon = 0, key = 0, mark = 0, style = 0;
        bool enabled = true;
    };
    std::vector<Item> items;
    static const std::map<std::string, uint8_t> styles = {
        { "bold", 1 },
        { "italic", 2 },
        { "underline", 4 },
        { "outline", 8 },
        { "shadow", 16 },
        { "condense", 32 },
        { "extend", 64 },
    };
    // Reads one byte, either as a number, which also reaches characters that are awkward to type,
    // or as a one-character text. The size test catches an empty text.
    auto oneChar = [&](const char* what) {
        if (p.Peek().kind == Token::Number)
            return uint8_t(p.Integer(0, 255));
        const std::string s = p.Roman(1);
        if (s.size() != 1)
            p.Fail(std::string(what) + " needs one character");
        return uint8_t(s[0]);
    };
    // Fields does not fit here, since item and separator statements may repeat and items carry
    // options.
    while (!p.IsPunct('}')) {
        if (p.AtEnd())
            p.Fail("missing '}'");
        const std::string key = p.Word();
        if (key == "id") {
            menuID = int16_t(p.Integer(kMinSInt16, kMaxSInt16));
        } else if (key == "proc") {
            proc = int16_t(p.Integer(kMinSInt16, kMaxSInt16));
        } else if (key == "title") {
            title = p.Roman(255);
            haveTitle = true;
            if (p.AcceptWord("disabled"))
                titleEnabled = false;
        } else if (key == "separator") {
            // A separator is an ordinary item with the text "-". It takes up an item number and,
            // being disabled, must be among the first 31.
            Item it;
            it.text = "-";
            it.enabled = false;
            items.push_back(it);
        } else if (key == "item") {
            Item it;
            it.text = p.Roman(255);
            // Options follow the text in any order; the first token that is not a word ends them.
            while (p.Peek().kind == Token::Word) {
                const std::string a = p.Word();
                if (a == "key")
                    it.key = oneChar("key");
                else if (a == "mark")
                    it.mark = oneChar("mark");
                else if (a == "icon")
                    it.icon = uint8_t(p.Integer(0, 255));
                else if (a == "disabled")
                    it.enabled = false;
                else if (a == "submenu") {
                    // The key value 0x1B marks an item with a submenu, and the mark byte then
                    // holds the submenu's ID, hence the range up to 255. A key or mark option
                    // after this one would overwrite those values.
                    it.key = 0x1B;
                    it.mark = uint8_t(p.Integer(0, 255));
                } else if (a == "style") {
                    // Style names add up: bold underline gives 1 | 4 = 5. The loop stops at a word
                    // that is not a style, leaving options such as key to the outer loop.
                    while (p.Peek().kind == Token::Word && styles.count(p.Peek().text))
                        it.style |= styles.at(p.Word());
                } else
                    p.Fail("unknown item option " + a);
            }
            items.push_back(it);
        } else {
            p.Fail("unknown field " + key);
        }
        p.Expect(';');
    }
    if (!haveTitle)
        p.Fail("missing field title");
    // Every bit starts set (items beyond the list are enabled when added later); bit 0 is the
    // title, bit n item n. Items past the 31st have no bit and cannot start disabled.
    uint32_t enable = 0xFFFFFFFF;
    if (!titleEnabled)
        enable &= ~uint32_t(1);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].enabled)
            continue;
        // `i` counts from 0, so the 31st item has i = 30 and uses bit 31, the highest. One more
        // would shift by 32, which is undefined for a 32-bit value.
        if (i >= 31)
            p.Fail("only the first 31 items can start disabled");
        // Disabling only the third item clears bit 3 and leaves 0xFFFFFFF7.
        enable &= ~(uint32_t(1) << (i + 1));
    }
    w.s16(menuID);
    w.s16(0); // width and height are computed when the menu is drawn
    w.s16(0);
    w.s16(proc);
    // This zero word puts the enable flags at offset 10 and the title at 14.
    w.s16(0);
    w.u32(enable);
    PutPString(w, title);
    for (const Item& it : items) {
        // A zero length byte ends the item list, so an empty text would cut the menu off at this
        // item.
        if (it.text.empty())
            p.Fail("a menu item needs a text");
        PutPString(w, it.text);
        w.u8(it.icon);
        w.u8(it.key);
        w.u8(it.mark);
        w.u8(it.style);
    }
    w.u8(0);
}

// 'MBAR': menu IDs in order.
void MenuBarBody(Parser& p, ByteWriter& w)
{
    // IDs are collected first because their count is written ahead of them.
    std::vector<int16_t> ids;
    while (!p.IsPunct('}')) {
        if (p.AtEnd())
            p.Fail("missing '}'");
        ids.push_back(int16_t(p.Integer(kMinSInt16, kMaxSInt16)));
        if (!p.Accept(','))
            p.Accept(';');
    }
    w.s16(int16_t(ids.size()));
    for (int16_t id : ids)
        w.s16(id);
}

} // namespace

// Dispatches on the type code. For an unknown type nothing is read or written before false comes
// back, so the caller can still parse the body another way. Only 'MENU' uses `id`, as its default
// menu ID.
bool TemplateBody(Parser& p, uint32_t type, int16_t id, ByteWriter& w)
{
    switch (type) {
    case Type("STR "):
        StringBody(p, w);
        return true;
    case Type("STR#"):
        StringListBody(p, w);
        return true;
    case Type("ALRT"):
        AlertBody(p, w);
        return true;
    case Type("DLOG"):
        WindowBody(p, w, true);
        return true;
    case Type("WIND"):
        WindowBody(p, w, false);
        return true;
    case Type("CNTL"):
        ControlBody(p, w);
        return true;
    case Type("DITL"):
        ItemListBody(p, w);
        return true;
    case Type("MENU"):
        MenuBody(p, id, w);
        return true;
    case Type("MBAR"):
        MenuBarBody(p, w);
        return true;
    case Type("CURS"):
        CursorBody(p, w);
        return true;
    case Type("ICN#"):
        IconListBody(p, w);
        return true;
    case Type("cicn"):
        ColorIconBody(p, w);
        return true;
    case Type("crsr"):
        ColorCursorBody(p, w);
        return true;
    default:
        return false;
    }
}

} // namespace qb::rez
