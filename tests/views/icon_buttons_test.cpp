// Icon buttons: acting on the press, tracking, latching, repeating, holding for a pop-up,
// option-clicks, hits by the icon's mask, enabling broadcasts and drops.
#include "views/IconButton.h"
#include "views_fixture.h"

#include "platform/memory/memory.h"

#include <cstring>

namespace vtest {
namespace {

// A 32 x 32 colour icon whose mask leaves out the 4 by 4 squares at its corners.
std::vector<uint8_t> CornerlessIcon()
{
    // A pixel is left out when both its row and its column lie in an edge band: (0, 0) is out,
    // while (0, 10) and (10, 0) stay in.
    return MakeColourIcon(32, 1, [](int row, int col) {
        bool cornerRow = row < 4 || row >= 28, cornerCol = col < 4 || col >= 28;
        return !(cornerRow && cornerCol);
    });
}

// An icon suite of one "ICN#" family whose mask leaves out the 4 by 4 corner squares.
IconSuiteRef CornerlessSuite()
{
    // An "ICN#" resource is 128 bytes of icon followed by 128 bytes of mask, each 32 rows of 4
    // bytes, so the mask starts at byte 128. Filling with 0xFF makes both solid before the corners
    // are cut.
    std::vector<uint8_t> bytes(256, 0xFF);
    for (int row = 0; row < 4; ++row) {
        // 0x0F clears the four leftmost pixels of a row and 0xF0 the four rightmost; 31 - row
        // mirrors rows 0 to 3 onto 31 to 28.
        bytes[128 + row * 4] = 0x0F;
        bytes[128 + row * 4 + 3] = 0xF0;
        bytes[128 + (31 - row) * 4] = 0x0F;
        bytes[128 + (31 - row) * 4 + 3] = 0xF0;
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    IconSuiteRef suite = nullptr;
    NewIconSuite(&suite);
    // The suite keeps this handle as its "ICN#" member, so it is not disposed here.
    AddIconToSuite(h, suite, FourCC("ICN#"));
    return suite;
}

// Keeps the reason and value of each broadcast at the same index in two vectors. The value is
// copied during the call, so nothing depends on how long info lives; the cast requires that the
// observed provider sends an IButtonChange.
class Recorder : public CCollaborator {
public:
    void OnProviderChange(CCollaborator*, long reason, void* info) override
    {
        messages.push_back(reason);
        values.push_back(static_cast<IButtonChange*>(info)->value);
    }
    std::vector<long> messages;
    std::vector<long> values;
};

// Puts one 32 by 32 icon button and a command target in the same window. Button commands are
// observed through target->commands, which is why the target pane is made the current target last.
class IconButtons : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The icon must be registered before InitWithIcon asks for ID 700.
        res.Add(FourCC("cicn"), 700, CornerlessIcon());
        director = NewDirector();
        window = director->OpenWindow(R(50, 50, 350, 250));
        target = new TestPane(window, 50, 50, 200, 100);
        target->SetCanBecomeTarget(true);
        button = new CIButton;
        button->InitWithIcon(window, window, 20, 20, sizFIXEDLEFT, sizFIXEDTOP, 700, true);
        button->command = 10;
        RunSteps(2);
        target->BecomeTarget(true);
    }
    void TearDown() override
    {
        delete director;
        ViewsTest::TearDown();
    }
    // A press at the icon's centre (window coordinates 35, 35) held for `ticks`.
    void Hold(uint32_t ticks, UInt16 modifiers = 0, short h = 35, short v = 35)
    {
        // Press and release are both posted before any step runs, so the button finds the release,
        // `ticks` later, while it is still tracking.
        qb::headless::MouseDown(Global(window, h, v), modifiers);
        qb::headless::MouseUp(Global(window, h, v), modifiers, 1, ticks);
        RunTimedSteps(10);
    }

