// Scripting: the object model's elements, tokens and temporary objects, the event wrapper, the
// handlers and whose-test comparisons, the application's own events, and the commands the
// application sends itself as Apple events.
#include "framework_fixture.h"

#include "framework/AppleEvent.h"
#include "framework/AppleEventHandlers.h"
#include "framework/AppleEventObject.h"
#include "framework/DescUtilities.h"
#include "framework/Property.h"
#include "platform/appleevents/aetokens.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "support/script_events.h"
#include "support/temp_folder.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

using namespace fwtest;
using namespace qbtest;

namespace {

// ScriptApp answers for elements of class elem itself. Class docu falls through to the
// application's own counting and indexing, which finds the documents among its directors.
constexpr DescType kElem = FourCC("elem");
constexpr DescType kDocu = FourCC("docu");

// A named element of the application, for the tests' own element class.
class Element : public CAppleEventObject {
public:
    explicit Element(std::string name)
        : name(std::move(name))
    {
    }
    // With the application as container and a specifier as default type, an element asked for its
    // data without a requested type describes itself as an element of the application. The
    // whose-test below gets such specifiers back.
    CAppleEventObject* GetContainer() override { return ApplicationObject(); }
    DescType GetClassCode() override { return kElem; }
    DescType GetDefaultType() override { return typeObjectSpecifier; }
    void GetElementName(Str255 out) override { PString(out, name); }
    std::string name;
};

// A director that scripts see as a document.
class TestDocument : public TestDirector, public CAppleEventObject {
public:
    explicit TestDocument(CBureaucrat* supervisor, std::string name)
        : TestDirector(supervisor, std::move(name))
    {
    }
    CAppleEventObject* GetContainer() override { return ApplicationObject(); }
    DescType GetClassCode() override { return kDocu; }
    DescType GetDefaultType() override { return typeObjectSpecifier; }
    void GetElementName(Str255 out) override { PString(out, name); }
};

class ScriptApp : public TestApp {
public:
    void CreateDocument() override
    {
        ++documentsCreated;
        // No pointer is kept: the application is the document's supervisor, and the tests reach
        // the document through GetLastDirector or as an element of class docu. The name carries
        // the count, so the first is "untitled 1".
        new TestDocument(this, "untitled " + std::to_string(documentsCreated));
    }
    void CountElementsOfClass(DescType cls, long* count) override
    {
        if (cls != kElem)
            return TestApp::CountElementsOfClass(cls, count);
        *count = long(elements.size());
    }
    void GetElementByIndex(DescType cls, long index, AEDesc* token) override
    {
        if (cls != kElem)
            return TestApp::GetElementByIndex(cls, index, token);
        // Script indexes start at 1 and the vector at 0, so index 1 is elements[0]. The caller has
        // to check the range first: at() would throw std::out_of_range, which is not a CException
        // and so would not become an Apple event error in Access.
        elements.at(size_t(index - 1))->MakeTokenDesc(token);
    }
    std::vector<std::unique_ptr<Element>> elements;
};

class Scripting : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Made here and not through MakeApp, which makes a plain TestApp. The static_cast in
        // scriptApp() relies on it, so a test of this fixture must not put another kind of
        // application into `app`.
        app = new ScriptApp;
        app->SetUp();
    }
    void TearDown() override
    {
        // The recording hook may hold references to a test's locals, so it is taken off here even
        // when a test stopped early at an ASSERT. The elements go next, while `app` still points
        // at the application that holds them; the base class has its turn last.
        qb::ae::SetRecordingHook({});
        scriptApp().elements.clear();
        FrameworkTest::TearDown();
    }
    ScriptApp& scriptApp() { return *static_cast<ScriptApp*>(app); }
    void AddElements(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            scriptApp().elements.push_back(std::make_unique<Element>(n));
    }

    // The element accessor of the application, inside an event of its own.
    OSErr Access(DescType cls, DescType form, AEDesc key, std::vector<std::string>* names = nullptr)
    {
        // Declared first, the wrapper is destroyed last, so temporary objects made during the
        // access live until the token has been read and disposed.
        CAppleEvent wrapper;
        AEDesc token, null;
        AEInitializeDesc(&token);
        AEInitializeDesc(&null);
        OSErr err = noErr;
        try {
            app->GetElementToken(cls, &null, typeNull, form, &key, &token, 0);
            if (names) {
                // A single token and a list of tokens are brought to one form. In both cases
                // `items` holds descriptors of our own, so one loop can read and dispose them.
                // List positions count from 1.
                std::vector<AEDesc> items;
                if (token.descriptorType == typeAEList) {
                    long n = 0;
                    CountListItems(&token, &n);
                    for (long i = 1; i <= n; ++i) {
                        AEDesc item;
                        GetNthListDesc(&token, i, typeWildCard, &item);
                        items.push_back(item);
                    }
                } else {
                    AEDesc copy;
                    AEDuplicateDesc(&token, &copy);
                    items.push_back(copy);
                }
                for (AEDesc& item : items) {
                    // The cast holds for class elem alone, so `names` may be passed just for that
                    // class. GetTokenObject raises when the token names no live object, and the
                    // error is then returned like the accessor's own.
                    names->push_back(static_cast<Element*>(CAppleEventObject::GetTokenObject(&item))->name);
                    AEDisposeDesc(&item);
                }
            }
        } catch (const CException& e) {
            err = e.error;
        }
        AEDisposeDesc(&token);
        // The key comes by value, but the struct copy shares its data handle with the caller's.
        // The caller's descriptor is spent after the call, so each access needs a fresh one.
        AEDisposeDesc(&key);
        return err;
    }
};

