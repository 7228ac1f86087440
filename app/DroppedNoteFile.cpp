// A note file dropped on a document: its whole tree is copied in as one topic. The dropped
// file is opened read-only and not a byte of it changes; a file open in this program is not
// read a second time, and one of the older format is read through its own records. Before a
// database without a password takes enciphered entries, the user gives the dropped file's
// password and agrees that this file will need it from now on; a copy that fails leaves this
// file's password as it was.
#include "app/AdoptedPassword.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "database/EntryPosition.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/OldFormatNoteFile.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/sound/sound.h"

#include <memory>

CDBTopic* CEditDoc::ImportNoteFile(const CFileRef& file, DBEntryPosition& position)
{
    CDBTopic* topic = position.GetTopic();
    if (!FW_CHECK(topic, "CEditDoc"))
        return nullptr;
    CEditApp* app = EditApp();
    if (app && app->IsFileHeld(file)) {
        SysBeep(1);
        RaiseException(kSilentErr, 0);
    }
    std::unique_ptr<CNoteFile> source = std::make_unique<CNoteFile>();
    source->Init(true, true);
    source->SpecifyFileRef(file);
    if (source->IsOldFormat()) {
        auto old = std::make_unique<COldFormatNoteFile>();
        old->Init();
        old->SpecifyFileRef(file);
        source = std::move(old);
        source->OpenNoteFile(true);
    } else {
        source->OpenNoteFile(false);
    }

    // The copy needs the dropped file's key unless both files share one password. Asked
    // before the tree is read, so that nothing else asks first.
    auto* destFile = dynamic_cast<CNoteFile*>(topic->GetNoteFile());
    CNoteFile* adopting = nullptr;
    if (destFile && source->HasPassword()) {
        if (!destFile->HasPassword()) {
            if (!AgreeToAnotherPassword([&] { return source->RequireKey(); }))
                return nullptr;
            adopting = destFile;
        } else if (destFile->GetKeyID() != source->GetKeyID()
            && (!source->RequireKey() || !destFile->RequireKey())) {
            return nullptr;
        }
    }
    auto dropped = std::make_unique<CNoteDataBase>();
    dropped->Init(source.get());
    // Enciphered entries are copied as they stand, which needs the check value in place first.
    CAdoptedPassword adopted(adopting, source->GetKeyID());
    CDBEntry* made = topic->InsertCopyOf(position.GetIndex(), dropped.get(), false);
    if (!made)
        RaiseError(memFullErr);
    adopted.Keep();
    made->SetLocked(false);
    position.AdvancePast(made);
    dropped.reset();
    source->Close(false);
    return static_cast<CDBTopic*>(made);
}
