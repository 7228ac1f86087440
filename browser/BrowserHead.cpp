/*
 * Draws the strip above a browser, an icon tab over a band with the current topic's name, and
 * handles its clicks, drags and drops. CalcLayout works out the rectangles and the outline region
 * from the font and the pane's size, and drawing, hit tests, cursor and drag image all build on
 * them. The database is watched through a dependency: its notices refresh topNode and invalidate
 * the icon or name. Dragging the icon offers the topic as a promised note file and as a token,
 * while drops go through GetDropAction, BeginDrop, DropItem and EndDrop, which share dropAction
 * and dropDeferred. Init must run first, because the layout writes into the region it creates.
 */
#include "browser/BrowserHead.h"

#include "browser/Browser.h"
#include "browser/BrowserContextMenu.h"
#include "browser/BrowserDocument.h"
#include "browser/BrowserScrollPane.h"
#include "browser/EntryDragTokens.h"
#include "database/ChangeInfo.h"
#include "database/DataBase.h"
#include "database/EntryPosition.h"
#include "database/NoteFile.h"
#include "database/PageAlias.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/aliases/filedescs.h"
#include "platform/events/carbon_events.h"
#include "platform/icons/cursors.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/compare.h"
#include "views/ColourIcon.h"
#include "views/DragDropHandler.h"
#include "views/DrawingUtilities.h"
#include "views/FileUtilities.h"
#include "views/MouseTracking.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kTabBand = 18; // the tab's height above the name band
constexpr short kTabWidth = 22;

// Both lists end in a zero and are handed over as bare pointers in Init, so the terminator is
// their only length and they must have static lifetime.
const OSType kHeadFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("JWEL"), FourCC("JWEN"), 0 };
const OSType kHeadFileTypes[]
    = { FourCC("TEXT"), FourCC("ttro"), FourCC("utxt"), FourCC("zNDB"), FourCC("fold"), 0 };

constexpr RGBColor kFill { 0xCECE, 0xD6D6, 0xE7E7 };
constexpr RGBColor kLight1 { 0xEFEF, 0xF7F7, 0xF7F7 };
constexpr RGBColor kLight2 { 0xE7E7, 0xE7E7, 0xEFEF };
constexpr RGBColor kDark { 0xBDBD, 0xC6C6, 0xDEDE };
constexpr RGBColor kOuter { 0xA5A5, 0xA5A5, 0xA5A5 };

// Stores the high byte first whatever the byte order of the machine, so a four-character code
// lands in memory in reading order: "zNDB" becomes z, N, D, B.
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void ColourLine(const RGBColor& c, short h1, short v1, short h2, short v2)
{
    RGBForeColor(&c);
    MoveTo(h1, v1);
    LineTo(h2, v2);
}

} // namespace

CBrowserHead::CBrowserHead() = default;

CBrowserHead::~CBrowserHead()
{
    // The browser and the document's notices hold links back to this pane; both are cut before the
    // icons and region go, so nothing calls into a half-destroyed head.
    if (theBrowser)
        theBrowser->ForgetHead();
    if (theDataBase)
        CancelDependency(theDataBase);
    delete theTopIcon;
    delete thePopupIcon;
    if (theOutline)
        DisposeRgn(theOutline);
}

// The order matters: CalcLayout needs the line height from SetFont and the region from NewRgn.
// topNode is still null here, so the layout makes no topic icon yet; SetDatabase does that.
void CBrowserHead::Init(CView* enclosure, CBureaucrat* supervisor, CBrowserDocument* document)
{
    theOwner = this;
    theDocument = document;
    theDataBase = nullptr;
    topNode = nullptr;
    SetUpPane(enclosure, supervisor, 0, 0, 0, 0, sizELASTIC, sizFIXEDTOP);
    FitToEnclosureInterior(true, true);
    SetWantsClicks(true);
    thePopupIcon = new CEIcon(kPopupIndicatorIcon, kPopupIndicatorIcon);
    thePopupIcon->SetOptions(true, true, true, true);
    theOutline = NewRgn();
    SetFont();
    CalcLayout();
    acceptsDrags = true;
    acceptedFlavors = kHeadFlavors;
    acceptedFileTypes = kHeadFileTypes;
}

