// The Drag Manager on the headless backend: drags between our windows with the tracking and
// receive messages they cause, promises, sender-only flavors, drops outside our windows and
// drags from another program, the records' errors, the hilite and the file flavors.
#include "platform/backend/headless.h"
#include "platform/drag/drag.h"
#include "platform/drag/headless_drag.h"
#include "platform/events/carbon_events.h"
#include "platform/events/event_hooks.h"
#include "platform/files/files.h"
#include "platform/pictures/pictwriter.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/windows/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace hd = qb::drag::headless;

// The horizontal coordinate comes first here, while Point is initialised vertical first, so P(450,
// 150) is 450 across and 150 down. Rect literals run top, left, bottom, right, which puts that
// point in window b.
Point P(short h, short v) { return Point { v, h }; }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// One message a handler got: (message, window); receive is 9.
using Message = std::pair<int, WindowPtr>;
constexpr int kReceive = 9;

// The shared record of a test: Track and Receive get it as their refCon and fill it, and the test
// sets `answer` and `onReceive` beforehand to steer what Receive does.
struct Log {
    std::vector<Message> messages;
    OSErr answer = noErr;
    // What the receiver read.
    std::string text, rtf, senderOnly;
    DragAttributes attributes = 0;
    SInt16 down = 0, up = 0;
    UInt16 items = 0;
    std::function<void(DragRef)> onReceive;
};

// A repeat is dropped only when both message and window equal the last entry, so in-window runs
// over a and then b leave one entry each. The other messages are kept even when repeated, so a
// doubled enter or leave would show up in the comparisons.
OSErr Track(DragTrackingMessage message, WindowRecord* w, void* refCon, DragRef)
{
    auto* log = static_cast<Log*>(refCon);
    // Runs of in-window messages count once.
    if (message != kDragTrackingInWindow || log->messages.empty()
        || log->messages.back() != Message { message, w })
        log->messages.emplace_back(message, w);
    return noErr;
}

// Asks for the size first and then the bytes. A failure comes back as text such as "error " plus
// the code, so tests compare contents and errors in the same way. A promised flavor is thus
// requested twice, yet the tests expect one call of the send procedure.
std::string Read(DragRef d, DragItemRef item, FlavorType type)
{
    Size size = 0;
    if (OSErr st = GetFlavorDataSize(d, item, type, &size))
        return "error " + std::to_string(st);
    std::string s(size_t(size), '\0');
    if (OSErr st = GetFlavorData(d, item, type, s.data(), &size, 0))
        return "error " + std::to_string(st);
    // `size` goes in as the room available and comes back as the bytes delivered, so the string is
    // cut to what was really filled.
    s.resize(size_t(size));
    return s;
}

// Reads everything while the drop is in progress and calls `onReceive` last, so that a test's
// callback can already rely on fields such as `items`. The returned `answer` decides whether the
// drop counts as accepted.
OSErr Receive(WindowRecord* w, void* refCon, DragRef d)
{
    auto* log = static_cast<Log*>(refCon);
    log->messages.emplace_back(kReceive, w);
    CountDragItems(d, &log->items);
    log->text = Read(d, 1, FourCC("TEXT"));
    log->rtf = Read(d, 1, FourCC("RTF "));
    log->senderOnly = Read(d, 1, FourCC("KVSO"));
    GetDragAttributes(d, &log->attributes);
    GetDragModifiers(d, nullptr, &log->down, &log->up);
    if (log->onReceive)
        log->onReceive(d);
    return log->answer;
}

// The refCon of the send procedures. Counting calls lets a test show that a promise is asked for
// once and then kept.
struct Sender {
    int calls = 0;
};

// The call is counted before the type is looked at, so refused requests count too. Only RTF is
// supplied, as the 7 bytes of {\rtf1}; a refusal here reaches the reader as cantGetFlavorErr.
OSErr Send(FlavorType type, void* refCon, DragItemRef item, DragRef d)
{
    ++static_cast<Sender*>(refCon)->calls;
    if (type != FourCC("RTF "))
        return badDragFlavorErr;
    return SetDragItemFlavorData(d, item, type, "{\\rtf1}", 7, 0);
}

