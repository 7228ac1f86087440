// The global allocator, raising helpers, message codes, the error texts and the error alert.
#include "framework_fixture.h"

#include "platform/backend/keycodes.h"

#include <cstdint>
#include <cstring>
#include <limits>

using namespace fwtest;

namespace {

class Errors : public FrameworkTest { };

TEST_F(Errors, GlobalNewServesZeroBytesAsTwoZeroedBytesAndNeverReturnsNull)
{
    volatile size_t zero = 0; // the compiler must not know the size
    auto* a = static_cast<uint8_t*>(::operator new(zero));
    auto* b = static_cast<uint8_t*>(::operator new(zero));
    ASSERT_NE(a, nullptr);
    // Both blocks are still allocated here, so two requests for zero bytes must get addresses of
    // their own.
    EXPECT_NE(a, b);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
    ::operator delete(a);
    ::operator delete(b);

    auto* block = new uint64_t[64];
    // The array is created without an initialiser, so the language leaves its values undefined;
    // the zeros can only come from the allocator.
    EXPECT_TRUE(std::all_of(block, block + 64, [](uint64_t v) { return v == 0; }));
    delete[] block;

#if !defined(__SANITIZE_ADDRESS__) // the sanitizer stops the process on an impossible size
    // Cleared first, so the memFullErr expected in it below must have been put there by this
    // allocation.
    gLastError = 0;
    try {
        void* huge = ::operator new(std::numeric_limits<size_t>::max() / 2);
        ::operator delete(huge);
        FAIL() << "an impossible allocation returned";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, memFullErr);
        EXPECT_EQ(e.message, 0);
        EXPECT_EQ(gLastError, memFullErr);
    }
#endif
}

TEST_F(Errors, RaisingHelpersRecordWhatTheyThrow)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing and each one sets up its
        // own conditions.
        void (*raise)();
        OSErr error;
        int32_t message;
    };
    // In the last case list 1100 and entry 3 give a code with 76 in the upper 16 bits and 3 in the
    // lower: 4980736 + 3 = 4980739.
    const Case cases[] = {
        { "missing resource, no Resource Manager error",
            [] {
                UseResFile(CurResFile()); // leaves no error
                RaiseOnNilResource(nullptr);
            },
            resNotFound, 0 },
        { "null pointer", [] { RaiseOnNil(nullptr); }, memFullErr, 0 },
        { "event not handled, with message", [] { RaiseEventNotHandledMsg(7); }, errAEEventNotHandled, 7 },
        { "exception", [] { RaiseException(1001, MakeMessageCode(1100, 3)); }, 1001, (76 << 16) + 3 },
    };
    for (const Case& c : cases) {
        // Both globals start each case at 0; otherwise a helper that throws without recording
        // could pass on the values left by the case before.
        gLastError = 0;
        gLastMessage = 0;
        try {
            c.raise();
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const CException& e) {
            EXPECT_EQ(e.error, c.error) << c.what;
            EXPECT_EQ(e.message, c.message) << c.what;
            EXPECT_EQ(gLastError, c.error) << c.what;
            EXPECT_EQ(gLastMessage, c.message) << c.what;
        }
    }
    EXPECT_NO_THROW(RaiseOnOSErr(noErr));
    // List 0 gives 0 even with an entry number, the same value the cases above expect when there
    // is no message.
    EXPECT_EQ(MakeMessageCode(0, 5), 0);
}

TEST_F(Errors, MessageTextsComeFromTheirListOrTheErrorsOwnText)
{
    // A list of the program's own (1100) in a file above the application's.
    std::string path = std::string(getenv("HOME")) + "/strings.rsrc";
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    // "STR#": count 3, then "a", "b", "third".
    const uint8_t list[] = { 0, 3, 1, 'a', 1, 'b', 5, 't', 'h', 'i', 'r', 'd' };
    // The list takes 12 bytes: a two-byte count, two strings of 1 + 1 bytes and one of 1 + 5.
    Handle h = NewHandle(sizeof list);
    std::memcpy(*h, list, sizeof list);
    // From here the resource file owns the handle, so the test does not dispose of it; closing the
    // file does.
    AddResource(h, FourCC("STR#"), 1100, nullptr);

    struct Case {
        OSErr error;
        long message;
        const char* text;
    };
    // The message's list entry is tried first, then the error's own text, and the result is empty
    // if neither exists. Entry 9 of list 1100 is past its count of 3, so that case falls back to
    // the text for -43.
    const Case cases[] = {
        { 1001, MakeMessageCode(1100, 3), "third" },
        { -43, 0, "The file could not be found." }, // "Estr" -43
        { -43, 8, "An unexpected internal error occurred." }, // "STR#" 131 entry 8 wins
        { -43, MakeMessageCode(1100, 9), "The file could not be found." }, // no such entry
        { -12345, 0, "" },
    };
    for (const Case& c : cases) {
        // Not initialised, so the last case passes only if GetErrorMessage stores a length of zero
        // when it finds no text.
        Str255 text;
        GetErrorMessage(c.error, c.message, text);
        EXPECT_EQ(Text(text), c.text) << c.error << " " << c.message;
    }
    CloseResFile(ref);
}

