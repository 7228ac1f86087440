// Inline input on the headless backend: input documents and their activation, and the
// scripted input method's composing and confirming as the active document's client sees them.
#include "platform/inputmethod/headless_input.h"
#include "platform/inputmethod/inputmethod.h"
#include "platform/text/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hl = qb::inputmethod::headless;
using qb::inputmethod::InputRange;

struct Update {
    std::string text;
    SInt32 fixed;
    std::vector<InputRange> hilites;
};

// Stands in for an application's text view. It keeps what it is told in the two vectors, in order
// of arrival, and takes its replies from answer and selection, so a test can set a refusal or a
// selected text before it drives the input method.
class RecordingClient : public qb::inputmethod::Client {
public:
    std::vector<Update> updates;
    std::vector<SInt32> pointQueries;
    OSStatus answer = noErr;
    std::string selection;

    OSStatus UpdateActiveInputArea(
        const std::string& text, SInt32 fixed, const std::vector<InputRange>& hilites) override
    {
        updates.push_back({ text, fixed, hilites });
        return answer;
    }
    // The reply depends on the offset so that a test can tell which one was asked: Point holds v
    // before h, so offset 2 gives v 50 and h 102.
    OSStatus OffsetToPoint(SInt32 offset, Point* global, SInt16* lineHeight) override
    {
        pointQueries.push_back(offset);
        *global = Point { 50, SInt16(100 + offset) };
        *lineHeight = 12;
        return noErr;
    }
    OSStatus GetSelectedText(std::string* text) override
    {
        *text = selection;
        return noErr;
    }
};

// Compares in order, field by field. The size check comes first because the loop indexes want by
// got's length.
bool Ranges(const std::vector<InputRange>& got, const std::vector<InputRange>& want)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].start != want[i].start || got[i].end != want[i].end || got[i].style != want[i].style)
            return false;
    return true;
}

class InlineInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The input state lives outside the fixture, so each test starts from a reset.
        qb::inputmethod::ResetForTesting();
        doc = NewDoc(&client);
        ASSERT_EQ(ActivateTSMDocument(doc), noErr);
    }
    // The client is a member of the fixture and was registered by pointer, so the reset runs here,
    // while it still exists.
    void TearDown() override { qb::inputmethod::ResetForTesting(); }

    // Makes a document and ties it to c without activating it, so the caller decides when input
    // moves there. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    static TSMDocumentID NewDoc(RecordingClient* c)
    {
        InterfaceTypeList types = { kTextService };
        TSMDocumentID d = nullptr;
        EXPECT_EQ(NewTSMDocument(1, types, &d, 42), noErr);
        EXPECT_EQ(qb::inputmethod::SetDocumentClient(d, c), noErr);
        return d;
    }

    RecordingClient client;
    TSMDocumentID doc = nullptr;
};

TEST_F(InlineInput, ComposingShowsMarksAndTheCaret)
{
    // The two marks become raw and selected ranges, and the caret follows them as an empty range,
    // here 1 to 1. The fixed count of 0 says that nothing is confirmed yet.
    ASSERT_EQ(hl::Compose("ab", 1, { { 0, 1, false }, { 1, 2, true } }), noErr);
    ASSERT_EQ(client.updates.size(), 1u);
    const Update& u = client.updates[0];
    EXPECT_EQ(u.text, "ab");
    EXPECT_EQ(u.fixed, 0);
    EXPECT_TRUE(Ranges(
        u.hilites, { { 0, 1, kRawText }, { 1, 2, kSelectedConvertedText }, { 1, 1, kCaretPosition } }));

    // Characters Roman lacks arrive as '?'; offsets count Roman bytes.
    std::string half = qb::text::UTF8ToRoman("\xC2\xBD");
    // The caret and the mark count characters here, not bytes: caret 2 stands after the second
    // character, and the mark 1 to 3 covers the last two. The literal is split before b because b
    // is a hex digit and would otherwise be read as part of the \xBD escape.
    ASSERT_EQ(hl::Compose("\xE3\x81\x8B\xC2\xBD"
                          "b",
                  2, { { 1, 3, false } }),
        noErr);
    const Update& v = client.updates.back();
    EXPECT_EQ(v.text, "?" + half + "b");
    // One byte for the '?' plus however many the second character became. If that were three
    // bytes, afterHalf would be 4 and the mark would run from 1 to 5.
    SInt32 afterHalf = SInt32(1 + half.size());
    EXPECT_TRUE(
        Ranges(v.hilites, { { 1, afterHalf + 1, kRawText }, { afterHalf, afterHalf, kCaretPosition } }));
}

TEST_F(InlineInput, ConfirmingEndsTheArea)
{
    hl::Compose("caf", 3);
    // Five UTF-8 bytes go in and four Roman bytes come out, since the accented letter is the
    // single byte 8E. The fixed count is in Roman bytes too and covers the whole text.
    ASSERT_EQ(hl::Confirm("caf\xC3\xA9"), noErr);
    ASSERT_EQ(client.updates.size(), 2u);
    EXPECT_EQ(client.updates[1].text, "caf\x8E");
    EXPECT_EQ(client.updates[1].fixed, 4);
    EXPECT_TRUE(client.updates[1].hilites.empty());
    // Nothing left to cancel.
    EXPECT_EQ(hl::Cancel(), noErr);
    EXPECT_EQ(client.updates.size(), 2u);
    // Confirming without composing inserts the text at once.
    hl::Confirm("x");
    EXPECT_EQ(client.updates.back().text, "x");
    EXPECT_EQ(client.updates.back().fixed, 1);
}