// Gives each test two windows with a gap between them and one drag whose item 1 has a plain, a
// promised and a sender-only flavor. The points used throughout follow from the layout: (150, 150)
// is in a, (450, 150) in b, and (900, 900) in neither.
class Drags : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qb::backend::IsHeadless());
        qb::windows::Init();
        qb::windows::SetDefaultStripHeight(0);
        qb::events::ResetForTesting();
        qb::drag::ResetForTesting();
        a = Window(Rect { 100, 100, 300, 300 });
        b = Window(Rect { 100, 400, 300, 600 });
        ASSERT_EQ(NewDrag(&drag), noErr);
        ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCC("TEXT"), "hi\r", 3, 0), noErr);
        // Null data makes the flavor a promise: its bytes are requested from Send when somebody
        // reads them.
        ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCC("RTF "), nullptr, 0, 0), noErr);
        ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCC("KVSO"), "so", 2, flavorSenderOnly), noErr);
        ASSERT_EQ(SetDragSendProc(drag, Send, &sender), noErr);
    }
    void TearDown() override
    {
        // The receivers set by tests capture locals of the test body by reference. Those are gone
        // by now, so the receiver has to be cleared before anything else could call it.
        hd::SetOutsideReceiver(nullptr);
        qb::drag::ResetForTesting();
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        qb::events::ResetForTesting();
    }

    static WindowPtr Window(Rect content)
    {
        // A Pascal string: the length byte 4, then the letters. The literal is split because D is
        // a hex digit, and "\x04D" in one piece would be read as a single longer escape.
        static const unsigned char title[] = "\x04"
                                             "Drop";
        return NewCWindow(nullptr, &content, title, true, documentProc, kFirstWindowOfClass, true, 0);
    }
    // A press at `from` the caller has taken, then the scripted moves and the release.
    static EventRecord Script(Point from, const std::vector<Point>& moves, UInt16 upModifiers = 0)
    {
        // The press is delivered and taken off the queue here, since TrackDrag wants the
        // mouse-down event as an argument. The moves and the release are only scripted, and play
        // out while TrackDrag runs.
        qb::headless::MouseDown(from, cmdKey);
        qb::headless::DeliverAll();
        EventRecord down;
        // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(WaitNextEvent(mDownMask, &down, 0, nullptr));
        for (Point p : moves)
            qb::headless::MouseMove(p, 0, 2);
        qb::headless::MouseUp(moves.empty() ? from : moves.back(), upModifiers, 1, 2);
        return down;
    }
    // Installs both handlers with the same Log as refCon, which Track and Receive cast back
    // without a check. The Log must therefore outlive every drag the test runs.
    void Handle(WindowPtr w, Log* log)
    {
        ASSERT_EQ(InstallTrackingHandler(Track, w, log), noErr);
        ASSERT_EQ(InstallReceiveHandler(Receive, w, log), noErr);
    }

    WindowPtr a = nullptr, b = nullptr;
    DragRef drag = nullptr;
    // A member rather than a local of SetUp, because the drag keeps its address as the send
    // procedure's refCon for the whole test.
    Sender sender;
};

TEST_F(Drags, FromOneOfOurWindowsToAnother)
{
    Log log;
    Handle(nullptr, &log); // one handler for every window
    EventRecord down = Script(P(150, 150), { P(200, 200), P(450, 150) }, optionKey);
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), noErr);
    // With a single handler for both windows, the enter-handler and leave-handler messages come
    // once, around the whole drag, while the window messages come for each window. The receive
    // call falls between the last in-window message and the leave messages.
    const std::vector<Message> expected { { kDragTrackingEnterHandler, a }, { kDragTrackingEnterWindow, a },
        { kDragTrackingInWindow, a }, { kDragTrackingLeaveWindow, a }, { kDragTrackingEnterWindow, b },
        { kDragTrackingInWindow, b }, { kReceive, b }, { kDragTrackingLeaveWindow, b },
        { kDragTrackingLeaveHandler, b } };
    EXPECT_EQ(log.messages, expected);
    EXPECT_EQ(log.items, 1);
    EXPECT_EQ(log.text, "hi\r");
    EXPECT_EQ(log.rtf, "{\\rtf1}");
    EXPECT_EQ(log.senderOnly, "so"); // sender-only flavors are seen inside the program
    // Reading the promise took a size request and a data request, so a count of 1 shows that the
    // bytes were kept after the first.
    EXPECT_EQ(sender.calls, 1);
    // The comparison is exact: the drop is over b and the drag began in a, so the flag for being
    // inside the sender's window must be absent.
    EXPECT_EQ(log.attributes, kDragInsideSenderApplication | kDragHasLeftSenderWindow);
    // Script presses with the command key and releases with the option key, which tells the two
    // modifier words apart.
    EXPECT_EQ(log.down & cmdKey, cmdKey);
    EXPECT_EQ(log.up & optionKey, optionKey);
    // The mouse-up was the drag's: nothing is left for the event loop.
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(mUpMask, &ev, 0, nullptr));
}