    TestResources res;
    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    TestPane* target = nullptr;
    CIButton* button = nullptr;
};

TEST_F(IconButtons, AQuickClickSendsTheCommandOnceAfterShowingPressed)
{
    Recorder rec;
    button->AddDependent(&rec);
    uint32_t before = TickCount();
    Hold(1);
    EXPECT_EQ(target->commands, std::vector<long> { 10 });
    // The release comes one tick after the press, yet at least three must pass: the pressed look
    // is held long enough to be seen. The unsigned subtraction stays right if the tick count
    // wraps.
    EXPECT_GE(TickCount() - before, 3u);
    // front() and back() are undefined on an empty vector, so this check has to stop the test.
    ASSERT_GE(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages.front(), kIButtonPressed);
    EXPECT_EQ(rec.values.front(), 1);
    EXPECT_EQ(rec.values.back(), 0);
    // The recorder lives on the stack and has to be detached before it goes out of scope, as the
    // button outlives it.
    button->RemoveDependent(&rec);
}

TEST_F(IconButtons, ActOnPressSendsAtOnce)
{
    button->clickMode = kIButtonActOnPress;
    // No release is posted, so the command can come from nothing but the press.
    qb::headless::MouseDown(Global(window, 35, 35));
    RunSteps(3);
    EXPECT_EQ(target->commands, std::vector<long> { 10 });
}

TEST_F(IconButtons, HoldingRepeatsEveryTenTicksWhileInside)
{
    button->repeatCommand = 11;
    Hold(35);
    // At once, then at 10, 20 and 30 ticks; the click command on the release inside.
    EXPECT_EQ(target->commands, (std::vector<long> { 11, 11, 11, 11, 10 }));
    target->commands.clear();
    qb::headless::MouseDown(Global(window, 35, 35));
    // The pointer leaves after 5 ticks, before the first repeat is due at 10, so one 11 is all
    // that is sent. Releasing outside also drops the click command 10.
    qb::headless::MouseMove(Global(window, 150, 150), 0, 5); // outside: no more repeats
    qb::headless::MouseUp(Global(window, 150, 150), 0, 1, 30);
    RunTimedSteps(10);
    EXPECT_EQ(target->commands, std::vector<long> { 11 });
    EXPECT_EQ(button->GetDrawnState(), 0); // shown released
}

TEST_F(IconButtons, ALatchingButtonStaysDownUntilReleasedByItsOwner)
{
    button->clickMode = kIButtonLatch;
    Hold(1);
    EXPECT_TRUE(button->IsToggled());
    Hold(1); // ignored while down
    EXPECT_EQ(target->commands, std::vector<long> { 10 });
    // The latch does not open by clicking; after this call the third click is accepted and adds
    // the second 10.
    button->SetToggleState(false);
    EXPECT_FALSE(button->IsToggled());
    Hold(1);
    EXPECT_EQ(target->commands, (std::vector<long> { 10, 10 }));
}

TEST_F(IconButtons, OptionClickSendsTheOptionCommandWithoutRepeats)
{
    button->optionCommand = 12;
    // Set so that a repeat would show: 25 ticks would give further commands at 10 and 20.
    button->repeatCommand = 11;
    Hold(25, optionKey);
    EXPECT_EQ(target->commands, std::vector<long> { 12 });
}

TEST_F(IconButtons, HoldingStillPopsUpInsteadOfClicking)
{
    button->holdCommand = 13;
    // 40 ticks exceed the hold time, and the later release must not add the click command 10. The
    // 5-tick press below stays under it.
    Hold(40);
    EXPECT_EQ(target->commands, std::vector<long> { 13 });
    target->commands.clear();
    Hold(1, controlKey); // a control-click is a context click
    EXPECT_EQ(target->commands, std::vector<long> { 13 });
    target->commands.clear();
    Hold(5); // released before the hold time: an ordinary click
    EXPECT_EQ(target->commands, std::vector<long> { 10 });
}

TEST_F(IconButtons, TransparentCornersTakeNoClicks)
{
    Hold(1, 0, 21, 21); // the icon's top-left corner pixel
    EXPECT_TRUE(target->commands.empty());
    // With the mask test off, the same point counts because it lies within the button's frame.
    button->hitByRegion = false;
    Hold(1, 0, 21, 21);
    EXPECT_EQ(target->commands, std::vector<long> { 10 });
}

TEST_F(IconButtons, EnablingBroadcastsAndDisabledButtonsIgnoreClicks)
{
    Recorder rec;
    button->AddDependent(&rec);
    // The button starts enabled, so these two calls are real changes and give one message each, in
    // this order.
    button->SetOptionFlag(false);
    button->SetOptionFlag(true);
    EXPECT_EQ(rec.messages, (std::vector<long> { kIButtonDisabled, kIButtonEnabled }));
    button->SetOptionFlag(false);
    Hold(1);
    EXPECT_TRUE(target->commands.empty());
    button->RemoveDependent(&rec);
}

TEST_F(IconButtons, DropsAreRefusedUnlessAMoveOntoSelfIsAccepted)
{
    EXPECT_EQ(button->BeginDrop(nullptr), kDropRefused);
    button->acceptsMoveOntoSelf = true;
    EXPECT_EQ(button->BeginDrop(nullptr), kDropMoveOntoSource);
}

TEST_F(IconButtons, ButtonsShareTheCachedIconAndGiveItBack)
{
    auto* other = new CIButton;
    other->InitWithIcon(window, window, 100, 20, sizFIXEDLEFT, sizFIXEDTOP, 700, true);
    ASSERT_NE(button->GetIcon(), nullptr);
    EXPECT_EQ(other->GetIcon(), button->GetIcon());
    // One count per button: the cache adds none of its own, so deleting the second button brings
    // it down to 1.
    EXPECT_EQ(button->GetIcon()->GetRefCount(), 2);
    delete other;
    EXPECT_EQ(button->GetIcon()->GetRefCount(), 1);
    // A missing icon leaves the button without one.
    button->SetIcon(701, 701);
    EXPECT_EQ(button->GetIcon(), nullptr);
}

TEST_F(IconButtons, AnIconReferenceButtonHitsByTheIconsShapeAndHoldsItsReference)
{
    IconRef ref = nullptr;
    ASSERT_EQ(RegisterIconRefFromIconSuite(FourCC("zTst"), FourCC("APPL"), CornerlessSuite(), &ref), noErr);
    // The fixture's button covers the same spot and would compete for the clicks. The member is
    // then reassigned so that Hold acts on the new button.
    delete button;
    button = new CIButton;
    button->InitWithIconRef(window, window, 19, 19, sizFIXEDLEFT, sizFIXEDTOP, ref, true);
    button->command = 10;
    UInt16 owners = 0;
    GetIconRefOwners(ref, &owners);
    EXPECT_EQ(owners, 3); // the registration, ours and the button's
    button->DrawCurrentState(); // plotted through the reference
    EXPECT_EQ(button->GetDrawnState(), 0);
    // With the button at (19, 19), this point is one pixel in from its corner, inside the 4 by 4
    // cut.
    Hold(1, 0, 20, 20); // a transparent corner
    EXPECT_TRUE(target->commands.empty());
    Hold(1);
    EXPECT_EQ(target->commands, std::vector<long> { 10 });
    button->SetIcon(700, 700); // the reference goes back
    GetIconRefOwners(ref, &owners);
    EXPECT_EQ(owners, 2);
    // Drops the registration's reference; the release after it gives back the one held by the
    // test.
    UnregisterIconRef(FourCC("zTst"), FourCC("APPL"));
    ReleaseIconRef(ref);
}

} // namespace
} // namespace vtest
