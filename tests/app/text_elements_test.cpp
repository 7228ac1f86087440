// Scripts reaching a document's body text through the object model: characters by index (also
// counted from the end), ranges and spans, names, counts, replacing the text and selecting it
// with 'pBgH'; bad offsets fail with their error and leave the text as it was; events from
// another process never reach the text.
#include "app_fixture.h"

#include "app/BodyText.h"
#include "app/HeadText.h"
#include "app/TextElements.h"
#include "dialogs/TextStatistics.h"
#include "platform/appleevents/aeevents.h"
#include "platform/base/byteio.h"
#include "support/script_events.h"
#include "textpanes/SteText.h"

#include <string>
#include <vector>

namespace apptest {
namespace {

using namespace qbtest;

const std::string kText = "one  two\r\rthree";

class TextElementsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        doc = NewNoteFile(Path("title"));
        ASSERT_NE(doc, nullptr);
        Type(doc, kText);
        ASSERT_EQ(BodyText(doc), kText);
    }

    static AEDesc Body()
    {
        AEDesc document = Specifier(FourCC("docu"), NullDesc(), formAbsolutePosition, LongDesc(1));
        return Specifier(kClassText, document, formAbsolutePosition, LongDesc(1));
    }
    static AEDesc Char(AEDesc container, long index)
    {
        return Specifier(kClassCharacter, container, formAbsolutePosition, LongDesc(index));
    }
    static AEDesc Range(long first, long last)
    {
        return RangeSpecifier(kClassCharacter, Body(), first, last);
    }

    // "get" of an object: its text, or "error N".
    static std::string Get(AEDesc object)
    {
        AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &object);
        ScriptReply r = SendScript(&e);
        std::string out = r.error ? "error " + std::to_string(r.error) : DescText(&r.result);
        AEDisposeDesc(&r.result);
        return out;
    }
    static std::string Count(AEDesc object)
    {
        AppleEvent e = SelfEvent(kAECoreSuite, kAECountElements, &object);
        PutParam(&e, keyAEObjectClass, CodeDesc(typeType, kClassCharacter));
        ScriptReply r = SendScript(&e);
        std::string out = r.error ? "error " + std::to_string(r.error) : std::to_string(DescLong(&r.result));
        AEDisposeDesc(&r.result);
        return out;
    }
    static OSErr Set(AEDesc object, AEDesc value)
    {
        AppleEvent e = SelfEvent(kAECoreSuite, kAESetData, &object);
        PutParam(&e, keyAEData, value);
        ScriptReply r = SendScript(&e);
        AEDisposeDesc(&r.result);
        return r.error;
    }
    std::pair<long, long> Selection() const
    {
        long start = -1, end = -1;
        doc->GetBody()->GetSelectionRange(start, end);
        return { start, end };
    }

    TestDoc* doc = nullptr;
};

TEST_F(TextElementsTest, ElementFormsGiveTheirTextOrTheirErrorAndLeaveTheTextUnchanged)
{
    const std::string e1719 = "error " + std::to_string(errAEIllegalIndex);
    const std::string e1728 = "error " + std::to_string(errAENoSuchObject);
    // Names are the page title with the positions, never the document's name.
    const std::string title = "Groceries";
    doc->GetPanes().title->SetTextBytes(title.data(), long(title.size()), false);
    struct Case {
        const char* form;
        AEDesc (*object)();
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "whole text", [] { return Body(); }, kText },
        { "character 1", [] { return Char(Body(), 1); }, "o" },
        { "character 7", [] { return Char(Body(), 7); }, "w" },
        { "'ctxt' by index", [] { return Specifier(kClassText, Body(), formAbsolutePosition, LongDesc(3)); },
            "e" },
        { "last character", [] { return Char(Body(), -1); }, "e" },
        { "fifth from the end", [] { return Char(Body(), -5); }, "t" },
        { "first by ordinal",
            [] {
                return Specifier(
                    kClassCharacter, Body(), formAbsolutePosition, CodeDesc(typeAbsoluteOrdinal, kAEFirst));
            },
            "o" },
        { "range 2 to 4", [] { return Range(2, 4); }, "ne " },
        { "range of one", [] { return Range(15, 15); }, "e" },
        { "character 2 of a range", [] { return Char(Range(2, 4), 2); }, "e" },
        { "last of a range", [] { return Char(Range(2, 4), -1); }, " " },
        { "whole text name", [] { return PropertySpecifier(FourCC("pnam"), Body()); }, title },
        { "range name", [] { return PropertySpecifier(FourCC("pnam"), Range(2, 4)); }, title + ".2.5" },
        { "character name", [] { return PropertySpecifier(FourCC("pnam"), Char(Body(), 3)); },
            title + ".3.4" },
        { "character 16", [] { return Char(Body(), 16); }, e1719 },
        { "character 0", [] { return Char(Body(), 0); }, e1719 },
        { "character -16", [] { return Char(Body(), -16); }, e1719 },
        { "character 4 of a range of 3", [] { return Char(Range(2, 4), 4); }, e1719 },
        { "range 4 to 2 (reversed)", [] { return Range(4, 2); }, e1728 },
        { "range 14 to 16 (outside)", [] { return Range(14, 16); }, e1719 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.object()), c.expected) << c.form;
        if (c.expected.rfind("error ", 0) == 0) {
            EXPECT_NE(Set(c.object(), TextDesc("X")), noErr) << c.form;
        }
        EXPECT_EQ(BodyText(doc), kText) << c.form;
    }

    // Counts: the characters of the text and of a range; a bad range counts nothing.
    EXPECT_EQ(Count(Body()), "15");
    EXPECT_EQ(Count(Range(2, 4)), "3");
    EXPECT_EQ(Count(Char(Body(), -1)), "1");
    EXPECT_EQ(Count(Range(4, 2)), e1728);

    // 'pBgH' selects exactly the range (the value is not consulted); a bad range keeps the selection.
    EXPECT_EQ(Set(PropertySpecifier(kPropSelectText, Range(2, 4)), BoolDesc(true)), noErr);
    EXPECT_EQ(Selection(), std::make_pair(1L, 4L));
    EXPECT_EQ(Set(PropertySpecifier(kPropSelectText, Char(Body(), -1)), BoolDesc(false)), noErr);
    EXPECT_EQ(Selection(), std::make_pair(14L, 15L));
    EXPECT_EQ(Set(PropertySpecifier(kPropSelectText, Char(Body(), 99)), BoolDesc(true)), errAEIllegalIndex);
    EXPECT_EQ(Selection(), std::make_pair(14L, 15L));
    EXPECT_EQ(BodyText(doc), kText);
}

