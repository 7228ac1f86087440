// Drops on the document's outline: entries dragged inside the program are moved, copied or
// aliased; a dropped picture becomes a media page and dropped text a page of its own; dropped
// files, folders and note files are taken in.
#include "app/AdoptedPassword.h"
#include "app/AppGlobals.h"
#include "app/EditDoc.h"
#include "app/FlavoredDDText.h"
#include "browser/Browser.h"
#include "browser/EntryDragTokens.h"
#include "database/DataBase.h"
#include "database/EntryPosition.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/sound/sound.h"
#include "textpanes/DragFlavors.h"
#include "views/DialogLibrary.h"
#include "views/DragDropHandler.h"

#include <functional>
#include <memory>

namespace {

// Takes one dropped drag item and turns it into entries at a given place in the outline.
// ReceiveDrop checks the destination, then tries the private entry flavours, a picture or text,
// and finally a file, stopping at the first kind that claims the item. The position travels by
// reference through each step and is moved past whatever was placed, so successive entries land in
// order. Copies that would give the destination a password ask first, and a refusal is kept in
// passwordRefused until the next item.
constexpr OSType kEntryFlavor = FourCC("JWEN");
constexpr OSType kEntryListFlavor = FourCC("JWEL");
constexpr short kAdoptPasswordMessage = 45; // "STR#" 604: ^0 the note file's name

// The token a private entry flavour of the item holds.
bool ReadToken(DragRef drag, DragItemRef item, OSType type, uint32_t& token)
{
    // The handle obtained here is disposed of after decoding, whether or not its bytes form a
    // token. A false result covers both a missing flavour and unreadable bytes.
    Handle h = DragGetFlavorHandle(drag, item, type);
    if (!h)
        return false;
    const bool ok = entrytokens::FromBytes(*h, GetHandleSize(h), token);
    DisposeHandle(h);
    return ok;
}

// Walks up the parents starting with the entry itself, so an entry counts as within itself.
bool IsWithin(CDBEntry* entry, CDBEntry* ancestor)
{
    for (CDBEntry* e = entry; e; e = e->GetParent())
        if (e == ancestor)
            return true;
    return false;
}

// An alias of a page, or a topic of aliases of what a topic holds, after `index` of `topic`.
CDBEntry* InsertAliasOf(CDBTopic* topic, int16_t index, CDBEntry* entry)
{
    // A page gets a true alias. A topic is rebuilt as an ordinary new topic of the same name, and
    // the loop below recurses into its entries.
    if (!entry->IsTopic())
        return topic->NewPage(
            index, static_cast<CDBPage*>(entry), nullptr, nullptr, kCreateAlias | kAliasNameSuffix);
    auto* source = static_cast<CDBTopic*>(entry);
    Str255 name;
    source->GetName(name);
    CDBTopic* made = topic->NewTopic(index, nullptr, name, false);
    if (!made)
        return nullptr;
    // Entries are numbered from 1, and passing the current count as the index appends each alias,
    // which keeps the source order. The count is read afresh on each pass, so the new topic must
    // not lie inside the source or the loop would feed itself; DropEntry rules that out
    // beforehand.
    for (int16_t i = 1; i <= source->GetNumEntries(); ++i)
        InsertAliasOf(made, made->GetNumEntries(), source->GetEntry(i));
    return made;
}

} // namespace

