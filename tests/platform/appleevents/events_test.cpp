// Apple events: attributes and parameters, the handler table, dispatch, sending to ourselves with
// and without execution, recording, replies and interaction.
#include "ae_test_util.h"

#include <stdexcept>

namespace {

using namespace aetest;

// Runs Apple events through their whole life inside one process: build an event, install handlers,
// dispatch or send it, then inspect the reply and what the handler noted. Small handlers at file
// scope either write into the reply or record what they saw in globals, because a plain function
// pointer cannot capture a test's locals. Handlers must be installed before the event is sent, and
// a reply event must be made before a direct dispatch that is to fill it. Events wait in a queue
// only when a reply is queued or an event is posted; AEProcessAppleEvent then takes them out. The
// handler table, hooks and interaction level are shared state, so the fixture resets before and
// after each test.
class EventTest : public ::testing::Test {
protected:
    void SetUp() override { qb::ae::ResetAppleEventState(); }
    // Some hooks capture locals of the test by reference, so they must not be called once its body
    // has ended.
    void TearDown() override { qb::ae::ResetAppleEventState(); }
};

// A process serial number is two longs, high then low. High 0 with low kCurrentProcess names the
// calling process, whatever its real number is.
OSErr SelfAddress(AEAddressDesc* out)
{
    Bytes psn = BE32(0);
    Bytes low = BE32(kCurrentProcess);
    psn.insert(psn.end(), low.begin(), low.end());
    return AECreateDesc(typeProcessSerialNumber, psn.data(), 8, out);
}

// Addressed to ourselves, so that AESend finds the handlers installed by the test. An error from
// building the address is passed on and no event is made.
OSErr MakeEvent(AEEventClass cls, AEEventID id, AppleEvent* out)
{
    Desc target;
    OSErr err = SelfAddress(&target.d);
    return err ? err : AECreateAppleEvent(cls, id, &target.d, kAutoGenerateReturnID, kAnyTransactionID, out);
}

// Reads an attribute as a four-character code. A failed read marks the test as failed but does not
// stop it; the buffer starts zeroed so that the result is still defined.
uint32_t CodeAttr(const AppleEvent* e, AEKeyword key)
{
    uint8_t b[4] = {};
    Size size = 0;
    EXPECT_EQ(AEGetAttributePtr(e, key, typeType, nullptr, b, 4, &size), noErr);
    return qb::ByteReader(b, 4).u32();
}

int32_t LongAttr(const AppleEvent* e, AEKeyword key)
{
    Desc d;
    EXPECT_EQ(AEGetAttributeDesc(e, key, typeSInt32, &d.d), noErr);
    return LongOf(&d.d);
}

// Unlike the attribute helpers, this one does not fail the test when the read fails, since some
// tests expect that. It returns 0 then, so pass err wherever a missing parameter must be told from
// a real 0.
int32_t LongParam(const AppleEvent* e, AEKeyword key, OSErr* err = nullptr)
{
    Desc d;
    OSErr e2 = AEGetParamDesc(e, key, typeSInt32, &d.d);
    if (err)
        *err = e2;
    return e2 == noErr ? LongOf(&d.d) : 0;
}

TEST_F(EventTest, CreationSetsTheAttributes)
{
    Desc e1, e2;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &e1.d), noErr);
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &e2.d), noErr);
    EXPECT_EQ(e1.d.descriptorType, typeAppleEvent);
    EXPECT_EQ(CodeAttr(&e1.d, keyEventClassAttr), kAECoreSuite);
    EXPECT_EQ(CodeAttr(&e1.d, keyEventIDAttr), kAEGetData);
    // Both events asked for kAutoGenerateReturnID. Distinct IDs are what lets a reply be matched
    // to its event.
    EXPECT_NE(LongAttr(&e1.d, keyReturnIDAttr), LongAttr(&e2.d, keyReturnIDAttr)); // generated
    EXPECT_EQ(LongAttr(&e1.d, keyTransactionIDAttr), 0);
    DescType type = 0;
    Size size = 0;
    ASSERT_EQ(AESizeOfAttribute(&e1.d, keyAddressAttr, &type, &size), noErr);
    EXPECT_EQ(type, typeProcessSerialNumber);
    EXPECT_EQ(size, 8);
    ASSERT_EQ(AESizeOfAttribute(&e1.d, keyEventIDAttr, &type, &size), noErr);
    EXPECT_EQ(size, 4);
    // The interaction level is not set at creation; it is reported as missing and not as some
    // default. The handler sees it only after a send.
    EXPECT_EQ(AESizeOfAttribute(&e1.d, keyInteractLevelAttr, &type, &size), errAEDescNotFound);

    Desc given;
    // Explicit IDs are kept as given. A null target is allowed here and simply leaves the address
    // attribute out; AESend is what refuses such an event.
    ASSERT_EQ(AECreateAppleEvent(kCoreEventClass, kAEOpenApplication, nullptr, 77, 5, &given.d), noErr);
    EXPECT_EQ(LongAttr(&given.d, keyReturnIDAttr), 77);
    EXPECT_EQ(LongAttr(&given.d, keyTransactionIDAttr), 5);
    EXPECT_EQ(AESizeOfAttribute(&given.d, keyAddressAttr, &type, &size), errAEDescNotFound);

    // Attributes belong to events.
    Desc rec;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &rec.d), noErr);
    // A record is keyed like an event, but the attribute and parameter calls look at the
    // descriptor type and refuse it.
    EXPECT_EQ(AEPutAttributePtr(&rec.d, keyEventIDAttr, typeType, "getd", 4), errAENotAppleEvent);
    EXPECT_EQ(AEPutParamPtr(&rec.d, keyDirectObject, typeType, "getd", 4), errAENotAppleEvent);
}

