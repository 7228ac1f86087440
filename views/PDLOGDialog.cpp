/*
 * Builds a dialog window from its resources and fills it with panes. The constructors choose the
 * fonts first and then call MakeWindowFromDLOG, which creates the window and the root pane, reads
 * the item list and puts the finished dialog on the shared list of open dialogs. MakeItemsFromDITL
 * finds an enclosure for each item among the panes made so far, hands the item to the Make method
 * for its type, and finally lays out the buttons and computes the frames. Texts that start with
 * "@" go on to MakeSpecialItem, which splits them with NextItemToken.
 */
#include "views/PDLOGDialog.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/base/intlimits.h"
#include "platform/dialogs/dialogs.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/compare.h"
#include "platform/text/pstring.h"
#include "platform/windows/windows.h"
#include "views/BGColEnvironment.h"
#include "views/Buttons.h"
#include "views/Desktop.h"
#include "views/IconButton.h"
#include "views/MarginsPane.h"
#include "views/PDialogText.h"
#include "views/PFramePane.h"
#include "views/PPopupPane.h"
#include "views/PScrollPane.h"
#include "views/PTextPages.h"
#include "views/Panorama.h"
#include "views/PatternPanes.h"
#include "views/Picture.h"
#include "views/TextUtilities.h"

#include <cstdlib>
#include <cstring>

using qb::dialogs::DITLItem;

// The list is never deleted, so a dialog destroyed late in the process can still take itself off
// it.
CList<CPDLOGDialog>* CPDLOGDialog::OpenDialogs()
{
    static CList<CPDLOGDialog>* list = new CList<CPDLOGDialog>(4);
    return list;
}

namespace {

constexpr short kMovableModalProc = 5;
constexpr short kEditTextLimit = 16000;
constexpr long kNoLimit = kMaxSInt32;
constexpr RGBColor kLinkBlue { 0x0000, 0x0000, 0xCCCC };

// A button's title and command: the text before the first "#" and the number after it.
void SplitTitle(const std::string& text, Str255 title, long& command)
{
    qb::text::PStrFromString(title, text);
    // Without a menu bar nothing is split: the title keeps its "#" part and the command stays 0.
    command = 0;
    if (gMenuBar)
        gMenuBar->SplitItemText(title, &command);
}

void SetExpandedText(CGeneralText* pane, const std::string& text)
{
    // The text passes through Str255 buffers, so at most 255 characters reach the pane, whatever
    // its own length limit.
    Str255 source, expanded;
    qb::text::PStrFromString(source, text);
    ExpandParamText(source, expanded);
    pane->SetTextFromStr255(expanded);
}

bool SameKind(const std::string& token, const char* name)
{
    Str255 a, b;
    qb::text::PStrFromString(a, token);
    qb::text::PStrFromString(b, name);
    // The two false arguments make the comparison ignore case and diacritical marks, so "popup" in
    // a resource matches "Popup".
    return EqualString(a, b, false, false);
}

// The validated edit text: "!" optional, "!!" required, then the maximum length.
struct Validation {
    bool required = false;
    long maxLength = kNoLimit;
};

// Expects text to start with the first "!", the "@" being gone already. "!!20" gives a required
// field of at most 20 characters, "!8" an optional one of at most 8, and "!!" a required one
// without a limit.
Validation ReadValidation(const std::string& text)
{
    Validation v;
    size_t at = 1;
    if (text.size() > 1 && text[1] == '!') {
        v.required = true;
        at = 2;
    }
    std::string digits = NextItemToken(text, at, '!');
    if (!digits.empty()) {
        long long n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                break;
            // Capping after every digit keeps n small enough that the next multiplication by 10
            // cannot overflow, however many digits there are.
            n = std::min<long long>(n * 10 + (c - '0'), kNoLimit);
        }
        v.maxLength = long(n);
    }
    return v;
}

} // namespace

// On return `at` stands on the delimiter, or at text.size() when there was none. The caller has to
// step over the delimiter itself, or the next call would give an empty token.
std::string NextItemToken(const std::string& text, size_t& at, char delimiter)
{
    if (at >= text.size())
        return {};
    size_t end = text.find(delimiter, at);
    if (end == std::string::npos)
        end = text.size();
    std::string token = text.substr(at, end - at);
    at = end;
    return token;
}

