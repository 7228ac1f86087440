// The format editor's list panes and what OK makes of them: selection that skips separators,
// deletion, moves, copies and drops between panes, command keys per list, the drag token, the
// ids of the stored lists and the defaults found again by id.
#include "dialogs/FormatDrag.h"
#include "dialogs/FormatRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

FormatRow Row(const std::string& name, int32_t id = 0, uint8_t key = 0)
{
    FormatRow r;
    r.name = name;
    r.format.id = id;
    r.format.key = key;
    r.format.size = name == "-" ? -1 : 12;
    return r;
}

FormatRows Rows(std::initializer_list<FormatRow> rows)
{
    FormatRows list;
    for (const FormatRow& r : rows)
        list.Add(r);
    return list;
}

std::string Names(const FormatRows& rows)
{
    std::string s;
    for (int i = 0; i < rows.Count(); ++i)
        s += (i ? " " : "") + rows.At(i).name;
    return s;
}

} // namespace

TEST(FormatRows, SeparatorsAreNeverSelectedAndDeletingMovesTheSelection)
{
    FormatRows rows = Rows({ Row("a"), Row("-"), Row("b"), Row("-") });
    EXPECT_FALSE(rows.Select(1));
    EXPECT_EQ(rows.Selected(), -1);
    EXPECT_TRUE(rows.Select(2));
    EXPECT_EQ(rows.FirstFormat(), 0);
    // Deleting the selected "b": nothing below, so the previous format "a".
    rows.Delete(2);
    EXPECT_EQ(Names(rows), "a - -");
    EXPECT_EQ(rows.Selected(), 0);
    // A separator is trashed without touching the selection; the last format leaves none.
    rows.Delete(1);
    EXPECT_EQ(rows.Selected(), 0);
    rows.Delete(0);
    EXPECT_EQ(rows.Selected(), -1);
    EXPECT_EQ(rows.FirstFormat(), -1);
}

TEST(FormatRows, MovesWithinAPane)
{
    struct Case {
        int from, row;
        const char* names;
        int selected; // "c" was selected
    };
    const Case cases[] = {
        { 0, 3, "b c a d", 1 }, // from above: one less
        { 3, 0, "d a b c", 3 }, { 1, 1, "a b c d", 2 }, // its own place
        { 1, 2, "a b c d", 2 }, { 2, 0, "c a b d", 0 }, // the selected row itself
        { 1, 4, "a c d b", 1 }, // a separator-free move past the end
    };
    for (const Case& c : cases) {
        FormatRows rows = Rows({ Row("a"), Row("b"), Row("c"), Row("d") });
        rows.Select(2);
        rows.Move(c.from, c.row);
        EXPECT_EQ(Names(rows), c.names) << c.from << "->" << c.row;
        EXPECT_EQ(rows.Selected(), c.selected) << c.from << "->" << c.row;
    }
    // A separator moves like any row.
    FormatRows rows = Rows({ Row("a"), Row("-"), Row("b") });
    rows.Move(1, 3);
    EXPECT_EQ(Names(rows), "a b -");
}

TEST(FormatRows, DropsBetweenPanesMoveAndOptionCopies)
{
    FormatRows global = Rows({ Row("g1", 5), Row("g2", 6) });
    FormatRows document = Rows({ Row("d1", -1), Row("-", -2) });
    global.Select(1);
    // Option copies: a new record with id 0, the source keeps its row.
    DropFormat({ &global, 1, nullptr }, document, 0, true);
    EXPECT_EQ(Names(document), "g2 d1 -");
    EXPECT_EQ(document.At(0).format.id, 0);
    EXPECT_EQ(Names(global), "g1 g2");
    // Without option the record moves and is selected where it lands; the source's selection
    // on it is cleared.
    DropFormat({ &global, 1, nullptr }, document, 3, false);
    EXPECT_EQ(Names(document), "g2 d1 - g2");
    EXPECT_EQ(document.At(3).format.id, 6);
    EXPECT_EQ(document.Selected(), 3);
    EXPECT_EQ(Names(global), "g1");
    EXPECT_EQ(global.Selected(), -1);
    // A separator moves to the other pane but is not selected there.
    DropFormat({ &document, 2, nullptr }, global, 0, false);
    EXPECT_EQ(Names(global), "- g1");
    EXPECT_EQ(global.Selected(), -1);
    // A template is always copied.
    FormatRow templ = Row("New");
    DropFormat({ nullptr, -1, &templ }, global, 2, false);
    EXPECT_EQ(Names(global), "- g1 New");
}

