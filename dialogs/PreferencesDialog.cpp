/*
 * Runs the preferences dialog on a work copy of a page layout, the document's or, without a
 * document, the default one. Init fills the controls from work. Commands and notices then change
 * work, ReadItems collects the check boxes, scope and format choices into it, and FinishDialog
 * copies it back when the dialog is accepted. Two things act sooner: a background choice is
 * applied at once and undone on cancel, and the page default button writes to the default layout
 * directly. The margins live in three places, the fields, work and the margins pane, which
 * ReadMarginFields, ShowMarginFields and the drag notice keep in step.
 */
#include "dialogs/PreferencesDialog.h"

#include "dialogs/DialogNotices.h"
#include "dialogs/FormatMenus.h"
#include "dialogs/PageMarginsPane.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Str255Utils.h"
#include "platform/events/carbon_events.h"
#include "platform/fonts/fonts.h"
#include "platform/resources/resources.h"
#include "platform/text/intl.h"
#include "views/Buttons.h"
#include "views/Dialog.h"
#include "views/DialogLibrary.h"
#include "views/GeneralText.h"
#include "views/PDialogText.h"
#include "views/PMPDialog.h"
#include "views/PPopupPane.h"
#include "views/Printer.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

// Item that accepts the dialog; FinishDialog and RunPreferencesDialog treat item 4 in the same
// way.
constexpr long kOK = 100;
constexpr short kStrings = 600;
constexpr short kMakeDefaultTitle = 45;
constexpr short kUseDefaultTitle = 46;
// The index is the page number: 0 to 2 are the pages, 3 to 5 the sub-pages shown within page 2.
// ShowPage depends on this order.
constexpr short kPageButtons[6] = { 5, 6, 7, 39, 40, 41 };

const margins::Unit kBuiltInUnits[] = { { 1, 1 }, { 72, 1 }, { 7200, 254 } };
const char* const kBuiltInUnitNames[] = { "points", "inches", "cm" };

// Check boxes of the layout: command, field.
struct LayoutBox {
    // FillItems and ReadItems both walk this table, so a new row is shown and read back without
    // further code.
    long command;
    uint8_t PageLayout::*field;
};
const LayoutBox kLayoutBoxes[] = {
    { 5027, &PageLayout::marginsFlag },
    { 5028, &PageLayout::printTitle },
    { 5029, &PageLayout::titleInHeader },
    { 5032, &PageLayout::printPageNumbers },
    { 5040, &PageLayout::printSelectionOnly },
};
struct SettingsBox {
    // Unlike the layout boxes, these go from the controls to the settings only in FinishDialog, so
    // cancelling leaves them alone.
    long command;
    uint8_t prefrecords::Settings::*field;
};
const SettingsBox kSettingsBoxes[] = {
    { 5021, &prefrecords::Settings::saveOnSuspend },
    { 5022, &prefrecords::Settings::smartCutAndPaste },
    { 5023, &prefrecords::Settings::escapeCloses },
    { 5024, &prefrecords::Settings::fontMenuListsFonts },
    { 5025, &prefrecords::Settings::plainZoom },
    { 5026, &prefrecords::Settings::paletteFloatsOverAll },
    { 5045, &prefrecords::Settings::liveScrolling },
};

// Height of one line in a font: with ascent 12, descent 3 and leading 1 it is 16 with leading and
// 15 without.
short LineHeight(short font, short size, short face, bool leading)
{
    qb::fonts::TextStyle style;
    style.font = font;
    style.size = size;
    style.face = Style(face);
    FontInfo info = qb::fonts::GetFontInfo(style);
    return short(info.ascent + info.descent + (leading ? info.leading : 0));
}

// The font rows: text, browser, header and page numbers (the header's face is its style pop-up's).
struct FontRow {
    // HandleCommand uses the two commands to find the row whose pop-up was used, and the two items
    // to find the pop-ups themselves.
    long fontItem, sizeItem, fontCommand, sizeCommand;
    int16_t PageLayout::*font;
    int16_t PageLayout::*size;
    uint8_t PageLayout::*face; // null: set by the header style
};
const FontRow kFontRows[] = {
    { 25, 26, 5041, 5042, &PageLayout::textFont, &PageLayout::textSize, &PageLayout::textFace },
    { 27, 28, 5043, 5044, &PageLayout::browserFont, &PageLayout::browserSize, &PageLayout::browserFace },
    { 60, 61, 5030, 5031, &PageLayout::headerFont, &PageLayout::headerSize, nullptr },
    { 67, 68, 5034, 5035, &PageLayout::pageNumberFont, &PageLayout::pageNumberSize,
        &PageLayout::pageNumberFace },
};
constexpr short kHeaderStylePopupItem = 62;
constexpr short kPatternMenuID = 1600, kUnitsMenuID = 3000;
// Face commands run from 30 for plain to 37. Commands from 31 up stand for style bits, bit number
// command - 31, so 32 is bit 1, value 2.
enum : long { cmdHeaderStyleChosen = 5062, cmdPlainFace = 30, cmdLastFace = 37 };