// The counterpart of the shared handler: crossing from a to b here changes handlers as well as
// windows, so each log has its own complete enter and leave pair. Neither has a receive entry,
// because the release lies outside both windows.
TEST_F(Drags, EachWindowsOwnHandlers)
{
    Log la, lb;
    Handle(a, &la);
    Handle(b, &lb);
    EventRecord down = Script(P(150, 150), { P(450, 150), P(1000, 900) });
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), userCanceledErr); // dropped nowhere
    EXPECT_EQ(la.messages,
        (std::vector<Message> { { kDragTrackingEnterHandler, a }, { kDragTrackingEnterWindow, a },
            { kDragTrackingInWindow, a }, { kDragTrackingLeaveWindow, a },
            { kDragTrackingLeaveHandler, a } }));
    EXPECT_EQ(lb.messages,
        (std::vector<Message> { { kDragTrackingEnterHandler, b }, { kDragTrackingEnterWindow, b },
            { kDragTrackingInWindow, b }, { kDragTrackingLeaveWindow, b },
            { kDragTrackingLeaveHandler, b } }));
}

// Two ways to the same userCanceledErr: first the receiver is called and declines, then Escape
// ends the drag before any receiver is called.
TEST_F(Drags, RefusedAndCancelledDrops)
{
    Log log;
    log.answer = dragNotAcceptedErr;
    Handle(b, &log);
    EventRecord down = Script(P(150, 150), { P(450, 150) });
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), userCanceledErr);
    EXPECT_NE(
        std::find(log.messages.begin(), log.messages.end(), Message { kReceive, b }), log.messages.end());

    log.messages.clear();
    // Written out instead of using Script, because the Escape key has to come between the move and
    // the release.
    qb::headless::MouseDown(P(150, 150));
    qb::headless::DeliverAll();
    WaitNextEvent(mDownMask, &down, 0, nullptr);
    qb::headless::MouseMove(P(450, 150), 0, 2);
    qb::headless::KeyDown(kVK_Escape, 0, 2);
    // The button still goes up over b after Escape, and no receive message may come of it.
    qb::headless::MouseUp(P(450, 150), 0, 1, 2);
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), userCanceledErr);
    EXPECT_EQ(
        std::find(log.messages.begin(), log.messages.end(), Message { kReceive, b }), log.messages.end());
    ASSERT_FALSE(log.messages.empty());
    // A cancelled drag still ends with the leave-handler message, so a handler can rely on it to
    // undo what it did on entering.
    EXPECT_EQ(log.messages.back(), (Message { kDragTrackingLeaveHandler, b }));
}

void Tick(EventLoopTimerRef, void* count) { ++*static_cast<int*>(count); }

TEST_F(Drags, TimersFireWhileTracking)
{
    int ticks = 0;
    EventLoopTimerRef timer = nullptr;
    // The first firing is due after 0.05 s and the rest every 0.01 s, so the 21st, which the check
    // needs, falls due at 0.05 + 20 × 0.01 = 0.25 s. That is reached only if tracking keeps
    // running the event loop's timers.
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.01, Tick, &ticks, &timer), noErr);
    qb::headless::MouseDown(P(150, 150));
    qb::headless::DeliverAll();
    EventRecord down;
    WaitNextEvent(mDownMask, &down, 0, nullptr);
    qb::headless::MouseMove(P(160, 160), 0, 30);
    qb::headless::MouseUp(P(160, 160), 0, 1, 30);
    TrackDrag(drag, &down, nullptr);
    // The timer holds the address of the local `ticks`, so it has to go before the test returns.
    RemoveEventLoopTimer(timer);
    EXPECT_GT(ticks, 20);
}

