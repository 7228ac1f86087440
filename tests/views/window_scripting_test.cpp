// Scripts that address the application and its windows, and the recording of the user's
// moves, resizes, zooms and closes.
#include "views_fixture.h"

#include "framework/AppleEvent.h"
#include "framework/AppleEventObject.h"
#include "framework/DescUtilities.h"
#include "platform/process/processes.h"
#include "platform/session/session.h"
#include "support/script_events.h"
#include "views/ViewLayer.h"

using namespace vtest;
using namespace qbtest;

namespace {

// The object class code for windows, used both to build window specifiers and to name the class
// that CountWindows counts.
constexpr DescType kWindow = FourCC("cwin");

// The helpers build a specifier, wrap it in an Apple event addressed to the application itself and
// send it, so each check covers both finding the object and acting on it. Get hands its reply to
// the caller, who must dispose the result; Set, Name and CountWindows dispose theirs and return
// plain values.
class WindowScripting : public ViewsTest {
protected:
    // The hooks set by the tests capture test locals by reference, and those are gone by now. The
    // hook is cleared before the base teardown, so an event sent while the views come down can't
    // reach them.
    void TearDown() override
    {
        qb::ae::SetRecordingHook({});
        ViewsTest::TearDown();
    }
    // The title becomes a Pascal string, a length byte followed by the characters, so it may hold
    // at most 255 bytes: 260 would wrap to a length of 4. The newest window ends up in front,
    // which the index checks rely on.
    CWindow* Open(TestDirector* d, const char* title, const Rect& bounds, bool floating = false)
    {
        CWindow* w = d->OpenWindow(bounds, zoomDocProc, floating);
        Str255 t;
        t[0] = uint8_t(std::strlen(title));
        std::memcpy(t + 1, title, t[0]);
        w->SetTitle(t);
        RunSteps(2);
        return w;
    }
    // The null container stands for the application. The key has to suit the form: a number or an
    // ordinal for the default form, text for formName.
    static AEDesc WindowSpecifier(AEDesc key, DescType form = formAbsolutePosition)
    {
        return Specifier(kWindow, NullDesc(), form, key);
    }
    // "get <property> of <object>"
    static ScriptReply Get(DescType property, AEDesc object)
    {
        // The object becomes the container of the property specifier, so the window is found first
        // and then asked for its property.
        AEDesc specifier = PropertySpecifier(property, object);
        AppleEvent e = SelfEvent(kAECoreSuite, kAEGetData, &specifier);
        return SendScript(&e);
    }
    static OSErr Set(DescType property, AEDesc object, AEDesc value)
    {
        AEDesc specifier = PropertySpecifier(property, object);
        AppleEvent e = SelfEvent(kAECoreSuite, kAESetData, &specifier);
        // The new value travels beside the direct object, under keyAEData. The reply's result is
        // dropped, because callers check just the error code.
        PutParam(&e, keyAEData, value);
        ScriptReply r = SendScript(&e);
        AEDisposeDesc(&r.result);
        return r.error;
    }
    // A failure is folded into the text as "error " and its number, so one string comparison can
    // expect either a name or a particular error.
    static std::string Name(AEDesc object)
    {
        ScriptReply r = Get(FourCC("pnam"), object);
        std::string name = r.error ? "error " + std::to_string(r.error) : DescText(&r.result);
        AEDisposeDesc(&r.result);
        return name;
    }
    static long CountWindows()
    {
        // A null direct object makes the application the container whose elements are counted; the
        // class to count goes in its own parameter.
        AEDesc app = NullDesc();
        AppleEvent e = SelfEvent(kAECoreSuite, kAECountElements, &app);
        PutParam(&e, keyAEObjectClass, CodeDesc(typeType, kWindow));
        ScriptReply r = SendScript(&e);
        // An error gives -1, so it can't be mistaken for an application with no windows.
        long n = r.error ? -1 : DescLong(&r.result);
        AEDisposeDesc(&r.result);
        return n;
    }
    static void StartRecording()
    {
        AppleEvent e = SelfEvent(kCoreEventClass, kAENotifyStartRecording);
        EXPECT_EQ(SendScript(&e).error, noErr);
    }
    // Reads four big-endian 16-bit numbers in the order top, left, bottom, right, whatever the
    // byte order of the host. For example, the bytes 1, 164 give 256 + 164 = 420, and the cast
    // through int16_t keeps negatives: 255, 246 give -10.
    static Rect RectOf(const AEDesc* d)
    {
        uint8_t b[8] = {};
        AEGetDescData(d, b, 8);
        auto s16 = [&](int i) { return short(int16_t(uint16_t(b[i] << 8 | b[i + 1]))); };
        return Rect { s16(0), s16(2), s16(4), s16(6) };
    }
};

TEST_F(WindowScripting, ScriptsGetAndSetPropertiesAndAddressWindows)
{
    // Each window has its own director, so that closing one window later shows exactly which
    // director went with it.
    TestDirector* first = NewDirector("first");
    TestDirector* second = NewDirector("second");
    CWindow* alpha = Open(first, "Alpha", R(40, 60, 340, 260));
    CWindow* beta = Open(second, "Beta", R(400, 80, 700, 300));

    EXPECT_EQ(CountWindows(), 2);
    EXPECT_EQ(Name(WindowSpecifier(LongDesc(1))), "Beta"); // front first
    // Negative indexes count from the back, so with two windows -1 means the second.
    EXPECT_EQ(Name(WindowSpecifier(LongDesc(-1))), "Alpha");
    // The name is matched without regard to case.
    EXPECT_EQ(Name(WindowSpecifier(TextDesc("ALPHA"), formName)), "Alpha");
    EXPECT_EQ(Name(WindowSpecifier(CodeDesc(typeAbsoluteOrdinal, kAELast))), "Alpha");
    // Through a script, an index past the end gives this error; the direct GetElementByIndex call
    // further down throws a different one.
    EXPECT_EQ(Name(WindowSpecifier(LongDesc(3))), "error " + std::to_string(errAEIndexTooLarge));

    // A range gives every window from one boundary to the other.
    ScriptReply range = Get(FourCC("pnam"), RangeSpecifier(kWindow, NullDesc(), 1, 2));
    ASSERT_EQ(range.error, noErr);
    long n = 0;
    AECountItems(&range.result, &n);
    ASSERT_EQ(n, 2);
    std::vector<std::string> names;
    // Descriptor lists count from 1, and each item fetched is a copy that has to be disposed.
    for (long i = 1; i <= n; ++i) {
        AEDesc item;
        AEGetNthDesc(&range.result, i, typeWildCard, nullptr, &item);
        names.push_back(DescText(&item));
        AEDisposeDesc(&item);
    }
    AEDisposeDesc(&range.result);
    EXPECT_EQ(names, (std::vector<std::string> { "Beta", "Alpha" }));

    // Properties of a window.
    const struct {
        DescType property;
        bool value;
    } flags[] = { { FourCC("hclb"), true }, { FourCC("isfl"), false }, { FourCC("iszm"), true },
        { FourCC("pmod"), false }, { FourCC("prsz"), true }, { FourCC("ptit"), true },
        { FourCC("pvis"), true } };
    for (const auto& f : flags) {
        ScriptReply r = Get(f.property, WindowSpecifier(LongDesc(2)));
        ASSERT_EQ(r.error, noErr) << f.property;
        // The type is checked separately, since the next line tells just zero from nonzero.
        EXPECT_EQ(r.result.descriptorType, typeBoolean);
        EXPECT_EQ(DescLong(&r.result) != 0, f.value) << f.property;
        AEDisposeDesc(&r.result);
    }
    ScriptReply bounds = Get(FourCC("pbnd"), WindowSpecifier(LongDesc(2)));
    ASSERT_EQ(bounds.error, noErr);
    Rect was = RectOf(&bounds.result);
    // One edge from each corner and each axis: a mix-up of the top, left, bottom, right order
    // would put 60 or 340 where 40 and 260 belong.
    EXPECT_EQ(was.left, Content(alpha).left);
    EXPECT_EQ(was.bottom, Content(alpha).bottom);
    AEDisposeDesc(&bounds.result);
    // The reverse lookup: found by name, Alpha reports the index that the script would use for it,
    // second behind Beta.
    ScriptReply index = Get(FourCC("pidx"), WindowSpecifier(TextDesc("Alpha"), formName));
    EXPECT_EQ(DescLong(&index.result), 2);
    AEDisposeDesc(&index.result);

    // Setting bounds moves and resizes in one event; position moves; name retitles.
    Rect to = R(100, 120, 500, 420);
    AEDesc rect;
    // The same rectangle as "to", in descriptor order: top 120, left 100, bottom 256 + 164 = 420,
    // right 256 + 244 = 500. That makes the content 400 wide and 300 high.
    std::vector<uint8_t> rb = { 0, 120, 0, 100, 1, 164, 1, 244 };
    AECreateDesc(typeQDRectangle, rb.data(), 8, &rect);
    EXPECT_EQ(Set(FourCC("pbnd"), WindowSpecifier(LongDesc(2)), rect), noErr);
    EXPECT_EQ(Content(alpha).left, to.left);
    EXPECT_EQ(Content(alpha).top, to.top);
    EXPECT_EQ(Content(alpha).right - Content(alpha).left, 400);
    EXPECT_EQ(Content(alpha).bottom - Content(alpha).top, 300);
    AEDesc point;
    // A point puts its vertical part first, so these bytes mean top 90, left 30.
    std::vector<uint8_t> pb = { 0, 90, 0, 30 };
    AECreateDesc(typeQDPoint, pb.data(), 4, &point);
    EXPECT_EQ(Set(FourCC("ppos"), WindowSpecifier(LongDesc(1)), point), noErr);
    EXPECT_EQ(Content(beta).top, 90);
    EXPECT_EQ(Content(beta).left, 30);
    // Beta is called Gamma from here on; the close near the end finds it by that name.
    EXPECT_EQ(Set(FourCC("pnam"), WindowSpecifier(LongDesc(1)), TextDesc("Gamma")), noErr);
    EXPECT_EQ(Name(WindowSpecifier(LongDesc(1))), "Gamma");
    EXPECT_EQ(Set(FourCC("pvis"), WindowSpecifier(LongDesc(2)), BoolDesc(false)), noErr);
    EXPECT_FALSE(alpha->IsVisible());
    // Index 2 still finds Alpha while it is hidden, so hidden windows keep their place in the
    // numbering.
    EXPECT_EQ(Set(FourCC("pvis"), WindowSpecifier(LongDesc(2)), BoolDesc(true)), noErr);
    EXPECT_TRUE(alpha->IsVisible());
    // This property could be read above but can't be set.
    EXPECT_EQ(Set(FourCC("hclb"), WindowSpecifier(LongDesc(1)), BoolDesc(false)), errAEEventNotHandled);
    // Hiding Alpha worked a moment ago; while it is modal the same request is refused. The flag is
    // taken back afterwards so that the later steps meet an ordinary window.
    alpha->SetModal(true);
    EXPECT_EQ(Set(FourCC("pvis"), WindowSpecifier(TextDesc("alpha"), formName), BoolDesc(false)),
        errAEEventNotHandled);
    alpha->SetModal(false);

    // No selection in a window without panes; "imod" has a token but no value; a window is
    // not duplicated, and that is no error.
    for (auto [property, error] : { std::pair { FourCC("sele"), errAENoUserSelection },
             std::pair { FourCC("imod"), errAECantHandleClass } }) {
        ScriptReply r = Get(property, WindowSpecifier(LongDesc(1)));
        EXPECT_EQ(r.error, error) << property;
        AEDisposeDesc(&r.result);
    }
    AEDesc cloned = WindowSpecifier(LongDesc(1));
    AppleEvent clone = SelfEvent(kAECoreSuite, kAEClone, &cloned);
    ScriptReply cloneReply = SendScript(&clone);
    EXPECT_EQ(cloneReply.error, noErr);
    AEDisposeDesc(&cloneReply.result);
    // The clone request succeeded, yet the count shows that no third window was made.
    EXPECT_EQ(CountWindows(), 2);

    // Properties of the application.
    ScriptReply front = Get(FourCC("pisf"), NullDesc());
    EXPECT_EQ(front.error, noErr);
    AEDisposeDesc(&front.result);
    // The application's name is not pinned down, just that the lookup worked: rfind from position
    // 0 matches a prefix and nothing further along.
    EXPECT_EQ(Name(NullDesc()).rfind("error", 0), std::string::npos);

    // An index past the last window is the event's illegal-index error, not an internal check.
    {
        CAppleEvent wrapper;
        AEDesc token;
        try {
            // Called directly rather than through an event, so the failure arrives as an exception
            // and not as a reply. Reaching the next line means that nothing was thrown.
            app->GetElementByIndex(kWindow, 3, &token);
            ADD_FAILURE();
        } catch (const CException& e) {
            EXPECT_EQ(e.error, errAEIllegalIndex);
        }
    }
    EXPECT_TRUE(gFailedChecks.empty());

    // Closing a window by script, then quitting.
    AEDesc closing = WindowSpecifier(TextDesc("Gamma"), formName);
    AppleEvent close = SelfEvent(kAECoreSuite, kAEClose, &closing);
    ScriptReply closed = SendScript(&close);
    EXPECT_EQ(closed.error, noErr);
    EXPECT_EQ(closed.result.descriptorType, typeNull);
    RunSteps(2);
    EXPECT_EQ(CountWindows(), 1);
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "second" })); // its window closed
    AppleEvent quit = SelfEvent(kCoreEventClass, kAEQuitApplication);
    EXPECT_EQ(SendScript(&quit).error, noErr);
    EXPECT_FALSE(app->IsRunning());
    // Zero and not -1: the application still answers events after it has been told to quit, and
    // its remaining window is gone.
    EXPECT_EQ(CountWindows(), 0);
}