// Moves the dependency from the old database to the new one. With null the head keeps neither
// database nor topNode, and drawing, clicks and drops then do nothing.
void CBrowserHead::SetDatabase(CDataBase* database)
{
    const bool hadDataBase = theDataBase != nullptr;
    if (theDataBase)
        CancelDependency(theDataBase);
    theDataBase = database;
    topNode = nullptr;
    if (!theDataBase)
        return;
    DependUpon(theDataBase);
    topNode = theDataBase->GetCurrentTopic();
    // The first database only needs its icon made. A later one replaces what is on screen, so the
    // old and new icon areas and the name are invalidated and the window is updated at once.
    if (!hadDataBase) {
        SetTopNodeIcon(GetTopNodeIconID(topNode));
        return;
    }
    ReplaceIcon(GetTopNodeIconID(topNode));
    InvalidateName();
    if (CWindow* w = GetWindow())
        w->ProcessUpdate();
}

// A new font can change the band's height, so the layout is redone before the enclosing scroll
// pane is told to fit its header to it.
void CBrowserHead::SetFontFromDocument()
{
    SetFont();
    CalcLayout();
    InvalidateFrame();
    if (auto* pane = dynamic_cast<CBrowserScrollPane*>(itsEnclosure))
        pane->UpdateHeaderHeight();
}

void CBrowserHead::ResizeFrame(const Rect& delta)
{
    CPane::ResizeFrame(delta);
    CalcLayout();
}

// Picks the icon by the first matching test, so the order is the priority. A topic with a parent
// gets a topic icon, one without a parent a root icon, and no topic at all the plain note root.
short CBrowserHead::GetTopNodeIconID(CDBTopic* topic)
{
    if (!topic)
        return kNoteRootIcon;
    CDataBase* db = topic->GetDataBase();
    const uint16_t flags = topic->GetFlags();
    if (topic->GetParent()) {
        if (db && db->IsHelpDataBase())
            return kHelpTopicIcon;
        // The combined case has to come before the two single flags, or a locked and encrypted
        // topic would show only as locked.
        if ((flags & kTopicLocked) && (flags & kTopicEncrypted))
            return kTopicLockedEncryptedIcon;
        if (flags & kTopicLocked)
            return kTopicLockedIcon;
        if (flags & kTopicEncrypted)
            return kTopicEncryptedIcon;
        return kTopicIcon;
    }
    if (db && db->IsHelpDataBase())
        return kHelpRootIcon;
    if (db && db->IsSearchResults())
        return kSearchRootIcon;
    if (db && db == GetGlobalScrapDataBase())
        return kScrapRootIcon;
    // Encryption is tested ahead of trash and lock, so a root that is both encrypted and locked
    // shows the encrypted icon.
    if (topic->IsEncrypted())
        return kEncryptedRootIcon;
    if (db && db->IsTrash())
        return kTrashRootIcon;
    if (topic->GetLocked())
        return kLockedRootIcon;
    return kNoteRootIcon;
}