constexpr short kHeadFormatMenuID = 1500, kBodyFormatMenuID = 1501;
// Number of items a menu must already have before SetUpFormatPopups fills it; the count is passed
// on to FillDefaultFormatMenu.
constexpr short kHeadKeptItems = 2, kBodyKeptItems = 3;
enum : long { cmdHeadFormatChosen = 5098, cmdBodyFormatChosen = 5097 };

// A format without a name still adds an empty string, so positions in the result stay equal to
// format indexes.
std::vector<std::string> FormatNames(FormatList list)
{
    std::vector<std::string> names;
    for (int16_t i = 0; i < FormatCount(list); ++i) {
        StringHandle name = FormatAt(list, i)->name;
        // Names are Pascal strings: the first byte is the length and the text starts after it.
        names.push_back(name && *name ? std::string(reinterpret_cast<const char*>(*name) + 1, (*name)[0])
                                      : std::string());
    }
    return names;
}

} // namespace

PageFormatRects PageFormatOf(CPrinter& printer)
{
    PageFormatRects rects;
    printer.GetPageRects(&rects.paper, &rects.page, nullptr, nullptr);
    // Kept as a percentage, which Init divides by 100 again: a scale of 0.5 is stored as 50.
    rects.scalePercent = printer.GetScale() * 100;
    return rects;
}

CDlogPref::~CDlogPref() = default;