TEST_F(Scripting, IndexFormsPickElementsAndRefuseWhatIsOutOfRange)
{
    AddElements({ "one", "two", "three", "four", "five" });
    // Negative indexes count from the end: with five elements -1 is 5 + 1 - 1 = 5. Zero is refused
    // with the same error as 6, and an unknown ordinal as corrupt data. Text is no index at all
    // and finds no element, even when it is an element's name. After an error the list of names
    // must still be empty.
    const struct {
        AEDesc key;
        OSErr error;
        std::vector<std::string> names;
    } cases[] = {
        { LongDesc(1), noErr, { "one" } },
        { LongDesc(-1), noErr, { "five" } },
        { LongDesc(0), errAEIndexTooLarge, {} },
        { LongDesc(6), errAEIndexTooLarge, {} },
        { CodeDesc(typeAbsoluteOrdinal, kAEFirst), noErr, { "one" } },
        { CodeDesc(typeAbsoluteOrdinal, kAELast), noErr, { "five" } },
        { CodeDesc(typeAbsoluteOrdinal, kAEMiddle), noErr, { "three" } },
        { CodeDesc(typeAbsoluteOrdinal, kAEAll), noErr, { "one", "two", "three", "four", "five" } },
        { CodeDesc(typeAbsoluteOrdinal, FourCC("zzzz")), errAECorruptData, {} },
        { TextDesc("one"), errAENotAnElement, {} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(Access(kElem, formAbsolutePosition, c.key, &names), c.error);
        EXPECT_EQ(names, c.names);
    }
    // By name, ignoring case; by unique ID.
    std::vector<std::string> names;
    EXPECT_EQ(Access(kElem, formName, TextDesc("THREE"), &names), noErr);
    // `names` is not cleared after the access by name, so the comparison below covers both.
    // elements[3] is the fourth, "four".
    EXPECT_EQ(Access(kElem, formUniqueID, LongDesc(scriptApp().elements[3]->GetUniqueID()), &names), noErr);
    EXPECT_EQ(names, (std::vector<std::string> { "three", "four" }));
    EXPECT_EQ(Access(kElem, formName, TextDesc("six")), errAENotAnElement);
    EXPECT_EQ(Access(kElem, formRelativePosition, LongDesc(1)), errAENotAnElement);

    // "midd" of four is the third; an empty container refuses every index, "all " included.
    scriptApp().elements.pop_back();
    // Five elements gave the third as their middle and four give the third as well, which agrees
    // with count / 2 + 1.
    names.clear();
    EXPECT_EQ(Access(kElem, formAbsolutePosition, CodeDesc(typeAbsoluteOrdinal, kAEMiddle), &names), noErr);
    EXPECT_EQ(names, (std::vector<std::string> { "three" }));
    scriptApp().elements.clear();
    EXPECT_EQ(Access(kElem, formAbsolutePosition, CodeDesc(typeAbsoluteOrdinal, kAEAll)), errAEIndexTooLarge);
    EXPECT_EQ(Access(kElem, formAbsolutePosition, LongDesc(1)), errAEIndexTooLarge);
}

TEST_F(Scripting, AnyChoosesEveryElementTheLastOneIncluded)
{
    AddElements({ "a", "b", "c" });
    std::set<std::string> chosen;
    // If the three are equally likely, the chance that 300 draws miss a given one is (2/3)^300,
    // about 10^-53, so a missing name means that the choice cannot reach it. With a single element
    // left the choice has to be that one.
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> names;
        ASSERT_EQ(Access(kElem, formAbsolutePosition, CodeDesc(typeAbsoluteOrdinal, kAEAny), &names), noErr);
        chosen.insert(names.at(0));
    }
    EXPECT_EQ(chosen, (std::set<std::string> { "a", "b", "c" }));
    scriptApp().elements.resize(1);
    std::vector<std::string> one;
    EXPECT_EQ(Access(kElem, formAbsolutePosition, CodeDesc(typeAbsoluteOrdinal, kAEAny), &one), noErr);
    EXPECT_EQ(one, (std::vector<std::string> { "a" }));
}