void CBrowserHead::SetTopNodeIcon(short id)
{
    delete theTopIcon;
    // Cleared before the new icon is made: should that throw, the destructor finds null and not a
    // deleted pointer.
    theTopIcon = nullptr;
    theIconID = id;
    theTopIcon = new CEIcon(id, id);
    // The range test relies on the ids from kHelpRootIcon to kLockedRootIcon being consecutive; a
    // new icon numbered between them gets a shadow too.
    const bool shadow
        = (id >= kHelpRootIcon && id <= kLockedRootIcon) || id == kHelpTopicIcon || id == kTrashRootIcon;
    theTopIcon->SetOptions(shadow, false, false, false);
    const Rect& b = theTopIcon->GetIconRect();
    const short w = short(b.right - b.left), h = short(b.bottom - b.top);
    // Centres the icon in iconRect, which is 17 wide and 18 high. A 16 by 16 icon lands at h = 2 +
    // 1/2 = 2 and v = 3 + 2/2 = 4; the trash icon is then nudged to 3, 3.
    iconPos.h = short(iconRect.left + (iconRect.right - iconRect.left - w) / 2);
    iconPos.v = short(iconRect.top + (iconRect.bottom - iconRect.top - h) / 2);
    if (id == kTrashRootIcon) {
        ++iconPos.h;
        --iconPos.v;
    }
}

// Derives all geometry from the line height. With a line height of 16 the band is 24 and the pane
// 18 + 24 = 42 high; nameRect runs from 3 + 18 = 21 to 19 + 18 = 37, exactly one line. Up to a
// line height of 10 the minimum band of 18 applies.
void CBrowserHead::CalcLayout()
{
    const short band = std::max<short>(18, short(theLineHeight + 8));
    short w = 0, h = 0;
    GetSize(w, h);
    // Resizing only on a mismatch matters because ResizeFrame calls back into this method: once
    // the height fits, a nested call goes straight on and the recursion ends.
    if (h != kTabBand + band)
        ChangeSizeBy(Rect { 0, 0, short(kTabBand + band - h), 0 }, false);
    GetSize(w, h);
    iconRect = Rect { 3, 2, 21, 19 };
    nameRect = Rect { short((band - theLineHeight - 2) / 2 + kTabBand), 5,
        short((band + theLineHeight - 2) / 2 + kTabBand), short(w - 16) };
    if (topNode)
        SetTopNodeIcon(GetTopNodeIconID(topNode));
    // The tab on the left of the top band, and the name band below it.
    Rect f { 0, 0, short(h - 1), w };
    // The outline stops one row short of the pane, leaving the last row for the black line that
    // DrawIfVisible draws there. Cutting away everything right of the tab in the top band leaves
    // an L-shaped region.
    RectRgn(theOutline, &f);
    RegionHolder notch(NewRgn());
    Rect cut { 0, kTabWidth, kTabBand, w };
    RectRgn(notch.Get(), &cut);
    DiffRgn(theOutline, notch.Get(), theOutline);
    popupIconPos = Point { short((0 + h + 6) / 2), short(w - 10) };
}

void CBrowserHead::GetOutlineRgn(RgnHandle region) { CopyRgn(theOutline, region); }

void CBrowserHead::SetDefaultCursor(Point where, RgnHandle region)
{
    if (region) {
        // The outline is kept in frame coordinates but the cursor region is in window coordinates,
        // so a copy is shifted by the window position of the frame's origin. The intersection
        // keeps this pane's cursor out of the notch beside the tab.
        RegionHolder outline(NewRgn());
        CopyRgn(theOutline, outline.Get());
        Rect32 f { 0, 0, 0, 0 };
        Rect w;
        FrameToWindowRect(f, w);
        OffsetRgn(outline.Get(), w.left, w.top);
        SectRgn(region, outline.Get(), region);
    }
    CPane::SetDefaultCursor(where, region);
}

// ---- Drawing ----