TEST_F(EventTest, ParametersAndMissedKeywords)
{
    Desc e;
    ASSERT_EQ(MakeEvent(kCoreEventClass, kAEQuitApplication, &e.d), noErr);
    ASSERT_EQ(AEPutParamPtr(&e.d, keyDirectObject, typeChar, "12", 2), noErr);
    ASSERT_EQ(AEPutParamPtr(&e.d, keyAESaveOptions, typeEnumerated, "ask ", 4), noErr);
    ASSERT_EQ(AEPutParamPtr(&e.d, keyAEFile, typeFSS, "f", 1), noErr);
    long count = 0;
    // Only parameters count as items: the class, ID, address and other attributes are left out of
    // the 3.
    ASSERT_EQ(AECountItems(&e.d, &count), noErr);
    EXPECT_EQ(count, 3);

    // Asks for the first parameter that is neither read nor declared optional. The answer is
    // worked out from the current state, so the same question gives different answers as the test
    // goes on.
    auto missed = [&](uint8_t* key) {
        DescType type = 0;
        Size size = 0;
        return AEGetAttributePtr(&e.d, keyMissedKeywordAttr, typeWildCard, &type, key, 4, &size);
    };
    // The file is optional; the sender says so.
    Desc optional;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &optional.d), noErr);
    // The temporary from BE32 lives until the end of the full expression, so its data pointer is
    // valid throughout the call.
    ASSERT_EQ(AEPutPtr(&optional.d, 0, typeKeyword, BE32(keyAEFile).data(), 4), noErr);
    ASSERT_EQ(AEPutAttributeDesc(&e.d, keyOptionalKeywordAttr, &optional.d), noErr);

    uint8_t key[4] = {};
    ASSERT_EQ(missed(key), noErr);
    EXPECT_EQ(qb::ByteReader(key, 4).u32(), keyDirectObject);

    DescType type = 0;
    Size size = 0;
    ASSERT_EQ(AESizeOfParam(&e.d, keyDirectObject, &type, &size), noErr); // sizing is not reading
    EXPECT_EQ(size, 2);
    ASSERT_EQ(missed(key), noErr);
    EXPECT_EQ(qb::ByteReader(key, 4).u32(), keyDirectObject);

    // This read marks the direct parameter as seen, so the next one in order of insertion, the
    // save options, is now the missed one.
    EXPECT_EQ(LongParam(&e.d, keyDirectObject), 12); // coerced from text
    ASSERT_EQ(missed(key), noErr);
    EXPECT_EQ(qb::ByteReader(key, 4).u32(), keyAESaveOptions);

    // A read that fails to coerce still counts as read.
    Desc point;
    EXPECT_EQ(AEGetParamDesc(&e.d, keyAESaveOptions, typeQDPoint, &point.d), errAECoercionFail);
    // Only the file is still unread, and it is on the optional list, so nothing counts as missed.
    EXPECT_EQ(missed(key), errAEDescNotFound);

    OSErr err = noErr;
    LongParam(&e.d, keyAEData, &err);
    EXPECT_EQ(err, errAEDescNotFound);
    // The first delete removes the parameter although it was never read; the second has nothing
    // left to remove.
    ASSERT_EQ(AEDeleteParam(&e.d, keyAEFile), noErr);
    EXPECT_EQ(AEDeleteParam(&e.d, keyAEFile), errAEDescNotFound);

    // Putting a parameter again makes it unread.
    ASSERT_EQ(AEPutParamPtr(&e.d, keyDirectObject, typeChar, "13", 2), noErr);
    ASSERT_EQ(missed(key), noErr);
    EXPECT_EQ(qb::ByteReader(key, 4).u32(), keyDirectObject);
}

