// The document's window: building it and its panes from the note file's window state, keeping
// its buttons, page indicator and title in step with the current page, and saving the state.
#include "app/DocWindow.h"
#include "app/EditDoc.h"

#include "app/AppGlobals.h"
#include "app/BodyText.h"
#include "app/EditApp.h"
#include "app/HeadText.h"
#include "app/SearchText.h"
#include "browser/Browser.h"
#include "browser/BrowserModified.h"
#include "browser/BrowserScrollPane.h"
#include "browser/BrowserStretch.h"
#include "database/DataBase.h"
#include "database/HelpDataBase.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "platform/fonts/fonts.h"
#include "textengine/textengine.h"
#include "textpanes/EngineFeatureScope.h"
#include "textpanes/MediaPane.h"
#include "textpanes/SteText.h"
#include "views/Desktop.h"
#include "views/DragDropHandler.h"
#include "views/ScrollPane.h"
#include "views/WindowConstraints.h"

#include <algorithm>

namespace {

// The lower bound ReadWindowState applies to the stored browser width.
constexpr short kMinBrowserWidth = 155;
constexpr short kButtonWidth = 24;
constexpr short kSizeBoxSize = 15;
constexpr short kDividerWidth = 7;
// The title starts after one button's width and a gap of 4: 24 + 4 = 28.
constexpr short kTitleFieldLeft = kButtonWidth + 4;

// The commands the window adds to its buttons' templates.
constexpr long kNewPageBeforeCommand = 3036;
// Set as a button's optionCommand in BuildButtons, like the slide and hide commands below; the two
// pop-up commands are set as holdCommand instead.
constexpr long kDeletePageNowCommand = 3035;
constexpr long kPrintPopUpCommand = 3040;
constexpr long kFindPopUpCommand = 3039;
constexpr long kSlideBrowserCommand = 3037;
constexpr long kHideAllCommand = 3038;

// The buttons' 'IBut' templates.
constexpr short kPagesPopUpButtonID = 599, kFindButtonID = 600, kPreviousPageButtonID = 650,
                kNextPageButtonID = 651, kNewPageButtonID = 2000, kDeletePageButtonID = 2001,
                kPrintButtonID = 2002, kBrowserButtonID = 2100, kCornerButtonID = 2500;
// This list, kDataBaseButtonPlaces and the dataBases array in BuildButtons are read with the same
// index, so a change of order must be made in all three.
constexpr short kDataBaseButtonIDs[kDataBaseButtons] = { 400, 398, 399, 397, 396 };

// What the buttons take in drags.
constexpr OSType kNewPageFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("RTF "), FourCC("qtif"),
    FourCC("PICT"), FourCC("PICS"), FourCC("GIFf"), FourCC("PNGf"), FourCC("TIFF"), FourCC("8BPS"),
    FourCC(".SGI"), FourCC("BMPf"), FourCC("JPEG"), FourCC("PNTG"), FourCC("TPIC"), FourCC("qdgx"), 0 };
// Each of these lists ends with 0; kNoFileType holds only that end, so its buttons take no files.
constexpr OSType kAnyFileType[] = { kAnyFlavor, 0 };
constexpr OSType kNoFileType[] = { 0 };
constexpr OSType kDeletePageFlavors[] = { FourCC("JWTR"), 0 };
constexpr OSType kPrintFlavors[] = { FourCC("JWEL"), FourCC("JWEN"), 0 };
constexpr OSType kDataBaseFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("JWEL"), FourCC("JWEN"), 0 };
constexpr OSType kDataBaseFileTypes[]
    = { FourCC("TEXT"), FourCC("ttro"), FourCC("utxt"), FourCC("zNDB"), FourCC("fold"), 0 };
// Horizontal offsets are added to the side panel's width, so they count back from its right edge:
// in a panel 200 wide the first button stands at 75. Vertical offsets count from the top.
constexpr short kDataBaseButtonPlaces[kDataBaseButtons][2]
    = { { -125, 5 }, { -104, 5 }, { -85, 5 }, { -65, 5 }, { -45, 4 } };

constexpr long kTitleViewID = FourCC("HdTx");
constexpr long kBodyViewID = FourCC("ByTx");

// Moves each edge of a pane to the rectangle's, in its enclosure.
void SetPlace(CPane* p, const Rect32& r)
{
    // MoveEdges takes distances, not positions, so the old place is subtracted: a top edge going
    // from 10 to 14 is passed as 4.
    Rect32 old = PlaceOf(p);
    MoveEdges(p, r.top - old.top, r.left - old.left, r.bottom - old.bottom, r.right - old.right);
}

// A button from its template, placed at (h, v) in the enclosure.
CWindowButton* MakeButton(short templateID, CView* enclosure, CBureaucrat* supervisor, short h, short v)
{
    auto* b = new CWindowButton;
    b->InitWindowButton(templateID, enclosure, supervisor);
    b->PlaceInEnclosure(h, v, false);
    return b;
}

