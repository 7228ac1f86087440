/*
 * Turns a typed password into the cipher that works on the note file's blocks. AskForCipher builds
 * a cipher from the prompt's answer. RequireKey and ChangePassword move it into cipher_ once its
 * key check matches or has been stored, and the block methods return false until then. What the
 * object keeps of a password is its check value and the cipher, not the typed characters.
 */
#include "database/NoteFileKey.h"

#include "database/BlockEncryption.h"
#include "database/PasswordPrompt.h"

void CNoteFileKey::LoadCheck(uint32_t check)
{
    hasPassword_ = true;
    passwordCheck_ = check;
}

void CNoteFileKey::ForgetCheck()
{
    hasPassword_ = false;
    passwordCheck_ = 0;
    cipher_.reset();
}

// An empty password counts as a cancelled question: both give null, and so does a missing prompt.
std::unique_ptr<dbcipher::CBlowFish> CNoteFileKey::AskForCipher(bool confirm) const
{
    CPasswordPrompt* prompt = GetPasswordPrompt();
    if (!prompt)
        return nullptr;
    Str255 password = { 0 };
    bool given = prompt->AskPassword(confirm, password) && password[0] > 0;
    std::unique_ptr<dbcipher::CBlowFish> cipher;
    if (given)
        cipher = std::make_unique<dbcipher::CBlowFish>(password + 1, password[0]);
    // Clears the typed characters once the cipher has been built from them.
    dbcipher::Wipe(password, sizeof password);
    return cipher;
}

bool CNoteFileKey::RequireKey(const StoreCheck& store)
{
    if (cipher_)
        return true;
    if (!hasPassword_ && !passwordAllowed_)
        return false;
    // A file without a password asks with confirm set, since there is no check value yet to
    // compare the typed one with.
    std::unique_ptr<dbcipher::CBlowFish> cipher = AskForCipher(!hasPassword_);
    if (!cipher)
        return false;
    if (hasPassword_) {
        if (cipher->GetKeyCheck() != passwordCheck_) {
            if (CPasswordPrompt* prompt = GetPasswordPrompt())
                prompt->ShowWrongPassword();
            return false;
        }
    } else {
        uint32_t check = cipher->GetKeyCheck();
        store(check); // on failure the new cipher goes with the error
        LoadCheck(check);
    }
    cipher_ = std::move(cipher);
    return true;
}

bool CNoteFileKey::ChangePassword(const StoreCheck& store, const std::function<void()>& underOldKey)
{
    std::unique_ptr<dbcipher::CBlowFish> cipher = AskForCipher(true);
    if (!cipher)
        return false;
    if (underOldKey)
        underOldKey();
    uint32_t check = cipher->GetKeyCheck();
    store(check);
    LoadCheck(check);
    cipher_ = std::move(cipher);
    return true;
}

bool CNoteFileKey::EncryptBlock(Ptr buffer, long n) const
{
    if (!cipher_ || n < 0)
        return false;
    dbcipher::EncryptBlockWith(*cipher_, buffer, size_t(n));
    return true;
}

bool CNoteFileKey::DecryptBlock(Ptr buffer, long length) const
{
    if (!cipher_ || length < 0)
        return false;
    return dbcipher::DecryptBlockWith(*cipher_, buffer, size_t(length));
}