void CBrowserHead::DrawIfVisible(const Rect*)
{
    if (!topNode)
        return;
    // Drawing is what refreshes theName and, further down, theNameWidth. OnProviderChange compares
    // against the name last drawn, and MakeDragOutline uses the width last drawn.
    topNode->GetName(theName);
    short w = 0, h = 0;
    GetSize(w, h);
    Rect all { 0, 0, h, w };
    // More than 2 bits per pixel are needed for the shaded look; with four colours or fewer the
    // strip is a plain black outline.
    const bool colour = GetMaxDepthForRect(all) > 2;
    PenNormal();
    if (colour) {
        RGBForeColor(&kFill);
        PaintRgn(theOutline);
        // Row h - 2 is the last row of the outline and belongs to the outer frame, so the inner
        // edges end at bottom - 1.
        const short bottom = short(h - 2);
        // Light edges along the top and left of the tab and band, dark ones along their right
        // and bottom; the outer line around it all.
        ColourLine(kLight1, 1, 1, kTabWidth - 2, 1);
        ColourLine(kLight1, 1, 1, 1, bottom - 1);
        ColourLine(kLight2, kTabWidth - 1, kTabBand + 1, short(w - 2), kTabBand + 1);
        ColourLine(kDark, kTabWidth - 2, 2, kTabWidth - 2, kTabBand);
        ColourLine(kDark, short(w - 2), kTabBand + 1, short(w - 2), bottom - 1);
        ColourLine(kDark, 2, bottom - 1, short(w - 2), bottom - 1);
        RGBForeColor(&kOuter);
        FrameRgn(theOutline);
    } else {
        EraseRgn(theOutline);
        ForeColor(blackColor);
        FrameRgn(theOutline);
    }
    ForeColor(blackColor);
    MoveTo(0, short(h - 1));
    LineTo(short(w - 1), short(h - 1));

    if (theTopIcon) {
        theTopIcon->Draw(
            iconPos.h, iconPos.v, topNode->IsSelected() ? kIconSelected : kIconNormal, topNode->GetLabel());
        theTopIcon->DrawShadow(iconPos.h, iconPos.v, false);
    }

    TextFont(theFontNum);
    TextSize(theFontSize);
    TextFace(StyleParameter(theFontFace | bold));
    TextMode(srcOr);
    ForeColor(blackColor);
    {
        // The name is clipped to nameRect so that a long one can't run under the popup icon.
        // Intersecting with the existing clip keeps drawing inside the area being updated, and
        // that clip is put back afterwards.
        RegionHolder saved(NewRgn());
        GetClip(saved.Get());
        RegionHolder clip(NewRgn());
        RectRgn(clip.Get(), &nameRect);
        SectRgn(clip.Get(), saved.Get(), clip.Get());
        SetClip(clip.Get());
        MoveTo(nameRect.left, short(nameRect.bottom - theDescent));
        DrawString(theName);
        SetClip(saved.Get());
    }
    // Measured while the bold face is still set; after the next line the width would come out for
    // the wrong face.
    theNameWidth = StringWidth(theName);
    TextFace(theFontFace);

    if (thePopupIcon) {
        const Rect& b = thePopupIcon->GetIconRect();
        const short ph = short(popupIconPos.h - (b.right - b.left) / 2);
        const short pv = short((nameRect.top + nameRect.bottom) / 2 - (b.bottom - b.top) / 2);
        thePopupIcon->Draw(ph, pv, kIconNormal, 0);
        thePopupIcon->DrawShadow(ph, pv, false);
    }
}

// Shows or removes the drop highlight directly, outside an update. The grey lines are drawn with
// patXor, so a second call erases them: calls must come in pairs, which dropHilited ensures for
// DragEntered and DragExited.
void CBrowserHead::DrawIcon(bool hilite)
{
    if (!IsReallyVisible())
        return;
    SetPreparedView();
    short w = 0, h = 0;
    GetSize(w, h);
    PenNormal();
    PenMode(patXor);
    PenPat(&qd.gray);
    MoveTo(kTabWidth + 1, kTabBand - 1);
    LineTo(short(w - 1), kTabBand - 1);
    MoveTo(0, short(h - 4));
    LineTo(short(w - 1), short(h - 4));
    PenNormal();
    if (theTopIcon && topNode)
        theTopIcon->Draw(iconPos.h, iconPos.v, hilite || topNode->IsSelected() ? kIconSelected : kIconNormal,
            topNode->GetLabel());
}

