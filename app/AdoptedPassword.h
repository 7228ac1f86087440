// The password check a note file without a password takes so that enciphered entries of
// another file can be copied in as they stand. It is taken back unless the copy is kept, so a
// copy that fails or is given up leaves the file without a password it has no entries for.
#pragma once

#include "database/NoteFile.h"

#include <cstdint>

class CAdoptedPassword {
public:
    // Nothing happens for a null file.
    CAdoptedPassword(CNoteFile* file, uint32_t check)
        : itsFile(file)
    {
        if (itsFile)
            itsFile->SetPasswordCheck(check);
    }
    ~CAdoptedPassword()
    {
        if (!itsFile)
            return;
        try {
            itsFile->RemovePasswordCheck();
        } catch (...) {
            // The error that ended the copy is the one reported.
        }
    }
    CAdoptedPassword(const CAdoptedPassword&) = delete;
    CAdoptedPassword& operator=(const CAdoptedPassword&) = delete;

    // The copy is made: the file keeps the password.
    void Keep() { itsFile = nullptr; }

private:
    CNoteFile* itsFile;
};