// Keeps the pointers, not copies of the lists, so the arrays passed in must last as long as the
// button.
void AcceptDrags(CIButton* b, const OSType* flavors, const OSType* fileTypes)
{
    b->acceptsDrags = true;
    b->acceptedFlavors = flavors;
    b->acceptedFileTypes = fileTypes;
}

// A one-line field lays its text out on one line, wider than any title or search text, and
// scrolls sideways to follow the caret.
constexpr short kOneLineWrapWidth = 30000;

// The pane class is a parameter so that the title and search fields can be made as their own
// classes; both are made with multiLine false.
template <class Pane = CSteText>
Pane* MakeTextPane(CView* enclosure, CBureaucrat* supervisor, short w, short h, short hEncl, short vEncl,
    uint8_t hSizing, uint8_t vSizing, bool multiLine)
{
    // No font of its own: the caller gives it the page layout's at once, so that no font of a
    // passing style is measured on the way (each measured font and size costs a strike).
    return new Pane(enclosure, supervisor, w, h, hEncl, vEncl, hSizing, vSizing,
        multiLine ? short(0) : kOneLineWrapWidth, !multiLine, true, false);
}

} // namespace

// ---- Text metrics ----

namespace {

// A field takes the page layout's font as a setting of the window, neither a change of the
// page it shows nor a step to undo; a field already in that font is left alone.
void ShowFieldInFont(CSteText* field, short font, short size, uint8_t face)
{
    SteInstance* inst = field->GetEngine();
    if (!inst)
        return;
    SteStyle style;
    style.font = font;
    style.size = size;
    style.face = Style(face);
    // Only the style at the start of the text is compared. An empty field has no text to judge by
    // and always goes on, so that its typing style gets set.
    const SteStyle& now = SteStyleEntryAt(0, inst).m.style;
    if (inst->textLength > 0 && now.font == style.font && now.size == style.size && now.face == style.face)
        return;
    const UInt32 mode = kSteModeFont | kSteModeSize | kSteModeFace | kSteModeReplaceFace;
    // The style is applied to the engine's selection, so the user's selection is noted here and
    // put back after all the text has been selected.
    const SInt32 start = inst->selStart, end = inst->selEnd;
    {
        SteFeatureScope noUndo(kSteFeatureUndo, false, inst);
        SteFeatureScope noDraw(kSteFeatureNoDraw, true, inst);
        SteSetSelection(0, inst->textLength, inst);
        // The error is held until the selection is back in place, so a failure does not leave the
        // whole field selected.
        const OSErr err = SteSetStyle(mode, &style, inst);
        SteSetSelection(start, end, inst);
        RaiseOnOSErr(err);
        // Setting the typing style as well makes newly typed characters, and the first ones in an
        // empty field, take the layout's font.
        RaiseOnOSErr(SteSetTypingStyle(mode, &style, inst));
    }
    field->NoteCountPosted();
    field->InvalidateFrame();
}

} // namespace

