// What the outline browser needs of the document that shows it. The document class implements
// this, so the browser never depends on the application layer.
#pragma once

#include "platform/base/types.h"
#include "platform/drag/drag.h"

class CDBEntry;
class CDragDropHandler;
class CFileRef;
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
    // Whether a document of the program holds the file open (a note file to export into).
    virtual bool IsFileHeld(const CFileRef&) { return false; }
    // The divider's drag: moves the side panel's left edge by `delta`, or shows or hides it.
    virtual void SetBrowserWidth(short, bool) { }
    virtual void SetColorCursor(short) { }
};
