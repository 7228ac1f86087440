// What the outline and its header strip share: the pane that holds them, the document and the
// database shown, the top node as last seen, the font the rows are written in, and the context
// menu of entry commands with the commands it carries out on the selected entries.
#pragma once

#include "framework/LongQD.h"
#include "platform/menus/menus.h"

#include <cstdint>
#include <string>
#include <vector>

class CPane;
class CBrowserDocument;
class CDataBase;
class CDBEntry;
class CDBTopic;
class CWindow;
struct EntryMenuInfo;
struct FSSpec;

class CBrowserTools {
public:
    // Takes the font from the document and reads its metrics in the owner pane's port.
    void SetFont();

    // ---- The context menu
    // Builds, shows and carries out the menu for the selected entries; `where` is in the owner
    // pane's frame coordinates, `entry` the row under the mouse. Nothing without a selection.
    void DoContextMenu(const Point32& where, CDBEntry* entry);
    // The menu (ID 5010, not inserted) for the selection, or null when nothing is selected;
    // its submenus are made ready with their enabling and marks.
    MenuHandle BuildContextMenu(CDBEntry* entry, EntryMenuInfo& info);
    // Carries out a command of the menu for the selection it was built for.
    void DoEntryCommand(long command, const EntryMenuInfo& info);

    // ---- Entry commands
    // Moves the selected entries to the trash; option held trashes topics holding locked entries.
    void DeleteMarked();
    // Moves the entries to the trash, asking at most once (on `window`'s sheet, or an alert)
    // whether a topic holding locked entries goes too; `force` moves those without asking.
    void TrashEntries(const std::vector<CDBEntry*>& entries, bool force, CWindow* window);
    // Moves dragged entries to the trash after a drag that ended on a trash of ours.
    void FinishEntryDrag(const std::vector<CDBEntry*>& entries, bool option);

    // ---- Exports (each asks for its file; a cancelled dialog ends it silently)
    void ExportPages(const EntryMenuInfo& info); // pages to files, or topics to folders
    void ExportIntoOneFile(const EntryMenuInfo& info); // one text or RTF file
    void ExportIntoNoteFile(const EntryMenuInfo& info);
    // A new note file at `path` with copies of the selected entries, deep (or of the topic's
    // entries); -49 while a document holds that file.
    void ExportToNoteFile(std::string path, CDBTopic* topic);
    // The note file a drag promises: one copy of the topic.
    void WritePromisedNoteFile(const FSSpec& spec, CDBTopic* topic);
    // The suggested name of an export of the selection whose common topic is `first`.
    void ExportName(CDBEntry* first, bool single, Str255 name);

    CPane* theOwner = nullptr;
    CBrowserDocument* theDocument = nullptr;
    CDataBase* theDataBase = nullptr;
    CDBTopic* topNode = nullptr;
    short theFontNum = 0;
    short theFontSize = 12;
    uint8_t theFontFace = 0;
    short theLineHeight = 0; // ascent plus descent
    short theDescent = 0;

private:
    // The page shown in the editor is committed when it or a topic above it is selected.
    void CommitIfShownSelected();
    // The info dialogs of the selection (1310); for a database root the database's.
    void ShowInfoDialogs(const EntryMenuInfo& info);
};