// Prepares the work copy first, then builds the views, then fills them. The steps build on each
// other: the margins pane needs the paper size, the format pop-ups need their menus before items
// are selected, and ShowPage reads controls that FillItems must have set.
void CDlogPref::Init(CBureaucrat* supervisor, const PreferencesTarget& t, short firstPage)
{
    target = t;
    FW_CHECK(target.settings && target.defaults, "CDlogPref");
    edited = target.document ? target.document : target.defaults;
    work = *edited;
    // Without a document there is no paper to show. A null pageFormat turns off the margin
    // handling and page 2 throughout the class.
    if (!target.document)
        target.pageFormat = nullptr;
    // Remembered because background choices take effect while the dialog is open; FinishDialog
    // goes back to this on cancel.
    backgroundAtOpening = target.settings->backgroundPattern;
    units = target.settings->rulerUnits;
    if (target.units.empty())
        target.units.assign(std::begin(kBuiltInUnits), std::end(kBuiltInUnits));
    // A saved index may not fit the list of units. Falling back to 0 keeps the lookup in Unit()
    // within range.
    if (units < 0 || size_t(units) >= target.units.size())
        units = 0;

    // Must come before the views are built, because the cast below expects the pane with the
    // margins item to be a CPageMarginsPane.
    CPageMarginsPane::Install();
    InitMultiPage(kPreferencesDialogID, kPreferencesPages, supervisor);
    auto* dialog = dynamic_cast<CDialog*>(GetWindow());
    marginsPane = dynamic_cast<CPageMarginsPane*>(FindViewByID(kMarginsPaneItem));
    FW_CHECK(dialog && marginsPane, "CDlogPref");

    if (target.pageFormat) {
        const PageFormatRects& f = *target.pageFormat;
        // Page rectangles are turned into paper size by the print scale: a width of 612 at 50
        // percent becomes 306. Fractions are cut off.
        double s = f.scalePercent / 100;
        paperWidth = short((f.paper.right - f.paper.left) * s);
        paperHeight = short((f.paper.bottom - f.paper.top) * s);
        marginsPane->SetLayout(&work, target.bodyWidth);
        // The sizes are read back after fitting, since the pane replaces a paper of 0 or less with
        // the default page. Margin limits have to use the size that is drawn.
        paneScale = marginsPane->FitPaper(paperWidth, paperHeight);
        paperWidth = marginsPane->GetPaperWidth();
        paperHeight = marginsPane->GetPaperHeight();
        // Makes OnProviderChange hear of typing in the four fields and of a field losing the
        // focus.
        for (int i = 0; i < 4; ++i)
            if (CPDialogText* field = MarginField(i))
                DependUpon(field);
        DependUpon(marginsPane);
        ShowUnitLabel();
    } else if (dialog) {
        // Page 2 holds the sub-pages that need a page format, so its button is off without one.
        dialog->SetItemActive(cmdPreferencesPage0 + 2, false);
    }
    if (CButton* button = dialog ? dialog->FindItemByID(cmdPageDefault) : nullptr) {
        if (!target.document)
            button->Hide();
        // Wide enough for either title.
        Str255 make, use;
        GetIndString(make, kStrings, kMakeDefaultTitle);
        GetIndString(use, kStrings, kUseDefaultTitle);
        // The length bytes decide which title is longer. The button is sized with that one and
        // then given the title for the state without the option key.
        button->SetTitle(use[0] > make[0] ? use : make);
        button->SizeToFit(true);
        button->SetTitle(make);
    }

    // The page buttons and the sub-page buttons are groups of their own, apart from the scope.
    for (short i = 0; i < 6; ++i)
        if (auto* radio = dynamic_cast<CRadioControl*>(FindViewByID(kPageButtons[i])))
            radio->SetGroupID(i < 3 ? 2 : 3);

    // Font rows: the font popups list the fonts, the size popups the size menu.
    for (const FontRow& row : kFontRows) {
        if (auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(row.fontItem)))
            popup->UseFontMenu();
        auto* size = dynamic_cast<CPPopupPane*>(FindViewByID(row.sizeItem));
        // Where the application has no such menu, the pop-up keeps what its resource gave it.
        if (size && gMenuBar && gMenuBar->GetMenuRef(kSizeMenuID))
            size->UseAppMenu(kSizeMenuID);
    }
    // The background and unit pop-ups: the application's menus of patterns and units.
    for (auto [item, menuID] :
        { std::pair { kBackgroundPopupItem, kPatternMenuID }, std::pair { kUnitsPopupItem, kUnitsMenuID } })
        if (auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(item));
            popup && gMenuBar && gMenuBar->GetMenuRef(menuID))
            popup->UseAppMenu(menuID);
    ShowBackgroundChoice();
    // Menu items count from 1 and units from 0, so unit 2 is item 3.
    if (auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(kUnitsPopupItem)); popup && popup->GetMenu())
        popup->SelectItem(short(units + 1));
    // The header style pop-up: the style menu, its commands applied to the header face.
    auto* headerStyle = dynamic_cast<CPPopupPane*>(FindViewByID(kHeaderStylePopupItem));
    if (headerStyle && gMenuBar && gMenuBar->GetMenuRef(kStyleMenuID)) {
        headerStyle->UseAppMenu(kStyleMenuID);
        headerStyle->SetShowMarks(false); // the marks are the face's, not the last choice
    }

    SetUpFormatPopups();

    // A start on a sub-page, such as 4, becomes page 2 with sub-page 4 remembered for ShowPage.
    if (firstPage >= 3 && firstPage <= 5) {
        subPage = firstPage;
        firstPage = 2;
    }
    // Numbers out of range, and page 2 without a page format, open the first page instead.
    if (firstPage < 0 || firstPage > 2 || (firstPage == 2 && !target.pageFormat))
        firstPage = 0;
    // Must run before ShowPage, whose button update can call ReadItems. Controls not yet filled
    // would then overwrite the values in work.
    FillItems();
    ShowPage(firstPage);
}

margins::Unit CDlogPref::Unit() const { return target.units[size_t(units)]; }

CPDialogText* CDlogPref::MarginField(int index)
{
    return dynamic_cast<CPDialogText*>(FindViewByID(kLeftMarginItem + index));
}

// Index order is left, top, right, bottom, the order of the field items and of the mask bits.
// Opposite edges are two apart, which ReadMarginFields relies on.
short* CDlogPref::MarginOf(int index)
{
    switch (index) {
    case 0:
        return &work.leftMargin;
    case 1:
        return &work.topMargin;
    case 2:
        return &work.rightMargin;
    default:
        return &work.bottomMargin;
    }
}

void CDlogPref::ShowUnitLabel()
{
    CPDialogText* label = dynamic_cast<CPDialogText*>(FindViewByID(kUnitLabelItem));
    if (!label)
        return;
    // The names fit only a list as long as the built-in one. With another count the label reads
    // "[]", as no name is known for the unit.
    std::string name
        = size_t(units) < std::size(kBuiltInUnitNames) && target.units.size() == std::size(kBuiltInUnits)
        ? kBuiltInUnitNames[units]
        : std::string();
    std::string text = "[" + name + "]";
    Str255 s;
    TerminatedToStr255(s, text.c_str());
    label->SetTextFromStr255(s);
}