// Derives the strip heights from the layout's font and, once the window is built, moves the panes
// by the difference. BuildWindow calls it before any strip exists, and then it only records the
// heights. A line of 12 + 3 + 1 = 16 pixels gives a header of 32 and a footer of 33.
void CEditDoc::SetTextMetrics()
{
    PageLayout& layout = itsNoteFile->GetPageLayout();
    qb::fonts::TextStyle style;
    style.font = layout.textFont;
    style.size = layout.textSize;
    style.face = layout.textFace;
    FontInfo info = qb::fonts::GetFontInfo(style);
    short line = short(info.ascent + info.descent + info.leading);
    // The widest of the characters 32 to 125; a font whose widest of them is below half its
    // widest character of all is taken at that.
    short widest = 0;
    // Widths come as 16.16 fixed-point numbers; adding 0x8000 before the shift rounds to the
    // nearest pixel, so 6.5 becomes 7.
    for (uint8_t c = 32; c <= 125; ++c)
        widest = std::max(widest, short((qb::fonts::TextWidthFixed(style, &c, 1) + 0x8000) >> 16));
    // For example, a widest of 8 against a widMax of 20 is below half, so 20 is taken; against a
    // widMax of 15 the 8 stands.
    widestChar = widest < info.widMax / 2 ? info.widMax : widest;
    short newHead = short(line + 16), newFoot = short(line + 17);
    if (itsPanes.pageArea && headHeight && newHead != headHeight) {
        // Everything below the header strip moves by the difference; the strip grows with it.
        short d = short(newHead - headHeight);
        // Only the top edge carries a change, so the panes below the header give up or gain height
        // while their bottoms stay put. Going from 32 to 36 moves the tops down by 4.
        Rect top { d, 0, 0, 0 };
        for (CPane* p : { static_cast<CPane*>(itsPanes.bodyScrollPane), static_cast<CPane*>(itsPanes.bodyBox),
                 static_cast<CPane*>(itsPanes.divider), static_cast<CPane*>(itsPanes.browserScrollPane) })
            if (p)
                p->ChangeSizeBy(top, true);
        for (CScrollPane* p : itsPanes.mediaScrollPanes)
            p->ChangeSizeBy(top, true);
        itsPanes.emptyPagePane->ChangeSizeBy(top, true);
        MoveEdges(itsPanes.headerStrip, 0, 0, d, 0);
        for (CPane* p :
            { static_cast<CPane*>(itsPanes.button599), static_cast<CPane*>(itsPanes.newPageButton),
                static_cast<CPane*>(itsPanes.deletePageButton), static_cast<CPane*>(itsPanes.printButton) })
            p->FitToEnclosureInterior(false, true);
        // The field is fitted to the strip again and inset by the same 3 and 4 pixels as in
        // BuildTextPanes, so the two places must change together. The border box follows, since it
        // takes its place from the field.
        itsPanes.title->FitToEnclosureInterior(false, true);
        MoveEdges(itsPanes.title, 3, 0, -4, 0);
        FitBorderBox(itsPanes.titleBox, itsPanes.title);
    }
    if (itsPanes.pageArea && footHeight && newFoot != footHeight) {
        short d = short(newFoot - footHeight);
        // The footer hangs from the bottom of the window, so a taller one moves the bottoms of the
        // panes above it up; hence the negative sign here and for the strip's top edge.
        Rect bottom { 0, 0, short(-d), 0 };
        for (CPane* p : { static_cast<CPane*>(itsPanes.bodyScrollPane), static_cast<CPane*>(itsPanes.bodyBox),
                 static_cast<CPane*>(itsPanes.divider), static_cast<CPane*>(itsPanes.browserScrollPane) })
            if (p)
                p->ChangeSizeBy(bottom, true);
        for (CScrollPane* p : itsPanes.mediaScrollPanes)
            p->ChangeSizeBy(bottom, true);
        itsPanes.emptyPagePane->ChangeSizeBy(bottom, true);
        MoveEdges(itsPanes.footerStrip, short(-d), 0, 0, 0);
        for (CPane* p : { static_cast<CPane*>(itsPanes.pageIndicator),
                 static_cast<CPane*>(itsPanes.findButton), static_cast<CPane*>(itsPanes.browserButton) })
            p->FitToEnclosureInterior(false, true);
        itsPanes.search->FitToEnclosureInterior(false, true);
        MoveEdges(itsPanes.search, 2, 0, -3, 0);
        // The box is fitted before the field is narrowed by kSearchFieldInsetV, so the border
        // keeps the full height and the inset shows as room inside it.
        FitBorderBox(itsPanes.searchBox, itsPanes.search);
        MoveEdges(itsPanes.search, kSearchFieldInsetV, 0, -kSearchFieldInsetV, 0);
        for (CPane* p : { static_cast<CPane*>(itsPanes.button650), static_cast<CPane*>(itsPanes.button651),
                 static_cast<CPane*>(itsPanes.modifiedPane) })
            if (p)
                MoveEdges(p, short(-d), 0, 0, 0);
    }
    for (CSteText* field : { itsPanes.title, itsPanes.search })
        if (field)
            ShowFieldInFont(field, layout.textFont, layout.textSize, layout.textFace);
    // Stored last, because both differences above are taken against the previous heights.
    headHeight = newHead;
    footHeight = newFoot;
}

// Reads the page layout at each call, so a changed browser font is seen without anything being
// refreshed here.
void CEditDoc::GetBrowserFont(short& fontNum, short& fontSize, uint8_t& face)
{
    PageLayout& layout = itsNoteFile->GetPageLayout();
    fontNum = layout.browserFont;
    fontSize = layout.browserSize;
    face = layout.browserFace;
}

// ---- Building ----

void CEditDoc::ReadWindowState()
{
    // Held by reference: the corrected width below goes into the note file's own record, and
    // BuildStrips reads it from there for the side panel.
    noterec::GeneralPrefs& state = itsNoteFile->GetGeneralPrefs();
    browserShown = state.browserShown != 0;
    rulerShown = state.rulerShown != 0;
    // A width out of the divider's range is brought into it.
    state.browserWidth = std::clamp<int16_t>(state.browserWidth, kMinBrowserWidth, noterec::kMaxBrowserWidth);
}