TEST_F(Drags, DroppedIntoAnotherProgram)
{
    std::string file = (std::filesystem::temp_directory_path() / "qb-drag-note.txt").string();
    std::ofstream(file) << "x";
    qb::drag::HFSFlavorData h;
    ASSERT_TRUE(qb::drag::HFSFlavorForPath(file, h));
    auto hfs = qb::drag::WriteHFSFlavor(h);
    // Adding a flavor under a new reference number creates the item, so the drag now has item 2
    // beside the one from SetUp.
    ASSERT_EQ(AddDragItemFlavor(drag, 2, FourCC("hfs "), hfs.data(), Size(hfs.size()), 0), noErr);

    std::vector<std::string> seen;
    std::string text, rtf, uris, kvso;
    // Plays the other program: it gets the offered target names and a function to read them, and
    // its return value says whether it takes the drop.
    hd::SetOutsideReceiver([&](const std::vector<std::string>& targets, const hd::Reader& read) {
        seen = targets;
        std::vector<uint8_t> out;
        text = read("UTF8_STRING", out) ? Str(out) : "<none>";
        rtf = read("text/rtf", out) ? Str(out) : "<none>";
        uris = read("text/uri-list", out) ? Str(out) : "<none>";
        // Asks by name for the sender-only flavor's private target, to show that it is not merely
        // left off the list but also cannot be read.
        kvso = read(qb::flavors::PrivateTarget(FourCC("KVSO")), out) ? Str(out) : "<none>";
        return true;
    });
    EventRecord down = Script(P(150, 150), { P(900, 900) });
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), noErr);
    // Order matters in this comparison: files come first, then the names for text, then those for
    // RTF. The sender-only flavor adds no entry.
    EXPECT_EQ(seen,
        (std::vector<std::string> { "text/uri-list", "text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
            "text/rtf", "application/rtf" }));
    // The carriage return that ends a line inside the program leaves it as a line feed.
    EXPECT_EQ(text, "hi\n");
    EXPECT_EQ(rtf, "{\\rtf1}");
    EXPECT_EQ(sender.calls, 1);
    EXPECT_EQ(kvso, "<none>");
    EXPECT_EQ(uris.rfind("file://", 0), 0u) << uris;
    EXPECT_NE(uris.find("qb-drag-note.txt\r\n"), std::string::npos) << uris;

    // Nobody outside takes it.
    hd::SetOutsideReceiver([](const std::vector<std::string>&, const hd::Reader&) { return false; });
    down = Script(P(150, 150), { P(900, 900) });
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), userCanceledErr);
    std::filesystem::remove(file);
}

// The send procedure of a promised file: makes "promised.txt" in the drop location's folder.
OSErr SendPromisedFile(FlavorType type, void* refCon, DragItemRef item, DragRef d)
{
    ++static_cast<Sender*>(refCon)->calls;
    if (type != kDragPromisedFlavor)
        return badDragFlavorErr;
    // Zeroed because the result of GetDropLocation is not looked at: if the call leaves the
    // descriptor untouched, its type fails the comparison below.
    AEDesc location {};
    GetDropLocation(d, &location);
    uint8_t folder[qb::drag::kFSSpecBytes] = {};
    if (location.descriptorType != FourCC("fss ") || AEGetDescData(&location, folder, sizeof folder) != noErr)
        return badDragFlavorErr;
    AEDisposeDesc(&location);
    FSSpec spec;
    // The FSSpec bytes are big-endian: volume in bytes 0 and 1, folder ID in bytes 2 to 5, then
    // the 64-byte name with its length byte, 2 + 4 + 64 = 70. Bytes FF FD, for instance, give
    // volume -3.
    spec.vRefNum = SInt16((folder[0] << 8) | folder[1]);
    spec.parID
        = SInt32((uint32_t(folder[2]) << 24) | (uint32_t(folder[3]) << 16) | (folder[4] << 8) | folder[5]);
    std::memcpy(spec.name, folder + 6, 64);
    std::string path;
    if (qb::files::PathOf(spec, path) != noErr)
        return badDragFlavorErr;
    path += "/promised.txt";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before its FSSpec is made.
    std::ofstream(path) << "kept";
    FSSpec made;
    qb::files::MakeFSSpec(path, made);
    qb::drag::HFSFlavorData h;
    // Type, creator and flags stay unset because they fill the first 4 + 4 + 2 = 10 bytes of the
    // record, which the call at the end skips.
    h.vRefNum = made.vRefNum;
    h.parID = made.parID;
    std::memcpy(h.name, made.name, sizeof h.name);
    auto bytes = qb::drag::WriteHFSFlavor(h); // its last 70 bytes are the FSSpec
    return SetDragItemFlavorData(d, item, type, bytes.data() + 10, Size(qb::drag::kFSSpecBytes), 0);
}

