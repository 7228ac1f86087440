// What the outline browser needs of the document that shows it. The document class implements
// this, so the browser never depends on the application layer.
#pragma once

#include "platform/base/types.h"
#include "platform/drag/drag.h"

class CDBEntry;
class CDragDropHandler;
class CFileRef;
class CFileSel;
struct DBEntryPosition;

class CBrowserDocument {
public:
    virtual ~CBrowserDocument() = default;
    // The font, size and face of the document's text settings; rows are written in them.
    virtual void GetBrowserFont(short& fontNum, short& fontSize, uint8_t& face) = 0;
    // Makes the entry the document's current one (a topic: its current page), committing the
    // page being left; `select` selects it alone, `silent` asks for no password, `expand` opens
    // the topics above it.
    virtual void GoToEntry(CDBEntry* entry, bool select, bool silent, bool expand) = 0;
    // Writes the page shown in the editor back into its database and note file.
    virtual void CommitPage() = 0;
    // One item dropped on the outline lands at the position: `move` moves dragged entries,
    // `alias` makes aliases of them (and refers to dropped files). Nothing by default.
    virtual void ReceiveDrop(CDragDropHandler* /*handler*/, DragItemRef /*item*/, bool /*move*/,
        bool /*alias*/, DBEntryPosition& /*position*/)
    {
    }
    // Asks for a topic's name in the document's entry name dialog (`newEntry`: a new topic's)
    // starting from `defaultText`; true on OK. No dialog: false.
    virtual bool AskEntryName(Str255 /*name*/, ConstStr255Param /*defaultText*/, bool /*newEntry*/)
    {
        return false;
    }
    // Runs the document's text export dialog on `selection`, named `name` (`withOption`: with the
    // box that puts each entry's name in front of its text); a confirmed choice becomes the
    // current export settings. False when there is no such dialog: the plain save dialog stands in.
    virtual bool RunExportDialog(
        CFileSel& /*selection*/, ConstStr255Param /*prompt*/, ConstStr255Param /*name*/, bool /*withOption*/)
    {
        return false;
    }
    // The font, size and face of the document's page text, which the names of a combined RTF
    // export take. False when there are none (the names keep the default attributes).
    virtual bool GetTextFont(short& /*fontNum*/, short& /*fontSize*/, uint8_t& /*face*/) { return false; }
    // The info dialog of an entry, brought forward when it is open already.
    virtual void ShowInfoDialog(CDBEntry* /*entry*/) { }
    // One of the document's own commands: 1002 the database's information, 6003 printing the
    // selected entries.
    virtual void DoDocumentCommand(long /*command*/) { }
    // Whether a document of the program holds the file open (a note file to export into).
    virtual bool IsFileHeld(const CFileRef&) { return false; }
    // The divider's drag: moves the side panel's left edge by `delta`, or shows or hides it.
    virtual void SetBrowserWidth(short, bool) { }
    virtual void SetColorCursor(short) { }
};
