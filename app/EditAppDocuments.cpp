// The application's documents: the list, the Window menu and opening note files.
#include "app/AppGlobals.h"
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/NoteFile.h"
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "platform/menus/menus.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>

// ---- The document list ----

CEditDoc* CEditApp::MakeDocument() { return new CEditDoc; }

// currentDocument and recentDocument are assigned here only after opening has succeeded. If
// anything raises, the document is deleted and the error goes on to the caller.
void CEditApp::OpenNoteFile(CFileSel& selection, bool newFile, bool silently)
{
    CEditDoc* doc = MakeDocument();
    // The list comes first because UpdateWindowMenuItem derives the command number from the
    // document's place in it.
    documents->AppendItem(doc);
    try {
        UpdateWindowMenuItem(doc);
        doc->Init(this, silently);
        if (newFile)
            doc->NewFile(selection);
        else
            doc->OpenFile(selection);
    } catch (...) {
        delete doc; // leaves the list again
        throw;
    }
    // A silently opened document does not become current, but it can still become the recent one
    // when there is none.
    if (!silently)
        currentDocument = doc;
    if (!recentDocument)
        recentDocument = doc;
    gIdleSleepTicks = 0;
    // The first call ran before the file was opened; this one puts the file's name into the item.
    UpdateWindowMenuItem(doc);
    if (gDocSwitcher)
        gDocSwitcher->AddDocument(doc, nullptr, false);
}

namespace {

constexpr short kEditMenuID = 3, kDocumentMenuID = 1101;
// The longest name shown between parentheses.
constexpr uint8_t kHiddenNameLength = 253;

// The document's name as its Window menu item shows it: in parentheses while its window is
// hidden.
void WindowItemText(CEditDoc* doc, Str255 text)
{
    Str255 name;
    if (doc->GetNoteFile())
        doc->GetNoteFile()->GetName(name);
    else
        name[0] = 1, name[1] = ' ';
    CWindow* window = doc->GetWindow();
    if (!window || window->IsVisible()) {
        std::memcpy(text, name, size_t(name[0]) + 1);
        return;
    }
    // Two parentheses and 253 characters fill the 255 a Str255 can hold. "Notes" has n = 5, so the
    // length becomes 7 and the closing parenthesis lands at text[7].
    uint8_t n = std::min(name[0], kHiddenNameLength);
    text[0] = uint8_t(n + 2);
    text[1] = '(';
    std::memcpy(text + 2, name + 1, n);
    text[n + 2] = ')';
}

} // namespace

// Makes the item on the first call for a place in the list and only renames it later. A document
// that is not in the list is ignored.
void CEditApp::UpdateWindowMenuItem(CEditDoc* doc)
{
    if (!gMenuBar || !documents || !gMenuBar->GetMenuRef(kWindowMenuID))
        return;
    long n = documents->IndexOfItem(doc);
    if (n < 1)
        return;
    long command = cmdFirstWindowItem + n - 1;
    short menuID = 0;
    MenuRef menu = nullptr;
    short item = 0;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    if (!menu) {
        // Added under a plain text and given its name afterwards, so that the name is shown as
        // it stands: a ';', '/', '(' or '^' in it is no menu instruction.
        MenuRef windows = gMenuBar->GetMenuRef(kWindowMenuID);
        const unsigned char placeholder[] = { 1, ' ' };
        gMenuBar->InsertCommandItem(command, placeholder, kWindowMenuID, CountMItems(windows));
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        if (menu && n <= kWindowItemsWithKeys)
            SetItemCmd(menu, item, char('0' + n));
    }
    Str255 text;
    WindowItemText(doc, text);
    gMenuBar->SetCommandText(command, text);
}

// The flag reaches only the palette. The menu text asks the window itself whether it is visible,
// so the window must have been shown or hidden before this call.
void CEditApp::UpdateDocumentEntry(CEditDoc* doc, bool shown)
{
    UpdateWindowMenuItem(doc);
    if (gDocSwitcher)
        gDocSwitcher->SetDocumentHidden(doc, !shown);
}

void CEditApp::RemoveDocument(CEditDoc* doc)
{
    if (!documents)
        return;
    long n = documents->IndexOfItem(doc);
    if (n < 1)
        return;
    // Taken before the removal, because the menu still has an item for each of the former
    // documents.
    long count = documents->GetNumItems();
    documents->RemoveItem(doc);
    if (gDocSwitcher)
        gDocSwitcher->DocumentClosed(doc);
    // Only texts move, so commands and digit keys stay with their places. With four documents and
    // n = 2, the texts at offsets 2 and 3 move to offsets 1 and 2, and the item at offset 3 is
    // removed.
    if (gMenuBar && gMenuBar->GetMenuRef(kWindowMenuID)) {
        // The items after it move up one place; the last goes.
        for (long i = n; i < count; ++i) {
            Str255 text;
            gMenuBar->GetCommandText(cmdFirstWindowItem + i, text);
            gMenuBar->SetCommandText(cmdFirstWindowItem + i - 1, text);
        }
        gMenuBar->RemoveCommandItem(cmdFirstWindowItem + count - 1);
    }
    if (currentDocument == doc)
        currentDocument = nullptr;
    // The front item of the remaining list takes over, or null when the list is empty, so no
    // pointer to the closed document stays behind.
    if (recentDocument == doc)
        recentDocument = documents->IsEmpty() ? nullptr : documents->FrontItem();
    if (documents->IsEmpty() && gMenuBar) {
        // A document's window activation enables both again.
        gMenuBar->DisableMenu(kEditMenuID);
        gMenuBar->DisableMenu(kDocumentMenuID);
        gMenuBar->RedrawIfChanged();
    }
}

// Documents without a note file or a file reference are passed over; null means that no open
// document has this file.
CEditDoc* CEditApp::FindDocumentForFile(const CFileRef& file) const
{
    for (long i = 1; documents && i <= documents->GetNumItems(); ++i) {
        CEditDoc* doc = documents->ItemAt(i);
        if (doc->GetNoteFile() && doc->GetNoteFile()->HasFileRef()
            && doc->GetNoteFile()->GetFileRef().IsSameFile(file))
            return doc;
    }
    return nullptr;
}

// Counts the scrap note file as well, which FindDocumentForFile does not look at.
bool CEditApp::IsFileHeld(const CFileRef& file) const
{
    if (FindDocumentForFile(file))
        return true;
    return scrapNoteFile && scrapNoteFile->HasFileRef() && scrapNoteFile->GetFileRef().IsSameFile(file);
}

// A document counts only while it is in the list; CApplication hears of every director.
void CEditApp::OnDirectorActivated(CDirector* director)
{
    if (auto* doc = dynamic_cast<CEditDoc*>(director); doc && documents && documents->IndexOfItem(doc) > 0) {
        currentDocument = recentDocument = doc;
        if (gDocSwitcher)
            gDocSwitcher->SetActiveDocument(doc);
    }
    CApplication::OnDirectorActivated(director);
}

void CEditApp::OnDirectorDeactivated(CDirector* director)
{
    // A late notice about a document that is no longer current changes nothing. recentDocument is
    // kept on purpose of cmdShowHideWindow, which needs it once nothing is current.
    if (director && director == currentDocument) {
        currentDocument = nullptr;
        if (gDocSwitcher)
            gDocSwitcher->SetActiveDocument(nullptr);
    }
    CApplication::OnDirectorDeactivated(director);
}