TEST_F(TextElementsTest, SettingTheDataReplacesTheRangeAndAReadOnlyPaneRefusesWithItsError)
{
    EXPECT_EQ(Set(Range(2, 4), TextDesc("NE_")), noErr);
    EXPECT_EQ(BodyText(doc), "oNE_ two\r\rthree");
    EXPECT_EQ(Set(Char(Body(), -1), TextDesc("E!")), noErr);
    EXPECT_EQ(BodyText(doc), "oNE_ two\r\rthreE!");
    EXPECT_EQ(Set(Char(Body(), 17), TextDesc("x")), errAEIllegalIndex);
    EXPECT_EQ(BodyText(doc), "oNE_ two\r\rthreE!");

    doc->GetBody()->SetEditable(false, true, false);
    EXPECT_EQ(Set(Range(2, 4), TextDesc("xyz")), kErrNotModifiable);
    EXPECT_EQ(Set(Body(), TextDesc("")), kErrNotModifiable);
    EXPECT_EQ(BodyText(doc), "oNE_ two\r\rthreE!");
}

TEST_F(TextElementsTest, TextCountsOfTheBody)
{
    // Two spaces, two returns: 3 words, 2 paragraphs, 15 characters; scripts count the characters.
    TextStatistics counts = CountTextStatistics(reinterpret_cast<const uint8_t*>(kText.data()), kText.size());
    EXPECT_EQ(counts.words, 3);
    EXPECT_EQ(counts.paragraphs, 2);
    EXPECT_EQ(counts.characters, 15);
    EXPECT_EQ(Count(Body()), "15");
}

TEST_F(TextElementsTest, DirectAccessChecksOffsetsAndSpans)
{
    CSteText* body = doc->GetBody();
    // Positions of 0 or less count back from the end: the last three characters.
    CTextElement* tail = CTextElement::MakeRange(body, doc, -3, 0);
    EXPECT_EQ(tail->GetText(), "ree");
    struct Bad {
        long start, end;
    };
    for (Bad b : { Bad { 4, 2 }, Bad { 14, 17 }, Bad { 0, 1 }, Bad { -20, 3 }, Bad { 3, 99 } }) {
        OSErr err = noErr;
        try {
            delete CTextElement::MakeRange(body, doc, b.start, b.end);
        } catch (const CException& e) {
            err = e.error;
        }
        EXPECT_EQ(err, errAENoSuchObject) << b.start << ".." << b.end;
    }
    // A span runs from the start of one element to the end of the other.
    CTextElement* head = CTextElement::MakeRange(body, doc, 1, 4);
    CTextElement* span = CTextElement::MakeSpan(doc, head, tail);
    EXPECT_EQ(span->GetText(), kText);
    OSErr err = noErr;
    try {
        CTextElement::MakeSpan(doc, tail, head);
    } catch (const CException& e) {
        err = e.error;
    }
    EXPECT_EQ(err, errAENoSuchObject);
    // An element whose text got shorter no longer resolves.
    CTextElement* last = CTextElement::MakeRange(body, doc, 14, 16);
    tail->ReplaceText("");
    EXPECT_EQ(BodyText(doc), "one  two\r\rth");
    try {
        last->GetText();
        ADD_FAILURE() << "a range past the end of the text";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, errAENoSuchObject);
    }
    // The selection element: the whole text when empty.
    body->SetSelection(3, 3, false);
    CTextElement* selection = CTextElement::MakeSelection(body, doc);
    EXPECT_TRUE(selection->IsWholeText());
    body->SetSelection(1, 3, false);
    CTextElement* chosen = CTextElement::MakeSelection(body, doc);
    EXPECT_EQ(chosen->GetText(), "ne");
    for (CTextElement* e : { tail, head, span, last, selection, chosen })
        delete e;
}