TEST_F(Scripting, TokensNameLiveObjectsByIDAndTemporariesEndWithTheirEvent)
{
    AddElements({ "one" });
    AEDesc kept;
    {
        CAppleEvent wrapper;
        AEDesc null, key = CodeDesc(typeType, FourCC("pnam")), token;
        AEInitializeDesc(&null);
        app->GetElementToken(typeProperty, &null, typeNull, formPropertyID, &key, &token, 0);
        AEDisposeDesc(&key);
        ASSERT_EQ(token.descriptorType, typeObjectToken);
        EXPECT_EQ(AEGetDescDataSize(&token), 4); // an ID, not an address
        // The copy outlives both the token and the event, so it can be looked up again after the
        // property is gone. FindTokenObject then answers null, while GetTokenObject raises.
        AEDuplicateDesc(&token, &kept);
        AEDisposeDesc(&token); // the library disposes tokens; the object outlives them
        CAppleEventObject* property = CAppleEventObject::FindTokenObject(&kept);
        ASSERT_NE(property, nullptr);
        EXPECT_TRUE(property->IsTemporary());
        EXPECT_EQ(property->GetContainer(), app);
        // New objects go to the head of the list, so those made since an event began lie in front
        // of the ones that were there before.
        EXPECT_EQ(CAppleEventObject::GetListHead(), property);
    }
    // The event ended: the property is gone, its ID names nothing, only permanent objects stay.
    EXPECT_EQ(CAppleEventObject::FindTokenObject(&kept), nullptr);
    EXPECT_THROW(CAppleEventObject::GetTokenObject(&kept), CException);
    for (CAppleEventObject* o = CAppleEventObject::GetListHead(); o; o = o->NextObject())
        EXPECT_FALSE(o->IsTemporary());
    AEDisposeDesc(&kept);

    // A mark that points at an object deleted meanwhile moves to its older neighbour.
    {
        CAppleEvent outer;
        auto* doomed = new Element("doomed");
        {
            // `doomed` is the newest object at this moment, which is why the mark lands on it.
            // After the delete the mark has to rest on an object still in the list, so that the
            // property made next counts as newer and goes when `inner` ends.
            CAppleEvent inner; // its mark points at `doomed`
            delete doomed;
            auto* temporary = new CProperty(app, FourCC("pnam"), typeChar);
            AEDesc token;
            temporary->MakeTokenDesc(&token);
            AEDuplicateDesc(&token, &kept);
            AEDisposeDesc(&token);
        }
        EXPECT_EQ(CAppleEventObject::FindTokenObject(&kept), nullptr);
        AEDisposeDesc(&kept);
    }
    // Both wrappers have ended, so the marks have been taken off as well, the moved one included.
    EXPECT_EQ(CAppleEventObject::GetMarkDepth(), 0);
}

TEST_F(Scripting, ComparisonsTakeOnlyTokensOfLiveObjects)
{
    AddElements({ "alpha" });
    AEDesc real;
    scriptApp().elements[0]->MakeTokenDesc(&real);
    std::vector<uint8_t> bytes;
    // The type alone does not make a token. This one has the right four bytes but names no live
    // object; the next has eight bytes, the size of an address. One is tried as the left operand
    // and the other as the right, so both sides of the comparison are covered.
    qb::ByteWriter(bytes).u32(0xDEAD0001u);
    AEDesc forged, wide, text = TextDesc("alpha");
    AECreateDesc(typeObjectToken, bytes.data(), 4, &forged);
    uint8_t address[8] = { 0x7f, 0xff, 0, 0, 0x12, 0x34, 0x56, 0x78 };
    AECreateDesc(typeObjectToken, address, 8, &wide);
    Boolean result = true;
    EXPECT_EQ(ObjectCompareCallback(kAEEquals, &forged, &text, &result), errAENoSuchObject);
    EXPECT_EQ(ObjectCompareCallback(kAEEquals, &text, &wide, &result), errAENoSuchObject);
    // A token the program made compares its object's value: here the element's name.
    {
        // The property below is temporary and ends with this wrapper, so the test does not delete
        // it. Disposing the descriptor frees the token and leaves the object alone.
        CAppleEvent wrapper;
        AEDesc name;
        (new CProperty(scriptApp().elements[0].get(), FourCC("pnam"), typeChar))->MakeTokenDesc(&name);
        // Reset, so that a callback that returned noErr without setting the result would be
        // noticed.
        result = false;
        EXPECT_EQ(ObjectCompareCallback(kAEEquals, &name, &text, &result), noErr);
        EXPECT_TRUE(result);
        // The operands are swapped here, so a token is also turned into its object's value on the
        // right-hand side.
        EXPECT_EQ(ObjectCompareCallback(kAEBeginsWith, &text, &name, &result), noErr);
        EXPECT_TRUE(result);
        AEDisposeDesc(&name);
    }

    // A token that comes in from outside as the direct object is a plain value: the application
    // answers for it, the element is never addressed.
    AEDesc direct;
    AEDuplicateDesc(&real, &direct);
    AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &direct);
    ScriptReply r = SendScript(&e);
    EXPECT_EQ(r.error, noErr);
    EXPECT_EQ(r.result.descriptorType, typeNull);
    for (AEDesc* d : { &real, &forged, &wide, &text, &r.result })
        AEDisposeDesc(d);
}

