// Dialog windows built from a "DLOG" resource and its "DITL" item list: one pane per item, each
// with its item number as view ID, inside a root pattern pane. Buttons, check boxes and radio
// buttons take a command from the digits after a "#" in their title; an item text starting
// with "@" declares a special item (a popup, a scroll pane, a validated or password field, a
// link, a command-key field, text pages, the margins pane or a plain pane).
#pragma once

#include "framework/PtrArray.h"
#include "platform/dialogs/dialog_templates.h"
#include "views/Dialog.h"

class CPatternPane;
class CPane;

class CPDLOGDialog : public CDialog {
public:
    CPDLOGDialog(short dlogID, CBureaucrat* supervisor, CWindow* parent);
    CPDLOGDialog(short dlogID, CBureaucrat* supervisor, short font, short size, CWindow* parent);
    ~CPDLOGDialog() override;

    void SetDefaultFonts();
    void MakeWindowFromDLOG(short dlogID, CBureaucrat* supervisor, CWindow* parent);
    void ApplyBackgroundColor();
    // Every open resource dialog takes the shared background colour again.
    static void RefreshDialogBackgrounds();
    // The open resource dialogs (made on first use, so that no static initialiser depends on
    // the memory layer's own).
    static CList<CPDLOGDialog>* OpenDialogs();

    void EraseContent(const Rect*) override { } // the root pane paints everything
    void TrackCursorRegion(Point where, RgnHandle region) override;

    // ---- Introduced here, in slot order
    virtual void MakeItemsFromDITL(short ditlID, short idOffset);
    virtual CView* FindItemEnclosure(const Rect& itemRect);
    virtual CPane* MakeButtonItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeRadioItem(short width, short height, long h, long v, CView* enclosure,
        const qb::dialogs::DITLItem& item, long viewID);
    virtual CPane* MakeCheckBoxItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeControlItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeStaticTextItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeEditTextItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeIconItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakePictureItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeUserItem(
        short width, short height, long h, long v, CView* enclosure, const qb::dialogs::DITLItem& item);
    virtual CPane* MakeSpecialItem(const std::string& text, short width, short height, long h, long v,
        CView* enclosure, const qb::dialogs::DITLItem& item);

    CPatternPane* GetRootPane() const { return itsRootPane; }
    // The number of items of a "DITL" resource (a missing one raises).
    static short CountItems(short ditlID);

protected:
    // The "DITL" items, read from the resource (a missing or damaged one raises).
    static std::vector<qb::dialogs::DITLItem> ReadItems(short ditlID);

    short itsStaticFont = 0;
    short itsStaticSize = 0;
    short itsEditFont = 1;
    short itsEditSize = 0;
    CPatternPane* itsRootPane = nullptr;
};

// The next token of an item text: the characters from `at` up to the next delimiter or the
// end; `at` is left on the delimiter (or the last character).
std::string NextItemToken(const std::string& text, size_t& at, char delimiter);
