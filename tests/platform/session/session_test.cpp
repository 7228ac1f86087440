// Outside requests: in process, posted events reach the handlers through the event queue; across
// processes, on a private session bus, a second start's files arrive in the first as "odoc".
#include "platform/session/session.h"

#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/events/events.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Filled by Record in dispatch order and cleared in SetUp, so a test compares just its own events.
std::vector<std::string> gSeen;

// Turns an event into one text line: the four bytes of its ID, then a space and the path of each
// item in the direct object. An event without such a list keeps the bare ID, so a quit gives
// "quit".
OSErr Record(const AppleEvent* event, AppleEvent*, SRefCon)
{
    uint8_t b[4];
    Size size = 0;
    AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, b, 4, &size);
    // The length is given because the four bytes have no ending zero.
    std::string line(reinterpret_cast<char*>(b), 4);
    AEDescList list;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &list) == noErr) {
        long n = 0;
        AECountItems(&list, &n);
        // Apple event lists count from 1, so the last index is n itself.
        for (long i = 1; i <= n; ++i) {
            AEDesc item;
            std::string path;
            // An item that can't be read as a file adds nothing to the line, and the comparison in
            // the test then fails on the missing path.
            if (AEGetNthDesc(&list, i, typeFSS, nullptr, &item) == noErr
                && qb::aliases::PathOfFileDesc(item, path) == noErr)
                line += " " + path;
            AEDisposeDesc(&item);
        }
        AEDisposeDesc(&list);
    }
    gSeen.push_back(line);
    return noErr;
}

class OutsideEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handlers, coercions and the event source are process-wide, so both resets come before
        // the installations and not after them.
        qb::ae::ResetAppleEventState();
        qb::events::ResetForTesting();
        qb::aliases::InstallFileDescriptorCoercions();
        qb::session::InstallHighLevelEventSource();
        for (AEEventID id : { kAEOpenDocuments, kAEPrintDocuments, kAEQuitApplication })
            AEInstallEventHandler(kCoreEventClass, id, Record, 0, false);
        gSeen.clear();
    }
    void TearDown() override { qb::ae::ResetAppleEventState(); }
};

TEST_F(OutsideEvents, PostedEventsAreAnnouncedInOrderAndHandledOnce)
{
    // The space in the name shows that a path travels as one item and is not split. HOME has to be
    // set.
    std::string file = std::string(std::getenv("HOME")) + "/a file.txt";
    std::ofstream(file) << "x";
    ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEOpenDocuments, { file }), noErr);
    ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEQuitApplication, {}), noErr);

    EventRecord ev;
    // EventAvail looks without removing, so the WaitNextEvent below must still find the same
    // record.
    ASSERT_TRUE(EventAvail(highLevelEventMask, &ev));
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 0, nullptr));
    EXPECT_EQ(ev.what, kHighLevelEvent);
    EXPECT_EQ(ev.message, uintptr_t(kCoreEventClass));
    // A high-level event carries its class in message and its ID in where, split in two halves.
    // For 'odoc' (0x6F646F63) v holds 0x6F64 and h holds 0x6F63. The UInt16 casts keep a negative
    // coordinate from spreading its sign into the other half.
    EXPECT_EQ((UInt32(UInt16(ev.where.v)) << 16) | UInt16(ev.where.h), kAEOpenDocuments);
    EXPECT_EQ(AEProcessAppleEvent(&ev), noErr);
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 0, nullptr));
    EXPECT_EQ((UInt32(UInt16(ev.where.v)) << 16) | UInt16(ev.where.h), kAEQuitApplication);
    EXPECT_EQ(AEProcessAppleEvent(&ev), noErr);
    // Two posts gave two records, and both are used up.
    EXPECT_FALSE(WaitNextEvent(highLevelEventMask, &ev, 0, nullptr));
    EXPECT_EQ(gSeen, (std::vector<std::string> { "odoc " + file, "quit" }));
    std::filesystem::remove(file);
}

TEST_F(OutsideEvents, ARecordTakenWithoutProcessingIsNotAnnouncedAgain)
{
    ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEQuitApplication, {}), noErr);
    EventRecord ev;
    // Taking the record and processing the event are separate steps: the first call uses up the
    // announcement, so the second finds none although the event is still unhandled.
    ASSERT_TRUE(GetNextEvent(highLevelEventMask, &ev));
    EXPECT_FALSE(GetNextEvent(highLevelEventMask, &ev));
    EXPECT_EQ(AEProcessAppleEvent(&ev), noErr); // the event itself still waited
    EXPECT_EQ(gSeen, std::vector<std::string> { "quit" });
}

// ---- two processes on a private session bus ----