TEST_F(Scripting, TextComparisonsUseWholeLengths)
{
    // 70000 and 66000 bytes: taken as 16-bit lengths they would be 4464 and 464.
    std::string longText(70000, 'a'), prefix(66000, 'a');
    // The odd byte lies past 464 and inside 66000. A comparison that cut the prefix to 464 bytes
    // would not reach it and would report a match.
    longText[1000] = 'b';
    // The tail starts at 600 and is 69400 bytes long, so it fits `a` at one place, ending exactly
    // at 70000. It cannot lie in `b`, which is shorter and has no 'b' in it.
    AEDesc a = TextDesc(longText), b = TextDesc(prefix), same = TextDesc(longText),
           tail = TextDesc(longText.substr(600));
    std::string differsLate = longText;
    // The last byte of all, far beyond 4464: equality has to look at the full length to see it. As
    // 'a' sorts before 'z', it also makes `a` the lesser.
    differsLate[69999] = 'z';
    AEDesc late = TextDesc(differsLate);
    EXPECT_FALSE(CompareDescs(kAEBeginsWith, &a, &b)); // differs at 1000, inside the prefix
    EXPECT_TRUE(CompareDescs(kAEEquals, &a, &same));
    EXPECT_FALSE(CompareDescs(kAEEquals, &a, &late));
    EXPECT_TRUE(CompareDescs(kAELessThan, &a, &late));
    EXPECT_TRUE(CompareDescs(kAEEndsWith, &a, &tail));
    EXPECT_TRUE(CompareDescs(kAEContains, &a, &tail));
    EXPECT_FALSE(CompareDescs(kAEContains, &b, &tail));

    // Text wins over numbers; 2 and 2.0 compare as numbers.
    AEDesc two = LongDesc(2), twoText = TextDesc("2"), twoDouble;
    double d = 2.0;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::vector<uint8_t> bytes;
    qb::ByteWriter(bytes).u64(bits);
    AECreateDesc(typeIEEE64BitFloatingPoint, bytes.data(), 8, &twoDouble);
    EXPECT_TRUE(CompareDescs(kAEEquals, &two, &twoText));
    EXPECT_TRUE(CompareDescs(kAEEquals, &two, &twoDouble));
    // One number cannot contain another, so the question raises an error and is not answered with
    // false.
    EXPECT_THROW(CompareDescs(kAEContains, &two, &twoDouble), CException);
    for (AEDesc* x : { &a, &b, &same, &tail, &late, &two, &twoText, &twoDouble })
        AEDisposeDesc(x);
}

TEST_F(Scripting, WhoseTestsOnNamesResolveThroughTheCallbacks)
{
    AddElements({ "apple", "banana", "apricot", "cherry" });
    AEDesc examined;
    // An empty descriptor of this type stands for the element under test. The name of it is
    // compared with "ap" once for each candidate, so the specifier reads: the elements whose name
    // begins with "ap".
    AECreateDesc(typeObjectBeingExamined, nullptr, 0, &examined);
    AEDesc name = PropertySpecifier(FourCC("pnam"), examined), prefix = TextDesc("ap"), test;
    // The `true` hands `name` and `prefix` over to the call, which disposes them, so they must not
    // be used or disposed afterwards.
    ASSERT_EQ(CreateCompDescriptor(kAEBeginsWith, &name, &prefix, true, &test), noErr);
    AEDesc specifier = Specifier(kElem, NullDesc(), formTest, test);
    AEDesc copy;
    // Two events are sent with this specifier, one to get and one to count, hence the copy.
    AEDuplicateDesc(&specifier, &copy);
    AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &copy);
    ScriptReply r = SendScript(&e);
    ASSERT_EQ(r.error, noErr);
    long count = 0;
    CountListItems(&r.result, &count);
    EXPECT_EQ(count, 2); // apple and apricot: two element specifiers
    AEDisposeDesc(&r.result);

    AppleEvent c = SelfEvent(kAECoreSuite, kAECountElements, &specifier);
    AEDesc cls = CodeDesc(typeType, kElem);
    AEPutParamDesc(&c, keyAEObjectClass, &cls);
    AEDisposeDesc(&cls);
    r = SendScript(&c);
    EXPECT_EQ(r.error, errAEEventNotHandled); // an element counts nothing of its own
    AEDisposeDesc(&r.result);
}