void CBrowserHead::InvalidateIcon()
{
    if (!theTopIcon)
        return;
    RegionHolder mask(NewRgn());
    theTopIcon->GetRegion(mask.Get());
    OffsetRgn(mask.Get(), iconPos.h, iconPos.v);
    // A negative inset grows the region by one pixel on each side before its bounds are taken.
    InsetRgn(mask.Get(), -1, -1);
    Rect r;
    GetRegionBounds(mask.Get(), &r);
    InvalidateShortRect(r);
}

// Invalidates on both sides of the change, since the old and the new icon may differ in shape and
// position.
void CBrowserHead::ReplaceIcon(short id)
{
    InvalidateIcon();
    SetTopNodeIcon(id);
    InvalidateIcon();
}

void CBrowserHead::InvalidateName()
{
    Rect r = nameRect;
    InvalidateShortRect(r);
}

// ---- Notices ----

void CBrowserHead::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // Notices from other providers, and those that are not database notices, belong to the base
    // class.
    if (provider != theDataBase || !dbnotice::IsDataBaseNotice(uint32_t(reason)) || !theDataBase) {
        CPane::OnProviderChange(provider, reason, info);
        return;
    }
    auto* change = static_cast<DBChangeInfo*>(info);
    CDBEntry* entry1 = change ? change->entry1 : nullptr;
    CWindow* window = GetWindow();
    switch (uint32_t(reason)) {
    case dbnotice::kDataBaseChanged:
    case dbnotice::kCurrentTopic: {
        topNode = theDataBase->GetCurrentTopic();
        const short id = GetTopNodeIconID(topNode);
        // Only what differs from the screen is invalidated, so a notice that leaves icon and name
        // alone causes no redraw.
        if (id != theIconID)
            ReplaceIcon(id);
        Str255 name;
        topNode->GetName(name);
        // Case and diacritics both count, so renaming "notes" to "Notes" still redraws.
        if (!EqualString(name, theName, true, true))
            InvalidateName();
        break;
    }
    case dbnotice::kTopicRenamed:
        // The null test keeps a notice without an entry from matching when topNode is null as
        // well.
        if (entry1 && entry1 == topNode) {
            InvalidateName();
            if (window)
                window->ProcessUpdate();
        }
        break;
    case dbnotice::kTopicSelected:
    case dbnotice::kTopicLabel:
        if (entry1 && entry1 == topNode) {
            InvalidateIcon();
            if (window)
                window->ProcessUpdate();
        }
        break;
    case dbnotice::kTopicLocked:
    case dbnotice::kTopicEncrypted:
        if (entry1 && entry1 == topNode) {
            ReplaceIcon(GetTopNodeIconID(topNode));
            if (window)
                window->ProcessUpdate();
        }
        break;
    default:
        break;
    }
}

// ---- Clicks ----

bool CBrowserHead::InIconMask(Point p)
{
    if (!theTopIcon)
        return false;
    RegionHolder mask(NewRgn());
    theTopIcon->GetRegion(mask.Get());
    OffsetRgn(mask.Get(), iconPos.h, iconPos.v);
    return PtInRgn(p, mask.Get());
}

bool CBrowserHead::InOutline(Point p) { return PtInRgn(p, theOutline); }

// A press on the icon selects, then opens the context menu or starts a drag; one elsewhere in the
// outline opens the path popup. Button 2, or button 1 with Control, asks for the context menu
// anywhere in the pane.
void CBrowserHead::HandleClickEvent(MouseInfo* info)
{
    if (!topNode)
        return;
    Point32 f;
    PortToFramePoint(info->where, f);
    const Point p { short(f.v), short(f.h) };
    const int32_t m = info->modifiers;
    const bool context = info->button == 2 || (info->button == 1 && (m & controlKey));
    if (context || (info->button == 1 && !(m & cmdKey) && InIconMask(p))) {
        // Shift toggles the topic's selection. Without it, an unselected topic becomes the sole
        // selection, while a selected one leaves the selection as it is.
        if ((m & shiftKey) && !context) {
            topNode->SetSelected(!topNode->IsSelected());
        } else if (!topNode->IsSelected()) {
            topNode->ClearSelected();
            topNode->SetSelected(true);
        }
        // A Shift click that has just deselected the topic leaves nothing to drag or act on.
        if (!topNode->IsSelected())
            return;
        if (context || WaitForMouseHold(true))
            DoContextMenu(f, topNode);
        else
            StartDrag();
        return;
    }
    // A Command click on the icon also arrives here, because the icon test above excludes that
    // key.
    if (info->button == 1 && InOutline(p))
        DoPathPopup();
}