TEST_F(InlineInput, CancellingEmptiesTheArea)
{
    hl::Compose("ka", 2);
    ASSERT_EQ(hl::Cancel(), noErr);
    ASSERT_EQ(client.updates.size(), 2u);
    EXPECT_EQ(client.updates[1].text, "");
    EXPECT_EQ(client.updates[1].fixed, 0);
    // An empty composition when nothing is composed tells nobody.
    hl::Compose("", 0);
    EXPECT_EQ(client.updates.size(), 2u);
}

TEST_F(InlineInput, FixConfirmsAndResetsTheInputMethod)
{
    // Read before composing and compared by difference, so resets made earlier do not matter.
    int resets = hl::ResetCount();
    hl::Compose("xy", 1);
    ASSERT_EQ(FixTSMDocument(doc), noErr);
    ASSERT_EQ(client.updates.size(), 2u);
    EXPECT_EQ(client.updates[1].text, "xy");
    EXPECT_EQ(client.updates[1].fixed, 2);
    EXPECT_EQ(hl::ResetCount(), resets + 1);
    ASSERT_EQ(FixTSMDocument(doc), noErr); // nothing to confirm
    EXPECT_EQ(client.updates.size(), 2u);
}

TEST_F(InlineInput, DeactivationConfirmsAndStopsInput)
{
    hl::Compose("pending", 7);
    // Leaving the document confirms all 7 bytes of "pending". Later composing reaches no client,
    // and a second deactivation is an error, while fixing an inactive document is not.
    ASSERT_EQ(DeactivateTSMDocument(doc), noErr);
    EXPECT_FALSE(hl::Focused());
    ASSERT_EQ(client.updates.size(), 2u);
    EXPECT_EQ(client.updates[1].fixed, 7);
    hl::Compose("lost", 4);
    EXPECT_EQ(client.updates.size(), 2u);
    EXPECT_EQ(DeactivateTSMDocument(doc), tsmDocNotActiveErr);
    EXPECT_EQ(FixTSMDocument(doc), noErr);
}

TEST_F(InlineInput, ActivatingAnotherDocumentMovesInputThere)
{
    RecordingClient other;
    // Creating the second document does not move input: "one" still goes to the first client.
    TSMDocumentID second = NewDoc(&other);
    hl::Compose("one", 3);
    ASSERT_EQ(ActivateTSMDocument(second), noErr);
    EXPECT_EQ(qb::inputmethod::ActiveDocument(), second);
    ASSERT_EQ(client.updates.size(), 2u);
    EXPECT_EQ(client.updates[1].fixed, 3); // the first one's input was confirmed
    hl::Confirm("two");
    EXPECT_EQ(client.updates.size(), 2u);
    ASSERT_EQ(other.updates.size(), 1u);
    EXPECT_EQ(other.updates[0].text, "two");
    // Deleting the active document leaves none active; input does not fall back to the first. It
    // also happens before the local client goes out of scope.
    ASSERT_EQ(DeleteTSMDocument(second), noErr);
    EXPECT_EQ(qb::inputmethod::ActiveDocument(), nullptr);
}

TEST_F(InlineInput, TheClientsAnswersReachTheInputMethod)
{
    client.answer = -9476; // a read-only text
    // The client's status comes back from Compose unchanged.
    EXPECT_EQ(hl::Compose("a", 1), -9476);

    client.answer = noErr;
    hl::Compose("abc", 2);
    ASSERT_FALSE(client.pointQueries.empty());
    EXPECT_EQ(client.pointQueries.back(), 2);
    Rect r;
    ASSERT_TRUE(hl::CaretRect(&r));
    // The client's point is the bottom left of the caret: the bottom is 50, the top is 50 - 12 =
    // 38 and the left is 100 + 2.
    EXPECT_EQ(r.top, 38);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(r.left, 102);

    client.selection = "caf\x8E";
    // The selection goes the other way, from the client's Roman bytes to UTF-8.
    EXPECT_EQ(hl::Surrounding(), "caf\xC3\xA9");
}

TEST(TSMDocuments, BadArgumentsAndUnknownDocumentsAreRefused)
{
    // There is no fixture here, so the test resets the state itself.
    qb::inputmethod::ResetForTesting();
    InterfaceTypeList types = { kTextService };
    TSMDocumentID d = nullptr;
    EXPECT_EQ(NewTSMDocument(0, types, &d, 0), paramErr);
    EXPECT_EQ(NewTSMDocument(1, types, nullptr, 0), paramErr);
    ASSERT_EQ(NewTSMDocument(1, types, &d, 0), noErr);
    // A non-null address that was never given out as a document, which the calls have to tell from
    // a real one.
    auto* bogus = reinterpret_cast<TSMDocumentID>(&types);
    EXPECT_EQ(ActivateTSMDocument(bogus), tsmInvalidDocIDErr);
    EXPECT_EQ(DeactivateTSMDocument(bogus), tsmInvalidDocIDErr);
    EXPECT_EQ(FixTSMDocument(bogus), tsmInvalidDocIDErr);
    EXPECT_EQ(DeleteTSMDocument(bogus), tsmInvalidDocIDErr);
    // No client: input goes nowhere, quietly.
    ASSERT_EQ(ActivateTSMDocument(d), noErr);
    EXPECT_EQ(hl::Compose("x", 1), noErr);
    EXPECT_EQ(DeleteTSMDocument(d), noErr);
    // The ID stops being valid with the first deletion, so a second one is refused like any
    // unknown document.
    EXPECT_EQ(DeleteTSMDocument(d), tsmInvalidDocIDErr);
}

} // namespace