// Places the box one pixel outside the pane on all sides. The pane's rectangle is taken in window
// coordinates and then shifted by the origin of the box's enclosure, because the two may have
// different enclosures. Edges at 10 and 30 grow to 9 and 31, and with an enclosure origin at 5
// they become 4 and 26.
void CEditDoc::FitBorderBox(CPane* box, CPane* pane)
{
    Rect r;
    if (!pane->BorderWindowRect(r)) {
        Rect32 f;
        pane->GetFrameRect(f);
        pane->FrameToWindowRect(f, r);
    }
    InsetRect(&r, -1, -1);
    // Window coordinates into the box's enclosure.
    auto* enclosure = dynamic_cast<CPane*>(box->GetEnclosure());
    int32_t eh = 0, ev = 0;
    // Without an enclosing pane the origin stays 0, 0 and the window coordinates are used as they
    // are.
    if (enclosure)
        enclosure->FrameToWindowPoint(0, 0, eh, ev);
    SetPlace(box, Rect32 { r.top - ev, r.left - eh, r.bottom - ev, r.right - eh });
}

// The order matters: the stored state gives the browser width, SetTextMetrics gives the strip
// heights, the strips hold the buttons, and the text panes are placed beside those buttons.
// FinishWindow completes the work.
void CEditDoc::BuildWindow()
{
    ReadWindowState();
    noterec::GeneralPrefs& state = itsNoteFile->GetGeneralPrefs();
    auto* window = new CDocWindow;
    itsPanes.window = window;
    itsWindow = window;
    window->Init(this, false);
    window->SetDragHandler(new CDragDropHandler);
    Str255 name;
    itsNoteFile->GetName(name);
    window->SetTitle(name);

    Rect windowRect { state.windowRect.top, state.windowRect.left, state.windowRect.bottom,
        state.windowRect.right };
    Rect zoomRect { state.zoomRect.top, state.zoomRect.left, state.zoomRect.bottom, state.zoomRect.right };
    // The stored rectangles are constrained before the window takes them, both the normal and the
    // zoomed one.
    ConstrainWindowRect(windowRect);
    ConstrainWindowRect(zoomRect);
    window->SetBoundsRect(windowRect);
    window->SetUserState(zoomRect);

    SetTextMetrics();
    BuildStrips();
    BuildButtons();
    BuildTextPanes();

    // Registers for the title field's notices, on which OnProviderChange relies to rename the page
    // during typing; it has to follow BuildTextPanes, where the field is made.
    DependUpon(itsPanes.title);
}

// Completes what BuildWindow began, once all panes exist: ToggleBrowser, the font resets and the
// updates work on panes from several of the build steps.
void CEditDoc::FinishWindow()
{
    // A browser shown when the file was closed slides in over the page area.
    if (browserShown) {
        // Cleared first because ToggleBrowser reverses the flag's state: the window was built with
        // the browser hidden, and the call has to start from there.
        browserShown = false;
        ToggleBrowser(true);
    }
    SetWindowSizeLimits(false);
    // The document's formats and fonts, read again now the window is whole.
    ResetFormats();
    ResetFonts(); // the ruler's units, the outline's fonts, the metrics and the default styles
    UpdatePageNumber(false);
    UpdateTitle();
    UpdateButtons();
}

void CEditDoc::ApplyRulerUnits()
{
    // The preferences' entry of the application's unit table (the first when the entry is out
    // of the table's range).
    CEditApp* app = EditApp();
    if (!gPrefFile || !app || app->GetUnitCount() <= 0 || !itsPanes.tabRuler)
        return;
    // A reference, so an index outside the table is corrected to 0 in the preferences themselves.
    // With 4 units, 3 is the last valid index.
    int16_t& units = gPrefFile->settings.rulerUnits;
    if (units < 0 || units >= app->GetUnitCount())
        units = 0;
    const CEditApp::UnitPair& unit = app->GetUnit(units);
    itsPanes.tabRuler->SetUnits(unit.first, unit.second);
}