// Takes 0 to 2 for a page and 3 to 5 for a sub-page of page 2. The sub-page is remembered, so
// coming back to page 2 shows the one last used.
void CDlogPref::ShowPage(short newPage)
{
    auto* dialog = dynamic_cast<CPMPDialog*>(GetWindow());
    if (!dialog)
        return;
    if (newPage >= 3) {
        subPage = newPage;
        newPage = 2;
    }
    // Everything is hidden first, because page 2 is shown together with a sub-page and either may
    // be left over from before.
    for (short p = 0; p < kPreferencesPages; ++p)
        dialog->HidePage(p);
    page = newPage;
    dialog->ShowPage(page);
    if (page == 2)
        dialog->ShowPage(subPage);
    // On page 2 with sub-page 4 the buttons at index 2 and 4 are on. On the other pages no
    // sub-page button is.
    for (short i = 0; i < 6; ++i)
        if (auto* button = dynamic_cast<CButton*>(FindViewByID(kPageButtons[i])))
            button->SetValue(i < 3 ? i == page : (page == 2 && i == subPage));
    UpdateDefaultButton();
}

// Works out the smallest margins from the printer's page rectangles and the header and footer line
// heights. The result depends on fonts and options in work, so it has to be run again after those
// change and before margins are clamped.
void CDlogPref::ComputeMinimum()
{
    if (!target.pageFormat)
        return;
    short header = LineHeight(work.headerFont, work.headerSize, work.headerFace, true);
    short footer = LineHeight(work.pageNumberFont, work.pageNumberSize, normal, false);
    minimum = margins::LimitMinimumMargins(
        margins::ComputeMinimumMargins(target.pageFormat->paper, target.pageFormat->page, work, header,
            footer, target.pageFormat->scalePercent, false),
        paperWidth, paperHeight, paneScale);
    marginsPane->SetMinimumMargins(minimum);
}

// Fills the head and body format menus with the global names followed by the document's, if there
// is one. The number of global names is kept because converting between menu items and format
// indexes needs it.
void CDlogPref::SetUpFormatPopups()
{
    const std::vector<std::string> global = FormatNames(target.globalFormats);
    const std::vector<std::string> document = FormatNames(target.documentFormats);
    const bool withDocument = target.document != nullptr;
    globalFormatCount = short(global.size());
    for (auto [item, menuID, keep] : { std::tuple { kHeadFormatPopupItem, kHeadFormatMenuID, kHeadKeptItems },
             std::tuple { kBodyFormatPopupItem, kBodyFormatMenuID, kBodyKeptItems } }) {
        MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(menuID) : nullptr;
        auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(item));
        // A missing menu or pop-up, or a menu without the items that must be kept, skips this
        // pop-up only.
        if (!menu || !popup || CountMenuItems(menu) < UInt16(keep))
            continue;
        formatCount = FillDefaultFormatMenu(menu, keep, global, withDocument ? &document : nullptr);
        popup->UseAppMenu(menuID);
    }
}

// Shows all of work and the settings in the controls. It also runs after a revert or a header
// style change, so it has to be repeatable at any time while the dialog is open.
void CDlogPref::FillItems()
{
    auto* dialog = dynamic_cast<CDialog*>(GetWindow());
    for (const FontRow& row : kFontRows) {
        // The header row has no face field of its own and shows the header style's face instead.
        if (auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(row.fontItem)))
            popup->SelectFont(work.*row.font, row.face ? work.*row.face : work.headerFace);
        ShowSizeOnPopup(dynamic_cast<CPPopupPane*>(FindViewByID(row.sizeItem)), work.*row.size);
    }
    // The pop-ups hold usable items only if the format menus were filled.
    if (formatCount > 0) {
        if (auto* head = dynamic_cast<CPPopupPane*>(FindViewByID(kHeadFormatPopupItem)))
            head->SelectItem(DefaultFormatItem(work.headFormat, globalFormatCount, formatCount));
        if (auto* body = dynamic_cast<CPPopupPane*>(FindViewByID(kBodyFormatPopupItem)))
            body->SelectItem(DefaultFormatItem(work.bodyFormat, globalFormatCount, formatCount));
    }
    for (const SettingsBox& box : kSettingsBoxes)
        if (CButton* b = dialog->FindItemByID(box.command))
            b->SetValue(target.settings->*box.field ? 1 : 0);
    if (CButton* always = dialog->FindItemByID(5020)) {
        always->SetValue(1);
        dialog->SetItemActive(5020, false);
    }
    if (target.pageFormat) {
        // The minimum comes first because ReadMarginFields clamps against it.
        ComputeMinimum();
        marginsPane->SetMargins(
            margins::PageArea({ work.leftMargin, work.topMargin, work.rightMargin, work.bottomMargin },
                paperWidth, paperHeight));
        // Mask 15 means all four fields. The first call writes the stored margins, reading them
        // back clamps them to the minimum and the paper, and the second call shows what came out.
        ShowMarginFields(15);
        ReadMarginFields(15);
        ShowMarginFields(15);
    }
    for (const LayoutBox& box : kLayoutBoxes)
        if (CButton* b = dialog->FindItemByID(box.command))
            b->SetValue(work.*box.field ? 1 : 0);
    // This box is the inverse of its field: it is on when page numbers are not in the footer.
    // ReadItems turns it round in the same way.
    if (CButton* b = dialog->FindItemByID(5033))
        b->SetValue(work.pageNumbersInFooter ? 0 : 1);
    // The four scope buttons have consecutive commands, so scope 2 belongs to 5038.
    for (long scope = 0; scope < 4; ++scope)
        if (CButton* b = dialog->FindItemByID(5036 + scope))
            b->SetValue(work.printScope == scope);
    ShowHeaderStyle();
    UpdateDefaultButton();
}

