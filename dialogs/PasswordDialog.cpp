/*
 * Asks for a note file's password, or for a new one typed twice, and hands it over as a length
 * byte followed by Mac Roman bytes. AskPassword builds the dialog, runs it modally and copies the
 * result out before deleting it. While it runs, text changes in the fields reach UpdateOK through
 * OnProviderChange. ValidateDialog checks what was typed, and FinishDialog reads the field into
 * accepted when OK ends the dialog.
 */
#include "dialogs/PasswordDialog.h"

#include "database/BlowFish.h"
#include "database/PasswordText.h"
#include "framework/Application.h"
#include "platform/memory/memory.h"
#include "platform/text/utf.h"
#include "views/Dialog.h"
#include "views/DialogLibrary.h"
#include "views/DialogText.h"
#include "views/GeneralText.h"
#include "views/SystemTextObject.h"

#include <cstring>
#include <string>

namespace {

constexpr long kOK = 100;

// Clears a string's bytes before it goes.
void Wipe(std::string& s)
{
    // Overwriting has to come before clear(), which sets the length to zero but need not touch the
    // old bytes.
    if (!s.empty())
        dbcipher::Wipe(s.data(), s.size());
    s.clear();
}

} // namespace

CDlogPassword::~CDlogPassword() { dbcipher::Wipe(accepted, sizeof accepted); }

void CDlogPassword::Init(CBureaucrat* supervisor, bool withConfirm)
{
    confirm = withConfirm;
    InitFromResource(confirm ? kNewPasswordDialogID : kPasswordDialogID, supervisor, nullptr);
    passwordField = dynamic_cast<CDialogText*>(FindViewByID(kPasswordItem));
    confirmField = confirm ? dynamic_cast<CDialogText*>(FindViewByID(kConfirmItem)) : nullptr;
    FW_CHECK(passwordField && (!confirm || confirmField), "CDlogPassword");
    if (passwordField)
        DependUpon(passwordField);
    if (confirmField)
        DependUpon(confirmField);
    UpdateOK();
}

void CDlogPassword::UpdateOK()
{
    auto* dialog = dynamic_cast<CDialog*>(GetWindow());
    if (!dialog)
        return;
    bool filled = passwordField && passwordField->GetTextLength() > 0
        && (!confirm || (confirmField && confirmField->GetTextLength() > 0));
    dialog->SetItemActive(kOK, filled);
}

void CDlogPassword::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // The null test matters without confirmation: confirmField is null then, and a null provider
    // would match it.
    if ((reason == kTextChanged || reason == kDialogTextEdited) && provider
        && (provider == passwordField || provider == confirmField)) {
        UpdateOK();
        return;
    }
    CPDLOGDirector::OnProviderChange(provider, reason, info);
}

// False means a null field or text that does not convert. An empty field, or one whose text can't
// be fetched, gives true with a zero length byte, so callers test both.
bool CDlogPassword::FieldPassword(CDialogText* field, Str255 out)
{
    out[0] = 0;
    if (!field)
        return false;
    bool ok = true;
    std::string utf8;
    Handle h = nullptr;
    if (TXNGetDataEncoded(
            field->GetTextObject(), 0, TXNOffset(field->GetTextLength()), &h, kTXNUnicodeTextData)
            == noErr
        && h) {
        // The handle holds two bytes for each UTF-16 unit: 12 bytes make 6 units.
        std::u16string units(reinterpret_cast<const char16_t*>(*h), size_t(GetHandleSize(h)) / 2);
        utf8 = qb::text::UTF16ToUTF8(units);
        if (!units.empty())
            dbcipher::Wipe(units.data(), units.size() * 2);
        // Wiped before disposal, since the block can't be reached afterwards.
        dbcipher::Wipe(*h, size_t(GetHandleSize(h)));
        DisposeHandle(h);
        ok = utf8.empty() || PasswordFromUTF8(utf8, out);
    }
    Wipe(utf8);
    return ok;
}

bool CDlogPassword::ValidateDialog()
{
    // The reasons show in a modal alert in front of the dialog.
    CWindow* window = nullptr;
    Str255 password, again;
    bool roman = FieldPassword(passwordField, password);
    bool result = true;
    if (!roman) {
        ShowMessageAlert(window, kPasswordNotRomanMessage);
        result = false;
    } else if (password[0] == 0) {
        result = false;
    } else if (confirm) {
        bool sameKind = FieldPassword(confirmField, again);
        // Equal lengths are checked first, so memcmp compares just the characters both strings
        // hold.
        if (!sameKind || again[0] != password[0] || std::memcmp(again + 1, password + 1, password[0]) != 0) {
            ShowMessageAlert(window, kPasswordsDifferMessage);
            result = false;
        }
    }
    dbcipher::Wipe(password, sizeof password);
    dbcipher::Wipe(again, sizeof again);
    if (!result) {
        if (passwordField)
            passwordField->SelectAll(true);
        return false;
    }
    return CPDLOGDirector::ValidateDialog();
}

bool CDlogPassword::FinishDialog(long item, bool validate)
{
    if (!CPDLOGDirector::FinishDialog(item, validate))
        return false;
    // ValidateDialog wiped its own copy, so the field is read once more. With another item
    // accepted stays empty.
    if (item == kOK)
        FieldPassword(passwordField, accepted);
    return true;
}

void CDlogPassword::GetPassword(Str255 destination) const
{
    // Copies only the used part: a password of 5 characters takes 6 bytes, and the rest of the
    // destination is left as it was.
    std::memcpy(destination, accepted, size_t(accepted[0]) + 1);
}

bool CPasswordDialogPrompt::AskPassword(bool confirm, Str255 password)
{
    // Emptied first, so a cancelled dialog or an exception leaves no old password with the caller.
    password[0] = 0;
    auto* dialog = new CDlogPassword;
    bool given = false;
    try {
        dialog->Init(gApplication, confirm);
        given = dialog->RunModalDefault(kOK) == kOK;
        if (given)
            dialog->GetPassword(password);
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
    return given && password[0] > 0;
}

void CPasswordDialogPrompt::ShowWrongPassword() { ShowMessageAlert(nullptr, kWrongPasswordMessage); }

void InstallPasswordDialog()
{
    // Static because the prompt's address is handed over and must outlive this call.
    static CPasswordDialogPrompt prompt;
    SetPasswordPrompt(&prompt);
}