// Builds from the back forward: the background fills the window, the page area and side panel lie
// in the background, and the header and footer lie in the page area. Needs headHeight and
// footHeight from SetTextMetrics.
void CEditDoc::BuildStrips()
{
    const short H = headHeight, F = footHeight;
    const short browserWidth = itsNoteFile->GetGeneralPrefs().browserWidth;
    CDocWindow* window = itsPanes.window;

    auto* background = new CPatternPane;
    background->InitPatternPane(window, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC);
    background->FitToEnclosureInterior(true, true);
    itsPanes.background = background;

    auto* pageArea = new CDocGroupPane;
    pageArea->InitGroupPane(background, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC);
    pageArea->FitToEnclosureInterior(true, true);
    itsPanes.pageArea = pageArea;
    // Measured after the fit, since the side panel and footer below are positioned from the page
    // area's actual edges.
    const Rect32 P = PlaceOf(pageArea);

    // Starts at the page area's right edge, overlapping it by one pixel, with the stored browser
    // width.
    auto* sidePanel = new CDocGroupPane;
    sidePanel->InitGroupPane(background, this, browserWidth, short(P.bottom - P.top), P.right - 1, P.top,
        sizFIXEDRIGHT, sizELASTIC);
    sidePanel->SetRedrawAllOnResize(true);
    itsPanes.sidePanel = sidePanel;

    // The width of 214 is provisional: BuildTextPanes lays the title out against it and then
    // stretches the strip to the scroll pane's width.
    auto* header = new CGroupPane;
    header->InitGroupPane(pageArea, this, 214, short(H - 9), 5, 5, sizELASTIC, sizFIXEDTOP);
    itsPanes.headerStrip = header;
    // The footer leaves 4 pixels above and below: with F at 33 it is 25 high and starts 29 pixels
    // above the page area's bottom.
    auto* footer = new CGroupPane;
    footer->InitGroupPane(pageArea, this, short(P.right - P.left), short(F - 8), 0, P.bottom - F + 4,
        sizELASTIC, sizFIXEDBOTTOM);
    footer->SetRedrawAllOnResize(true);
    itsPanes.footerStrip = footer;

    auto* indicator = new CSideNum;
    indicator->Init(footer, this, 6, short((F - 26) / 2));
    itsPanes.pageIndicator = indicator;

    // The border boxes are made with no size; BuildTextPanes gives them their places through
    // FitBorderBox once the panes they surround exist.
    auto* bodyBox = new CWhiteBorderBox;
    bodyBox->InitWhiteBorderBox(pageArea, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC);
    background->AddView(bodyBox, kPatternWhite);
    itsPanes.bodyBox = bodyBox;
    auto* titleBox = new CWhiteBorderBox;
    titleBox->InitWhiteBorderBox(header, this, 0, 0, 0, 0, sizELASTIC, sizFIXEDTOP);
    // Painted white for the title field, which does not fill its own background yet.
    background->AddView(titleBox, kPatternWhite);
    itsPanes.titleBox = titleBox;
    auto* searchBox = new CWhiteBorderBox;
    searchBox->InitWhiteBorderBox(footer, this, 0, 0, 0, 0, sizELASTIC, sizFIXEDTOP);
    background->AddView(searchBox, kPatternWhite);
    itsPanes.searchBox = searchBox;
}