Point CBrowserHead::PathPopupPlace()
{
    Rect global;
    FrameToGlobalRect(Rect32 { nameRect.top, nameRect.left, nameRect.bottom, nameRect.right }, global);
    return Point { short(global.top + (nameRect.bottom - nameRect.top - 16) / 2), global.left };
}

void CBrowserHead::DoPathPopup()
{
    if (!topNode || !theDataBase)
        return;
    SetPreparedView();
    short w = 0, h = 0;
    GetSize(w, h);
    Rect all { 0, 0, h, w };
    // subPin subtracts the colour from the pixels and stops at the OpColor floor, so the strip
    // looks pressed: the fill's red goes from 0xCECE to 0x8A8A. Below that depth the strip is left
    // as it is.
    if (GetMaxDepthForRect(all) > 2) {
        const RGBColor darken { 0x4444, 0x4444, 0x4444 };
        OpColor(&darken);
        RGBForeColor(&darken);
        PenMode(subPin);
        PaintRgn(theOutline);
        PenNormal();
        ForeColor(blackColor);
    }
    // Requested before the menu runs, so the darkening is repainted later on every way out,
    // including the early return when no menu could be made.
    InvalidateFrame();

    // Runs from the current topic up to the root, so path[0] is topNode and menu item n stands for
    // path[n - 1].
    std::vector<CDBTopic*> path;
    for (CDBTopic* t = topNode; t; t = t->GetParent())
        path.push_back(t);
    MenuHandle menu = NewMenu(kPathMenuID, reinterpret_cast<ConstStr255Param>("\5Popup"));
    if (!menu)
        return;
    for (CDBTopic* t : path) {
        // AppendMenu treats characters such as "/", ";" and "(" as commands. A placeholder is
        // added first and its text then set literally, so a topic named "A/B" appears unchanged.
        AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\1x"));
        Str255 name;
        t->GetName(name);
        SetLiteralText(
            menu, CountMItems(menu), std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
    // PopUpMenuSelect needs the menu in the menu list; hierMenu puts it there without a title in
    // the menu bar. It is taken out again before being disposed.
    InsertMenu(menu, hierMenu);
    const Point at = PathPopupPlace();
    InitCursor();
    const long choice = PopUpMenuSelect(menu, at.v, at.h, 1);
    DeleteMenu(kPathMenuID);
    DisposeMenu(menu);
    const short item = short(choice & 0xFFFF);
    // The high word holds the menu id and the low word the item; cancelling gives zero. Item 1 is
    // the topic already shown, so only higher items switch: item 3 goes to path[2], the parent's
    // parent.
    if (short(choice >> 16) == kPathMenuID && item > 1 && size_t(item) <= path.size())
        theDataBase->SetCurrentTopic(path[size_t(item - 1)]);
}

// ---- The drag source ----

void CBrowserHead::MakeDragOutline(RgnHandle region)
{
    SetPreparedView();
    Rect name = nameRect;
    // Limits the outline to the drawn text: a short name gives a short box, and a long one stops
    // at the edge of nameRect.
    name.right = short(std::min<int>(name.right, name.left + theNameWidth));
    RectRgn(region, &name);
    if (theTopIcon) {
        RegionHolder mask(NewRgn());
        theTopIcon->GetRegion(mask.Get());
        OffsetRgn(mask.Get(), iconPos.h, iconPos.v);
        UnionRgn(region, mask.Get(), region);
    }
    // The image: the icon and the name as the strip shows them.
    if (GWorldPtr world = MakeDragImage(region, kDragRegionAndImage)) {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&port, &device);
        SetGWorld(world, nullptr);
        if (theTopIcon && topNode)
            theTopIcon->Draw(iconPos.h, iconPos.v, kIconSelected, topNode->GetLabel());
        TextFont(theFontNum);
        TextSize(theFontSize);
        TextFace(StyleParameter(theFontFace | bold));
        ForeColor(blackColor);
        MoveTo(nameRect.left, short(nameRect.bottom - theDescent));
        DrawString(theName);
        SetGWorld(port, device);
    }
    // The region becomes global only now, because the image above is made and drawn in the frame's
    // own coordinates.
    Rect global;
    FrameToGlobalRect(Rect32 { 0, 0, 0, 0 }, global);
    OffsetRgn(region, global.left, global.top);
}

// The token names a live entry, so it is revoked however the drag ends, also when an exception
// passes through.
bool CBrowserHead::StartDrag()
{
    bool dragged = false;
    try {
        dragged = CPane::StartDrag();
    } catch (...) {
        entrytokens::Revoke({ dragToken });
        throw;
    }
    entrytokens::Revoke({ dragToken });
    return dragged;
}

void CBrowserHead::AddDragFlavors()
{
    // Commits the shown page first, so the note file written for the drop holds its latest edits.
    if (theDocument)
        theDocument->CommitPage();
    // Remembered apart from topNode, so that SupplyFlavorData and DragFinished act on the topic
    // that was picked up even if the current topic changes meanwhile.
    dragTopic = topNode;
    if (!dragTopic)
        return;
    // Laid out as an HFS promise: file type at 0, creator at 4, two bytes of Finder flags left
    // zero at 8, and at 10 the flavor that delivers the file.
    uint8_t promise[qb::drag::kPromiseHFSFlavorBytes] {};
    Put32(promise, FourCC("zNDB"));
    Put32(promise + 4, FourCC("zMK7"));
    Put32(promise + 10, FourCC("zNDB"));
    AddFlavor(1, kDragFlavorTypePromiseHFS, promise, Size(sizeof promise), 0);
    // Added without data: the file is written only when a receiver asks for this flavor, in
    // SupplyFlavorData.
    AddFlavor(1, FourCC("zNDB"), nullptr, 0, 0);
    // The topic itself, for this program's windows while the drag lives.
    entrytokens::Revoke({ dragToken });
    dragToken = entrytokens::ForEntry(dragTopic);
    uint8_t token[4];
    entrytokens::ToBytes(dragToken, token);
    AddFlavor(1, FourCC("JWEN"), token, Size(sizeof token), flavorSenderOnly | flavorNotSaved);
    // Offered only for an unlocked topic with a parent; DragFinished likewise leaves a root alone.
    if (!dragTopic->GetLocked() && dragTopic->GetParent())
        AddFlavor(1, FourCC("JWTR"), nullptr, 0, flavorSenderOnly | flavorNotSaved);
}

// Writes the promised note file into the drop folder and answers with its file spec. False means
// that nothing was supplied: another flavor, no dragged topic, no folder, or no free name.
bool CBrowserHead::SupplyFlavorData(FlavorType type, DragItemRef item)
{
    if (type != FourCC("zNDB") || !dragTopic)
        return false;
    FSSpec folder;
    if (!GetDropFileSpec(folder))
        return false;
    // Named after the topic, with the extension of note files.
    Str255 name;
    dragTopic->GetName(name);
    const size_t ext = std::strlen(kNoteFileExtension);
    // A Pascal string holds at most 255 bytes; a name too long to take the extension is used
    // without it.
    if (name[0] + ext <= 255) {
        std::memcpy(name + 1 + name[0], kNoteFileExtension, ext);
        name[0] = uint8_t(name[0] + ext);
    }
    FSSpec made;
    if (!MakeUniqueFileSpec(folder, name, &made))
        return false;
    // The file is complete before its spec is handed over. If writing fails, the exception leaves
    // here and no spec is set.
    WritePromisedNoteFile(made, dragTopic);
    UInt8 bytes[qb::aliases::kFSSpecDescSize];
    qb::aliases::FSSpecToBytes(made, bytes);
    SetFlavorData(item, FourCC("zNDB"), bytes, Size(sizeof bytes), 0);
    return true;
}

void CBrowserHead::DragFinished()
{
    if (!dragTopic || !dragTopic->GetParent())
        return;
    // The Option key is read now, at the end of the drag, not as it was when the drag began.
    TrashEntries({ dragTopic }, (GetCurrentKeyModifiers() & optionKey) != 0, GetWindow());
}

// ---- The drop target ----

bool CBrowserHead::CanAcceptDrag(Point windowPoint)
{
    if (!acceptsDrags || !topNode || !theDataBase || topNode->GetLocked() || !IsReallyVisible())
        return false;
    if (gDragSourceView == this)
        return false;
    // A search results head takes drags from its own browser or from outside the program, where
    // there is no source view, but not from the program's other views.
    if (theDataBase->IsSearchResults() && gDragSourceView && gDragSourceView != theBrowser)
        return false;
    Point32 f;
    WindowToFramePoint(windowPoint, f);
    return InOutline(Point { short(f.v), short(f.h) });
}

void CBrowserHead::DragEntered(CDragDropHandler*)
{
    DrawIcon(true);
    dropHilited = 1;
}

void CBrowserHead::DragExited(CDragDropHandler*)
{
    // Without the flag a second exit would draw the XOR lines back onto the strip.
    if (!dropHilited)
        return;
    DrawIcon(false);
    dropHilited = 0;
}

// A drag from this browser moves, or copies with Option. Option and Command together make an
// alias, except from another view of the program, where the drop remains a copy. The result is
// kept in dropAction for DropItem.
short CBrowserHead::GetDropAction(CDragDropHandler* handler)
{
    const int16_t mods = handler ? handler->GetStatus().modifiers : 0;
    const bool fromBrowser = theBrowser && gDragSourceView == theBrowser;
    const bool fromOtherView = gDragSourceView && !fromBrowser;
    short action = kDropActionCopy;
    if (fromBrowser && !(mods & optionKey))
        action = kDropActionMove;
    else if ((mods & optionKey) && (mods & cmdKey) && !fromOtherView)
        action = kDropActionAlias;
    // Search results override the choice: all drops become aliases, except an unchanged drag from
    // their own browser.
    if (theDataBase && theDataBase->IsSearchResults() && (!fromBrowser || gDragSourceChanged))
        action = kDropActionAlias;
    dropAction = action;
    return action;
}

// Removes the highlight, then holds back the database's changes while the items arrive. EndDrop
// must follow to release them; dropDeferred records that this is owed.
short CBrowserHead::BeginDrop(CDragDropHandler* handler)
{
    DragExited(handler);
    if (theDataBase) {
        theDataBase->DeferChanges(true);
        dropDeferred = true;
    }
    return kDropDeliverItems;
}

void CBrowserHead::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    if (!theDocument || !topNode)
        return;
    DBEntryPosition position; // after the top node's last entry
    position.pTopic = topNode;
    position.mode = kPositionAfterLast;
    // A copy is expressed by both flags being false.
    theDocument->ReceiveDrop(
        handler, item, dropAction == kDropActionMove, dropAction == kDropActionAlias, position);
}

void CBrowserHead::EndDrop()
{
    if (dropDeferred && theDataBase) {
        // Cleared before the release, so a repeated or nested EndDrop can't lift the deferral
        // twice.
        dropDeferred = false;
        theDataBase->DeferChanges(false);
    }
}
