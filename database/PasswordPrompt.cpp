/*
 * Holds the one installed prompt as a plain pointer, never deleting it.
 */
#include "database/PasswordPrompt.h"

namespace {
CPasswordPrompt* installedPrompt = nullptr;
}

void SetPasswordPrompt(CPasswordPrompt* prompt) { installedPrompt = prompt; }
CPasswordPrompt* GetPasswordPrompt() { return installedPrompt; }
