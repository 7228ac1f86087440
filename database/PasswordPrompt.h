// How a note file asks its user for a password. The program's password dialog installs itself
// here; without one, no password can be given and enciphered content stays closed.
#pragma once

#include "platform/base/types.h"

class CPasswordPrompt {
public:
    virtual ~CPasswordPrompt() = default;
    // Runs modally: with a confirmation field when `confirm` (a new password). On OK the
    // password's Mac Roman bytes stand in `password` (length byte first) and the result is
    // true; Cancel gives false.
    virtual bool AskPassword(bool confirm, Str255 password) = 0;
    // Tells the user the password given does not open the file.
    virtual void ShowWrongPassword() = 0;
};

// The installed prompt (null when none); the caller keeps ownership.
void SetPasswordPrompt(CPasswordPrompt* prompt);
CPasswordPrompt* GetPasswordPrompt();