TEST_F(Drags, APromisedFileIsMadeInAFreshCacheFolderForAUriList)
{
    DragRef promising = nullptr;
    ASSERT_EQ(NewDrag(&promising), noErr);
    // The record holds the file's type and creator, two bytes of flags, and the type 'fssP' of the
    // flavor that will deliver the finished file. That flavor is added next, as a promise.
    const uint8_t promise[14] = { 'z', 'N', 'D', 'B', 'z', 'M', 'K', '7', 0, 0, 'f', 's', 's', 'P' };
    ASSERT_EQ(AddDragItemFlavor(promising, 1, kDragFlavorTypePromiseHFS, promise, 14, 0), noErr);
    ASSERT_EQ(AddDragItemFlavor(promising, 1, kDragPromisedFlavor, nullptr, 0, 0), noErr);
    ASSERT_EQ(SetDragSendProc(promising, SendPromisedFile, &sender), noErr);

    std::vector<std::string> seen;
    std::string uris;
    hd::SetOutsideReceiver([&](const std::vector<std::string>& targets, const hd::Reader& read) {
        seen = targets;
        std::vector<uint8_t> out;
        uris = read("text/uri-list", out) ? Str(out) : "<none>";
        return true;
    });
    EventRecord down = Script(P(150, 150), { P(900, 900) });
    EXPECT_EQ(TrackDrag(promising, &down, nullptr), noErr);
    // Neither the promise record nor the promised flavor is offered in its own right; outside, the
    // two appear only as a file list.
    EXPECT_EQ(seen, (std::vector<std::string> { "text/uri-list" }));
    EXPECT_EQ(sender.calls, 1);
    const std::string cache = std::string(std::getenv("XDG_CACHE_HOME")) + "/quillbox/drag-";
    ASSERT_EQ(uris.rfind("file://", 0), 0u) << uris;
    // g_filename_from_uri takes a single URI, so the list is cut at the first line ending. The
    // result belongs to the caller and is copied and freed before the checks that follow.
    gchar* path = g_filename_from_uri(uris.substr(0, uris.find('\r')).c_str(), nullptr, nullptr);
    ASSERT_TRUE(path);
    const std::string made = path;
    g_free(path);
    EXPECT_EQ(made.rfind(cache, 0), 0u) << made;
    EXPECT_TRUE(std::filesystem::exists(made));
    // The receiver copies the file; the next drag empties the folder.
    hd::SetOutsideReceiver(nullptr);
    // A different drag, which nobody accepts, is enough to remove the folder. Until then it
    // outlives the drag that made it, since the receiver may still be copying.
    down = Script(P(150, 150), { P(900, 900) });
    TrackDrag(drag, &down, nullptr);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(made).parent_path()));
    DisposeDrag(promising);
}

TEST_F(Drags, FromAnotherProgram)
{
    Log log;
    Handle(b, &log);
    DragRef seen = nullptr;
    std::vector<FlavorType> types;
    std::vector<FlavorFlags> flags;
    std::string utxt;
    // The flavors are listed from inside the receive handler, while the incoming drag exists; the
    // test has no DragRef of its own for it.
    log.onReceive = [&](DragRef d) {
        seen = d;
        UInt16 n = 0;
        CountDragItemFlavors(d, 1, &n);
        for (UInt16 i = 1; i <= n; ++i) {
            FlavorType t = 0;
            FlavorFlags f = 0;
            GetFlavorType(d, 1, i, &t);
            GetFlavorFlags(d, 1, t, &f);
            types.push_back(t);
            flags.push_back(f);
        }
        utxt = Read(d, 1, FourCC("utxt"));
    };
    OSErr st = hd::DragFromOutside(
        { { "text/plain;charset=utf-8", Bytes("caf\xC3\xA9\n") }, { "text/rtf", Bytes("{\\rtf1 x}") } },
        { P(900, 900), P(450, 150) }, shiftKey);
    EXPECT_EQ(st, noErr);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(log.items, 1);
    // The UTF-8 pair C3 A9 becomes the single Mac Roman byte 8E, and the line feed becomes a
    // carriage return.
    EXPECT_EQ(log.text, "caf\x8E\r");
    EXPECT_EQ(log.rtf, "{\\rtf1 x}");
    // UTF-16 with the high byte first, five characters in 10 bytes. The length is given because
    // the string begins with a zero byte and would otherwise come out empty.
    EXPECT_EQ(utxt, std::string("\0c\0a\0f\0\xE9\0\r", 10));
    EXPECT_EQ(log.senderOnly, "error " + std::to_string(badDragFlavorErr));
    // One incoming text target yields both TEXT and utxt, flagged as translated, while RTF passes
    // through unchanged with no flag.
    EXPECT_EQ(types, (std::vector<FlavorType> { FourCC("TEXT"), FourCC("utxt"), FourCC("RTF ") }));
    EXPECT_EQ(flags, (std::vector<FlavorFlags> { flavorSystemTranslated, flavorSystemTranslated, 0 }));
    EXPECT_EQ(log.attributes, 0u); // not from inside the program
    EXPECT_EQ(log.up, SInt16(shiftKey));

    log.answer = dragNotAcceptedErr;
    // This drop runs `onReceive` again and appends to `types` and `flags`, so their checks have to
    // stand above. Refusal and a release outside the windows both give dragNotAcceptedErr here,
    // where TrackDrag reports userCanceledErr.
    EXPECT_EQ(hd::DragFromOutside({ { "UTF8_STRING", Bytes("x") } }, { P(450, 150) }), dragNotAcceptedErr);
    EXPECT_EQ(hd::DragFromOutside({ { "UTF8_STRING", Bytes("x") } }, { P(900, 900) }), dragNotAcceptedErr);
}