// --- handlers ---

struct Seen {
    int calls = 0;
    SRefCon refcon = 0;
    uint32_t eventID = 0;
    bool replyWasNull = false;
    AEEventSource source = 0;
    // Record stores the interaction level here; AnswerHandler uses the same field for the direct
    // parameter of the answer.
    int32_t interact = 0;
    // 0 stands for "no current event".
    uint32_t currentID = 0;
};
// The fixture's reset does not reach this global, so a test that reads it clears it first.
Seen gSeen;

// Notes what a handler can see and always succeeds. It leaves the reply alone, and fields whose
// attribute is missing keep their old value, which is why the tests clear gSeen before sending.
OSErr Record(const AppleEvent* e, AppleEvent* reply, SRefCon refcon)
{
    ++gSeen.calls;
    gSeen.refcon = refcon;
    gSeen.eventID = CodeAttr(e, keyEventIDAttr);
    gSeen.replyWasNull = reply->descriptorType == typeNull;
    Desc src;
    if (AEGetAttributeDesc(e, keyEventSourceAttr, typeSInt16, &src.d) == noErr)
        gSeen.source = AEEventSource(qb::ByteReader(DataOf(&src.d).data(), 2).s16());
    Desc inte;
    if (AEGetAttributeDesc(e, keyInteractLevelAttr, typeSInt32, &inte.d) == noErr)
        gSeen.interact = LongOf(&inte.d);
    // Held in a plain AppleEvent: as Nesting checks below, it shares the handle of the event being
    // handled, so it is not a copy for this handler to dispose.
    AppleEvent current;
    AEGetTheCurrentEvent(&current);
    gSeen.currentID = current.descriptorType == typeNull ? 0 : CodeAttr(&current, keyEventIDAttr);
    return noErr;
}

// Writes its refcon into the reply. One function installed several times can thus show which
// installation was chosen.
OSErr Tagger(const AppleEvent*, AppleEvent* reply, SRefCon refcon)
{
    Bytes tag = BE32(uint32_t(refcon));
    return AEPutParamPtr(reply, keyDirectObject, typeSInt32, tag.data(), 4);
}

// Declines the event, which lets the search go on to the system handlers.
OSErr NotMine(const AppleEvent*, AppleEvent*, SRefCon) { return errAEEventNotHandled; }
// The exception must not escape through the dispatcher; the sender gets errAEEventNotHandled
// instead.
OSErr Throws(const AppleEvent*, AppleEvent*, SRefCon) { throw std::runtime_error("handler failed"); }

// Doubles the direct parameter into the reply; a negative one fails with 1005 and a message.
OSErr Doubler(const AppleEvent* e, AppleEvent* reply, SRefCon)
{
    OSErr err = noErr;
    int32_t v = LongParam(e, keyDirectObject, &err);
    // Without a direct parameter the read error becomes the handler's own result.
    if (err)
        return err;
    if (v < 0) {
        // Only the message is put here. The number reaches the reply from the returned 1005, which
        // the dispatcher adds as keyErrorNumber.
        AEPutParamPtr(reply, keyErrorString, typeChar, "negative", 8);
        return 1005;
    }
    Bytes b = BE32(uint32_t(v * 2));
    return AEPutParamPtr(reply, keyDirectObject, typeSInt32, b.data(), 4);
}