// Marks the pop-up's items from the bits of headerFace, since several styles can be on together
// and a pop-up's usual single mark could not show that.
void CDlogPref::ShowHeaderStyle()
{
    auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(kHeaderStylePopupItem));
    MenuRef menu = popup ? popup->GetMenu() : nullptr;
    if (!menu || !gMenuBar)
        return;
    for (short item = 1, n = short(CountMenuItems(menu)); item <= n; ++item) {
        const long face = gMenuBar->CommandForItem(kStyleMenuID, item);
        if (face < cmdPlainFace || face > cmdLastFace)
            continue;
        // Plain is marked only when no bit is set. A face of 3 marks commands 31 and 32, for bits
        // 0 and 1.
        const bool on
            = face == cmdPlainFace ? work.headerFace == 0 : (work.headerFace & (1 << (face - 31))) != 0;
        SetItemMark(menu, item, on ? checkMark : noMark);
    }
}

// Collects into work what has no immediate handler: formats, layout boxes and print scope. Fonts,
// sizes and margins are stored as they change and are not read here. It must run before work is
// compared, copied or drawn from.
void CDlogPref::ReadItems()
{
    auto* dialog = dynamic_cast<CDialog*>(GetWindow());
    if (formatCount > 0) {
        if (auto* head = dynamic_cast<CPPopupPane*>(FindViewByID(kHeadFormatPopupItem)))
            work.headFormat
                = DefaultFormatIndex(head->GetCurrentItem(), globalFormatCount, formatCount, false);
        if (auto* body = dynamic_cast<CPPopupPane*>(FindViewByID(kBodyFormatPopupItem)))
            work.bodyFormat
                = DefaultFormatIndex(body->GetCurrentItem(), globalFormatCount, formatCount, true);
    }
    for (const LayoutBox& box : kLayoutBoxes)
        if (CButton* b = dialog->FindItemByID(box.command))
            work.*box.field = uint8_t(b->GetValue() ? 1 : 0);
    if (CButton* b = dialog->FindItemByID(5033))
        work.pageNumbersInFooter = uint8_t(b->GetValue() ? 0 : 1);
    // If none of the buttons is on, the earlier scope stays.
    for (long scope = 0; scope < 4; ++scope)
        if (CButton* b = dialog->FindItemByID(5036 + scope); b && b->GetValue())
            work.printScope = int16_t(scope);
}

// Writes the margins chosen by the mask into their fields in the current unit. Bit i stands for
// margin i, so 5 means left and right.
void CDlogPref::ShowMarginFields(uint8_t mask)
{
    char separator = qb::text::DecimalSeparator();
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i)))
            continue;
        CPDialogText* field = MarginField(i);
        if (!field)
            continue;
        std::string text = margins::FormatMargin(*MarginOf(i), Unit(), separator);
        Str255 s;
        TerminatedToStr255(s, text.c_str());
        field->SetTextFromStr255(s);
        // A field being edited gets its new text selected, so the next key replaces it.
        if (gTarget == field)
            field->SelectAll(true);
    }
}