// Setting "zoomed" zooms the window, and reading it afterwards tells the state it is in.
TEST_F(WindowScripting, ZoomedReadsTheStateThatZoomingGives)
{
    CWindow* w = Open(NewDirector("doc"), "Doc", R(100, 100, 400, 300));
    auto zoomed = [&] {
        ScriptReply r = Get(FourCC("pzum"), WindowSpecifier(LongDesc(1)));
        EXPECT_EQ(r.error, noErr);
        // The result is read only when the request succeeded; a failed one counts as not zoomed.
        bool value = r.error == noErr && GetDescBoolean(&r.result);
        AEDisposeDesc(&r.result);
        return value;
    };
    // The user state, 300 wide, kept to compare with the zoomed size and with the window after it
    // is zoomed back.
    Rect user = Content(w);
    EXPECT_FALSE(zoomed());
    EXPECT_EQ(Set(FourCC("pzum"), WindowSpecifier(LongDesc(1)), BoolDesc(true)), noErr);
    EXPECT_GT(Content(w).right - Content(w).left, user.right - user.left); // zoomed out
    EXPECT_TRUE(zoomed());
    EXPECT_EQ(Set(FourCC("pzum"), WindowSpecifier(LongDesc(1)), BoolDesc(false)), noErr);
    EXPECT_EQ(Content(w).left, user.left); // back in its user state
    EXPECT_EQ(Content(w).right, user.right);
    EXPECT_FALSE(zoomed());
}