void CEditDoc::ReceiveDrop(
    CDragDropHandler* handler, DragItemRef item, bool move, bool alias, DBEntryPosition& position)
{
    DragRef drag = handler ? handler->theDrag : nullptr;
    if (!drag || !position.pTopic)
        return;
    // Cleared once per item, so a refusal holds for the whole entry list of this item but not for
    // the next one.
    passwordRefused = false;
    CDataBase* dest = position.GetDataBase();
    const bool known = dest
        && (dest == static_cast<CDataBase*>(itsNoteDataBase)
            || dest == static_cast<CDataBase*>(theTrashDataBase)
            || dest == static_cast<CDataBase*>(theSearchDataBase)
            || dest == static_cast<CDataBase*>(gGlobalScrapDB));
    if (!FW_CHECK(known, "CEditDoc"))
        return;
    const bool fromInside = gDragSourceView != nullptr;
    CView* ownBrowser = itsPanes.browser;
    // Search results keep the requested move only for a drag from this document's own browser
    // while it shows those same results and gDragSourceChanged is unset. Other accepted drops are
    // forced to aliases, which also skips the picture and text step below.
    if (dest->IsSearchResults()) {
        if (fromInside && gDragSourceView != ownBrowser)
            return; // entries of another window reach these results only as foreign aliases
        if (!(fromInside && shownDataBase == dest && !gDragSourceChanged)) {
            alias = true;
            move = false;
        }
    }
    if (dest->GetLocked())
        return;
    bool dropped = false;
    if (fromInside) {
        uint32_t token = 0;
        std::vector<CDBEntry*> entries;
        if (ReadToken(drag, item, kEntryListFlavor, token)) {
            // DropEntry stands before the || so that it runs for every entry; the other way round,
            // the first success would short-circuit the rest.
            if (entrytokens::List(token, entries))
                for (CDBEntry* e : entries)
                    dropped = DropEntry(e, move, alias, position) || dropped;
        } else if (ReadToken(drag, item, kEntryFlavor, token)) {
            dropped = DropEntry(entrytokens::Entry(token), move, alias, position);
        }
        if (DragHasFlavor(drag, item, kEntryListFlavor) || DragHasFlavor(drag, item, kEntryFlavor))
            return; // a stale or wrong token drops nothing else
    }
    if (dropped)
        return;
    FSSpec spec;
    const bool isFile = DragGetFSSpec(drag, item, &spec);
    const CFileRef file = isFile ? CFileRef(spec) : CFileRef();
    const OSType type = isFile ? TakenInType(file) : 0;
    // Worked out before the content is tried, because the file's kind decides whether its text
    // flavour may be used.
    const bool isNoteFile = type == kNoteFileType || type == kProtectedNoteFileType;
    // A note file's bytes may pass for text: it is never read as a text file.
    if (!alias && !isNoteFile && ReceivePictureOrText(drag, item, position))
        return;
    if (!isFile)
        return;
    // The alias choice is passed on for folders and plain files, but a note file is taken in the
    // same way with or without it.
    if (type == FourCC("fold"))
        ImportFolder(file, alias, position);
    else if (isNoteFile)
        ImportNoteFile(file, position);
    else
        ImportFile(file, alias, position);
}