TEST_F(Scripting, TheWrapperReadsOnceNestsFiveDeepAndChecksSizes)
{
    AEDesc five = LongDesc(5);
    AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &five);
    AEDesc shortValue;
    int16_t s = 0x0102;
    // The descriptor's data is laid out high byte first: 0x0102 becomes 01 02.
    uint8_t sb[2] = { uint8_t(s >> 8), uint8_t(s) };
    AECreateDesc(typeSInt16, sb, 2, &shortValue);
    AEPutParamDesc(&e, FourCC("shrt"), &shortValue);
    AEPutParamDesc(&e, FourCC("xtra"), &shortValue);
    AEDisposeDesc(&shortValue);
    {
        CAppleEvent wrapper(&e, nullptr, 0);
        EXPECT_EQ(gCurrentAppleEvent, &wrapper);
        EXPECT_EQ(wrapper.GetEventID(), kAEGetData);
        AEDesc token;
        EXPECT_FALSE(wrapper.GetDirectObjectToken(&token));
        EXPECT_EQ(token.descriptorType, typeSInt32);
        AEDesc again;
        EXPECT_FALSE(wrapper.GetDirectObjectToken(&again));
        // Both descriptors share one handle, which the wrapper keeps. Disposing each of them would
        // free it twice, so the test disposes neither.
        EXPECT_EQ(again.dataHandle, token.dataHandle); // read once
        uint8_t four[4];
        try {
            // The parameter has two bytes and four are asked for. The mismatch raises
            // errAETypeError, so a caller does not go on with a buffer that is half filled.
            wrapper.GetParamPtr(FourCC("shrt"), typeSInt16, 4, four);
            ADD_FAILURE();
        } catch (const CException& ex) {
            EXPECT_EQ(ex.error, errAETypeError);
        }
        AEDesc untouched;
        untouched.descriptorType = FourCC("mark");
        // A missing optional parameter leaves the caller's descriptor as it was, so a default may
        // be put there before the call.
        EXPECT_FALSE(wrapper.GetOptionalParamDesc(FourCC("none"), typeWildCard, &untouched));
        EXPECT_EQ(untouched.descriptorType, FourCC("mark"));
        EXPECT_FALSE(wrapper.GotRequiredParams()); // "xtra" was never read
        EXPECT_THROW(wrapper.CheckRequiredParams(), CException);
        AEDesc extra;
        // Reading "xtra" is enough to satisfy the check: "shrt" counts as read although its value
        // was refused for its size.
        wrapper.GetParamDesc(FourCC("xtra"), typeWildCard, &extra);
        AEDisposeDesc(&extra);
        EXPECT_TRUE(wrapper.GotRequiredParams());
    }
    EXPECT_EQ(gCurrentAppleEvent, nullptr);
    AEDisposeDesc(&e);

    std::vector<std::unique_ptr<CAppleEvent>> nested;
    for (int i = 0; i < 5; ++i)
        nested.push_back(std::make_unique<CAppleEvent>());
    CAppleEvent* fifth = gCurrentAppleEvent;
    // The sixth constructor raises, so no sixth object exists and no destructor runs for it. It
    // has to undo whatever it linked before raising, or gCurrentAppleEvent would point at a dead
    // local.
    try {
        CAppleEvent sixth;
        ADD_FAILURE();
    } catch (const CException& ex) {
        EXPECT_EQ(ex.error, errAEEventNotHandled);
    }
    EXPECT_EQ(gCurrentAppleEvent, fifth); // the refused wrapper left nothing linked
    EXPECT_EQ(gFailedChecks, (std::vector<std::string> { "stackTop < ZWF_EVENTSTACKTOP" }));
    gFailedChecks.clear();
    // Wrappers nest like scopes and have to end newest first. Popping from the back gives that
    // order; leaving it to the vector's own destructor would not promise it.
    while (!nested.empty())
        nested.pop_back();
    EXPECT_EQ(gCurrentAppleEvent, nullptr);
}

TEST_F(Scripting, InsertionLocationsAreCheckedAndResolved)
{
    AddElements({ "one", "two" });
    // Replace and after are taken with a single object. The middle is an ordinal and no insertion
    // position, so it counts as corrupt data. In the last case the position is good, but "all " of
    // two elements resolves to two objects, and a location needs one.
    const struct {
        OSType position;
        bool twoObjects;
        OSErr error;
    } cases[] = {
        { kAEReplace, false, noErr },
        { kAEAfter, false, noErr },
        { kAEMiddle, false, errAECorruptData },
        { kAEEnd, true, errAENotASingleObject },
    };
    for (const auto& c : cases) {
        AppleEvent e = SelfEvent(kAECoreSuite, kAECreateElement);
        AEDesc object = Specifier(kElem, NullDesc(), formAbsolutePosition,
            c.twoObjects ? CodeDesc(typeAbsoluteOrdinal, kAEAll) : LongDesc(1));
        AERecord location;
        AECreateList(nullptr, 0, true, &location);
        AEPutKeyDesc(&location, keyAEObject, &object);
        AEDesc pos = CodeDesc(typeEnumerated, c.position);
        AEPutKeyDesc(&location, keyAEPosition, &pos);
        // An insertion location is a record of an object and a position under its own type, so the
        // record is built first and then relabelled by coercion.
        CoerceDescInPlace(typeInsertionLoc, &location);
        AEPutParamDesc(&e, keyAEInsertHere, &location);
        for (AEDesc* d : { &object, &location, &pos })
            AEDisposeDesc(d);
        OSErr err = noErr;
        {
            // The wrapper works on the event by address. This inner block ends it before the event
            // is disposed below.
            CAppleEvent wrapper(&e, nullptr, 0);
            AEDesc token;
            OSType position = 0;
            try {
                wrapper.GetInsertionLocation(true, &token, &position);
                EXPECT_EQ(position, c.position);
                EXPECT_EQ(static_cast<Element*>(CAppleEventObject::GetTokenObject(&token))->name, "one");
            } catch (const CException& ex) {
                err = ex.error;
            }
        }
        EXPECT_EQ(err, c.error) << c.position;
        AEDisposeDesc(&e);
    }
}