// ---- Construction ----

CPDLOGDialog::CPDLOGDialog(short dlogID, CBureaucrat* supervisor, CWindow* parent)
{
    // The fonts must be set before the window is made, because the text items read them as they
    // are created.
    SetDefaultFonts();
    MakeWindowFromDLOG(dlogID, supervisor, parent);
}

CPDLOGDialog::CPDLOGDialog(short dlogID, CBureaucrat* supervisor, short font, short size, CWindow* parent)
{
    itsStaticFont = itsEditFont = font;
    itsStaticSize = itsEditSize = size;
    MakeWindowFromDLOG(dlogID, supervisor, parent);
}

// Without this, RefreshDialogBackgrounds would reach a deleted dialog.
CPDLOGDialog::~CPDLOGDialog() { OpenDialogs()->RemoveItem(this); }

void CPDLOGDialog::SetDefaultFonts()
{
    itsStaticFont = GetSysFont();
    itsStaticSize = GetDefFontSize();
    // A size of 0 means that SetFontSize is not called and the field keeps the size it was created
    // with.
    itsEditFont = 1;
    itsEditSize = 0;
}

void CPDLOGDialog::MakeWindowFromDLOG(short dlogID, CBureaucrat* supervisor, CWindow* parent)
{
    Handle h = GetResourceCanFail(FourCC("DLOG"), dlogID);
    RaiseOnNilResource(h);
    SInt8 state = HGetState(h);
    // The block must not be purged while the parser reads it through the raw pointer. The earlier
    // state is put back before a failed parse raises.
    HNoPurge(h);
    auto dlog = qb::dialogs::ParseDLOG(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
    HSetState(h, state);
    if (!dlog)
        RaiseException(resNotFound, 0);

    short kind = dlog->procID;
    bool closeBox = dlog->goAway;
    // A movable modal dialog becomes a plain window without a grow box but with a close box,
    // whatever the resource says about goAway. A parent then overrides the kind with a sheet.
    if (kind == kMovableModalProc) {
        kind = noGrowDocProc;
        closeBox = true;
    }
    if (parent)
        kind = kWindowSheetProc;
    InitWithParams(dlog->bounds, false, kind, closeBox, gDesktop, supervisor);
    if (parent)
        SetSheetParent(parent);
    // This tests the adjusted kind, so neither a sheet nor a movable modal dialog can grow.
    bool grows = kind == documentProc || kind == zoomDocProc;
    MakeContents(grows, grows, grows);
    // The kind was replaced above, so the resource's own procID is what still tells a movable
    // modal dialog, which loses its collapse box here.
    if (dlog->procID == kMovableModalProc && macWindow)
        ChangeWindowAttributes(macWindow, 0, kWindowCollapseBoxAttribute);

    // The root pane has to exist before the items: FindItemEnclosure starts its search there, and
    // several Make methods register their pane with it.
    itsRootPane = new CPatternPane;
    itsRootPane->InitPatternPane(itsContents, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC);
    itsRootPane->FitToEnclosureInterior(true, true);

    Str255 title;
    qb::text::PStrFromString(title, dlog->title);
    SetTitle(title);
    // With an offset of 0 the view IDs equal the item numbers, starting at 1.
    MakeItemsFromDITL(dlog->itemsID, 0);
    if (gEnvFlags.HasColorQuickDraw())
        ApplyBackgroundColor();
    // Joining the list comes last, so a failure earlier in the construction leaves no pointer to a
    // half-made dialog in it.
    OpenDialogs()->AppendItem(this);
}

void CPDLOGDialog::ApplyBackgroundColor()
{
    if (!gEnvFlags.HasColorQuickDraw() || !macWindow)
        return;
    SetPreparedView();
    SetWindowContentColor(macWindow, &gDialogBackgroundColour);
}

void CPDLOGDialog::RefreshDialogBackgrounds()
{
    CList<CPDLOGDialog>* open = OpenDialogs();
    for (long i = 1; i <= open->GetNumItems(); ++i)
        if (CPDLOGDialog* dialog = open->ItemAt(i))
            dialog->ApplyBackgroundColor();
}

void CPDLOGDialog::TrackCursorRegion(Point where, RgnHandle region)
{
    CDialog::TrackCursorRegion(where, region);
    SetPreparedView();
}

// ---- Items ----

std::vector<DITLItem> CPDLOGDialog::ReadItems(short ditlID)
{
    Handle h = GetResourceCanFail(FourCC("DITL"), ditlID);
    RaiseOnNilResource(h);
    SInt8 state = HGetState(h);
    // The parser works on a raw pointer into the block, so the handle is locked meanwhile. Its
    // state is restored before a failed parse raises.
    HLock(h);
    auto items = qb::dialogs::ParseDITL(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
    HSetState(h, state);
    if (!items)
        RaiseException(resNotFound, 0);
    return *items;
}

short CPDLOGDialog::CountItems(short ditlID) { return short(ReadItems(ditlID).size()); }

// Can be called again with a second list. The offset keeps the view IDs apart: with an offset of
// 10, the third item (i = 2) gets ID 13.
void CPDLOGDialog::MakeItemsFromDITL(short ditlID, short offset)
{
    std::vector<DITLItem> items = ReadItems(ditlID);
    short count = short(items.size());
    for (short i = 0; i < count; ++i) {
        const DITLItem& item = items[size_t(i)];
        // Only panes that already exist can be found, so in the resource a container must come
        // before the items that lie inside it.
        CView* enclosure = FindItemEnclosure(item.rect);
        Point32 where { item.rect.top, item.rect.left };
        // Item rectangles are relative to the window, while a pane is placed in its enclosure's
        // frame coordinates. If the enclosure is not a CPane, the window position is used
        // unchanged.
        if (auto* pane = dynamic_cast<CPane*>(enclosure))
            pane->WindowToFramePoint(Point { item.rect.top, item.rect.left }, where);
        short w = short(item.rect.right - item.rect.left), ht = short(item.rect.bottom - item.rect.top);
        long h = where.h, v = where.v;
        long viewID = offset + 1 + i;
        CPane* made = nullptr;
        // The disable bit is masked off so that enabled and disabled items of one type reach the
        // same case.
        switch (item.type & ~kItemDisableBit) {
        case kUserDialogItem:
            made = MakeUserItem(w, ht, h, v, enclosure, item);
            break;
        case kButtonDialogItem:
            made = MakeButtonItem(w, ht, h, v, enclosure, item);
            break;
        case kCheckBoxDialogItem:
            made = MakeCheckBoxItem(w, ht, h, v, enclosure, item);
            break;
        case kRadioButtonDialogItem:
            made = MakeRadioItem(w, ht, h, v, enclosure, item, viewID);
            break;
        case kResourceControlDialogItem:
            made = MakeControlItem(w, ht, h, v, enclosure, item);
            break;
        case kStaticTextDialogItem:
            made = MakeStaticTextItem(w, ht, h, v, enclosure, item);
            break;
        case kEditTextDialogItem:
            made = MakeEditTextItem(w, ht, h, v, enclosure, item);
            break;
        case kIconDialogItem:
            made = MakeIconItem(w, ht, h, v, enclosure, item);
            break;
        case kPictureDialogItem:
            made = MakePictureItem(w, ht, h, v, enclosure, item);
            break;
        default:
            break;
        }
        // An item that yields no pane still uses up its number, so the IDs of later items do not
        // shift.
        if (made) {
            made->SetViewID(viewID);
            if (!(item.type & kItemDisableBit))
                made->SetWantsClicks(true);
        }
    }

    // A row of buttons ending at the right edge keeps its right edge and its gaps as its
    // buttons take their best widths; a single first button away from the edge stays centred.
    Rect32 frameRect;
    GetFrameRect(frameRect);
    long sum = 0;
    // This holds only for an unbroken run of buttons at the start of the list. Once it is false it
    // stays false, and later buttons are still sized but not moved.
    bool rightAligned = true;
    CButton* previous = nullptr;
    for (long id = offset + 1; id <= offset + count; ++id) {
        auto* button = dynamic_cast<CButton*>(FindSubviewByID(id));
        if (!button) {
            rightAligned = false;
            previous = nullptr;
            continue;
        }
        short bw, bh;
        button->GetSize(bw, bh);
        long rightEdge = button->GetHEncl() + bw;
        bool centre = false;
        // With a frame right edge of 400, a first button ending at 380 starts a right-aligned row,
        // while one ending at 379 is centred.
        if (id == offset + 1 && rightEdge < frameRect.right - 20) {
            rightAligned = false;
            centre = true;
        }
        // The previous button has already moved left by sum, so sum is taken off this edge too,
        // and the test sees the gap as the resource gives it. A gap over 15 ends the row. For
        // example, a button moved from 310 to 300 and an edge at 298 give 300 > 298 - 10 + 15,
        // which is false, so the row goes on.
        if (previous && previous->GetHEncl() > rightEdge - sum + 15)
            rightAligned = false;
        // The sum gathers the growth of this button and of those before it. Moving left by that
        // total makes room for both and keeps the gaps. A centred button moves by half of its own
        // growth.
        sum += button->SizeToFit(true);
        if (rightAligned)
            button->OffsetBy(-sum, 0, false);
        else if (centre)
            button->OffsetBy(-(sum / 2), 0, false);
        previous = button;
    }

    // Frame regions, once every item stands.
    struct Walk {
        static void Frames(CView* view)
        {
            if (auto* frame = dynamic_cast<CPFramePane*>(view))
                frame->ComputeFrameRegion();
            if (CList<CView>* subs = view->GetSubviews())
                for (long i = 1; i <= subs->GetNumItems(); ++i)
                    Frames(subs->ItemAt(i));
        }
    };
    // The walk starts at the dialog, so frames made by an earlier call are computed again as well.
    Walk::Frames(this);
}

// Descends from the root pane, at each level into the first visible subview that contains both
// corners of the rectangle, until no subview does. The result is thus the innermost match on that
// path, or the root pane itself.
CView* CPDLOGDialog::FindItemEnclosure(const Rect& r)
{
    Point topLeft { r.top, r.left }, bottomRight { r.bottom, r.right };
    CView* found = itsRootPane;
    for (bool descended = true; descended;) {
        descended = false;
        CList<CView>* subs = found->GetSubviews();
        for (long i = 1; subs && i <= subs->GetNumItems(); ++i) {
            CView* sub = subs->ItemAt(i);
            if (sub->IsVisible() && sub->ContainsWindowPoint(topLeft)
                && sub->ContainsWindowPoint(bottomRight)) {
                found = sub;
                descended = true;
                break;
            }
        }
    }
    return found;
}

CPane* CPDLOGDialog::MakeButtonItem(short w, short ht, long h, long v, CView* enclosure, const DITLItem& item)
{
    Str255 title;
    long command = 0;
    SplitTitle(item.data, title, command);
    // The button is not fitted to its title here; MakeItemsFromDITL does that later, because the
    // whole row has to move with it.
    auto* button = new CButton(short(h), short(v), w, ht, title, true, pushButProc, enclosure, this);
    button->SetClickCommand(command);
    return button;
}

CPane* CPDLOGDialog::MakeCheckBoxItem(
    short w, short ht, long h, long v, CView* enclosure, const DITLItem& item)
{
    Str255 title;
    long command = 0;
    SplitTitle(item.data, title, command);
    auto* box = new CCheckBox(short(h), short(v), w, ht, title, true, enclosure, this);
    box->SetClickCommand(command);
    box->SizeToFit(false);
    return box;
}

CPane* CPDLOGDialog::MakeRadioItem(
    short w, short ht, long h, long v, CView* enclosure, const DITLItem& item, long)
{
    Str255 title;
    long command = 0;
    SplitTitle(item.data, title, command);
    auto* radio = new CRadioControl(short(h), short(v), w, ht, title, true, enclosure, enclosure);
    radio->SetClickCommand(command);
    // Every radio button made here gets group 1, and the enclosure is passed as the last argument
    // where the other controls pass the dialog. Sets of radio buttons therefore differ only by the
    // pane around them.
    radio->SetGroupID(1);
    radio->SizeToFit(false);
    return radio;
}

// Control items make no pane by default; a subclass can override this method to supply one.
CPane* CPDLOGDialog::MakeControlItem(short, short, long, long, CView*, const DITLItem&) { return nullptr; }

CPane* CPDLOGDialog::MakeStaticTextItem(
    short w, short ht, long h, long v, CView* enclosure, const DITLItem& item)
{
    // The "@" is stripped here, so MakeSpecialItem sees the declaration alone.
    if (!item.data.empty() && item.data[0] == '@')
        return MakeSpecialItem(item.data.substr(1), w, ht, h, v, enclosure, item);
    auto* text = new CPDialogText;
    text->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, kNoLimit);
    text->SetKeyMode(kKeysAny);
    text->MakeInactive();
    text->MakeEditable(false);
    text->SetFontNumber(itsStaticFont);
    if (itsStaticSize > 0)
        text->SetFontSize(itsStaticSize);
    SetExpandedText(text, item.data);
    return text;
}

CPane* CPDLOGDialog::MakeEditTextItem(
    short w, short ht, long h, long v, CView* enclosure, const DITLItem& item)
{
    if (!item.data.empty() && item.data[0] == '@')
        return MakeSpecialItem(item.data.substr(1), w, ht, h, v, enclosure, item);
    auto* text = new CPDialogText;
    text->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, kEditTextLimit);
    text->SetFontNumber(itsEditFont);
    if (itsEditSize > 0)
        text->SetFontSize(itsEditSize);
    SetExpandedText(text, item.data);
    // EraseContent does nothing in this class, so the field is registered with the root pane,
    // which paints the background.
    itsRootPane->AddView(text, kPatternWhite);
    return text;
}