// Fills the strips and the side panel made by BuildStrips. The page indicator must exist already,
// because the find button is placed from its right edge.
void CEditDoc::BuildButtons()
{
    const short H = headHeight, F = footHeight;
    CPatternPane* background = itsPanes.background;
    CDocGroupPane* pageArea = itsPanes.pageArea;
    CGroupPane* header = itsPanes.headerStrip;
    CGroupPane* footer = itsPanes.footerStrip;
    const Rect32 P = PlaceOf(pageArea);

    // The header strip: the pages pop-up at the left, the page buttons at the right, each where
    // its template puts it and as high as the strip.
    itsPanes.button599 = new CWindowButton;
    itsPanes.button599->InitWindowButton(kPagesPopUpButtonID, header, this);
    // Pointers to the members, so that one loop can create each button and store it in its own
    // field.
    CDocButton** pageButtons[3]
        = { &itsPanes.newPageButton, &itsPanes.deletePageButton, &itsPanes.printButton };
    const short pageButtonIDs[3] = { kNewPageButtonID, kDeletePageButtonID, kPrintButtonID };
    for (int i = 0; i < 3; ++i) {
        *pageButtons[i] = new CDocButton;
        (*pageButtons[i])->InitDocButton(pageButtonIDs[i], header, this);
    }
    for (CPane* p : { static_cast<CPane*>(itsPanes.button599), static_cast<CPane*>(itsPanes.newPageButton),
             static_cast<CPane*>(itsPanes.deletePageButton), static_cast<CPane*>(itsPanes.printButton) })
        p->FitToEnclosureInterior(false, true);
    itsPanes.newPageButton->optionCommand = kNewPageBeforeCommand;
    AcceptDrags(itsPanes.newPageButton, kNewPageFlavors, kAnyFileType);
    itsPanes.deletePageButton->optionCommand = kDeletePageNowCommand;
    AcceptDrags(itsPanes.deletePageButton, kDeletePageFlavors, kNoFileType);
    itsPanes.printButton->holdCommand = kPrintPopUpCommand;
    itsPanes.printButton->MarkContextMenu();
    AcceptDrags(itsPanes.printButton, kPrintFlavors, kNoFileType);

    // Corner buttons and size boxes: the page area's serve while the browser is hidden.
    CView* cornerEnclosures[2] = { pageArea, background };
    for (int i = 0; i < 2; ++i) {
        // Index 0 lies in the page area and index 1 in the background, both at the same corner.
        itsPanes.cornerButton[i]
            = MakeButton(kCornerButtonID, cornerEnclosures[i], this, short(P.right - 21), short(P.top + 4));
        itsPanes.cornerButton[i]->optionCommand = kHideAllCommand;
        itsPanes.sizeBox[i] = new CSizePane;
        itsPanes.sizeBox[i]->Init(cornerEnclosures[i], this, short(P.right - kSizeBoxSize),
            short(P.bottom - kSizeBoxSize), kSizeBoxSize, kSizeBoxSize);
    }
    for (CPane* p :
        { static_cast<CPane*>(itsPanes.sizeBox[1]), static_cast<CPane*>(itsPanes.cornerButton[1]) }) {
        // Taking the view out and adding it again moves it to the front. The background's pair
        // starts hidden because the window is built with the browser closed.
        background->RemoveSubview(p);
        background->AddSubview(p); // in front of the others
        p->Hide();
    }

    // The footer strip: find and browser buttons, and the divider in the page area.
    Rect32 indicator = PlaceOf(itsPanes.pageIndicator);
    itsPanes.findButton
        = MakeButton(kFindButtonID, footer, this, short(indicator.right + 8), short((F - 26) / 2));
    itsPanes.findButton->FitToEnclosureInterior(false, true);
    itsPanes.findButton->holdCommand = kFindPopUpCommand;
    itsPanes.findButton->MarkContextMenu();
    itsPanes.browserButton
        = MakeButton(kBrowserButtonID, footer, this, short(P.right - 43), short((F - 26) / 2));
    itsPanes.browserButton->FitToEnclosureInterior(false, true);
    itsPanes.browserButton->optionCommand = kSlideBrowserCommand;

    auto* divider = new CBrowserStretch;
    divider->Init(this, pageArea, this, kDividerWidth, 0, short(P.right - 7), 0, sizFIXEDRIGHT, sizELASTIC);
    divider->FitToEnclosureInterior(false, true);
    // Trims the full-height divider to the space between header and footer, and widens it by 4
    // pixels at the right, from 7 to 11.
    MoveEdges(divider, H, 0, short(-F), 4);
    itsPanes.divider = divider;
    TellDivider();

    // The side panel: page buttons at the foot, database buttons at the top right.
    CDocGroupPane* side = itsPanes.sidePanel;
    const Rect32 S = PlaceOf(side);
    const short sw = short(S.right - S.left), sh = short(S.bottom - S.top);
    // Both buttons are placed from the panel's right edge and foot, 4 pixels below the top of the
    // footer's band, level with the footer strip.
    itsPanes.button650 = MakeButton(kPreviousPageButtonID, side, this, short(sw - 73), short(sh - F + 4));
    itsPanes.button651 = MakeButton(kNextPageButtonID, side, this, short(sw - 45), short(sh - F + 4));
    for (CPane* b : { static_cast<CPane*>(itsPanes.button650), static_cast<CPane*>(itsPanes.button651) }) {
        short w = 0, h = 0;
        b->GetSize(w, h);
        // Stretches the bottom edge until the button is as high as the footer strip, F - 8. With F
        // at 33 and a button 20 high, 5 pixels are added to reach 25.
        MoveEdges(b, 0, 0, short(F - 8 - h), 0);
    }
    CDataBase* dataBases[kDataBaseButtons]
        = { itsNoteDataBase, theSearchDataBase, helpDataBase, gGlobalScrapDB, theTrashDataBase };
    for (int i = 0; i < kDataBaseButtons; ++i) {
        auto* b = new CDocDBButton;
        b->InitDBButton(kDataBaseButtonIDs[i], side, this, dataBases[i]);
        b->PlaceInEnclosure(short(sw + kDataBaseButtonPlaces[i][0]), kDataBaseButtonPlaces[i][1], false);
        AcceptDrags(b, kDataBaseFlavors, kDataBaseFileTypes);
        itsPanes.dataBaseButtons[i] = b;
    }
    // The window opens on its own note database, whose button is the first, so that one starts
    // switched on.
    itsPanes.dataBaseButtons[0]->SetToggleState(true);
}