// A body's error reaches the sender with its text; a plain direct value goes to the
// application.
TEST_F(Scripting, HandlersAnswerErrorsWithTheirText)
{
    // The handler table takes a plain function pointer, which a static member supplies. Handler
    // passes Body on to RunAppleEventHandler, which turns the exception into the reply's error
    // number and text; the exception must not travel out through the event library.
    struct Raiser {
        static void Body(CAppleEvent*, AEDesc*) { RaiseException(1005, MakeMessageCode(131, 7)); }
        static OSErr Handler(const AppleEvent* e, AppleEvent* r, SRefCon c)
        {
            return RunAppleEventHandler(e, r, long(c), Body);
        }
    };
    ASSERT_EQ(AEInstallEventHandler(FourCC("test"), FourCC("fail"), Raiser::Handler, 0, false), noErr);
    AppleEvent e = SelfEvent(FourCC("test"), FourCC("fail"));
    ScriptReply r = SendScript(&e);
    EXPECT_EQ(r.error, 1005);
    Str255 expected;
    GetErrorMessage(1005, MakeMessageCode(131, 7), expected);
    EXPECT_EQ(r.errorText, fwtest::Text(expected));
    // The expected text is built from the same two codes and not written out, so the wording may
    // change freely. This check keeps two empty strings from passing as equal.
    EXPECT_FALSE(r.errorText.empty());
    // The handler table outlives the test, so the entry made above is taken out again.
    AERemoveEventHandler(FourCC("test"), FourCC("fail"), nullptr, false);

    // Copy with nothing holding the selection.
    AppleEvent copy = SelfEvent(kAEMiscStandards, kAECopy);
    EXPECT_EQ(SendScript(&copy).error, errAEEventNotHandled);
}

TEST_F(Scripting, TheApplicationsOwnEventsAndProperties)
{
    // "oapp" opens one untitled document only when asked to.
    for (bool openUntitled : { false, true }) {
        app->itsOpenUntitledAtStart = openUntitled;
        // The difference is compared, not the total, so the two passes do not depend on one
        // another.
        int before = app->documentsCreated;
        AppleEvent e = SelfEvent(kCoreEventClass, kAEOpenApplication);
        EXPECT_EQ(SendScript(&e).error, noErr);
        EXPECT_EQ(app->documentsCreated - before, openUntitled ? 1 : 0);
    }
    // Recording notifications switch routing on and off.
    AppleEvent rec1 = SelfEvent(kCoreEventClass, kAENotifyStartRecording);
    SendScript(&rec1);
    EXPECT_TRUE(app->RoutesThroughAppleEvents());
    AppleEvent rec0 = SelfEvent(kCoreEventClass, kAENotifyStopRecording);
    SendScript(&rec0);
    EXPECT_FALSE(app->RoutesThroughAppleEvents());

    // Frontmost is false in the background; the first document's name; document 3 of 2.
    new TestDocument(app, "second");
    for (bool background : { false, true }) {
        gInBackground = background;
        AEDesc specifier = PropertySpecifier(FourCC("pisf"), NullDesc());
        AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &specifier);
        ScriptReply r = SendScript(&e);
        ASSERT_EQ(r.error, noErr);
        EXPECT_EQ(GetDescBoolean(&r.result), !background);
        AEDisposeDesc(&r.result);
    }
    gInBackground = false;
    AEDesc name
        = PropertySpecifier(FourCC("pnam"), Specifier(kDocu, NullDesc(), formAbsolutePosition, LongDesc(1)));
    AppleEvent get = SelfEvent(kAECoreSuite, kAEGetData, &name);
    ScriptReply r = SendScript(&get);
    ASSERT_EQ(r.error, noErr);
    // The "oapp" pass above made the first document when none had been counted, so it is "untitled
    // 1". It stays ahead of "second", which was made later: documents are numbered in the order
    // they were made.
    EXPECT_EQ(DescText(&r.result), "untitled 1");
    AEDisposeDesc(&r.result);
    {
        CAppleEvent wrapper;
        AEDesc token;
        try {
            // Two documents exist, so 3 is the first index out of range. The call goes straight to
            // the application without the checks of GetElementToken, which shows that for
            // documents it checks the range itself.
            app->GetElementByIndex(kDocu, 3, &token);
            ADD_FAILURE();
        } catch (const CException& ex) {
            EXPECT_EQ(ex.error, errAEIndexTooLarge);
        }
    }

    // The version is the "vers" 1 resource.
    AEDesc versionSpecifier = PropertySpecifier(typeVersion, NullDesc());
    AppleEvent getVersion = SelfEvent(kAECoreSuite, kAEGetData, &versionSpecifier);
    ScriptReply version = SendScript(&getVersion);
    ASSERT_EQ(version.error, noErr);
    ASSERT_EQ(version.result.descriptorType, typeVersion);
    EXPECT_EQ(AEGetDescDataSize(&version.result), 6 + 4 + 14);
    AEDisposeDesc(&version.result);

    // The terminology answers only for its own language.
    AEDesc language = LongDesc(0x7FFF7FFF);
    AppleEvent gdte = SelfEvent(kASAppleScriptSuite, kGetAETE, &language);
    EXPECT_NE(SendScript(&gdte).error, noErr);
}