TEST_F(EventTest, InstallReplacesAndRemoveTakesOnlyTheInstalledHandler)
{
    ASSERT_EQ(AEInstallEventHandler(kAECoreSuite, kAEGetData, Record, 1, false), noErr);
    AEEventHandlerUPP h = nullptr;
    SRefCon r = 0;
    ASSERT_EQ(AEGetEventHandler(kAECoreSuite, kAEGetData, &h, &r, false), noErr);
    EXPECT_EQ(h, &Record);
    EXPECT_EQ(r, 1);
    // The last argument picks the system table, which is separate: a handler installed for the
    // application is not found there.
    EXPECT_EQ(AEGetEventHandler(kAECoreSuite, kAEGetData, &h, &r, true), errAEHandlerNotFound);

    ASSERT_EQ(AEInstallEventHandler(kAECoreSuite, kAEGetData, Tagger, 2, false), noErr); // replaces
    ASSERT_EQ(AEGetEventHandler(kAECoreSuite, kAEGetData, &h, &r, false), noErr);
    EXPECT_EQ(h, &Tagger);
    EXPECT_EQ(r, 2);
    // Naming a handler removes it only if it is the one installed, and Tagger has taken Record's
    // place. A null handler matches whatever is there.
    EXPECT_EQ(AERemoveEventHandler(kAECoreSuite, kAEGetData, Record, false), errAEHandlerNotFound);
    EXPECT_EQ(AERemoveEventHandler(kAECoreSuite, kAEGetData, nullptr, false), noErr);
    EXPECT_EQ(AEGetEventHandler(kAECoreSuite, kAEGetData, &h, &r, false), errAEHandlerNotFound);
    EXPECT_EQ(AERemoveEventHandler(kAECoreSuite, kAEGetData, nullptr, false), errAEHandlerNotFound);
}

TEST_F(EventTest, DispatchPrefersExactThenWildcards)
{
    // The same function four times, told apart by refcon. The first case below fits all four
    // entries and must pick the exact one; the second also fits 4 and the third also fits 4, so a
    // half-wild entry has to beat the fully wild one. Only the last case is left to 4.
    AEInstallEventHandler(kAECoreSuite, kAEGetData, Tagger, 1, false);
    AEInstallEventHandler(kAECoreSuite, typeWildCard, Tagger, 2, false);
    AEInstallEventHandler(typeWildCard, kAEGetData, Tagger, 3, false);
    AEInstallEventHandler(typeWildCard, typeWildCard, Tagger, 4, false);
    struct {
        AEEventClass cls;
        AEEventID id;
        int32_t tag;
    } const cases[] = {
        { kAECoreSuite, kAEGetData, 1 },
        { kAECoreSuite, kAESetData, 2 },
        { kAEMiscStandards, kAEGetData, 3 },
        { kAEMiscStandards, kAECopy, 4 },
    };
    for (const auto& c : cases) {
        Desc e, reply;
        ASSERT_EQ(MakeEvent(c.cls, c.id, &e.d), noErr);
        // The reply has to exist before the dispatch, because Tagger puts its answer into it.
        ASSERT_EQ(qb::ae::MakeReplyEvent(&e.d, &reply.d), noErr);
        EXPECT_EQ(qb::ae::DispatchAppleEvent(&e.d, &reply.d), noErr);
        EXPECT_EQ(LongParam(&reply.d, keyDirectObject), c.tag) << qb::FourCCString(c.id);
    }
}