TEST_F(WindowScripting, UserActionsAreRecordedOnlyWhileRecording)
{
    // What the hook keeps of an event: its class and ID, the property it addresses (0 if none was
    // found), and whether sending it also carries it out.
    struct Recorded {
        std::pair<OSType, OSType> codes;
        OSType property;
        bool executed;
    };
    std::vector<Recorded> recorded;
    // The hook is in place for both passes below, so an empty list in the first one really means
    // that nothing was sent.
    qb::ae::SetRecordingHook([&](const AppleEvent* e, AESendMode mode) {
        // With kAEDontExecute the event merely goes on record; without it, the event itself does
        // the work.
        Recorded r { EventCodes(e), 0, !(mode & kAEDontExecute) };
        AEDesc direct;
        // The direct object is a specifier. Coerced to a record, it can be opened for its key,
        // which is a type code when the specifier names a property. A key of another type leaves
        // the property at 0.
        if (AEGetParamDesc(e, keyDirectObject, typeAERecord, &direct) == noErr) {
            AEDesc key;
            if (AEGetKeyDesc(&direct, keyAEKeyData, typeWildCard, &key) == noErr) {
                if (key.descriptorType == typeType)
                    r.property = DescCode(&key);
                AEDisposeDesc(&key);
            }
            AEDisposeDesc(&direct);
        }
        // Core class events, such as the notification from StartRecording, are left out so that
        // the counts below cover window actions alone.
        if (r.codes.first != kCoreEventClass)
            recorded.push_back(r);
    });
    TestDirector* director = NewDirector("doc"); // deleted with its window
    CWindow* w = Open(director, "Doc", R(100, 100, 400, 300));
    TestDirector* palette = NewDirector("palette");
    // Placed clear of the document: over the two passes the right edge of that window goes from
    // 400 to 490 to 580, still short of 600.
    CWindow* floater = Open(palette, "Palette", R(600, 100, 700, 200), true);

    // Grabs the title bar in the middle, 4 pixels below the top of the window's structure, which
    // unlike the content includes the title bar.
    auto drag = [&](CWindow* window, short dh, short dv) {
        Rect s;
        GetWindowBounds(window->GetMacWindow(), kWindowStructureRgn, &s);
        Point start = P(short((s.left + s.right) / 2), short(s.top + 4));
        qb::headless::MouseDown(start);
        qb::headless::MouseMove(P(short(start.h + dh), short(start.v + dv)), 0, 2);
        qb::headless::MouseUp(P(short(start.h + dh), short(start.v + dv)), 0, 1, 2);
        RunTimedSteps(12);
    };
    // Grabs the size box 4 pixels inside the bottom right corner. The size changes by the distance
    // moved, so the 4 cancels out: with the right edge at 440, the pointer goes from 436 to 486
    // and the edge to 490.
    auto grow = [&](CWindow* window, short dh, short dv) {
        Rect c = Content(window);
        Point start = P(short(c.right - 4), short(c.bottom - 4));
        qb::headless::MouseDown(start);
        qb::headless::MouseMove(P(short(start.h + dh), short(start.v + dv)), 0, 2);
        qb::headless::MouseUp(P(short(start.h + dh), short(start.v + dv)), 0, 1, 2);
        RunTimedSteps(12);
    };

    // The same actions run with recording off and then on, to show that the windows behave alike
    // and just the events differ. Off comes first, because nothing here stops recording once it
    // has started.
    for (bool recording : { false, true }) {
        recorded.clear();
        if (recording)
            StartRecording();
        Rect before = Content(w);
        drag(w, 40, 30);
        EXPECT_EQ(Content(w).left, before.left + 40) << recording; // moved once
        EXPECT_EQ(Content(w).top, before.top + 30) << recording;
        // Taken again, because the drag has already shifted the right and bottom edges.
        before = Content(w);
        grow(w, 50, 20);
        EXPECT_EQ(Content(w).right, before.right + 50) << recording;
        EXPECT_EQ(Content(w).bottom, before.bottom + 20) << recording;
        // A floating window is never recorded: it zooms at once.
        bool floaterStandard = IsWindowInStandardState(floater->GetMacWindow(), nullptr, nullptr);
        // Asks for whichever state the floater is not in. The check follows without running the
        // event loop, so a zoom left waiting in an event would fail it.
        floater->ZoomRecorded(floaterStandard ? inZoomIn : inZoomOut);
        EXPECT_NE(IsWindowInStandardState(floater->GetMacWindow(), nullptr, nullptr), floaterStandard);
        floater->ZoomRecorded(floaterStandard ? inZoomOut : inZoomIn); // back, out of the way
        RunSteps(2);
        // The zoom is judged by a change of state, so the check holds whichever state the window
        // starts in.
        bool standard = IsWindowInStandardState(w->GetMacWindow(), nullptr, nullptr);
        qb::headless::UserZoom(w->GetMacWindow());
        RunSteps(3);
        EXPECT_NE(IsWindowInStandardState(w->GetMacWindow(), nullptr, nullptr), standard) << recording;
        qb::headless::UserZoom(w->GetMacWindow()); // back
        RunSteps(3);

        using Codes = std::pair<OSType, OSType>;
        const Codes setd { kAECoreSuite, kAESetData };
        if (!recording) {
            EXPECT_TRUE(recorded.empty());
            continue;
        }
        // One move, one resize and two zooms. The two floater zooms would have made it six. The
        // size is asserted because the lines below index into the list.
        ASSERT_EQ(recorded.size(), 4u);
        EXPECT_EQ(recorded[0].codes, setd);
        EXPECT_EQ(recorded[0].property, FourCC("ppos"));
        EXPECT_FALSE(recorded[0].executed); // the move was done already
        // Growing is recorded as new bounds, not as a property for the size alone.
        EXPECT_EQ(recorded[1].property, FourCC("pbnd"));
        EXPECT_FALSE(recorded[1].executed);
        EXPECT_EQ(recorded[2].property, FourCC("pzum")); // the zoom is done by the event
        EXPECT_TRUE(recorded[2].executed);
        EXPECT_EQ(recorded[3].property, FourCC("pzum"));

        // A close is recorded and performed by its event.
        recorded.clear();
        // Done in the last pass only, as it deletes the window and the director that the steps
        // above need.
        qb::headless::UserClose(w->GetMacWindow());
        RunSteps(3);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].codes, (Codes { kAECoreSuite, kAEClose }));
        EXPECT_TRUE(recorded[0].executed);
        EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "doc" })); // the close was done
    }
}