// Runs after BuildButtons, because the search field starts where the find button ends. The body is
// made before the tab ruler and the search field, since both are initialized with it.
void CEditDoc::BuildTextPanes()
{
    const short H = headHeight, F = footHeight;
    CPatternPane* background = itsPanes.background;
    CDocGroupPane* pageArea = itsPanes.pageArea;
    PageLayout& layout = itsNoteFile->GetPageLayout();

    // The body's scroll pane and the hidden media and empty page panes share its frame.
    auto place = [&](CPane* p, bool hidden) {
        // Takes the page area's whole frame, then draws it in by the header, the footer and 6
        // pixels at each side. One rule for all these panes lets LoadPage swap them without moving
        // anything.
        p->FitToEnclosureFrame(true, true);
        MoveEdges(p, H, 6, short(-F), -6);
        if (hidden) {
            p->Hide();
            background->AddView(p, kPatternCutOut);
        }
    };
    itsPanes.bodyScrollPane
        = new CBodyScrollPane(pageArea, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC, false, true, false);
    place(itsPanes.bodyScrollPane, false);
    for (CScrollPane*& p : itsPanes.mediaScrollPanes) {
        p = new CScrollPane(pageArea, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC, false, true, false);
        place(p, true);
        p->SetScrollFlag(true);
    }
    itsPanes.emptyPagePane = new CEmptyPane;
    itsPanes.emptyPagePane->InitPane(pageArea, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC);
    place(itsPanes.emptyPagePane, true);
    // Has to follow the loop above: it sizes each media pane from its scroll pane and attaches it
    // there.
    BuildMediaPanes();
    const noterec::GeneralPrefs& state = itsNoteFile->GetGeneralPrefs();
    // Only the picture and movie panes have a stored zoom mode; SaveWindowState reads the same two
    // back.
    itsPanes.mediaPanes[0]->SetZoomMode(state.pictureZoom);
    itsPanes.mediaPanes[1]->SetZoomMode(state.movieZoom);

    // The title field in the header strip, between the pages pop-up and the page buttons.
    CGroupPane* header = itsPanes.headerStrip;
    // What the provisional strip leaves for the title: 214 - 28 - 72 for three buttons - 6 = 108
    // pixels.
    const short titleWidth = short(214 - kTitleFieldLeft - 3 * kButtonWidth - 6);
    auto* title = MakeTextPane<CHeadText>(
        header, this, titleWidth, 0, kTitleFieldLeft, 0, sizELASTIC, sizFIXEDTOP, false);
    title->Init(this);
    title->SetViewID(kTitleViewID);
    // Set right after creation, as MakeTextPane gives the field no font of its own.
    title->SetFontNumber(layout.textFont);
    title->SetFontSize(layout.textSize);
    title->SetFace(layout.textFace);
    title->FitToEnclosureInterior(false, true);
    MoveEdges(title, 3, 0, -4, 0);
    itsPanes.title = title;
    FitBorderBox(itsPanes.titleBox, title);
    short scrollWidth = 0, scrollHeight = 0, stripWidth = 0, stripHeight = 0;
    itsPanes.bodyScrollPane->GetSize(scrollWidth, scrollHeight);
    header->GetSize(stripWidth, stripHeight);
    // Brings the strip to 25 pixels less than the scroll pane's width, now that its contents are
    // in place. With a scroll pane of 400 the right edge moves by 400 - 25 - 214 = 161, and the
    // elastic title grows with it.
    MoveEdges(header, 0, 0, 0, short(scrollWidth - 25 - stripWidth));

    // The body text fills the scroll pane's interior.
    auto* body = new CBodyText(
        itsPanes.bodyScrollPane, this, 0, 0, 0, 0, sizELASTIC, sizELASTIC, 0, false, true, false);
    body->Init(this);
    body->FitToEnclosureInterior(true, true);
    MoveEdges(body, 2, 2, -2, -2);
    body->SetViewID(kBodyViewID);
    body->SetFontNumber(1);
    body->SetFontSize(9);
    // The border goes around the scroll pane, not the text inside it, so scroll bars and ruler lie
    // within the box.
    FitBorderBox(itsPanes.bodyBox, itsPanes.bodyScrollPane);
    itsPanes.bodyScrollPane->AttachPanorama(body);
    body->SetEngineOption31(state.textOption != 0);
    itsPanes.body = body;
    // From here on LoadPage does real work; while itsBody is null it returns at once. The same
    // pane also serves for printing and as the first focus.
    itsBody = body;
    itsPrintPane = body;
    itsTargetView = body;

    // The tab ruler at the top of the body's scroll pane, which makes room for it.
    auto* ruler = new CTabRuler;
    ruler->Init(itsPanes.bodyScrollPane, this, body);
    body->InstallMeasureHooks(); // the body lays its tabs out at the ruler's stops
    itsPanes.bodyScrollPane->SetRuler(ruler);
    itsPanes.bodyScrollPane->ShowRuler(rulerShown);
    background->AddView(ruler, kPatternCutOut);
    itsPanes.tabRuler = ruler;

    // The search field in the footer strip, after the find button.
    CGroupPane* footer = itsPanes.footerStrip;
    auto* search = MakeTextPane<CSearchText>(footer, this, 0, 0, 0, 0, sizELASTIC, sizFIXEDTOP, false);
    search->SetFontNumber(layout.textFont);
    search->SetFontSize(layout.textSize);
    search->SetFace(layout.textFace);
    search->FitToEnclosureInterior(true, false);
    search->PlaceInEnclosure(0, short((F - 24) / 2), false);
    Rect32 find = PlaceOf(itsPanes.findButton);
    // The field runs from 4 pixels after the find button to 50 before the footer's right end,
    // clear of the browser button, which is placed 43 from that end.
    MoveEdges(search, 0, short(find.right + 4), 0, -50);
    search->FitToEnclosureInterior(false, true);
    MoveEdges(search, 2, 0, -3, 0);
    FitBorderBox(itsPanes.searchBox, search);
    search->Init(body);
    itsPanes.search = search;
}