TEST_F(EventTest, UnhandledEventsFallToSystemHandlersThenFail)
{
    // For this event both tables have an entry. The application's is asked first and declines, so
    // the system's answers with 9.
    AEInstallEventHandler(kAECoreSuite, kAEGetData, NotMine, 0, false);
    AEInstallEventHandler(kAECoreSuite, kAEGetData, Tagger, 9, true);
    AEInstallEventHandler(kAECoreSuite, kAESetData, Throws, 0, false);
    Desc e, reply;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &e.d), noErr);
    ASSERT_EQ(qb::ae::MakeReplyEvent(&e.d, &reply.d), noErr);
    EXPECT_EQ(qb::ae::DispatchAppleEvent(&e.d, &reply.d), noErr);
    EXPECT_EQ(LongParam(&reply.d, keyDirectObject), 9);

    for (AEEventID id : { kAESetData, kAEMove }) { // a throwing handler, then no handler at all
        Desc other, r2;
        ASSERT_EQ(MakeEvent(kAECoreSuite, id, &other.d), noErr);
        ASSERT_EQ(qb::ae::MakeReplyEvent(&other.d, &r2.d), noErr);
        EXPECT_EQ(qb::ae::DispatchAppleEvent(&other.d, &r2.d), errAEEventNotHandled);
        // The failure is returned and also written into the reply, so a sender who only looks at
        // the reply learns of it too.
        EXPECT_EQ(LongParam(&r2.d, keyErrorNumber), errAEEventNotHandled);
    }
}

TEST_F(EventTest, SendWaitingForTheReply)
{
    AEInstallEventHandler(kAECoreSuite, kAEGetData, Doubler, 0, false);
    Desc e, reply;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &e.d), noErr);
    // Doubler turns the 21 into the 42 expected in the reply.
    ASSERT_EQ(AEPutParamPtr(&e.d, keyDirectObject, typeSInt32, BE32(21).data(), 4), noErr);
    // With kAEWaitReply the handler has run by the time AESend returns, so the reply can be read
    // at once.
    ASSERT_EQ(
        AESend(&e.d, &reply.d, kAEWaitReply | kAENeverInteract, kAENormalPriority, 300, nullptr, nullptr),
        noErr);
    EXPECT_EQ(CodeAttr(&reply.d, keyEventIDAttr), kAEAnswer);
    // The reply carries the return ID of the event it answers.
    EXPECT_EQ(LongAttr(&reply.d, keyReturnIDAttr), LongAttr(&e.d, keyReturnIDAttr));
    EXPECT_EQ(LongParam(&reply.d, keyDirectObject), 42);
    // Success leaves the error number out instead of storing 0. LongParam returns 0 in both cases,
    // so the error code has to be checked.
    OSErr err = noErr;
    LongParam(&reply.d, keyErrorNumber, &err);
    EXPECT_EQ(err, errAEDescNotFound);

    // A handler's failure reaches the sender as "errn" and "errs"; the send itself succeeds.
    Desc bad, badReply;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &bad.d), noErr);
    // -1 takes Doubler's failing branch, which supplies both the message and the 1005.
    ASSERT_EQ(AEPutParamPtr(&bad.d, keyDirectObject, typeSInt32, BE32(uint32_t(-1)).data(), 4), noErr);
    ASSERT_EQ(
        AESend(&bad.d, &badReply.d, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
        noErr);
    EXPECT_EQ(LongParam(&badReply.d, keyErrorNumber), 1005);
    Desc text;
    ASSERT_EQ(AEGetParamDesc(&badReply.d, keyErrorString, typeChar, &text.d), noErr);
    EXPECT_EQ(TextOf(&text.d), "negative");
}

TEST_F(EventTest, SendWithoutReplyAndTheAttributesTheHandlerSees)
{
    gSeen = {};
    AEInstallEventHandler(kAECoreSuite, kAEClose, Record, 5, false);
    Desc e, reply;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEClose, &e.d), noErr);
    ASSERT_EQ(AESend(&e.d, &reply.d, kAENoReply | kAEAlwaysInteract, kAENormalPriority, kAEDefaultTimeout,
                  nullptr, nullptr),
        noErr);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.refcon, 5);
    // With kAENoReply the handler still gets a reply pointer, but to a null descriptor, so it can
    // look at the type without checking the pointer.
    EXPECT_TRUE(gSeen.replyWasNull);
    EXPECT_EQ(reply.d.descriptorType, typeNull);
    // The source and the interaction level are added by the send; the event as created had no
    // interaction level.
    EXPECT_EQ(gSeen.source, kAESameProcess);
    EXPECT_EQ(gSeen.interact, kAEAlwaysInteract);
    EXPECT_EQ(gSeen.currentID, kAEClose); // the current event while it runs
    AppleEvent current;
    AEGetTheCurrentEvent(&current);
    EXPECT_EQ(current.descriptorType, typeNull); // and none afterwards
}