TEST_F(WindowScripting, WithoutRecordingACloseActsDirectly)
{
    int sent = 0;
    // Counts events whatever their mode, and from before the window opens, so the zero below
    // covers opening as well as closing.
    qb::ae::SetRecordingHook([&](const AppleEvent*, AESendMode) { ++sent; });
    TestDirector* director = NewDirector("doc");
    CWindow* w = Open(director, "Doc", R(100, 100, 400, 300));
    qb::headless::UserClose(w->GetMacWindow());
    RunSteps(3);
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "doc" }));
    EXPECT_EQ(sent, 0);
}

TEST_F(WindowScripting, CloseEveryWindow)
{
    Open(NewDirector("one"), "One", R(40, 60, 340, 260));
    Open(NewDirector("two"), "Two", R(400, 80, 700, 300));
    // A single event with the "all" ordinal addresses both windows, so the close must cope with a
    // specifier that yields several objects.
    AEDesc every = WindowSpecifier(CodeDesc(typeAbsoluteOrdinal, kAEAll));
    AppleEvent close = SelfEvent(kAECoreSuite, kAEClose, &every);
    ScriptReply r = SendScript(&close);
    EXPECT_EQ(r.error, noErr);
    EXPECT_EQ(r.result.descriptorType, typeNull); // no result
    RunSteps(2);
    EXPECT_EQ(CountWindows(), 0);
    // Just the number is checked, so the directors may go in either order.
    EXPECT_EQ(gDeletedDirectors.size(), 2u);
}

