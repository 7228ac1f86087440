// A note database in a new note file of a private temporary folder, for the dialog tests; a
// password prompt that always answers, so that entries can be enciphered.
#pragma once

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "database/Topic.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"

#include <cstring>
#include <memory>
#include <string>

namespace dialogtest {

// Builds a throwaway note database for dialog tests. TempNoteDataBase installs the prompt, opens a
// note file in its own temporary folder and sets the database up on that file; Topic and Page then
// fill it, passing their names through PName. The prompt answers without any dialog, and the
// teardown runs in the reverse order of the setup.
class AnsweringPrompt : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 out) override
    {
        // The three bytes are a Pascal string, the length 2 followed by "pw", so no terminating
        // zero is copied.
        std::memcpy(out, "\x02pw", 3);
        return true;
    }
    void ShowWrongPassword() override { }
};

inline unsigned char* PName(const std::string& s)
{
    // One buffer serves every call, so a result holds only until the next call, and two names
    // cannot be used at once. Names must stay within 255 bytes, which is what the length byte and
    // the buffer can hold.
    static Str255 buffer;
    buffer[0] = uint8_t(s.size());
    std::memcpy(buffer + 1, s.data(), s.size());
    return buffer;
}

// The folder is declared first and so destroyed last, after the database and the file.
struct TempNoteDataBase {
    qb::test::TempFolder folder { "infodialog" };
    AnsweringPrompt prompt;
    CNoteFile file;
    std::unique_ptr<CNoteDataBase> db;

    TempNoteDataBase()
    {
        SetPasswordPrompt(&prompt);
        file.Init(false, true);
        FSRef parent;
        qb::files::MakeFSRef(folder.Path(), parent);
        CString leaf;
        leaf.AssignUTF8("Notes");
        file.SpecifyFileRef(CFileRef(parent, leaf));
        file.OpenNoteFile(false);
        db = std::make_unique<CNoteDataBase>();
        db->Init(&file);
    }
    ~TempNoteDataBase()
    {
        // The database was initialised with a pointer to the file, so it goes before the file is
        // closed. The prompt is uninstalled while the member still exists.
        db.reset();
        file.Close(false);
        SetPasswordPrompt(nullptr);
    }
    CDBTopic* Topic(CDBTopic* parent, const std::string& name)
    {
        return parent->NewTopic(parent->GetNumEntries(), nullptr, PName(name), false);
    }
    CDBPage* Page(CDBTopic* parent, const std::string& name, const std::string& text)
    {
        CDBPage* page = parent->NewPage(parent->GetNumEntries(), nullptr, nullptr, PName(name), 0);
        Handle h = NewHandle(Size(text.size()));
        std::memcpy(*h, text.data(), text.size());
        page->SetFlavors(h, 0, nullptr, nullptr);
        DisposeHandle(h);
        return page;
    }
};

} // namespace dialogtest