// The terminology is answered from the application's own resource file, and only for the
// language and script it is written in.
TEST_F(Scripting, TerminologyAnswersForItsOwnLanguageOnly)
{
    qb::test::TempFolder folder { "quillbox-aete" };
    ASSERT_TRUE(folder.Made());
    std::string path = folder.Path() + "/terminology";
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum saved = CurResFile();
    ResFileRefNum file = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(file, 0);
    const uint8_t aete[] = { 1, 0, 0x00, 0x0B, 0x00, 0x01, 0, 0, 0, 0 }; // language 11, script 1
    Handle h = NewHandle(sizeof aete);
    std::memcpy(*h, aete, sizeof aete);
    // AddResource writes into the current resource file, so the new one is made current just for
    // that and the former one is put back. From then on the handle belongs to the resource file
    // and is not disposed here.
    UseResFile(file);
    AddResource(h, typeAETE, 0, nullptr);
    ASSERT_EQ(ResError(), noErr);
    UseResFile(saved);
    // The application looks for its terminology in itsResFile, which points at the small file for
    // the length of the loop. It is restored before that file is closed, so it does not name a
    // closed file.
    int16_t appFile = app->itsResFile;
    app->itsResFile = file;

    // The language sits in the high half and the script in the low half: 0x000B0001 is language
    // 11, script 1, matching bytes 2 to 5 of the resource. Zero asks for language 0, script 0 and
    // gets no answer.
    for (long language : { 0x000B0001L, 0x00000000L }) {
        AppleEvent e = SelfEvent(kASAppleScriptSuite, kGetAETE);
        PutParam(&e, keyDirectObject, LongDesc(language));
        ScriptReply r = SendScript(&e);
        if (language == 0x000B0001L) {
            EXPECT_EQ(r.error, noErr);
            ASSERT_EQ(r.result.descriptorType, typeAETE);
            ASSERT_EQ(AEGetDescDataSize(&r.result), Size(sizeof aete));
            uint8_t answered[sizeof aete];
            AEGetDescData(&r.result, answered, sizeof answered);
            EXPECT_EQ(std::memcmp(answered, aete, sizeof aete), 0);
        } else {
            EXPECT_EQ(r.error, errAEEventNotHandled);
        }
        EXPECT_EQ(CurResFile(), saved); // the current file is given back
        AEDisposeDesc(&r.result);
    }
    app->itsResFile = appFile;
    CloseResFile(file);
}

// Quit and New sent as Apple events reach their handlers and take effect; with routing off
// they act directly. Either way a refused quit leaves the application running, quietly.
TEST_F(Scripting, RoutedCommandsReachTheirHandlers)
{
    std::vector<std::pair<OSType, OSType>> recorded;
    // The hook notes the class and ID of each event sent. It holds `recorded` by reference, which
    // lives no longer than this test, so TearDown has to take the hook off.
    qb::ae::SetRecordingHook([&](const AppleEvent* e, AESendMode) {
        uint8_t c[4], i[4];
        Size n = 0;
        AEGetAttributePtr(e, keyEventClassAttr, typeType, nullptr, c, 4, &n);
        AEGetAttributePtr(e, keyEventIDAttr, typeType, nullptr, i, 4, &n);
        recorded.emplace_back(qb::ByteReader(c, 4).u32(), qb::ByteReader(i, 4).u32());
    });
    // Mode 2 routes commands through Apple events and mode 0 acts directly. The checks follow each
    // command at once, so in both modes its effect has to be there when HandleCommand returns.
    for (uint8_t mode : { uint8_t(2), uint8_t(0) }) {
        recorded.clear();
        app->itsAppleEventMode = mode;
        app->documentsCreated = 0;
        app->HandleCommand(cmdNew);
        EXPECT_EQ(app->documentsCreated, 1) << int(mode);
        auto* document = dynamic_cast<TestDocument*>(app->GetLastDirector());
        ASSERT_NE(document, nullptr);
        document->OpenWindow();
        document->refuseClose = true;
        // The document refuses to close, so the quit is given up. No alert may appear, because a
        // refusal is the user's choice and not an error.
        app->HandleCommand(cmdQuit);
        EXPECT_TRUE(app->IsRunning());
        EXPECT_TRUE(alerts.empty());
        document->refuseClose = false;
        app->HandleCommand(cmdQuit);
        EXPECT_FALSE(app->IsRunning());
        // The second quit took effect, so the flag is raised by hand for the next mode to start
        // from a running application.
        app->itsRunning = true;
        using Pair = std::pair<OSType, OSType>;
        // The refused quit was sent as an event too, so quit appears twice after the create. With
        // routing off nothing is sent and the list stays empty.
        std::vector<Pair> expected;
        if (mode == 2)
            expected = { Pair { kAECoreSuite, kAECreateElement },
                Pair { kCoreEventClass, kAEQuitApplication }, Pair { kCoreEventClass, kAEQuitApplication } };
        EXPECT_EQ(recorded, expected);
    }
}