// ---- Keeping the window in step ----

void CEditDoc::UpdateButtons()
{
    // Expects a finished window: past this test the buttons, body, title and tab ruler are used
    // without checks. LoadPage must have run for the current page, because textShown decides
    // whether the body can be edited.
    if (!itsPanes.window)
        return;
    bool inTrash = shownDataBase && shownDataBase->IsTrash();
    bool inSearch = shownDataBase && shownDataBase->IsSearchResults();
    // Adding needs an unlocked topic outside the trash and the search results. Deleting, below, is
    // refused in the trash but allowed in search results.
    bool canAdd = curTopic && !curTopic->GetLocked() && !inTrash && !inSearch;
    itsPanes.newPageButton->SetOptionFlag(canAdd);
    bool canDelete = curPage && !curPage->GetLocked() && !inTrash;
    itsPanes.deletePageButton->SetOptionFlag(canDelete);

    if (curPage && !curPage->IsReadOnly() && textShown)
        itsPanes.body->SetEditable(true, true, true);
    else
        itsPanes.body->SetEditable(false, curPage != nullptr, false);
    // The title depends on write protection, while the body depends on IsReadOnly, so a page whose
    // text is read-only may still be renamed.
    if (curPage && !curPage->IsWriteProtected()) {
        itsPanes.title->SetEditable(true, true, false);
    } else {
        itsPanes.title->SetEditable(false, false, false);
        // A title that can no longer be edited must not keep the focus. The body takes it, or the
        // document when there is no page; a window that is not active only remembers the new
        // target.
        if (itsTargetView == itsPanes.title) {
            CBureaucrat* target = curPage ? static_cast<CBureaucrat*>(itsPanes.body) : this;
            itsTargetView = target;
            if (itsWindow && itsWindow->IsReallyActive())
                target->BecomeTarget(true);
        }
    }
    itsPanes.tabRuler->SetDimmed(!curPage || curPage->IsReadOnly());
}

// Counts the current topic's pages, leaving out nested topics and empty entries: in a topic
// holding page, topic, page, the last is shown as 2 of 2. The page stays 0 when none is current,
// and both numbers are 0 without a topic.
void CEditDoc::UpdatePageNumber(bool redraw)
{
    if (!itsPanes.pageIndicator)
        return;
    short page = 0, count = 0;
    if (curTopic)
        for (int16_t i = 1; i <= curTopic->GetNumEntries(); ++i) {
            CDBEntry* e = curTopic->GetEntry(i);
            if (!e || e->IsTopic())
                continue;
            ++count;
            if (e == curPage)
                page = count;
        }
    itsPanes.pageIndicator->SetPageNumbers(page, count, redraw);
}

void CEditDoc::UpdateTitle()
{
    if (!itsPanes.window)
        return;
    // Both start as empty strings, so a missing topic or database clears its part of the title
    // instead of keeping the old name.
    Str255 topic {}, database {};
    if (curTopic)
        curTopic->GetName(topic);
    if (shownDataBase)
        shownDataBase->GetName(database);
    itsPanes.window->SetTitles(topic, database);
}

// Only flips the flag and the display; the choice reaches the note file's record when
// SaveWindowState runs.
void CEditDoc::ToggleRuler()
{
    rulerShown = !rulerShown;
    itsPanes.bodyScrollPane->ShowRuler(rulerShown);
}

// Writes the state back into the record that ReadWindowState and BuildWindow take it from. A
// window that is missing or not visible leaves the stored values as they were.
void CEditDoc::SaveWindowState()
{
    if (!itsWindow || !FW_CHECK(itsWindow->IsVisible(), "CEditDocWindow"))
        return;
    noterec::GeneralPrefs& state = itsNoteFile->GetGeneralPrefs();
    Rect interior = itsPanes.window->GetGlobalInterior();
    const Rect& user = itsPanes.window->GetUserState();
    state.windowRect = noterec::Rect16 { interior.top, interior.left, interior.bottom, interior.right };
    state.zoomRect = noterec::Rect16 { user.top, user.left, user.bottom, user.right };
    short w = 0, h = 0;
    // The width is measured from the panel itself, so it is the width in use now and not the one
    // read when the window was built.
    itsPanes.sidePanel->GetSize(w, h);
    state.browserWidth = w;
    state.browserShown = browserShown ? 1 : 0;
    state.rulerShown = rulerShown ? 1 : 0;
    state.textOption = itsPanes.body->IsEngineOption31() ? 1 : 0;
    // Both panes must exist before either zoom mode is stored; otherwise the two earlier values
    // remain.
    if (itsPanes.mediaPanes[0] && itsPanes.mediaPanes[1]) {
        state.pictureZoom = itsPanes.mediaPanes[0]->GetZoomMode();
        state.movieZoom = itsPanes.mediaPanes[1]->GetZoomMode();
    }
}