TEST_F(Errors, ErrorAlertShowsTheTextAndTheNumberAndNothingForASilentCancel)
{
    MakeApp();
    ShowErrorAlert(-43, 0);
    ShowErrorAlert(-12345, 0); // no text of its own: the default message
    ShowErrorAlert(kSilentErr, 0);
    // Three calls but two alerts. This must be an ASSERT, because the lines below index the
    // vector.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].text.find("The file could not be found."), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[0].text.find("-43"), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[1].text.find("The operation could not be completed."), std::string::npos)
        << alerts[1].text;
    EXPECT_NE(alerts[1].text.find("-12345"), std::string::npos) << alerts[1].text;
}

TEST_F(Errors, ErrorAlertFreesTheEmergencyBlockWhenMemoryIsShort)
{
    MakeApp();
    app->EmergencyBlock() = NewHandle(3000);
    ShowErrorAlert(-108, 0);
    EXPECT_NE(app->EmergencyBlock(), nullptr); // plenty of memory: kept

    // The budget is measured with the emergency block still allocated and leaves only 1000 bytes,
    // which is what makes the second alert give the block up. TearDown restores the normal budget.
    qb::memory::SetBudget(qb::memory::BytesInUse() + 1000);
    ShowErrorAlert(-108, 0);
    EXPECT_EQ(app->EmergencyBlock(), nullptr);
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(Errors, ReleaseResourceAndClearLeavesPlainHandlesAlone)
{
    Handle plain = NewHandle(8);
    // A second copy of the handle, because the call clears the variable it is given and the test
    // still has to examine and dispose of the block.
    Handle var = plain;
    ReleaseResourceAndClear(&var);
    EXPECT_EQ(var, nullptr);
    EXPECT_TRUE(qb::memory::IsValidHandle(plain)); // not released, not disposed
    DisposeHandle(plain);

    Handle res = GetResource(FourCC("STR "), 301);
    ASSERT_NE(res, nullptr);
    var = res;
    ReleaseResourceAndClear(&var);
    EXPECT_EQ(var, nullptr);
}

TEST_F(Errors, AssertionAlertQuitsAbandonsOrContinues)
{
    MakeApp();
    SetAssertionHandler(nullptr); // the real alert
    struct Ended { };
    // Throwing is how the test gets control back from a call that would otherwise end the process.
    // TearDown does not reset this handler, so the test does it itself.
    SetEndProcessHandler([] { throw Ended {}; });

    // The fixture's responder returns this value as the button chosen in each alert.
    alertAnswer = 3; // continue
    EXPECT_NO_THROW(ReportAssertionFailure("ptr", "Exceptions", 12));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, qb::dialogs::ModalKind::StandardAlert);
    EXPECT_NE(alerts[0].text.find("ptr"), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[0].text.find("Exceptions, line 12"), std::string::npos) << alerts[0].text;

    alertAnswer = 2; // abandon: a silent cancel
    try {
        ReportAssertionFailure("h", "Exceptions", 20);
        ADD_FAILURE() << "abandon did not raise";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kSilentErr);
    }

    alertAnswer = 1; // quit: the application quits, cleans up and the process ends
    EXPECT_THROW(ReportAssertionFailure("desc", "Exceptions", 30), Ended);
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(app->cleanUps, 1);

    SetEndProcessHandler(nullptr);
    // The recorder must be back before TearDown, where DeleteApp looks for the application's own
    // failed check in gFailedChecks. With the real alert installed, alertAnswer is still 1 and
    // would mean quit.
    SetAssertionHandler([](const char* c, const char*, int) { gFailedChecks.push_back(c); });
}

TEST_F(Errors, AFailedCheckBeforeTheSwitchboardExistsStillShowsItsAlert)
{
    SetAssertionHandler(nullptr); // the real alert
    alertAnswer = 3; // continue
    EXPECT_NO_THROW(ReportAssertionFailure("no application", "Exceptions", 40));
    // Leaves out the application's SetUp, so the second report finds an application object but no
    // switchboard.
    MakeApp(false); // no services yet
    ASSERT_EQ(app->GetSwitchboard(), nullptr);
    EXPECT_NO_THROW(ReportAssertionFailure("no switchboard", "Exceptions", 41));
    SetAssertionHandler([](const char* c, const char*, int) { gFailedChecks.push_back(c); });
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].text.find("no application"), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[1].text.find("no switchboard"), std::string::npos) << alerts[1].text;
}

TEST_F(Errors, MissingAlertResourcesAreToldWithoutResourcesAndTheProgramEnds)
{
    MakeApp();
    struct Ended { };
    SetEndProcessHandler([] { throw Ended {}; });
    // The count runs on across tests, so only the difference is compared.
    int beeps = qb::headless::BeepCount();
    // Queued before the call, because the dialog runs inside it and the test cannot act until it
    // ends. The check for no pending input shows that the key was used.
    qb::headless::KeyDown(kVK_Space); // the user's answer to the dialog
    EXPECT_THROW(ShowMissingResourcesAndQuit(), Ended);
    EXPECT_EQ(qb::headless::BeepCount(), beeps + 1);
    EXPECT_EQ(app->cleanUps, 1);
    EXPECT_EQ(qb::headless::PendingInput(), 0u);
    EXPECT_TRUE(qb::windows::AllWindows().empty()); // the dialog is gone
    SetEndProcessHandler(nullptr);
}

} // namespace