// A child process with its standard output read line by line.
class Child {
public:
    // The pointer arrays borrow the strings of args and env, which outlive the spawn call. GLib
    // wants both arrays to end with a null pointer.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env)
    {
        std::vector<gchar*> argv, envp;
        for (auto& a : args)
            argv.push_back(const_cast<gchar*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(const_cast<gchar*>(e.c_str()));
        envp.push_back(nullptr);
        GError* err = nullptr;
        // Without DO_NOT_REAP_CHILD GLib would collect the child itself and Wait could not get its
        // exit status. SEARCH_PATH lets a bare name such as "dbus-daemon" be found. Just the
        // output is piped; errors go to the test's own stderr.
        ok_ = g_spawn_async_with_pipes(nullptr, argv.data(), envp.data(),
            GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr, nullptr, &pid_, nullptr,
            &out_, nullptr, &err);
        // A fatal assertion can't be used in a constructor, so the failure is recorded here and
        // callers ask ok().
        if (err)
            ADD_FAILURE() << err->message;
        g_clear_error(&err);
        if (!ok_ || pid_ <= 0) {
            ok_ = false;
            // The other methods act on positive pids alone. To kill(), 0 means the whole process
            // group and -1 every process it may signal.
            pid_ = -1;
        }
    }
    ~Child()
    {
        // A test that stops at a failed assertion must leave no process behind. Once the child has
        // been reaped its pid may belong to another process, so it is left alone.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    bool ok() const { return ok_; }
    // Signals this child only (never a group: the pid is checked first).
    void Signal(int sig)
    {
        if (pid_ > 0 && !reaped_)
            ::kill(pid_, sig);
    }

    // The next line, or "" after the time-out or at the end of the output.
    std::string Line(int timeoutMs = 15000)
    {
        // One deadline covers the whole call, so output that trickles in without a newline can't
        // extend the wait.
        gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
        while (true) {
            size_t nl = buffer_.find('\n');
            // One read can bring several lines. If "primary" and "event aevt/oapp" arrive
            // together, the first call returns "primary" and the next one answers from the buffer
            // without polling.
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            gint64 left = (end - g_get_monotonic_time()) / 1000;
            if (left <= 0)
                return {};
            pollfd p { out_, POLLIN, 0 };
            // A time-out or an interrupted poll goes back to the deadline check, which decides
            // whether to go on.
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            char chunk[512];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            // Text after the last newline is not returned at the end of the output; it stays in
            // the buffer.
            if (n <= 0)
                return {};
            buffer_.append(chunk, size_t(n));
        }
    }
    // Returns the exit code, 128 plus the signal number for a killed child (SIGTERM, 15, gives
    // 143), or -1 on time-out. After a success a second call finds no child to collect and ends in
    // -1.
    int Wait(int timeoutMs = 15000)
    {
        if (pid_ <= 0)
            return -1;
        gint64 end = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
        int status = 0;
        while (g_get_monotonic_time() < end) {
            // waitpid has no time-out of its own, hence the short polls with WNOHANG.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            g_usleep(5000);
        }
        return -1;
    }

private:
    bool ok_ = false;
    GPid pid_ = -1;
    gint out_ = -1;
    std::string buffer_;
    bool reaped_ = false;
};

// Gives the test a message bus of its own, so the probes meet each other and not the programs of
// the user's session. Probes are locals of the test body and are gone before TearDown stops the
// bus.
class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With --nofork the daemon stays our direct child, so its pid is the one to signal. It
        // writes its address to descriptor 1, the pipe that Line reads below.
        bus_ = std::make_unique<Child>(
            std::vector<std::string> { "dbus-daemon", "--session", "--nofork", "--print-address=1" },
            Environment(""));
        ASSERT_TRUE(bus_->ok());
        address_ = bus_->Line();
        ASSERT_FALSE(address_.empty()) << "no private session bus";
        dir_ = std::string(std::getenv("HOME")) + "/session-files";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        if (bus_) {
            bus_->Signal(SIGTERM);
            bus_->Wait();
        }
        // TearDown also runs when SetUp stopped early and dir_ is still unset; the error_code form
        // reports a failure without throwing.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Copies the test's own environment without the two variables set here. The lengths 25 and 17
    // include the "=", so a longer name with the same beginning is kept. An empty bus leaves the
    // address out, as for the daemon itself.
    std::vector<std::string> Environment(const std::string& bus) const
    {
        std::vector<std::string> env;
        gchar** all = g_get_environ();
        for (gchar** p = all; *p; ++p)
            if (std::strncmp(*p, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0
                && std::strncmp(*p, "QUILLBOX_BACKEND=", 17) != 0)
                env.push_back(*p);
        g_strfreev(all);
        env.push_back("QUILLBOX_BACKEND=headless");
        if (!bus.empty())
            env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
        return env;
    }
    std::unique_ptr<Child> Probe(std::vector<std::string> args)
    {
        // argv[0] is the program to run; the arguments of the probe follow it.
        args.insert(args.begin(), QB_SESSION_PROBE);
        return std::make_unique<Child>(args, Environment(address_));
    }
    std::string File(const std::string& name)
    {
        std::string p = dir_ + "/" + name;
        std::ofstream(p) << "note";
        return p;
    }
    // A call on the private bus, as any program of the session could make it.
    bool Call(const char* interface, const char* method, GVariant* args)
    {
        GError* err = nullptr;
        // The MESSAGE_BUS_CONNECTION flag makes GLib register with the bus, which has to happen
        // before calls can be routed to a name.
        GDBusConnection* c = g_dbus_connection_new_for_address_sync(address_.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &err);
        if (!c) {
            ADD_FAILURE() << (err ? err->message : "no connection");
            g_clear_error(&err);
            return false;
        }
        // The name must match the probe's application ID, and the object path is that ID with
        // slashes for dots. A reply of whatever type is accepted, within 5 seconds.
        GVariant* r
            = g_dbus_connection_call_sync(c, "org.quillbox.SessionProbe", "/org/quillbox/SessionProbe",
                interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
        bool ok = r != nullptr;
        if (r)
            g_variant_unref(r);
        // Some calls are expected to fail, so their errors are shown on request and are not test
        // failures here.
        if (err && std::getenv("QB_SESSION_TEST_VERBOSE"))
            std::fprintf(stderr, "%s.%s: %s\n", interface, method, err->message);
        g_clear_error(&err);
        g_object_unref(c);
        return ok;
    }

    std::unique_ptr<Child> bus_;
    std::string address_;
    std::string dir_;
};

TEST_F(TwoInstances, SecondStartHandsItsFilesToTheFirstAsOpenDocuments)
{
    auto first = Probe({});
    // "primary" is printed after Start has returned, so the first instance is settled before
    // another is launched and the roles can't be swapped.
    ASSERT_EQ(first->Line(), "primary");
    EXPECT_EQ(first->Line(), "event aevt/oapp");

    std::string a = File("one.txt"), b = File("two words.txt");
    // Both files must arrive in a single event, in command-line order.
    auto second = Probe({ a, b });
    EXPECT_EQ(second->Line(), "handed-over");
    EXPECT_EQ(second->Wait(), 0);
    EXPECT_EQ(first->Line(), "event aevt/odoc " + a + " " + b);

    auto third = Probe({ "--print", a });
    EXPECT_EQ(third->Wait(), 0);
    EXPECT_EQ(first->Line(), "event aevt/pdoc " + a);

    // A later start without files asks for activation, where the first start gave "oapp".
    auto fourth = Probe({});
    EXPECT_EQ(fourth->Wait(), 0);
    EXPECT_EQ(first->Line(), "event misc/actv");

    // Nothing else gets in: unknown actions, non-local files and command lines are refused or dropped.
    GVariantBuilder none;
    // g_variant_new uses up the builder it is given, so it is set up again before each call. The
    // empty dictionary is the platform data.
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    EXPECT_FALSE(Call(
        "org.freedesktop.Application", "ActivateAction", g_variant_new("(sava{sv})", "run", nullptr, &none)));
    const gchar* web[] = { "https://example.com/x.txt", nullptr };
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    // The result is left open: what matters is that the first instance prints no event for it.
    Call("org.freedesktop.Application", "Open", g_variant_new("(^asa{sv})", web, &none));
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    GVariantBuilder argv;
    g_variant_builder_init(&argv, G_VARIANT_TYPE("aay"));
    g_variant_builder_add(&argv, "^ay", "sh");
    Call("org.gtk.Application", "CommandLine",
        g_variant_new("(oaaya{sv})", "/org/quillbox/SessionProbe/CommandLine/1", &argv, &none));

    // The quit action ends the first; the refused requests left no events before it.
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    EXPECT_TRUE(Call("org.freedesktop.Application", "ActivateAction",
        g_variant_new("(sava{sv})", "quit", nullptr, &none)));
    EXPECT_EQ(first->Line(), "event aevt/quit");
    // The probe returns 0 after a quit event and 2 when its 30 seconds run out.
    EXPECT_EQ(first->Wait(), 0);
}

TEST_F(TwoInstances, TerminationBecomesAQuitEvent)
{
    std::string a = File("start.txt");
    auto first = Probe({ a });
    ASSERT_EQ(first->Line(), "primary");
    EXPECT_EQ(first->Line(), "event aevt/odoc " + a); // command-line files at the first start
    // Both start-up lines have been read, so the signal meets a running instance. An exit code of
    // 0, not 143, shows that the signal was turned into an event and did not kill the process.
    first->Signal(SIGTERM);
    EXPECT_EQ(first->Line(), "event aevt/quit");
    EXPECT_EQ(first->Wait(), 0);
}

} // namespace