// Parses the chosen fields, clamps the values and stores them in work and the pane. Returns true
// when some text no longer matches its stored margin, because it did not parse or was clamped;
// OnProviderChange uses this to decide whether to rewrite the field later.
bool CDlogPref::ReadMarginFields(uint8_t mask)
{
    char separator = qb::text::DecimalSeparator();
    bool differs = false;
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i)))
            continue;
        CPDialogText* field = MarginField(i);
        if (!field)
            continue;
        Str255 s;
        field->GetTextString(s);
        long value = 0;
        if (!margins::ParseMargin(
                std::string(reinterpret_cast<const char*>(s + 1), s[0]), Unit(), separator, value)) {
            differs = true; // the last good value stays
            continue;
        }
        bool horizontal = i == 0 || i == 2;
        short paper = horizontal ? paperWidth : paperHeight;
        // Left (0) pairs with right (2), and top (1) with bottom (3). The opposite margin is taken
        // from work, so a field read earlier in this loop already counts with its new value.
        short opposite = *MarginOf((i + 2) % 4);
        short least = i == 0 ? minimum.left : i == 1 ? minimum.top : i == 2 ? minimum.right : minimum.bottom;
        short clamped = margins::ClampMargin(value, least, paper, opposite, paneScale);
        differs = differs || clamped != value;
        *MarginOf(i) = clamped;
    }
    // The fields can exist without a page format, but then the pane was given no paper and is left
    // alone.
    if (target.pageFormat)
        marginsPane->SetMargins(
            margins::PageArea({ work.leftMargin, work.topMargin, work.rightMargin, work.bottomMargin },
                paperWidth, paperHeight));
    return differs;
}

// Copies one page's share of a layout. The group is the page or sub-page number; 0 and 2 have no
// group and fail the check, so callers pass the sub-page in place of page 2.
void CDlogPref::CopyGroup(PageLayout& to, const PageLayout& from, short group)
{
    switch (group) {
    case 1:
        to.CopyTextSettings(from);
        break;
    case 3:
        to.CopyPageSettings(from);
        break;
    case 4:
        to.CopyMarginSettings(from);
        break;
    case 5:
        to.CopyTailSettings(from);
        break;
    default:
        FW_CHECK(0, "0");
    }
}

// Tells whether taking over the defaults for the current page would change anything. It copies
// that group of the defaults onto a copy of work and compares the two, so differences on other
// pages don't count. ReadItems brings work up to date as a side effect.
bool CDlogPref::PageEqualsDefault()
{
    short group = page == 2 ? subPage : page;
    // These have no settings group and count as equal, which keeps CopyGroup from being called for
    // them.
    if (group == 0 || group == 2)
        return true;
    ReadItems();
    PageLayout copy = work;
    CopyGroup(copy, *target.defaults, group);
    return copy.Equals(work);
}

// Writes to the default layout at once; cancelling the dialog later does not take this back.
void CDlogPref::MakePageDefault()
{
    ReadItems();
    CopyGroup(*target.defaults, work, page == 2 ? subPage : page);
}

// Changes only work, so the document gets the default values when the dialog is accepted.
// FillItems then shows them and clamps the margins again.
void CDlogPref::RevertPageToDefault()
{
    ReadItems();
    CopyGroup(work, *target.defaults, page == 2 ? subPage : page);
    FillItems();
}

void CDlogPref::UpdateDefaultButton()
{
    auto* dialog = dynamic_cast<CDialog*>(GetWindow());
    if (!dialog || !target.document)
        return;
    // The button works only where the page has settings that differ from the defaults. Without a
    // document it is hidden and needs no update.
    bool hasGroup = page == 1 || page == 2;
    dialog->SetItemActive(cmdPageDefault, hasGroup && !PageEqualsDefault());
}

void CDlogPref::SetOptionHeld(bool held)
{
    // The key counts only where the button has a use: with a document and off page 0.
    held = held && target.document && page != 0;
    // This is called at every idle, so the title is set only when the state changes.
    if (held == optionHeld)
        return;
    optionHeld = held;
    auto* dialog = dynamic_cast<CDialog*>(GetWindow());
    if (CButton* button = dialog ? dialog->FindItemByID(cmdPageDefault) : nullptr) {
        Str255 title;
        GetIndString(title, kStrings, optionHeld ? kUseDefaultTitle : kMakeDefaultTitle);
        button->SetTitle(title);
    }
}