CPane* CPDLOGDialog::MakeIconItem(short, short, long h, long v, CView* enclosure, const DITLItem& item)
{
    auto* button = new CIButton;
    try {
        // Only the top left corner of the item's rectangle counts here, as its width and height
        // are ignored. A failing resource deletes the button and lets the exception end the
        // construction of the dialog.
        button->InitFromResource(FourCC("IBut"), qb::dialogs::ResIDOfItem(item), enclosure, this);
    } catch (...) {
        delete button;
        throw;
    }
    button->PlaceInEnclosure(short(h), short(v), false);
    return button;
}

CPane* CPDLOGDialog::MakePictureItem(
    short w, short ht, long h, long v, CView* enclosure, const DITLItem& item)
{
    auto* picture = new CPicture(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY);
    try {
        // The picture is deleted before the exception goes on, as its pointer would otherwise be
        // lost.
        picture->SetPictureByID(qb::dialogs::ResIDOfItem(item));
    } catch (...) {
        delete picture;
        throw;
    }
    return picture;
}

CPane* CPDLOGDialog::MakeUserItem(short w, short ht, long h, long v, CView* enclosure, const DITLItem&)
{
    // The frame can enclose items that follow it in the list. Its region is computed only after
    // all items are made.
    auto* frame = new CPFramePane;
    frame->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY);
    return frame;
}