TEST_F(TextElementsTest, EventsFromAnotherProcessNeverReachTheText)
{
    // As the session bus delivers: marked as coming from another local process.
    AEDesc object = Body();
    AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &object);
    uint8_t source[2] = { 0, uint8_t(kAELocalProcess) };
    ASSERT_EQ(AEPutAttributePtr(&e, keyEventSourceAttr, typeSInt16, source, 2), noErr);
    AppleEvent reply;
    ASSERT_EQ(qb::ae::MakeReplyEvent(&e, &reply), noErr);
    EXPECT_EQ(qb::ae::DispatchAppleEvent(&e, &reply), kErrPrivilege);
    AEDesc result;
    EXPECT_NE(AEGetParamDesc(&reply, keyDirectObject, typeChar, &result), noErr);
    AEDisposeDesc(&reply);
    AEDisposeDesc(&e);
    EXPECT_EQ(Get(Body()), kText); // our own events still do
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// The document's focus object while the body has the focus: the selected characters, or the
// whole text with an empty selection; with the focus in the title it is not the body's text.
TEST_F(TextElementsTest, TheFocusObjectIsTheBodysSelection)
{
    CSteText* body = doc->GetBody();
    body->BecomeTarget(true);
    body->SetSelection(4, 7, false);
    auto* selected = dynamic_cast<CTextElement*>(doc->GetFocusObject());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->GetText(), kText.substr(4, 3));
    delete selected;
    body->SetSelection(3, 3, false);
    auto* whole = dynamic_cast<CTextElement*>(doc->GetFocusObject());
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->IsWholeText());
    EXPECT_EQ(whole->GetText(), kText);
    EXPECT_EQ(whole, static_cast<CBodyText*>(body)->GetWholeTextElement()); // the body's own
    Str255 title;
    static_cast<CBodyText*>(body)->GetElementTitle(title);
    Str255 shown;
    CHeadText::GetTitle(doc->GetPanes().title, shown);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]),
        std::string(reinterpret_cast<const char*>(shown + 1), shown[0]));

    doc->GetPanes().title->BecomeTarget(true);
    CAppleEventObject* other = doc->GetFocusObject();
    EXPECT_EQ(dynamic_cast<CTextElement*>(other) && static_cast<CTextElement*>(other)->GetTextPane() == body,
        false);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// The document's 'ctxt' 1 is the one element the body keeps for its whole text: every event
// gets the same object, and it outlives them.
TEST_F(TextElementsTest, TheBodyKeepsOneWholeTextElementThatOutlivesEvents)
{
    auto* body = static_cast<CBodyText*>(doc->GetBody());
    CTextElement* whole = body->GetWholeTextElement();
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->IsWholeText());
    for (int i = 0; i < 2; ++i) {
        AEDesc token;
        doc->GetElementByIndex(kClassText, 1, &token);
        EXPECT_EQ(CAppleEventObject::FindTokenObject(&token), whole);
        AEDisposeDesc(&token);
        EXPECT_EQ(Get(Char(Body(), 2)), "n"); // an event through it ends, sweeping its elements
    }
    EXPECT_EQ(body->GetWholeTextElement(), whole);
    EXPECT_EQ(whole->GetText(), kText);
}

// A range of several characters names itself by its first and last character; in the document,
// whose 'ctxt' elements are whole texts, they are characters of the body's text. The name
// resolves to the same characters.
TEST_F(TextElementsTest, ARangeNamesItselfByItsFirstAndLastCharacters)
{
    CSteText* body = doc->GetBody();
    body->SetSelection(4, 7, false);
    struct Case {
        const char* what;
        CTextElement* element;
        std::string text;
    } cases[] = {
        { "positions 2 to 5 in the document", CTextElement::MakeRange(body, doc, 2, 5), "ne " },
        { "the last three in the document", CTextElement::MakeRange(body, doc, -3, 0), "ree" },
        { "the selection", CTextElement::MakeSelection(body, doc), kText.substr(4, 3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AEDesc specifier;
        AEInitializeDesc(&specifier);
        c.element->MakeObjectSpecifier(&specifier);
        EXPECT_EQ(Get(specifier), c.text);
        delete c.element;
    }
    EXPECT_EQ(BodyText(doc), kText);
}

} // namespace
} // namespace apptest
