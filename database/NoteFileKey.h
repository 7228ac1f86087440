// A note file's password state: whether the file has a password and its check value, and the
// cipher once the user has given the right password. The note file owns one and stores the
// check value for it.
#pragma once

#include "database/BlowFish.h"
#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <memory>

class CNoteFileKey {
public:
    // Writes the check value into the file (its record, the dates, a flush); raises on failure.
    using StoreCheck = std::function<void(uint32_t check)>;

    explicit CNoteFileKey(bool passwordAllowed)
        : passwordAllowed_(passwordAllowed)
    {
    }

    // The check value read from the file when it was opened.
    void LoadCheck(uint32_t check);
    // Back to no password: no check value, no cipher.
    void ForgetCheck();
    bool HasPassword() const { return hasPassword_; }
    uint32_t PasswordCheck() const { return passwordCheck_; }
    bool PasswordAllowed() const { return passwordAllowed_; }
    bool IsKeyAvailable() const { return cipher_ != nullptr; }

    // Makes the cipher available, asking for the password (or a new one when the file has
    // none) at most once while it is right. False when refused, cancelled or wrong.
    bool RequireKey(const StoreCheck& store);
    // Asks for a new password and replaces cipher and check value; false when cancelled.
    // `underOldKey`, when given, runs after the question while the old cipher is still in
    // force (the new one is held beside it). When it or storing fails the old password stays
    // in force and the error passes on.
    bool ChangePassword(const StoreCheck& store, const std::function<void()>& underOldKey = {});

    // See CNoteFileRecords: false without a cipher (or, deciphering, when not a block).
    bool EncryptBlock(Ptr buffer, long n) const;
    bool DecryptBlock(Ptr buffer, long length) const;

private:
    std::unique_ptr<dbcipher::CBlowFish> AskForCipher(bool confirm) const;

    bool passwordAllowed_;
    bool hasPassword_ = false;
    uint32_t passwordCheck_ = 0;
    std::unique_ptr<dbcipher::CBlowFish> cipher_;
};