TEST_F(Scripting, DescriptorUtilitiesReadCoerceAndWalk)
{
    // "itxt": the text after its script and language header.
    uint8_t intl[10] = { 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', '!' };
    AEDesc itxt;
    AECreateDesc(typeIntlText, intl, 10, &itxt);
    Str255 text;
    GetDescPString(&itxt, text);
    EXPECT_EQ(fwtest::Text(text), "hello!");
    AEDisposeDesc(&itxt);

    // The first requested type that works; "best" stands for as is.
    AEDescList types;
    CreateEmptyList(&types);
    // The order of the list is the order of trying. The number stops at text and becomes "42"; the
    // point has no text form and falls through to "best", which accepts it unchanged.
    for (OSType t : { typeChar, typeBest }) {
        AEDesc d = CodeDesc(typeType, t);
        AppendListDesc(&types, &d);
        AEDisposeDesc(&d);
    }
    AEDesc number = LongDesc(42), point;
    uint8_t pt[4] = { 0, 1, 0, 2 };
    AECreateDesc(typeQDPoint, pt, 4, &point);
    EXPECT_TRUE(CoerceToRequestedType(&types, &number));
    EXPECT_EQ(number.descriptorType, typeChar);
    EXPECT_EQ(DescText(&number), "42");
    EXPECT_TRUE(CoerceToRequestedType(&types, &point)); // no text form: left as it is
    EXPECT_EQ(point.descriptorType, typeQDPoint);
    for (AEDesc* d : { &types, &number, &point })
        AEDisposeDesc(d);

    // Sums over nested lists; a count that is not a "long" is refused.
    AEDescList outer, inner;
    CreateEmptyList(&outer);
    CreateEmptyList(&inner);
    for (long v : { 1, 2 }) {
        AEDesc d = LongDesc(v);
        AppendListDesc(&inner, &d);
        AEDisposeDesc(&d);
    }
    // The same inner list goes in twice. Appending copies it, so `inner` is still ours and is
    // disposed at the end.
    AppendListDesc(&outer, &inner);
    AppendListDesc(&outer, &inner);
    // The function is applied to the numbers inside the lists, not to the lists: each inner list
    // gives 3 + 6 = 9, and the two together 18.
    auto tripled
        = [](AEDesc* item, void*, AEDesc* out) { CreateLongDesc(typeSInt32, GetDescLong(item) * 3, out); };
    AEDesc sum;
    SumDescList(&outer, tripled, nullptr, &sum);
    EXPECT_EQ(GetDescLong(&sum), 18);
    AEDisposeDesc(&sum);
    auto asText = [](AEDesc*, void*, AEDesc* out) { CreateDescOrThrow(typeChar, "x", 1, out); };
    try {
        SumDescList(&outer, asText, nullptr, &sum);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.error, errAEEventNotHandled);
    }
    AEDisposeDesc(&outer);
    AEDisposeDesc(&inner);
}

TEST_F(Scripting, OutgoingEventsReportTheReplysError)
{
    // This stands in for the other application. The sending itself succeeds with noErr and the
    // failure is in the reply's parameters, so SendAndWait has to look there to answer -1708.
    qb::ae::SetForeignSendHook([](const AppleEvent* event, AppleEvent* reply, AESendMode, long) {
        qb::ae::MakeReplyEvent(event, reply);
        AEDesc n = LongDesc(-1708), t = TextDesc("nope");
        AEPutParamDesc(reply, keyErrorNumber, &n);
        AEPutParamDesc(reply, keyErrorString, &t);
        AEDisposeDesc(&n);
        AEDisposeDesc(&t);
        return OSErr(noErr);
    });
    {
        OutgoingEvent event(FourCC("WWS "), FourCC("xyzz"), FourCC("ABCD"));
        EXPECT_EQ(event.SendAndWait(60, 0), -1708);
        Str255 text;
        event.GetErrorString(text);
        EXPECT_EQ(fwtest::Text(text), "nope");
        try {
            // The error is shown to the user inside this call. What it raises afterwards is
            // silent, so a run loop that catches it does not show a second alert.
            event.SendAndReportError(60, 0, 128, nullptr);
            ADD_FAILURE();
        } catch (const CException& e) {
            EXPECT_EQ(e.error, kSilentErr); // told once, in the alert
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].text.find("xyzz"), std::string::npos) << alerts[0].text;
    }
    // An empty function takes the hook off. The fixture's TearDown clears just the recording hook,
    // so this test has to do it for itself.
    qb::ae::SetForeignSendHook({});
}

TEST_F(Scripting, ANewDocumentByScriptAndItsLocation)
{
    // Without a location the application makes the document and answers its specifier.
    AppleEvent make = SelfEvent(kAECoreSuite, kAECreateElement);
    PutParam(&make, keyAEObjectClass, CodeDesc(typeType, kDocu));
    ScriptReply r = SendScript(&make);
    ASSERT_EQ(r.error, noErr);
    EXPECT_EQ(r.result.descriptorType, typeObjectSpecifier);
    EXPECT_EQ(app->documentsCreated, 1);
    AEDisposeDesc(&r.result);
    // After the first document: its container, the application, is asked, and refuses a
    // location it cannot honour.
    AppleEvent after = SelfEvent(kAECoreSuite, kAECreateElement);
    PutParam(&after, keyAEObjectClass, CodeDesc(typeType, kDocu));
    AERecord location;
    AECreateList(nullptr, 0, true, &location);
    AEDesc first = Specifier(kDocu, NullDesc(), formAbsolutePosition, LongDesc(1)),
           pos = CodeDesc(typeEnumerated, kAEAfter);
    AEPutKeyDesc(&location, keyAEObject, &first);
    AEPutKeyDesc(&location, keyAEPosition, &pos);
    CoerceDescInPlace(typeInsertionLoc, &location);
    PutParam(&after, keyAEInsertHere, location);
    AEDisposeDesc(&first);
    AEDisposeDesc(&pos);
    EXPECT_EQ(SendScript(&after).error, errAEEventNotHandled);
    // The refusal comes before anything is made, so the count is still the one from the first
    // event.
    EXPECT_EQ(app->documentsCreated, 1);
}

} // namespace