TEST_F(Drags, FilesFromAnotherProgramBecomeFileItems)
{
    auto dir = std::filesystem::temp_directory_path() / "qb-drag-files";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "one.txt") << "1";
    std::ofstream(dir / "two.rtf") << "{\\rtf1}";
    // Only the two file lines may become items; the comment line and the web address are skipped.
    std::string list = "# a comment\r\nfile://" + (dir / "one.txt").string()
        + "\r\nhttp://example.invalid/\r\nfile://" + (dir / "two.rtf").string() + "\r\n";
    std::vector<qb::drag::HFSFlavorData> files;
    Log log;
    Handle(a, &log);
    log.onReceive = [&](DragRef d) {
        for (UInt16 i = 1; i <= log.items; ++i) {
            DragItemRef ref = 0;
            // Flavors are read by reference number, not by position, so each index is translated
            // first.
            GetDragItemReferenceNumber(d, i, &ref);
            std::string bytes = Read(d, ref, FourCC("hfs "));
            qb::drag::HFSFlavorData h;
            // When an item has no file flavor, `bytes` holds Read's error text, which is too short
            // for the record and is refused, so nothing is added.
            if (qb::drag::ReadHFSFlavor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), h))
                files.push_back(h);
        }
    };
    // The same list is also offered as text, yet the count stays at 2: once files are found, the
    // text makes no item of its own.
    EXPECT_EQ(hd::DragFromOutside(
                  { { "text/uri-list", Bytes(list) }, { "UTF8_STRING", Bytes(list) } }, { P(150, 150) }),
        noErr);
    EXPECT_EQ(log.items, 2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(files[0].name + 1), files[0].name[0]), "one.txt");
    EXPECT_EQ(files[0].fileType, FourCC("TEXT"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(files[1].name + 1), files[1].name[0]), "two.rtf");

    // A list without files: the drag is its other targets.
    log.items = 0;
    EXPECT_EQ(hd::DragFromOutside({ { "text/uri-list", Bytes("http://example.invalid/\r\n") },
                                      { "UTF8_STRING", Bytes("t") } },
                  { P(150, 150) }),
        noErr);
    EXPECT_EQ(log.items, 1);
    EXPECT_EQ(log.text, "t");
    std::filesystem::remove_all(dir);
}

