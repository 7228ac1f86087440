// Every edit of a text pane's text, typed, composed, confirmed or made by a command, makes the
// document dirty and broadcasts 'ABS1'; moving the selection or showing another text does not.
#include "textpanes_fixture.h"

#include "app/ActiveTextPane.h"
#include "platform/events/events.h"
#include "platform/inputmethod/inputmethod.h"
#include "platform/memory/memory.h"
#include "textengine/textengine.h"

namespace tptest {
namespace {

// Counts the broadcasts whose reason is kTextChanged; for other reasons the comparison adds 0, so
// a pane may announce other things without disturbing the count.
class Listener : public CCollaborator {
public:
    void OnProviderChange(CCollaborator*, long reason, void*) override { changes += reason == kTextChanged; }
    int changes = 0;
};

// Each case works on a new pane holding "abc" with the insertion point at the end. The dirty flag
// and the broadcast are both compared with the one expected answer, so neither can change without
// the other.
TEST_F(TextPanesTest, EveryTextChangeMakesTheDocumentDirty)
{
    struct Case {
        const char* name;
        std::function<void(CSteText*)> act;
        bool changes;
    };
    // All zero, so the keys arrive with no modifiers held.
    EventRecord plainKey {};
    auto key = [&](CSteText* p, char c, uint8_t code = 0) { p->HandleKeyDown(c, code, &plainKey); };
    const Case cases[] = {
        { "typing", [&](CSteText* p) { key(p, 'x'); }, true },
        { "backspace", [&](CSteText* p) { key(p, 8); }, true },
        { "typing over a selection",
            [&](CSteText* p) {
                // Selecting is no change by itself, as the "selecting" case shows, so the change
                // counted here comes from the key.
                p->SetSelection(0, 1, false);
                key(p, 'a');
            },
            true },
        { "an arrow", [&](CSteText* p) { key(p, 28, kLeftArrowKeyCode); }, false },
        { "selecting", [](CSteText* p) { p->SetSelection(0, 2, false); }, false },
        { "showing another text", [](CSteText* p) { p->SetTextBytes("new", 3, false); }, false },
        { "inserting", [](CSteText* p) { p->InsertTextWithStyles("ins", 3, nullptr, false); }, true },
        { "replacing a range", [](CSteText* p) { p->ReplaceRange(0, 1, "R", 1, nullptr, false); }, true },
        { "clearing for another text", [](CSteText* p) { p->ClearText(); }, false },
        { "a face on a selection",
            [](CSteText* p) {
                p->SetSelection(0, 2, false);
                p->SetFace(bold);
            },
            true },
        { "a style",
            [](CSteText* p) {
                p->SetSelection(0, 3, false);
                p->SetFontSize(18);
            },
            true },
        { "composing",
            [](CSteText* p) {
                // With 0 bytes confirmed, both bytes of "ka" are still raw input; the "confirming"
                // case passes 2 and no ranges, so all of "ok" is final.
                SteUpdateInputArea("ka", 0, { { 0, 2, kRawText } }, nullptr, p->GetEngine());
            },
            true },
        { "confirming", [](CSteText* p) { SteUpdateInputArea("ok", 2, {}, nullptr, p->GetEngine()); }, true },
        { "going inactive while composing",
            [](CSteText* p) {
                SteUpdateInputArea("ka", 0, { { 0, 2, kRawText } }, nullptr, p->GetEngine());
                // Composing has already made the document dirty. With the flag cleared here, it
                // ends up set only if MakeInactive sets it again.
                p->GetWindow()->GetSupervisor()->SetDirty(false);
                p->MakeInactive();
            },
            true },
        { "cutting",
            [](CSteText* p) {
                p->SetSelection(0, 2, false);
                p->DoClipboardCommand(cmdCut);
            },
            true },
        { "copying",
            [](CSteText* p) {
                p->SetSelection(0, 2, false);
                p->DoClipboardCommand(cmdCopy);
            },
            false },
    };
    for (const Case& c : cases) {
        CSteText* pane = MakePane();
        pane->SetTextBytes("abc", 3, false);
        pane->SetSelection(3, 3, false);
        pane->MakeActive();
        EXPECT_EQ(gActiveTextPane, pane);
        // The flag is cleared and the listener attached only after the set-up, because the
        // set-up's own calls must not count towards the case.
        director->SetDirty(false);
        Listener listener;
        listener.DependUpon(pane);
        c.act(pane);
        EXPECT_EQ(director->IsDirty(), c.changes) << c.name;
        // At least one broadcast is asked for, not exactly one, so an edit made of several steps
        // may announce each of them.
        EXPECT_EQ(listener.changes > 0, c.changes) << c.name;
        // Leaves no active pane behind, so the next round's check of gActiveTextPane speaks for
        // its own pane.
        pane->MakeInactive();
        EXPECT_EQ(gActiveTextPane, nullptr);
    }
}

} // namespace
} // namespace tptest