TEST(FormatRows, ACommandKeyIsUniqueWithinAListOnly)
{
    FormatRows global = Rows({ Row("a", 1, 'x'), Row("b", 2) });
    FormatRows document = Rows({ Row("c", -1) });
    global.StoreKey(1, 'x');
    EXPECT_EQ(global.At(1).format.key, 0);
    global.StoreKey(0, 'x'); // its own key again
    EXPECT_EQ(global.At(0).format.key, 'x');
    document.StoreKey(0, 'x');
    EXPECT_EQ(document.At(0).format.key, 'x');
}

TEST(FormatRows, ListsRoundTripWithTheirNames)
{
    FormatRows rows = Rows({ Row("Heading", 3, 'h'), Row(""), Row("-") });
    FormatList list = rows.SaveList();
    FormatRows back;
    back.LoadList(list);
    DisposeFormatList(list);
    EXPECT_EQ(Names(back), "Heading  -");
    EXPECT_EQ(back.At(0).format.key, 'h');
    EXPECT_EQ(back.At(0).format.id, 3);
}

TEST(FormatDrag, OnlyTheDialogsOwnTokenIsHonoured)
{
    FormatRows rows = Rows({ Row("a"), Row("b") });
    FormatDragTokens tokens;
    FormatDrag out;
    uint32_t none = 0;
    EXPECT_FALSE(tokens.Resolve(&none, sizeof none, out));
    uint32_t token = tokens.Issue({ &rows, 1, nullptr });
    ASSERT_TRUE(tokens.Resolve(&token, sizeof token, out));
    EXPECT_EQ(out.source, &rows);
    EXPECT_EQ(out.index, 1);
    // Other bytes (an address from elsewhere, a short flavour, a stale token) resolve to nothing.
    uint32_t other = token + 1;
    EXPECT_FALSE(tokens.Resolve(&other, sizeof other, out));
    EXPECT_FALSE(tokens.Resolve(&token, 2, out));
    FormatRows* address = &rows;
    EXPECT_FALSE(tokens.Resolve(&address, sizeof address, out));
    tokens.Clear();
    EXPECT_FALSE(tokens.Resolve(&token, sizeof token, out));
    // A token whose row went away resolves to nothing.
    token = tokens.Issue({ &rows, 1, nullptr });
    rows.Delete(1);
    EXPECT_FALSE(tokens.Resolve(&token, sizeof token, out));
    // The dialog's trash item is the only one that deletes.
    EXPECT_TRUE(DragEndDeletes(kFormatTrashItem));
    for (short item : { 0, 4, 5, 31, 32 })
        EXPECT_FALSE(DragEndDeletes(item)) << item;
    // Insertion rows: (v + 8) / 16, capped at the count.
    EXPECT_EQ(InsertionRow(0, 3), 0);
    EXPECT_EQ(InsertionRow(8, 3), 1);
    EXPECT_EQ(InsertionRow(500, 3), 3);
    EXPECT_EQ(InsertionRow(-100, 3), 0);
}

TEST(FormatRows, OKFindsDefaultsByIdAndNumbersNewFormats)
{
    // Opened with: application head = global "h" (id 10), body = global "gone" (id 11),
    // document head = document "dh" (temporary id -1), document body none.
    RecordedDefaults recorded { 10, 11, -1, 0 };
    // After editing: "gone" was deleted, "dh" moved to the global list, two new formats.
    FormatRows global = Rows({ Row("new1", 0), Row("h", 10), Row("dh", -1) });
    FormatRows document = Rows({ Row("new2", 0), Row("d2", -2) });
    DefaultIndices defaults { 3, 4, 5, kNoBodyFormat };
    int32_t next = 20;
    ApplyEditedIds(global, &document, recorded, defaults, next);
    EXPECT_EQ(defaults.appHead, 1);
    EXPECT_EQ(defaults.appBody, -1); // deleted
    EXPECT_EQ(defaults.docHead, 2); // found in the global list
    EXPECT_EQ(defaults.docBody, kNoBodyFormat); // negative values stay
    EXPECT_EQ(global.At(0).format.id, 21);
    EXPECT_EQ(global.At(1).format.id, 10);
    EXPECT_EQ(global.At(2).format.id, 22);
    EXPECT_EQ(next, 22);
    // Document records keep their ids; a document default is found there at n + j.
    EXPECT_EQ(document.At(0).format.id, 0);
    RecordedDefaults again { 0, 0, -2, 0 };
    DefaultIndices d2 { -1, -2, 0, -2 };
    ApplyEditedIds(global, &document, again, d2, next);
    EXPECT_EQ(d2.docHead, 3 + 1);
    EXPECT_EQ(next, 22);
}