// Commands that choose a page, a face or a font row are handled and return early. Those that leave
// the switch by break end with an update of the default button, and unknown ones go to the base
// class.
void CDlogPref::HandleCommand(long command)
{
    if (command >= cmdPreferencesPage0 && command <= cmdPreferencesPage0 + 2) {
        ShowPage(short(command - cmdPreferencesPage0));
        return;
    }
    if (command >= cmdPreferencesSubPage3 && command <= cmdPreferencesSubPage3 + 2) {
        // Header, footer or font choices may have changed the smallest margins. They are worked
        // out again and the margins clamped to them before this sub-page appears.
        if (command == cmdPreferencesSubPage3) {
            ReadItems();
            ComputeMinimum();
            ReadMarginFields(15);
            ShowMarginFields(15);
        }
        ShowPage(short(3 + command - cmdPreferencesSubPage3));
        return;
    }
    if (command >= cmdPlainFace && command <= cmdLastFace) {
        // The header's face: plain, or a style bit toggled.
        work.headerFace
            = command == cmdPlainFace ? uint8_t(0) : uint8_t(work.headerFace ^ (1 << (command - 31)));
        // The marks in the style menu, the header font's pop-up and the smallest margins all
        // depend on the face.
        FillItems();
        return;
    }
    for (const FontRow& row : kFontRows) {
        if (command == row.fontCommand) {
            if (auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(row.fontItem))) {
                // Stored here because ReadItems does not look at the font pop-ups.
                work.*row.font = popup->GetFontFamily();
                if (row.face)
                    work.*row.face = uint8_t(popup->GetFontStyle());
            }
            UpdateDefaultButton();
            return;
        }
        if (command == row.sizeCommand) {
            ChangeRowSize(row.sizeItem, work.*row.size);
            UpdateDefaultButton();
            return;
        }
    }
    switch (command) {
    case cmdShowTextWidth:
        // The pane draws from work, so the check box has to be stored before the redraw.
        ReadItems();
        marginsPane->InvalidateFrame();
        break;
    case cmdPrintTitle:
    case cmdPrintPageNumbers:
    case cmdHeadFormatChosen:
    case cmdBodyFormatChosen:
        ReadItems();
        break;
    case cmdHeaderStyleChosen: {
        auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(kHeaderStylePopupItem));
        const long face
            = popup && gMenuBar ? gMenuBar->CommandForItem(kStyleMenuID, popup->GetCurrentItem()) : 0;
        // The chosen item is passed on as its face command, which takes the branch above. That
        // range leaves out this command, so the call goes one level deep.
        if (face >= cmdPlainFace && face <= cmdLastFace)
            HandleCommand(face);
        return;
    }
    case cmdPageDefault:
        // The same button does both jobs; optionHeld also decides which title it shows, so action
        // and title agree.
        if (optionHeld)
            RevertPageToDefault();
        else
            MakePageDefault();
        break;
    default:
        if (command == cmdBackgroundChosen || command == cmdUnitsChosen) {
            auto* popup = dynamic_cast<CPPopupPane*>(
                FindViewByID(command == cmdBackgroundChosen ? kBackgroundPopupItem : kUnitsPopupItem));
            // With no pop-up, item 1 gives index 0, the first choice.
            short item = popup ? popup->GetCurrentItem() : 1;
            // The picture entry sits in the pattern menu and is told apart by its command, as its
            // position says nothing about a pattern.
            const bool picture = command == cmdBackgroundChosen && popup && popup->GetMenu() && gMenuBar
                && gMenuBar->CommandForItem(kPatternMenuID, item) == cmdChooseBackgroundPicture;
            if (picture)
                ChooseBackgroundPicture();
            else if (command == cmdBackgroundChosen)
                ChooseBackground(short(item - 1));
            else
                ChooseUnits(short(item - 1));
            break;
        }
        CPDLOGDirector::HandleCommand(command);
        return;
    }
    UpdateDefaultButton();
}

void CDlogPref::ChooseBackground(short pattern)
{
    // The application compares with the pattern it shows now: it changes it itself.
    if (target.applyBackground)
        target.applyBackground(pattern);
    // Stored at once, as the application already shows it; FinishDialog restores the opening
    // pattern on cancel.
    target.settings->backgroundPattern = pattern;
    pictureChosen = false;
    ShowBackgroundChoice();
}

void CDlogPref::ChooseBackgroundPicture()
{
    FSSpec file {};
    // The pop-up already shows the picture item at this point, so without a chosen file it has to
    // be set back to the background in use.
    if (!target.applyPicture || !ChoosePictureFile(target.picture, file)) {
        ShowBackgroundChoice();
        return;
    }
    target.applyPicture(file);
    pictureChosen = true;
    ShowBackgroundChoice();
}

void CDlogPref::ShowBackgroundChoice()
{
    auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(kBackgroundPopupItem));
    if (!popup || !popup->GetMenu())
        return;
    const short pictureItem = popup->ItemForCommand(cmdChooseBackgroundPicture);
    // A picture is current if one was chosen in this dialog, or if the dialog opened with one and
    // the pattern has not changed since.
    const bool picture
        = pictureChosen || (target.picture && target.settings->backgroundPattern == backgroundAtOpening);
    // Patterns count from 0 and items from 1, so pattern 0 is item 1. It is also the choice when
    // the menu has no picture item.
    popup->SelectItem(
        picture && pictureItem > 0 ? pictureItem : short(target.settings->backgroundPattern + 1));
}

// Changes only how margins are shown: they stay in points in work, where 72 is one inch. The
// settings take the new unit when the dialog is accepted.
void CDlogPref::ChooseUnits(short index)
{
    if (index < 0 || size_t(index) >= target.units.size())
        return;
    units = index;
    if (target.pageFormat) {
        ShowUnitLabel();
        ShowMarginFields(15);
    }
}