TEST_F(Drags, FlavorCallsRefuseUnknownItemsFlavorsAndDuplicates)
{
    EXPECT_EQ(AddDragItemFlavor(drag, 1, FourCC("TEXT"), "x", 1, 0), duplicateFlavorErr);
    EXPECT_EQ(SetDragItemFlavorData(drag, 1, FourCC("styl"), "x", 1, 0), badDragFlavorErr);
    EXPECT_EQ(SetDragItemFlavorData(drag, 7, FourCC("TEXT"), "x", 1, 0), badDragItemErr);
    // Writing at offset 4 into 3 bytes extends the flavor to 6 and fills the gap at index 3 with a
    // zero.
    ASSERT_EQ(SetDragItemFlavorData(drag, 1, FourCC("TEXT"), "XY", 2, 4), noErr);
    EXPECT_EQ(Read(drag, 1, FourCC("TEXT")), std::string("hi\r\0XY", 6));

    char buf[8] = {};
    Size n = 3;
    // Reads 3 bytes from offset 1 of "hi\r\0XY". An offset past the end, as in the next read, is
    // no error but delivers 0 bytes.
    ASSERT_EQ(GetFlavorData(drag, 1, FourCC("TEXT"), buf, &n, 1), noErr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(buf, 3), std::string("i\r\0", 3));
    n = 8;
    ASSERT_EQ(GetFlavorData(drag, 1, FourCC("TEXT"), buf, &n, 100), noErr);
    EXPECT_EQ(n, 0);

    // Promises: flagged until kept; without a send procedure they cannot be had.
    ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCC("PICT"), nullptr, 0, 0), noErr);
    FlavorFlags f = 0;
    ASSERT_EQ(GetFlavorFlags(drag, 1, FourCC("PICT"), &f), noErr);
    EXPECT_EQ(f, flavorDataPromised);
    // Send refuses PICT with badDragFlavorErr, but the reader sees cantGetFlavorErr, the same as
    // when there is no send procedure at all.
    EXPECT_EQ(Read(drag, 1, FourCC("PICT")), "error " + std::to_string(cantGetFlavorErr));
    SetDragSendProc(drag, nullptr, nullptr);
    EXPECT_EQ(Read(drag, 1, FourCC("RTF ")), "error " + std::to_string(cantGetFlavorErr));

    FlavorType t;
    DragItemRef ref;
    EXPECT_EQ(GetFlavorType(drag, 1, 0, &t), badDragFlavorErr);
    // Flavor positions count from 1. With PICT added the item has four, so 0 and 5 are the nearest
    // positions outside the range.
    EXPECT_EQ(GetFlavorType(drag, 1, 5, &t), badDragFlavorErr);
    EXPECT_EQ(GetDragItemReferenceNumber(drag, 2, &ref), badDragItemErr);

    AEDesc where, back;
    long minusOne = -1;
    // Only 4 bytes are taken from a long, which may be wider. For -1 all bytes are 0xFF, so its
    // width and byte order make no difference.
    AECreateDesc(FourCC("JWLO"), &minusOne, 4, &where);
    ASSERT_EQ(SetDropLocation(drag, &where), noErr);
    // Disposed before reading back, so the later success shows that the drag holds its own copy of
    // the descriptor.
    AEDisposeDesc(&where);
    ASSERT_EQ(GetDropLocation(drag, &back), noErr);
    EXPECT_EQ(back.descriptorType, FourCC("JWLO"));
    EXPECT_EQ(AEGetDescDataSize(&back), 4);
    AEDisposeDesc(&back);

    // Track would fail on a null refCon, but no drag is tracked in this test, so the handler is
    // not called.
    EXPECT_EQ(InstallTrackingHandler(Track, a, nullptr), noErr);
    EXPECT_EQ(InstallTrackingHandler(Track, a, nullptr), duplicateHandlerErr);
    EXPECT_EQ(RemoveTrackingHandler(Track, a), noErr);
    EXPECT_EQ(RemoveTrackingHandler(Track, a), handlerNotFoundErr);
    EXPECT_EQ(RemoveReceiveHandler(Receive, nullptr), handlerNotFoundErr);

    ASSERT_EQ(DisposeDrag(drag), noErr);
    UInt16 count;
    EXPECT_EQ(CountDragItems(drag, &count), badDragRefErr);
    EXPECT_EQ(DisposeDrag(drag), badDragRefErr);
}

TEST_F(Drags, HiliteIsDrawnAndTakenAway)
{
    SetPortWindowPort(a);
    Rect all { 0, 0, 200, 200 };
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBBackColor(&white);
    // A known white background, so that the frame's colour and its removal can both be read from
    // single pixels.
    EraseRect(&all);
    RgnHandle rgn = NewRgn();
    Rect box { 20, 20, 60, 80 };
    RectRgn(rgn, &box);
    ASSERT_EQ(ShowDragHilite(drag, rgn, true), noErr);
    // The box starts at 20 across, and the frame lies inside it, two pixels wide: 20 and 21 are
    // coloured, while 19 and 22 stay white. Only the high byte of each 16-bit colour part is
    // compared.
    RGBColor c;
    GetCPixel(20, 30, &c); // on the frame
    EXPECT_EQ(c.red >> 8, 0x35);
    EXPECT_EQ(c.blue >> 8, 0xE4);
    GetCPixel(21, 30, &c);
    EXPECT_EQ(c.red >> 8, 0x35);
    GetCPixel(22, 30, &c); // inside it
    EXPECT_EQ(c.red, 0xFFFF);
    GetCPixel(19, 30, &c); // outside it
    EXPECT_EQ(c.red, 0xFFFF);
    ASSERT_EQ(HideDragHilite(drag), noErr);
    GetCPixel(20, 30, &c);
    EXPECT_EQ(c.red, 0xFFFF);
    EXPECT_EQ(c.blue, 0xFFFF);
    DisposeRgn(rgn);
}