// Returns true when the item is dealt with, which stops ReceiveDrop from going on to import it as
// a file. A picture is preferred to text, and once one is found the answer is true even if no page
// was made.
bool CEditDoc::ReceivePictureOrText(DragRef drag, DragItemRef item, DBEntryPosition& position)
{
    CDBTopic* topic = position.GetTopic();
    const int16_t index = position.GetIndex();
    if (!topic)
        return false;
    if (Handle picture = DragGetFlavorHandle(drag, item, FourCC("PICT"))) {
        // The owner disposes of the handle on every way out, including the raise below.
        std::unique_ptr<std::remove_pointer_t<Handle>, void (*)(Handle)> owner(picture, DisposeHandle);
        CObjectDB* store = position.GetObjectDB();
        if (!store)
            return true;
        Str255 name;
        DragGetItemName(drag, item, name);
        // The name is a Pascal string: name[0] is its length and the characters start at name + 1,
        // so a length of 5 takes bytes 1 to 5.
        const int32_t id = store->AddPicture(
            picture, FourCC("PICT"), nullptr, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        if (id < 0)
            RaiseOnOSErr(memFullErr);
        if (CDBPage* page = topic->NewMediaPage(index, id, nullptr, false)) {
            if (name[0])
                page->SetName(name);
            position.AdvancePast(page);
        }
        return true;
    }
    std::unique_ptr<CFlavoredText> text(MakeDragFlavoredData(drag, item));
    if (!text)
        return false;
    CFlavoredDDText source(text.get(), bodyStyle, position.GetObjectDB());
    Str255 name;
    DragGetItemName(drag, item, name);
    CDBPage* page = topic->NewPage(index, nullptr, &source, name, 0);
    if (!page)
        RaiseOnOSErr(memFullErr);
    // Stays 0 for text that does not come from a file, so such a page gets neither a label nor a
    // lock. Both TEXT and ttro files pass on their label, but only ttro, the read-only text type,
    // locks the page.
    OSType fileType = 0;
    FSSpec spec;
    if (DragGetFileTypeCreator(drag, item, &fileType, nullptr)
        && (fileType == FourCC("TEXT") || fileType == FourCC("ttro")) && DragGetFSSpec(drag, item, &spec))
        page->SetLabel(CFileRef(spec).GetLabel());
    if (fileType == FourCC("ttro"))
        page->SetLocked(true);
    position.AdvancePast(page);
    return true;
}

// The checks run in order: an earlier refusal, the background case, the caller's own question,
// then the alert. Each failure sets passwordRefused, so with three enciphered entries in one item,
// refusing at the first also refuses the other two without another alert.
bool CEditDoc::AgreeToAnotherPassword(const std::function<bool()>& firstAsk)
{
    if (passwordRefused)
        return false; // asked once for the item
    // No alert is put up while the program is in the background; the beep stands in for it and
    // counts as a refusal.
    if (gInBackground) {
        SysBeep(3);
        passwordRefused = true;
        return false;
    }
    if (firstAsk && !firstAsk()) {
        passwordRefused = true;
        return false;
    }
    Str255 name;
    GetName(name);
    ParamText(name, nullptr, nullptr, nullptr);
    // Only button 1 agrees; any other result is a refusal.
    if (StandardAlert(kAlertCautionAlert, nullptr, kAdoptPasswordMessage, 0, 1, 2, 0, 1, 2) != 1) {
        passwordRefused = true;
        return false;
    }
    return true;
}

// Places one entry after the position's index and returns whether it was placed. The position
// advances only on success, so a failed entry leaves the next one aiming at the same spot.
bool CEditDoc::DropEntry(CDBEntry* entry, bool move, bool alias, DBEntryPosition& position)
{
    if (!entry)
        return false;
    CDBTopic* topic = position.GetTopic();
    CDataBase* dest = position.GetDataBase();
    // A topic cannot go into itself or anything below it: a move would detach the branch from the
    // outline, and a copy or alias would be reading a topic while adding to it.
    if (!topic || !dest || IsWithin(topic, entry))
        return false;
    if (dest->IsSearchResults() && entry->GetNoteFile() != itsNoteFile
        && entry->GetDataBase() != static_cast<CDataBase*>(gGlobalScrapDB))
        return false; // an alias reaches only its own file or the global scrap
    const int16_t index = position.GetIndex();
    int16_t newIndex = int16_t(index + 1);
    CDBTopic* parent = entry->GetParent();
    // A requested move becomes a copy when the entry cannot be taken from its place: the source
    // has changed, there is no parent, or the parent is locked.
    const bool copy = !move || gDragSourceChanged || !parent || parent->GetLocked();
    if (copy) {
        auto* destFile = dynamic_cast<CNoteFile*>(topic->GetNoteFile());
        CNoteFile* adopting = nullptr;
        // The question arises only for real copies with enciphered content going into a note file
        // that has no password yet.
        if (!alias && destFile && !destFile->HasPassword() && entry->ContainsEncrypted()) {
            // The destination would take another file's password check: asked first.
            if (!AgreeToAnotherPassword({}))
                return false;
            adopting = destFile;
        }
        // Set up before RequireKey and the copy, since both depend on the adopted password. Only a
        // successful insertion reaches Keep; the earlier returns leave the scope without it.
        CAdoptedPassword adopted(adopting, entry->GetKeyID());
        if (adopting && !destFile->RequireKey())
            return false; // the copy is enciphered with the password, given here
        CDBEntry* made
            = alias ? InsertAliasOf(topic, index, entry) : topic->InsertCopyOf(index, entry, false);
        if (!made)
            return false;
        adopted.Keep();
        position.AdvancePast(made);
        return true;
    }
    if (parent == topic) {
        // Within one topic, taking the entry out shifts the later ones down by one. With index 4,
        // newIndex is 5: an entry from 2 goes to 4, one from 7 goes to 5, and one from 4 or 5 is
        // already in place and is not moved.
        const int16_t from = entry->GetIndexInParent();
        const int16_t to = from < newIndex ? int16_t(newIndex - 1) : newIndex;
        if (to != from)
            parent->MoveEntry(from, to, topic);
    } else {
        // Leaving another topic shifts nothing here, so newIndex needs no correction.
        parent->MoveEntry(entry->GetIndexInParent(), newIndex, topic);
    }
    if (entry->GetParent() == topic)
        position.AdvancePast(entry);
    else if (CDBEntry* placed = topic->GetEntry(newIndex)) // moved across files: a copy took its place
        position.AdvancePast(placed);
    return true;
}