TEST_F(EventTest, DontExecuteRecordsWithoutRunningTheHandler)
{
    gSeen = {};
    std::vector<std::pair<uint32_t, AESendMode>> recorded;
    // The hook appends to a local by reference and so depends on the fixture's reset at the end of
    // the test.
    qb::ae::SetRecordingHook([&](const AppleEvent* e, AESendMode mode) {
        recorded.emplace_back(CodeAttr(e, keyEventIDAttr), mode);
    });
    AEInstallEventHandler(kAECoreSuite, typeWildCard, Record, 0, false);
    // The two flags work independently: kAEDontExecute silences only the handler, kAEDontRecord
    // only the hook. The four cases cover each combination of running and recording.
    struct {
        AEEventID id;
        AESendMode mode;
        bool runs;
        bool records;
    } const cases[] = {
        { kAESetData, kAENoReply | kAEAlwaysInteract | kAEDontExecute, false, true }, // a recorded move
        { kAESetData, kAENoReply | kAEAlwaysInteract, true, true }, // an executed zoom
        { kAEClose, kAENoReply | kAEDontRecord, true, false },
        { kAEClose, kAEWaitReply | kAEDontExecute | kAEDontRecord, false, false },
    };
    for (const auto& c : cases) {
        // Cleared for each case, or a call or a recorded event from the case before would be
        // counted again.
        gSeen = {};
        recorded.clear();
        Desc e, reply;
        ASSERT_EQ(MakeEvent(kAECoreSuite, c.id, &e.d), noErr);
        ASSERT_EQ(
            AESend(&e.d, &reply.d, c.mode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
        EXPECT_EQ(gSeen.calls, c.runs ? 1 : 0) << c.mode;
        // An assertion and not an expectation, because the first element is read next and the
        // vector could be empty.
        ASSERT_EQ(recorded.size(), c.records ? 1u : 0u) << c.mode;
        if (c.records) {
            EXPECT_EQ(recorded[0].first, c.id);
            // The hook gets the send mode unchanged, with kAEDontExecute still in it, so a
            // recorder can tell announced actions from executed ones.
            EXPECT_EQ(recorded[0].second, c.mode);
        }
        // Null even in the last case, which asks to wait for a reply: no handler ran, so there is
        // none.
        EXPECT_EQ(reply.d.descriptorType, typeNull);
    }
}

// Handles the reply when it comes back as an event of its own. The reply's parameters are then
// ordinary parameters of that event.
OSErr AnswerHandler(const AppleEvent* e, AppleEvent*, SRefCon)
{
    ++gSeen.calls;
    gSeen.eventID = CodeAttr(e, keyEventIDAttr);
    gSeen.interact = LongParam(e, keyDirectObject);
    return noErr;
}

TEST_F(EventTest, QueuedRepliesArriveAsAnswerEvents)
{
    gSeen = {};
    AEInstallEventHandler(kAECoreSuite, kAEGetData, Doubler, 0, false);
    AEInstallEventHandler(kCoreEventClass, kAEAnswer, AnswerHandler, 0, false);
    Desc e, reply;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &e.d), noErr);
    ASSERT_EQ(AEPutParamPtr(&e.d, keyDirectObject, typeSInt32, BE32(4).data(), 4), noErr);
    // With kAEQueueReply the caller's reply stays null and the answer waits in the queue, so
    // AnswerHandler has not been called yet.
    ASSERT_EQ(
        AESend(&e.d, &reply.d, kAEQueueReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    EXPECT_EQ(reply.d.descriptorType, typeNull);
    EXPECT_EQ(gSeen.calls, 0);
    ASSERT_TRUE(qb::ae::HasPendingAppleEvents());
    // Takes the queued answer out and dispatches it. Its direct parameter is Doubler's result for
    // 4, which is 8.
    EXPECT_EQ(AEProcessAppleEvent(nullptr), noErr);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.eventID, kAEAnswer);
    EXPECT_EQ(gSeen.interact, 8);
    EXPECT_FALSE(qb::ae::HasPendingAppleEvents());
    // An empty queue is reported as an error, so calling once too often does no more than that.
    EXPECT_EQ(AEProcessAppleEvent(nullptr), errAENotAppleEvent);
}

TEST_F(EventTest, PostedEventsFromOutsideGetTheirReply)
{
    AEInstallEventHandler(kAECoreSuite, kAEGetData, Doubler, 0, false);
    // A plain AppleEvent, since posting takes the event over and leaves a null descriptor here.
    AppleEvent e;
    ASSERT_EQ(MakeEvent(kAECoreSuite, kAEGetData, &e), noErr);
    ASSERT_EQ(AEPutParamPtr(&e, keyDirectObject, typeSInt32, BE32(uint32_t(-3)).data(), 4), noErr);
    OSErr seenResult = 0;
    int32_t seenErrn = 0;
    // The callback captures locals by reference. It runs inside AEProcessAppleEvent below, while
    // they are still alive.
    ASSERT_EQ(qb::ae::PostAppleEvent(&e,
                  [&](const AppleEvent* reply, OSErr result) {
                      seenResult = result;
                      seenErrn = LongParam(reply, keyErrorNumber);
                  }),
        noErr);
    EXPECT_EQ(e.descriptorType, typeNull); // taken over
    // -3 makes Doubler fail with 1005. The same number must come back three ways: as the result of
    // processing, as the callback's result and inside the reply.
    EXPECT_EQ(AEProcessAppleEvent(nullptr), 1005);
    EXPECT_EQ(seenResult, 1005);
    EXPECT_EQ(seenErrn, 1005);
}

// Sends "core"/"getd" to ourselves from inside a handler and checks the current event around it.
OSErr Nesting(const AppleEvent* e, AppleEvent* reply, SRefCon)
{
    Desc inner, innerReply;
    MakeEvent(kAECoreSuite, kAEGetData, &inner.d);
    AEPutParamPtr(&inner.d, keyDirectObject, typeSInt32, BE32(50).data(), 4);
    // An error here means that the send failed; a failure of the inner handler would show up in
    // innerReply instead.
    OSErr err = AESend(
        &inner.d, &innerReply.d, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
    if (err)
        return err;
    AppleEvent current;
    AEGetTheCurrentEvent(&current);
    // The inner send made its own event current for a while. Comparing handles checks that the
    // outer event itself was put back, and not merely one with equal contents.
    if (current.dataHandle != e->dataHandle)
        return errAEEventFailed;
    Bytes b = BE32(uint32_t(LongParam(&innerReply.d, keyDirectObject)));
    return AEPutParamPtr(reply, keyDirectObject, typeSInt32, b.data(), 4);
}

TEST_F(EventTest, SelfSendsNestInsideHandlers)
{
    // Doubler answers the inner event: 50 becomes 100, which Nesting passes on in the outer reply.
    AEInstallEventHandler(kAECoreSuite, kAEGetData, Doubler, 0, false);
    AEInstallEventHandler(kAEMiscStandards, kAEDoScript, Nesting, 0, false);
    Desc e, reply;
    ASSERT_EQ(MakeEvent(kAEMiscStandards, kAEDoScript, &e.d), noErr);
    ASSERT_EQ(
        AESend(&e.d, &reply.d, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    EXPECT_EQ(LongParam(&reply.d, keyDirectObject), 100);
}

TEST_F(EventTest, TargetsOtherThanOurselves)
{
    gSeen = {};
    AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, Record, 0, false);
    // From here on a target given by this signature counts as ourselves, just like the current
    // process.
    qb::ae::SetOwnSignature(FourCC("zMK7"));
    // Builds a new event for each address and returns the result of the send.
    auto send = [](DescType type, const Bytes& address) {
        Desc target, e, reply;
        AECreateDesc(type, address.data(), Size(address.size()), &target.d);
        AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target.d, kAutoGenerateReturnID, 0, &e.d);
        return AESend(&e.d, &reply.d, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
    };
    // Same layout as in SelfAddress, but the low long is 77, which is not the current process.
    Bytes other = BE32(0);
    Bytes low = BE32(77);
    other.insert(other.end(), low.begin(), low.end());
    EXPECT_EQ(send(typeApplSignature, BE32(FourCC("zMK7"))), noErr);
    EXPECT_EQ(gSeen.calls, 1);
    // No hook for foreign targets is installed yet, so the send fails, and the count below stays
    // at 1 because our own handler must not run in its place.
    EXPECT_EQ(send(typeApplSignature, BE32(FourCC("MACS"))), procNotFound);
    EXPECT_EQ(send(typeProcessSerialNumber, other), procNotFound);
    EXPECT_EQ(gSeen.calls, 1);

    std::vector<uint32_t> foreign;
    // Once the hook is set it receives events for other targets, and its return value becomes the
    // result of AESend. The same address that just failed now succeeds.
    qb::ae::SetForeignSendHook([&](const AppleEvent* e, AppleEvent*, AESendMode, long) {
        foreign.push_back(CodeAttr(e, keyEventIDAttr));
        return OSErr(noErr);
    });
    EXPECT_EQ(send(typeApplSignature, BE32(FourCC("MACS"))), noErr);
    EXPECT_EQ(foreign, std::vector<uint32_t> { kAEOpenDocuments });

    Desc noTarget, reply;
    ASSERT_EQ(
        AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, nullptr, kAutoGenerateReturnID, 0, &noTarget.d),
        noErr);
    // An event without an address is an error of its own kind, even with the hook installed.
    EXPECT_EQ(
        AESend(&noTarget.d, &reply.d, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
        errAEUnknownAddressType);
}

// The handler succeeds whether or not interaction was allowed, so the answer is kept here and not
// in the result of the send.
OSErr gInteraction = 0;
OSErr Interact(const AppleEvent*, AppleEvent*, SRefCon)
{
    gInteraction = AEInteractWithUser(kAEDefaultTimeout, nullptr, nullptr);
    return noErr;
}

TEST_F(EventTest, InteractionFollowsTheEventAndTheAllowedLevel)
{
    AEInstallEventHandler(kAEMiscStandards, kAEActivate, Interact, 0, false);
    EXPECT_EQ(AEInteractWithUser(kAEDefaultTimeout, nullptr, nullptr), noErr); // no event: ours to decide
    // The level comes from the send mode. An event we send to ourselves may interact unless it
    // says kAENeverInteract; giving no level at all also permits it.
    struct {
        AESendMode mode;
        OSErr expected;
    } const sends[] = {
        { kAENoReply | kAENeverInteract, errAENoUserInteraction },
        { kAENoReply | kAECanInteract, noErr },
        { kAENoReply, noErr },
    };
    for (const auto& s : sends) {
        // 1 is neither of the expected results, so a handler that never ran would be noticed.
        gInteraction = 1;
        Desc e, reply;
        ASSERT_EQ(MakeEvent(kAEMiscStandards, kAEActivate, &e.d), noErr);
        ASSERT_EQ(
            AESend(&e.d, &reply.d, s.mode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
        EXPECT_EQ(gInteraction, s.expected) << s.mode;
    }

    // An event from outside may interact unless only our own events may.
    for (AEInteractAllowed level : { kAEInteractWithSelf, kAEInteractWithAll }) {
        ASSERT_EQ(AESetInteractionAllowed(level), noErr);
        // Starts as a value that is no level, so the getter has to overwrite it.
        AEInteractAllowed back = -1;
        ASSERT_EQ(AEGetInteractionAllowed(&back), noErr);
        EXPECT_EQ(back, level);
        Desc e;
        ASSERT_EQ(MakeEvent(kAEMiscStandards, kAEActivate, &e.d), noErr);
        gInteraction = 1;
        // Dispatched directly and not through AESend, so nothing marks the event as sent by
        // ourselves and it counts as coming from outside. The null reply is accepted, as the
        // handler doesn't use it.
        EXPECT_EQ(qb::ae::DispatchAppleEvent(&e.d, nullptr), noErr);
        EXPECT_EQ(gInteraction, level == kAEInteractWithSelf ? errAENoUserInteraction : noErr);
    }
    // A number that is no known level is refused.
    EXPECT_EQ(AESetInteractionAllowed(5), paramErr);
}

} // namespace
