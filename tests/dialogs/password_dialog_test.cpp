// The password dialog, run modally with typed keys: OK only with every field filled, the
// accepted password's Mac Roman bytes, refusals that say why, and Cancel.
#include "dialog_library_fixture.h"

#include "dialogs/PasswordDialog.h"
#include "views/Buttons.h"
#include "views/DialogText.h"
#include "views/SystemTextObject.h"

#include <string>

using namespace vtest;

namespace {

CPDLOGDialog* LastDialog() { return CPDLOGDialog::OpenDialogs()->LastItem(); }

bool OKActive()
{
    CPDLOGDialog* dialog = LastDialog();
    CButton* ok = dialog ? dialog->FindItemByID(100) : nullptr;
    return ok && ok->GetActiveFlag();
}

void PressTab() { qb::headless::KeyDownChar(kVK_Tab, 9); }

std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class PasswordDialogTest : public DialogLibraryTest {
protected:
    CPasswordDialogPrompt prompt;
};

} // namespace

TEST_F(PasswordDialogTest, OKWaitsForEveryFieldAndGivesTheTypedPassword)
{
    // Entering a password: one field.
    std::vector<bool> active;
    Then([&] {
        active.push_back(OKActive());
        Type("s\x8Esame"); // "sésame", typed as Mac Roman characters
        Then([&] {
            active.push_back(OKActive());
            PressReturn();
        });
    });
    Str255 password;
    EXPECT_TRUE(prompt.AskPassword(false, password));
    EXPECT_EQ(Text(password),
        "s\x8E"
        "same"); // the Mac Roman bytes
    EXPECT_EQ(active, (std::vector<bool> { false, true }));

    // A new password: typing into the confirmation field alone leaves OK disabled.
    active.clear();
    Then([&] {
        PressTab();
        Type("again");
        Then([&] {
            active.push_back(OKActive());
            PressTab();
            Type("again");
            Then([&] {
                active.push_back(OKActive());
                PressReturn();
            });
        });
    });
    EXPECT_TRUE(prompt.AskPassword(true, password));
    EXPECT_EQ(Text(password), "again");
    EXPECT_EQ(active, (std::vector<bool> { false, true }));
}

// A confirmation differing only in letter case is refused with the reason, and the dialog stays
// open; Cancel then leaves no password.
TEST_F(PasswordDialogTest, ADifferentConfirmationIsRefusedWithTheReason)
{
    bool stillOpen = false;
    Then([&] {
        Type("Secret");
        PressTab();
        Type("secret");
        PressReturn();
        Then([&] {
            stillOpen = LastDialog() != nullptr;
            PressEscape();
        });
    });
    Str255 password = { 3, 'o', 'l', 'd' };
    EXPECT_FALSE(prompt.AskPassword(true, password));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("The two passwords differ."), std::string::npos) << alerts[0];
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(password[0], 0);
}

// A password given with a character Mac Roman lacks (here as a paste gives it) is refused with
// the reason instead of being stored changed, and the dialog stays open.
TEST_F(PasswordDialogTest, APasswordWithCharactersMacRomanLacksIsRefusedWithTheReason)
{
    bool stillOpen = false;
    Then([&] {
        auto* field = dynamic_cast<CDialogText*>(LastDialog()->FindSubviewByID(kPasswordItem));
        ASSERT_NE(field, nullptr);
        const std::u16string given = u"pa\u0448ss";
        ASSERT_EQ(TXNSetData(field->GetTextObject(), kTXNUnicodeTextData, given.data(), given.size() * 2,
                      kTXNStartOffset, kTXNEndOffset),
            noErr);
        Type("!"); // typing on enables OK
        PressReturn();
        Then([&] {
            stillOpen = LastDialog() != nullptr;
            PressEscape();
        });
    });
    Str255 password;
    EXPECT_FALSE(prompt.AskPassword(false, password)) << testing::PrintToString(Text(password));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Western (Mac Roman) character set"), std::string::npos) << alerts[0];
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(password[0], 0);
}

TEST_F(PasswordDialogTest, AWrongPasswordIsReported)
{
    prompt.ShowWrongPassword();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("does not open the note file"), std::string::npos) << alerts[0];
}