// What arrives from outside through the session bus (here posted as the bus bridge does)
// reaches the application's handlers through the event loop.
TEST_F(WindowScripting, OutsideRequestsReachTheHandlers)
{
    qb::session::InstallHighLevelEventSource();
    TestDirector* director = NewDirector("doc");
    Open(director, "Doc", R(100, 100, 400, 300));
    // Being static, the counter can be used in the lambda without a capture. It is set to 0 in a
    // separate statement because a static is initialised just once, and a repeated run would
    // otherwise start from the old count.
    static int broughtToFront;
    broughtToFront = 0;
    qb::process::SetBringToFront([]() -> OSErr {
        ++broughtToFront;
        return noErr;
    });
    // Posting just queues the request; the steps that follow let the event loop pick it up and
    // hand it on.
    ASSERT_EQ(qb::session::PostOutsideEvent(kAEMiscStandards, kAEActivate, {}), noErr);
    RunSteps(3);
    InstallViewLayer(); // its own way of bringing the process forward again
    EXPECT_EQ(broughtToFront, 1); // activation brought the process to the front
    EXPECT_TRUE(app->IsRunning());
    ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEQuitApplication, {}), noErr);
    RunSteps(3);
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "doc" }));
    // Nothing is left in the queue: both requests were taken out and handled.
    EXPECT_FALSE(qb::ae::HasPendingAppleEvents());
}

} // namespace
