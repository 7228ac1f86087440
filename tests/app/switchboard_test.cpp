// The program's switchboard: posted events come before the system's, with their value and
// text; a posted activation names its window.
#include "app_fixture.h"

#include "app/ExtSwitchboard.h"
#include "platform/events/events.h"
#include "views/Window.h"

namespace apptest {
namespace {

TEST_F(AppTest, PostedEventsComeFirstWithTheirValueAndText)
{
    StartApp();
    auto* sb = dynamic_cast<CExtSwitchboard*>(app->GetSwitchboard());
    ASSERT_NE(sb, nullptr);
    // This system key goes in before the two posts yet has to come out after them, so the order
    // tested is by source and not by time of arrival.
    PostEvent(keyDown, 'z');
    EventRecord first {};
    first.what = keyDown;
    first.message = 'a';
    EventRecord second = first;
    second.message = 'b';
    sb->PostEvent(first, 7, "seven", 5);
    // A post without text must read back as a null pointer, not as the "seven" of the post before
    // it.
    sb->PostEvent(second, 8, nullptr, 0);

    EventRecord e {};
    ASSERT_TRUE(sb->WaitForEvent(&e));
    EXPECT_EQ(e.message, 'a');
    EXPECT_EQ(sb->GetPostedValue(), 7);
    ASSERT_NE(sb->GetPostedText(), nullptr);
    EXPECT_EQ(std::string(sb->GetPostedText(), 5), "seven");
    ASSERT_TRUE(sb->WaitForEvent(&e));
    EXPECT_EQ(e.message, 'b');
    EXPECT_EQ(sb->GetPostedValue(), 8);
    EXPECT_EQ(sb->GetPostedText(), nullptr);
    // Then the system's own, with no posted value.
    ASSERT_TRUE(sb->WaitForEvent(&e));
    EXPECT_EQ(e.what, keyDown);
    // A key event's message carries the key code above the character code, so the mask cuts out
    // the character before it is compared.
    EXPECT_EQ(e.message & charCodeMask, uintptr_t('z'));
    EXPECT_EQ(sb->GetPostedValue(), 0);
    EXPECT_EQ(sb->PendingPosts(), 0u);
}

TEST_F(AppTest, APostedActivationActivatesTheWindowItNames)
{
    StartApp();
    CEditDoc* doc = NewNoteFile(Path("a.quillbox"));
    CWindow* window = doc->GetWindow();
    ASSERT_NE(window, nullptr);
    RunSteps(2);
    auto* sb = dynamic_cast<CExtSwitchboard*>(app->GetSwitchboard());
    EventRecord e {};
    e.what = activateEvt;
    e.message = reinterpret_cast<uintptr_t>(window->GetMacWindow());
    e.modifiers = 0; // a deactivation's modifiers
    // The same record is posted for both halves of the test. Its modifiers stay 0, so the
    // direction comes from the handler called, HandleDeactivate or HandleActivate, and the window
    // from the pointer in the message.
    sb->PostEvent(e, 0, nullptr, 0);
    EventRecord got {};
    ASSERT_TRUE(sb->WaitForEvent(&got));
    sb->HandleDeactivate(&got);
    EXPECT_FALSE(window->GetActiveFlag());
    sb->PostEvent(e, 0, nullptr, 0);
    ASSERT_TRUE(sb->WaitForEvent(&got));
    sb->HandleActivate(&got);
    EXPECT_TRUE(window->GetActiveFlag());
}

} // namespace
} // namespace apptest