// Keeps fields, work and pane in step, whichever side the user changes. Typing goes from field to
// work and pane, dragging from the pane to work and the fields.
void CDlogPref::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    for (int i = 0; i < 4; ++i) {
        if (provider != MarginField(i) || !provider)
            continue;
        if (reason == kTextChanged || reason == kDialogTextEdited) {
            // The text is not rewritten while the user types, as a half-typed number may be below
            // the minimum. The result is kept until the field is left.
            marginsTyped = ReadMarginFields(uint8_t(1 << i));
            UpdateDefaultButton();
            return;
        }
        if (reason == kBureaucratResignedTarget) {
            // On leaving, text that was clamped or did not parse is replaced by the margin in use.
            if (marginsTyped)
                ShowMarginFields(uint8_t(1 << i));
            marginsTyped = false;
            UpdateDefaultButton();
            return;
        }
    }
    if (provider == marginsPane && uint32_t(reason) == kMarginsDraggedNotice && info) {
        // The area sent by the pane is limited again here with the minimum in points, before
        // margins are taken from it.
        Rect area
            = margins::LimitDraggedArea(*static_cast<const Rect*>(info), minimum, paperWidth, paperHeight);
        margins::Margins m = margins::MarginsOfArea(area, paperWidth, paperHeight);
        // One bit for each margin that moved, in mask order; a corner drag of left and top gives
        // 3. It has to be worked out before work takes the new values.
        uint8_t changed = uint8_t((m.left != work.leftMargin) | (m.top != work.topMargin) << 1
            | (m.right != work.rightMargin) << 2 | (m.bottom != work.bottomMargin) << 3);
        work.leftMargin = m.left;
        work.topMargin = m.top;
        work.rightMargin = m.right;
        work.bottomMargin = m.bottom;
        marginsPane->SetMargins(area);
        // Only the margins that moved are rewritten, so the other fields keep their text.
        ShowMarginFields(changed);
        UpdateDefaultButton();
        return;
    }
    CPDLOGDirector::OnProviderChange(provider, reason, info);
}

void CDlogPref::ChangeRowSize(long sizeItem, int16_t& size)
{
    auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(sizeItem));
    if (!popup || !popup->GetMenu())
        return;
    // Takes the size by reference and may change it. The pop-up is then set from the stored size,
    // which need not be the item just picked.
    ApplySizeChoice(popup, size, GetWindow());
    ShowSizeOnPopup(popup, size);
}

// Caps the wait at one tick so that the option key is noticed promptly, as its state is read here.
// A wait of 1 or less is kept.
void CDlogPref::LowerIdleSleep(int32_t* ticks)
{
    if (ticks && *ticks > 1)
        *ticks = 1;
    SetOptionHeld((GetCurrentKeyModifiers() & optionKey) != 0);
}

bool CDlogPref::FinishDialog(long item, bool validate)
{
    // A refusal by the base class returns before anything is stored or undone.
    if (!CPDLOGDirector::FinishDialog(item, validate))
        return false;
    if (item == kOK || item == 4) {
        auto* dialog = dynamic_cast<CDialog*>(GetWindow());
        for (const SettingsBox& box : kSettingsBoxes)
            if (CButton* b = dialog ? dialog->FindItemByID(box.command) : nullptr)
                target.settings->*box.field = uint8_t(b->GetValue() ? 1 : 0);
        target.settings->rulerUnits = units;
        ReadItems();
        // The single place where work reaches the edited layout, the document's or the default
        // one. ReadItems must have run just before, or the last check box changes would be lost.
        edited->CopyValues(work);
    } else if (pictureChosen && target.picture && target.applyPicture) {
        // A picture was chosen over an earlier one: the earlier file is applied again.
        target.applyPicture(*target.picture);
        target.settings->backgroundPattern = backgroundAtOpening;
    } else if (pictureChosen || target.settings->backgroundPattern != backgroundAtOpening) {
        // Otherwise a changed background goes back to the opening pattern, in the application as
        // well as in the settings.
        if (target.applyBackground)
            target.applyBackground(backgroundAtOpening);
        target.settings->backgroundPattern = backgroundAtOpening;
    }
    return true;
}

// Runs the dialog and deletes it on either way out, also when Init or the modal run throws. True
// means the layout and settings were taken over.
bool RunPreferencesDialog(const PreferencesTarget& target, short firstPage)
{
    auto* dialog = new CDlogPref;
    long result = 0;
    try {
        dialog->Init(gApplication, target, firstPage);
        result = dialog->RunModalDefault(kOK);
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
    return result == kOK || result == 4;
}