CPane* CPDLOGDialog::MakeSpecialItem(
    const std::string& text, short w, short ht, long h, long v, CView* enclosure, const DITLItem&)
{
    if (text.empty())
        return nullptr;
    // Validated fields are handled before the command is split off, so their text never goes
    // through SplitTitle.
    if (text[0] == '!') {
        Validation rule = ReadValidation(text);
        auto* field = new CPDialogText;
        field->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, kEditTextLimit);
        field->SetFontNumber(itsEditFont);
        if (itsEditSize > 0)
            field->SetFontSize(itsEditSize);
        field->SetValidation(rule.required, rule.maxLength);
        itsRootPane->AddView(field, kPatternWhite);
        return field;
    }
    Str255 split;
    long command = 0;
    // The command is taken off first so that it does not end up in the last token:
    // "Popup@130@x#500" leaves "Popup@130@x" and the command 500.
    SplitTitle(text, split, command);
    std::string declared(reinterpret_cast<const char*>(split + 1), split[0]);
    size_t at = 0;
    std::string kind = NextItemToken(declared, at, '@');
    // Gives the tokens after the kind one by one, and an empty string when none are left. For
    // "Popup@130@x" the kind ends with at = 5, the next call starts at 6 and returns "130", and
    // the one after starts at 10 and returns "x".
    auto next = [&]() {
        if (at >= declared.size())
            return std::string();
        ++at; // over the delimiter
        return NextItemToken(declared, at, '@');
    };

    if (SameKind(kind, "Popup")) {
        auto* popup = new CPPopupPane;
        popup->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY);
        try {
            if (command)
                popup->SetCommand(command);
            std::string menu = next();
            // Without a menu number the popup is still made, just with no menu attached.
            if (!menu.empty()) {
                short menuID = short(std::atoi(menu.c_str()));
                // A menu that the menu bar already holds is shared with the popup; other numbers
                // are loaded as menu resources.
                if (gMenuBar && gMenuBar->GetMenuRef(menuID))
                    popup->UseAppMenu(menuID);
                else
                    popup->UseResourceMenu(menuID);
            }
            std::string mark = next();
            // A mark that is missing or longer than one byte is ignored.
            if (mark.size() == 1)
                popup->SetMarkChar(uint8_t(mark[0]));
        } catch (...) {
            delete popup;
            throw;
        }
        // Registration waits until the set-up has succeeded, so the root pane never hears of a
        // popup that was deleted above.
        itsRootPane->AddView(popup, kPatternCutOut);
        return popup;
    }
    if (SameKind(kind, "ScrollPane")) {
        auto* scroll = new CPScrollPane;
        scroll->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, false, true, false);
        itsRootPane->AddView(scroll, kPatternWhite);
        return scroll;
    }
    if (SameKind(kind, "TextPages")) {
        std::string id = next();
        // The resource number is required here; without it no pane is made and the item's ID stays
        // unused.
        if (id.empty())
            return nullptr;
        auto* pages = new CPTextPages;
        try {
            pages->Init(
                enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, short(std::atoi(id.c_str())));
        } catch (...) {
            delete pages;
            throw;
        }
        return pages;
    }
    if (SameKind(kind, "SecretText")) {
        auto* field = new CPDialogText;
        field->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, kEditTextLimit);
        field->SetFontNumber(itsEditFont);
        if (itsEditSize > 0)
            field->SetFontSize(itsEditSize);
        // Differs from an ordinary edit item in its password mode and in starting without a text
        // from the resource.
        field->SetPasswordMode(true);
        itsRootPane->AddView(field, kPatternWhite);
        return field;
    }
    if (SameKind(kind, "URL")) {
        auto* link = new CPURLText;
        link->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, kNoLimit);
        link->MakeInactive();
        link->MakeEditable(false);
        link->SetEditable(false, false, false);
        link->SetFontNumber(itsStaticFont);
        if (itsStaticSize > 0)
            link->SetFontSize(itsStaticSize);
        Str255 address;
        qb::text::PStrFromString(address, next());
        link->SetTextFromStr255(address);
        // The whole text is selected while the face and colour are set, and the selection is then
        // collapsed to the start so that no highlight remains.
        link->SelectAll(false);
        link->SetFace(underline);
        link->SetTextColor(kLinkBlue);
        link->SetSelection(0, 0, false);
        return link;
    }
    if (SameKind(kind, "CmdKeyText")) {
        auto* field = new CPCmdKeyText;
        field->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY, kEditTextLimit);
        field->SetFontNumber(itsEditFont);
        if (itsEditSize > 0)
            field->SetFontSize(itsEditSize);
        itsRootPane->AddView(field, kPatternWhite);
        return field;
    }
    if (SameKind(kind, "MarginsPane")) {
        CMarginsPane* margins = MakeMarginsPane();
        margins->Init(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY);
        itsRootPane->AddView(margins, kPatternCutOut);
        return margins;
    }
    // A plain pane draws nothing special but can serve as the enclosure of later items.
    if (SameKind(kind, "Pane"))
        return new CPane(enclosure, this, w, ht, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY);
    // An unknown kind trips the check, and the null result makes MakeItemsFromDITL skip the item
    // while the rest of the dialog is still built.
    FW_CHECK(0, "CPDLOGDialog");
    return nullptr;
}
