// The password dialog: DLOG 3000 asks for the password of a note file with one secret field,
// DLOG 3001 sets a new one with a second field that repeats it. Note files ask through it once
// it is installed as their password prompt.
#pragma once

#include "database/PasswordPrompt.h"
#include "views/PDLOGDirector.h"

class CDialogText;

enum : short { kPasswordDialogID = 3000, kNewPasswordDialogID = 3001 };
enum : short { kPasswordItem = 4, kConfirmItem = 6 };
enum : short { kWrongPasswordMessage = 27, kPasswordsDifferMessage = 30, kPasswordNotRomanMessage = 31 };

class CDlogPassword : public CPDLOGDirector {
public:
    CDlogPassword() = default;
    ~CDlogPassword() override; // wipes the accepted password

    void Init(CBureaucrat* supervisor, bool confirm);
    // OK is enabled while the password field (and, with confirmation, the other one) holds text.
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    // Refuses an empty password, one with characters outside Mac Roman, and a confirmation that
    // differs (case counts), each with an alert that says why.
    bool ValidateDialog() override;
    bool FinishDialog(long item, bool validate) override;
    // The accepted password (length byte and its Mac Roman bytes); empty unless OK ended it.
    void GetPassword(Str255 destination) const;

private:
    void UpdateOK();
    // The Mac Roman bytes of a field; false when it holds a character Mac Roman lacks.
    static bool FieldPassword(CDialogText* field, Str255 out);

    CDialogText* passwordField = nullptr; // item 4
    CDialogText* confirmField = nullptr; // item 6, or null
    bool confirm = false;
    Str255 accepted = { 0 };
};

// The prompt that note files use: the dialog, run modally, and the wrong-password alert.
class CPasswordDialogPrompt : public CPasswordPrompt {
public:
    bool AskPassword(bool confirm, Str255 password) override;
    void ShowWrongPassword() override;
};

// Installs the dialog as the note files' password prompt.
void InstallPasswordDialog();