TEST(FileFlavors, HFSFlavorIsWrittenBigEndianAndReadBack)
{
    qb::drag::HFSFlavorData h;
    h.fileType = FourCC("TEXT");
    h.fileCreator = FourCC("ttxt");
    h.fdFlags = 0x0100;
    h.vRefNum = -3;
    h.parID = 0x01020304;
    h.name[0] = 2;
    h.name[1] = 'a';
    h.name[2] = 'b';
    auto bytes = qb::drag::WriteHFSFlavor(h);
    ASSERT_EQ(bytes.size(), qb::drag::kHFSFlavorBytes);
    // The fixed part takes 4 + 4 + 2 + 2 + 4 = 16 bytes, so the name's length byte stands at index
    // 16. Volume -3 is written as FF FD, and the unused rest of the name is zero.
    const uint8_t head[]
        = { 'T', 'E', 'X', 'T', 't', 't', 'x', 't', 0x01, 0x00, 0xFF, 0xFD, 1, 2, 3, 4, 2, 'a', 'b', 0 };
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
    qb::drag::HFSFlavorData back;
    ASSERT_TRUE(qb::drag::ReadHFSFlavor(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.parID, h.parID);
    EXPECT_EQ(back.vRefNum, -3);
    EXPECT_FALSE(qb::drag::ReadHFSFlavor(bytes.data(), 79, back));
    // The 64-byte field has its length byte in front, which leaves room for 63 characters, so 64
    // is the smallest length that must be refused.
    bytes[16] = 64; // a name longer than the field
    EXPECT_FALSE(qb::drag::ReadHFSFlavor(bytes.data(), bytes.size(), back));
}

// Zooming outlines run from the first rectangle to the second, the last step on it; the
// acceleration moves the middle steps; bad arguments are refused.
TEST(ZoomOutlines, StepsRunToTheTargetAndBadArgumentsAreRefused)
{
    const Rect from { 100, 100, 110, 120 }, to { 0, 0, 210, 420 };
    struct Case {
        ZoomAcceleration acceleration;
        // Going from 100 to 0 in 4 steps, an even pace covers a quarter and gives 75. The others
        // fit a squared pace: 1/16 of the way gives 93.75, rounded to 94, and 7/16 gives 56.25,
        // rounded to 56.
        short firstLeft; // after step 1 of 4
    } cases[] = { { kZoomNoAcceleration, 75 }, { kZoomAccelerate, 94 }, { kZoomDecelerate, 56 } };
    for (const Case& c : cases) {
        std::vector<Rect> frames = qb::drag::ZoomFrames(from, to, 4, c.acceleration);
        ASSERT_EQ(frames.size(), 4u) << c.acceleration;
        EXPECT_EQ(frames[0].left, c.firstLeft) << c.acceleration;
        EXPECT_EQ(frames[0].top, c.firstLeft) << c.acceleration; // from 100 toward 0 alike
        // All four edges must match exactly, whatever the acceleration, so no rounding may be left
        // over in the last step.
        const Rect& last = frames.back();
        EXPECT_TRUE(
            last.top == to.top && last.left == to.left && last.bottom == to.bottom && last.right == to.right);
    }
    EXPECT_EQ(ZoomRects(&from, &to, 10, kZoomDecelerate), noErr); // shows nothing here
    EXPECT_EQ(ZoomRects(&from, &to, 0, kZoomDecelerate), paramErr);
    // The step count has an upper limit as well as a lower one. Each refusal here changes one
    // argument of the accepted call above, so that argument alone causes the paramErr.
    EXPECT_EQ(ZoomRects(&from, &to, 26, kZoomDecelerate), paramErr);
    EXPECT_EQ(ZoomRects(&from, &to, 10, 3), paramErr);
    EXPECT_EQ(ZoomRects(nullptr, &to, 10, kZoomDecelerate), paramErr);
}

} // namespace
