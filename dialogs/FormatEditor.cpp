/*
 * Runs a modal editor for two lists of formats, the global one and an optional document one, each
 * shown in its own pane. One row in one pane is current, and the name and key fields, pop-ups and
 * style boxes show that row. Commands, keys and notices from the panes change the row or choose
 * another. Typed text reaches the row only through StoreNameAndKey, so it has to run before
 * another row becomes current. The caller's lists are replaced only when FinishDialog accepts the
 * dialog; to find the default formats again after rows have moved, it works with ids recorded in
 * Init.
 */
#include "dialogs/FormatEditor.h"

#include "database/PageLayout.h"
#include "dialogs/DialogNotices.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/events/carbon_events.h"
#include "platform/resources/resources.h"
#include "views/Buttons.h"
#include "views/Dialog.h"
#include "views/DialogLibrary.h"
#include "views/GeneralText.h"
#include "views/IconButton.h"
#include "views/PDialogText.h"
#include "views/PPopupPane.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <cstring>
#include <string>
#include <tuple>

namespace {

constexpr long kOK = 100;
constexpr short kStrings = 600;
constexpr short kNewFormatName = 16;
// An index into string list 600. That kPlainBox below is also 20 is a coincidence, as that one is
// a dialog item number.
constexpr short kCopySuffix = 20;
constexpr short kPlainBox = 20;
enum : long {
    cmdOtherColour = 1019,
};
enum : uint8_t { kUpArrowKey = 0x7E, kLeftArrowKey = 0x7B, kDownArrowKey = 0x7D, kRightArrowKey = 0x7C };

std::string IndString(short index)
{
    Str255 s;
    GetIndString(s, kStrings, index);
    // A Str255 holds its length in byte 0 and its characters from byte 1, without a terminating
    // zero, so the length has to be passed along.
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

std::string FieldText(CPDialogText* field)
{
    if (!field)
        return {};
    Str255 s;
    field->GetTextString(s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

void SetFieldText(CPDialogText* field, const std::string& text)
{
    if (!field)
        return;
    Str255 s;
    // The length byte holds at most 255, so longer text is cut there. Without the limit, a text of
    // 256 characters would store a length of 0.
    s[0] = uint8_t(text.size() > 255 ? 255 : text.size());
    std::memcpy(s + 1, text.data(), s[0]);
    field->SetTextFromStr255(s);
}

// Enables or dims a pane, at once when its window is active, else for when it becomes so.
void SetPaneActive(CView* view, bool on)
{
    auto* pane = dynamic_cast<CPane*>(view);
    if (!pane)
        return;
    CWindow* window = pane->GetWindow();
    // In an inactive window only the flag changes. MakeActive and MakeInactive are kept for a
    // window that is really active.
    if (!window || !window->IsReallyActive())
        pane->SetActiveFlag(on);
    else if (on)
        pane->MakeActive();
    else
        pane->MakeInactive();
}

} // namespace

CDlogFormat::~CDlogFormat() = default;

void CDlogFormat::Init(CBureaucrat* supervisor, const FormatEditorLists& editing)
{
    lists = editing;
    InitFromResource(kFormatEditorDialogID, supervisor, nullptr);

    // New formats and template drags start from this row: size 12, with font, style, size and
    // colour all applying. It must be complete before it is copied for the separator.
    newTemplate.format.font = 1;
    newTemplate.format.size = 12;
    newTemplate.format.applies = kFormatFont | kFormatStyle | kFormatSize | kFormatColour;
    newTemplate.name = IndString(kNewFormatName);
    separatorTemplate = newTemplate;
    // A negative size marks a separator. The commands that change size, font or colour test for it
    // and leave such rows alone.
    separatorTemplate.format.size = -1;
    separatorTemplate.name = "-";

    nameField = dynamic_cast<CPDialogText*>(FindViewByID(kFormatNameItem));
    keyField = dynamic_cast<CPDialogText*>(FindViewByID(kFormatKeyItem));
    auto* globalScroll = dynamic_cast<CScrollPane*>(FindViewByID(kGlobalListItem));
    auto* documentScroll = dynamic_cast<CScrollPane*>(FindViewByID(kDocumentListItem));
    // The dialog cannot work without the two scroll panes and the name field, which later code
    // uses without a null test. The other items are looked up when needed and may be absent.
    FW_CHECK(globalScroll && documentScroll && nameField, "CDlogFormat");
    if (auto* font = dynamic_cast<CPPopupPane*>(FindViewByID(kFormatFontItem))) {
        // A choice sets the font; Option- or Command-click toggles whether the format sets it.
        font->UseFontMenu();
        font->SetCommand(cmdFontChosen);
        font->SetAltCommand(cmdToggleFontApplies);
    }
    // The size and colour pop-ups: the application's size and colour menus.
    for (auto [item, menuID, chosen, toggle] :
        { std::tuple { kFormatSizeItem, kSizeMenuID, cmdSizeChosen, cmdToggleSizeApplies },
            std::tuple { kFormatColourItem, kColourMenuID, cmdColourChosen, cmdToggleColourApplies } })
        if (auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(item));
            popup && gMenuBar && gMenuBar->GetMenuRef(menuID)) {
            // Reached only when the menu bar has the menu; otherwise the pop-up is left as the
            // resource made it. Both commands come back through HandleCommand.
            popup->UseAppMenu(menuID);
            popup->SetCommand(chosen);
            popup->SetAltCommand(toggle);
        }

    FormatList global = lists.global ? *lists.global : nullptr;
    FormatList document = lists.document ? *lists.document : nullptr;
    if (lists.appDefaults) {
        // The defaults are held as positions in the lists, which stop being right once rows are
        // moved, added or deleted. Their ids are recorded now and turned back into positions in
        // FinishDialog.
        recorded.appHead = FormatIdAtIndex(lists.appDefaults->headFormat, global, nullptr);
        recorded.appBody = FormatIdAtIndex(lists.appDefaults->bodyFormat, global, nullptr);
    }
    globalPane = new CFormatPanorama;
    globalPane->Init(globalScroll, this);
    globalPane->SetDragTokens(&dragTokens);
    globalPane->Rows().LoadList(global);
    globalPane->UpdateBounds();
    DependUpon(globalPane);
    if (lists.document) {
        // Temporary ids ~i number the document's own formats so that its defaults are found
        // again wherever they move.
        for (int16_t i = 0; i < FormatCount(document); ++i)
            FormatAt(document, i)->id = ~int32_t(i);
        documentPane = new CFormatPanorama;
        documentPane->Init(documentScroll, this);
        documentPane->SetDragTokens(&dragTokens);
        documentPane->Rows().LoadList(document);
        documentPane->UpdateBounds();
        DependUpon(documentPane);
        if (lists.documentLayout) {
            recorded.docHead = FormatIdAtIndex(lists.documentLayout->headFormat, global, document);
            recorded.docBody = FormatIdAtIndex(lists.documentLayout->bodyFormat, global, document);
        }
    } else {
        // Without a document, a dummy view takes the place of the second list, and the command
        // that makes a format from the selection is dimmed. documentPane stays null, which the
        // rest of the code tests for.
        auto* dummy = new CDummyPanorama;
        dummy->Init(documentScroll, this);
        if (auto* dialog = dynamic_cast<CDialog*>(GetWindow()))
            dialog->SetItemActive(cmdFormatFromSelection, false);
    }
    SetUpDragItems();
    SelectFirstFormat();
}

void CDlogFormat::SetUpDragItems()
{
    // Static because the trash button is given a pointer to the array, which has to outlive this
    // call. The 0 ends the list.
    static const OSType kTrashFlavors[] = { kTrashDragFlavor, 0 };
    for (short item : { kNewTemplateItem, kSeparatorTemplateItem })
        if (auto* button = dynamic_cast<CIButton*>(FindViewByID(item))) {
            // A press that moves drags the template; its token is issued at the press.
            button->dragValue = item;
            button->extraFlavorType = kFormatDragFlavor;
            // The button gets the address of templateToken, not its value. OnProviderChange writes
            // a fresh token there at each press, so a drag carries the number that dragTokens
            // currently accepts.
            button->extraFlavorData = &templateToken;
            button->extraFlavorSize = sizeof templateToken;
            button->extraFlavorFlags = flavorSenderOnly | flavorNotSaved;
            // A control-click or a press held still makes the template's row at once.
            button->holdCommand = item == kNewTemplateItem ? cmdNewFormat : cmdNewSeparator;
            if (item == kNewTemplateItem)
                button->optionCommand = cmdDuplicateFormat;
            DependUpon(button);
        }
    if (auto* trash = dynamic_cast<CIButton*>(FindViewByID(kFormatTrashItem))) {
        trash->acceptsDrags = true;
        trash->acceptedFlavors = kTrashFlavors;
        trash->acceptsMoveOntoSelf = true; // the dragged row's pane removes it
    }
}

void CDlogFormat::ShowApplies()
{
    // Controls for attributes that the format does not set are dimmed. The colour pop-up also
    // needs Color QuickDraw, so it stays dimmed without it even when the format sets a colour.
    const uint16_t applies = Current().format.applies;
    for (auto [item, bit] : { std::pair { kFormatFontItem, kFormatFont },
             std::pair { kFormatSizeItem, kFormatSize }, std::pair { kFormatColourItem, kFormatColour } })
        SetPaneActive(FindViewByID(item),
            (applies & bit) != 0 && (bit != kFormatColour || gEnvFlags.HasColorQuickDraw()));
    if (auto* dialog = dynamic_cast<CDialog*>(GetWindow()))
        for (long box = 30; box <= 37; ++box) // the style boxes, by their commands
            dialog->SetItemActive(box, (applies & kFormatStyle) != 0);
}

void CDlogFormat::UpdateListIcon()
{
    auto* icon = dynamic_cast<CIButton*>(FindViewByID(kFormatListIconItem));
    if (!icon)
        return;
    // Both pane pointers can be null, so currentPane is tested first; otherwise two nulls would
    // compare equal and show the document icon.
    const short id = currentPane && currentPane == documentPane ? kDocumentListIconID : kGlobalListIconID;
    // Nothing is redrawn when the right icon is already showing.
    if (icon->GetIcon() && icon->GetIcon()->GetIconID() == id)
        return;
    icon->SetIcon(id, id);
    icon->InvalidateFrame();
}

int CDlogFormat::CurrentRow() const { return currentPane ? currentPane->Rows().Selected() : -1; }

// Fails the check when no row is current, so callers test currentPane and CurrentRow() first. The
// result refers to the row inside the pane, and changes through it are edits of the list.
FormatRow& CDlogFormat::Current()
{
    FW_CHECK(currentPane && CurrentRow() >= 0, "format");
    return currentPane->Rows().At(CurrentRow());
}

// Clears the other pane's selection first, so that a single row is selected across both lists.
// ShowFormat then overwrites the name and key fields; text typed for the previous row is lost
// unless StoreNameAndKey ran before this call.
void CDlogFormat::MakeCurrent(CFormatPanorama* pane, int row)
{
    if (currentPane && currentPane != pane)
        currentPane->SelectFormat(-1, true);
    currentPane = pane;
    pane->SelectFormat(row, true);
    pane->ScrollToSelection();
    ShowFormat(true);
}

void CDlogFormat::SelectFirstFormat()
{
    // The document's list is tried first, then the global one. FirstFormat gives a negative row
    // when a list has no format to select.
    int row = documentPane ? documentPane->Rows().FirstFormat() : -1;
    if (row >= 0) {
        MakeCurrent(documentPane, row);
        return;
    }
    row = globalPane->Rows().FirstFormat();
    if (row >= 0) {
        MakeCurrent(globalPane, row);
        return;
    }
    // Two empty lists: one new format, in the document's list when there is one.
    CFormatPanorama* pane = documentPane ? documentPane : globalPane;
    currentPane = pane;
    MakeCurrent(pane, pane->AddFormat(newTemplate));
}

// Adds the row to the current pane, or to the document's pane (the global one without a document)
// when no pane is current. The fields are stored before the new row is selected, as they still
// belong to the old one.
void CDlogFormat::AppendToCurrent(const FormatRow& row, bool select)
{
    if (!currentPane)
        currentPane = documentPane ? documentPane : globalPane;
    StoreNameAndKey();
    int index = currentPane->AddFormat(row);
    if (select)
        MakeCurrent(currentPane, index);
}

void CDlogFormat::SetStyleBoxes()
{
    uint8_t style = Current().format.style;
    // Item 20 is the plain box, on only when no style bit is set. Each later item stands for the
    // bit one below its offset: style 1 turns on item 21, style 2 item 22 and style 64 item 27.
    for (short bit = 0; bit < 8; ++bit)
        if (auto* box = dynamic_cast<CCheckBox*>(FindViewByID(kPlainBox + bit)))
            box->SetValue(bit == 0 ? style == 0 : (style & (1 << (bit - 1))) != 0);
}

// Puts the colour pop-up on the item whose colour equals the format's. If no fixed item matches,
// the item for cmdOtherColour takes on the format's colour and is selected, and that colour
// becomes the remembered one.
void CDlogFormat::ShowColour(FormatRow& row)
{
    auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(kFormatColourItem));
    MenuRef menu = popup ? popup->GetMenu() : nullptr;
    if (!menu || row.IsSeparator())
        return;
    Format& f = row.format;
    const short other = popup->ItemForCommand(cmdOtherColour);
    auto showOther = [&](const RGBColor& colour) {
        popup->SetItemColor(other, colour);
        if (lists.showOtherColour)
            lists.showOtherColour(colour);
    };
    // Shows this format's remembered colour, as the item may still carry that of the format shown
    // before.
    if (other > 0)
        showOther(f.rememberedColour);
    const auto same = [](const RGBColor& a, const RGBColor& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    for (short item = 1, n = short(CountMenuItems(menu)); item <= n; ++item) {
        RGBColor colour {};
        // The other item is skipped here, since it has just been given the remembered colour and
        // could match by chance; the code after the loop selects it when it is needed.
        if (item != other && popup->GetItemColor(item, colour) && same(colour, f.colour)) {
            popup->SelectItem(item);
            return;
        }
    }
    if (other <= 0)
        return;
    f.rememberedColour = f.colour;
    showOther(f.colour);
    popup->SelectItem(other);
}

void CDlogFormat::ShowFormat(bool selectName)
{
    FormatRow& row = Current();
    SetFieldText(nameField, row.name);
    // Selecting the whole name lets typing replace it. Without selectName the caret goes to the
    // end of the name.
    if (selectName)
        nameField->SelectAll(true);
    else
        nameField->SetSelection(nameField->GetTextLength(), nameField->GetTextLength(), true);
    // Key 0 means no key and shows as an empty field; StoreNameAndKey turns an empty field back
    // into 0.
    SetFieldText(keyField, row.format.key ? std::string(1, char(row.format.key)) : std::string());
    if (auto* font = dynamic_cast<CPPopupPane*>(FindViewByID(kFormatFontItem)))
        font->SelectFont(row.format.font, row.format.style);
    // A separator's size of -1 is a marker and not a size to show.
    if (!row.IsSeparator())
        ShowSizeOnPopup(dynamic_cast<CPPopupPane*>(FindViewByID(kFormatSizeItem)), row.format.size);
    ShowColour(row);
    SetStyleBoxes();
    ShowApplies();
    UpdateListIcon();
}

// Writes the name and key fields into the current row and does nothing when there is none. It has
// to run while the row the fields were filled from is still current, or the text lands in another
// format.
void CDlogFormat::StoreNameAndKey()
{
    if (!currentPane || CurrentRow() < 0)
        return;
    FormatRow& row = Current();
    std::string key = FieldText(keyField);
    // Only the first byte of the field counts as the key.
    currentPane->Rows().StoreKey(CurrentRow(), key.empty() ? 0 : uint8_t(key[0]));
    std::string name = FieldText(nameField);
    if (name != row.name)
        row.name = name;
    currentPane->InvalidateFrame();
}

MenuHandle CDlogFormat::BuildFormatMenu(std::vector<FormatMenuTarget>& targets) const
{
    // Panes are numbered 0 for global and 1 for document, the same numbers ChooseFormatMenuItem
    // reads from the targets. The second test keeps two null pointers from passing as the document
    // pane.
    int pane = currentPane == documentPane && documentPane ? 1 : 0;
    return NewFormatPopupMenu(
        globalPane->Rows(), documentPane ? &documentPane->Rows() : nullptr, pane, CurrentRow(), targets);
}

void CDlogFormat::ChooseFormatMenuItem(const std::vector<FormatMenuTarget>& targets, short item)
{
    // Menu items count from 1 and targets from 0, so item 1 is targets[0]. An item of 0 or one
    // past the end changes nothing.
    if (item < 1 || size_t(item) > targets.size())
        return;
    const FormatMenuTarget& t = targets[size_t(item - 1)];
    CFormatPanorama* pane = t.pane == 0 ? globalPane : t.pane == 1 ? documentPane : nullptr;
    if (!pane || t.row < 0)
        return;
    StoreNameAndKey();
    MakeCurrent(pane, t.row);
}

void CDlogFormat::HandleCommand(long command)
{
    // Commands 30 to 37 are the style boxes. 30 clears the style, and 31 to 37 toggle bits 1 to
    // 64, so 33 toggles 4.
    if (command >= 30 && command <= 37 && currentPane && CurrentRow() >= 0) {
        Format& f = Current().format;
        if (command == 30) {
            f.style = 0;
        } else {
            uint8_t bit = uint8_t(1 << (command - 31));
            f.style ^= bit;
            // Bits 32 and 64 exclude each other, so turning on one drops the other: with style 64,
            // command 36 gives 96 and then 32.
            if (command == 36)
                f.style &= uint8_t(~64);
            if (command == 37)
                f.style &= uint8_t(~32);
        }
        SetStyleBoxes();
        currentPane->InvalidateFrame();
        return;
    }
    switch (command) {
    case cmdFormatPopup: {
        // Stored first so that the menu is built with the name as typed.
        StoreNameAndKey();
        std::vector<FormatMenuTarget> targets;
        MenuHandle menu = BuildFormatMenu(targets);
        // Inserting with -1 puts the menu in the menu list without showing it in the menu bar,
        // which PopUpMenuSelect needs. It is taken out of the list again before it is disposed of.
        InsertMenu(menu, -1);
        Rect32 r;
        short item = 0;
        if (auto* button = dynamic_cast<CPane*>(FindViewByID(kFormatMenuItem))) {
            button->GetFrameRect(r);
            Rect global;
            button->FrameToGlobalRect(r, global);
            long chosen = PopUpMenuSelect(menu, short(global.top + 1), short(global.left - 40), 1);
            item = short(chosen & 0xFFFF);
        }
        DeleteMenu(kFormatPopupMenuID);
        DisposeMenu(menu);
        ChooseFormatMenuItem(targets, item);
        return;
    }
    case cmdNewFormat: {
        // The name ends in the pane's row count plus one, separators included: with three rows the
        // new format gets number 4.
        FormatRow row = newTemplate;
        row.name = IndString(kNewFormatName) + " "
            + std::to_string((currentPane ? currentPane->Rows().Count() : 0) + 1);
        AppendToCurrent(row, true);
        return;
    }
    case cmdDuplicateFormat: {
        // With nothing to copy, the command makes a new format instead.
        if (!currentPane || CurrentRow() < 0) {
            HandleCommand(cmdNewFormat);
            return;
        }
        StoreNameAndKey();
        FormatRow row = CopiedRow(Current());
        // The copy starts without a key, so it does not claim the one its original uses.
        row.format.key = 0;
        row.name += IndString(kCopySuffix);
        AppendToCurrent(row, true);
        return;
    }
    case cmdFormatFromSelection: {
        if (!lists.document || !lists.selectionStyle)
            return;
        FormatRow row = newTemplate;
        // The callback fills in the format and returns the attributes that apply, of which the low
        // four bits are kept.
        row.format.applies = uint16_t(lists.selectionStyle(row.format) & 0xF);
        constexpr uint8_t kCondense = 32, kExtend = 64;
        // A selection that reports both condense and extend gets neither, in keeping with the rule
        // that the style boxes enforce.
        if ((row.format.style & (kCondense | kExtend)) == (kCondense | kExtend))
            row.format.style &= uint8_t(~(kCondense | kExtend));
        if (row.format.size == 0)
            row.format.size = 12; // the system font's size
        Str255 title {};
        // The new format is named after the button's own title. The title starts out zeroed, so
        // the name is empty if the button is not found.
        if (auto* dialog = dynamic_cast<CDialog*>(GetWindow()))
            if (CButton* button = dialog->FindItemByID(cmdFormatFromSelection))
                button->GetTitle(title);
        row.name.assign(reinterpret_cast<const char*>(title + 1), title[0]);
        AppendToCurrent(row, true);
        return;
    }
    case cmdNewSeparator: {
        FormatRow row;
        row.format.size = -1;
        row.name = "-";
        // The separator is added without being selected, so the current format and the fields stay
        // as they are.
        AppendToCurrent(row, false);
        return;
    }
    case cmdDeleteFormat:
        if (currentPane && CurrentRow() >= 0)
            currentPane->DeleteFormat(CurrentRow());
        return;
    case cmdOtherSize:
    case cmdSmallerSize:
    case cmdLargerSize:
    case cmdOnePointSmaller:
    case cmdOnePointLarger: {
        // Current() is evaluated last, because its check fails when no row is current.
        if (!currentPane || CurrentRow() < 0 || Current().format.size < 0)
            return;
        ApplySizeCommand(command, Current().format.size, GetWindow());
        currentPane->InvalidateFrame();
        return;
    }
    case cmdFontChosen:
        if (auto* font = dynamic_cast<CPPopupPane*>(FindViewByID(kFormatFontItem));
            font && currentPane && CurrentRow() >= 0 && Current().format.size >= 0) {
            Current().format.font = font->GetFontFamily();
            currentPane->InvalidateFrame();
        }
        return;
    case cmdSizeChosen:
    case cmdColourChosen: {
        const bool size = command == cmdSizeChosen;
        auto* popup = dynamic_cast<CPPopupPane*>(FindViewByID(size ? kFormatSizeItem : kFormatColourItem));
        if (!popup || !popup->GetMenu() || !currentPane || CurrentRow() < 0 || Current().format.size < 0)
            return;
        if (size) {
            ApplySizeChoice(popup, Current().format.size, GetWindow());
        } else {
            const short item = popup->GetCurrentItem();
            RGBColor colour {};
            // The item for cmdOtherColour has no fixed colour to take over, so it goes to the case
            // that offers the picker.
            if (gMenuBar && gMenuBar->CommandForItem(popup->GetMenuID(), item) == cmdOtherColour)
                HandleCommand(cmdOtherColour);
            else if (popup->GetItemColor(item, colour))
                Current().format.colour = colour;
        }
        ShowFormat(false);
        currentPane->InvalidateFrame();
        return;
    }
    case cmdOtherColour: {
        // Option takes the remembered colour at once; else the picker starts from it.
        if (!currentPane || CurrentRow() < 0 || Current().format.size < 0)
            return;
        Format& f = Current().format;
        // The picker works on a copy, so cancelling it leaves both of the format's colours
        // unchanged.
        RGBColor colour = f.rememberedColour;
        const bool option = (GetCurrentEventKeyModifiers() & optionKey) != 0;
        if (!option && !AskColor(colour))
            return;
        f.colour = colour;
        f.rememberedColour = colour;
        ShowColour(Current());
        currentPane->InvalidateFrame();
        return;
    }
    case cmdToggleFontApplies:
    case cmdToggleSizeApplies:
    case cmdToggleColourApplies:
    case cmdToggleStyleApplies:
        if (currentPane && CurrentRow() >= 0) {
            // The exclusive or flips one attribute's bit and leaves the attribute's value alone,
            // so switching it back on brings the old value back.
            Current().format.applies ^= command == cmdToggleFontApplies ? kFormatFont
                : command == cmdToggleSizeApplies                       ? kFormatSize
                : command == cmdToggleColourApplies                     ? kFormatColour
                                                                        : kFormatStyle;
            ShowApplies();
        }
        return;
    default:
        CPDLOGDirector::HandleCommand(command);
    }
}

void CDlogFormat::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    if (event && (event->modifiers & cmdKey)) {
        // Command-T, B, I, U: plain, bold, italic, underline.
        static const char kStyleKeys[] = "tbiu";
        // The position in the string selects the command: t gives 30, b 31, i 32 and u 33. A
        // character of 0 has to be excluded because strchr would find the string's terminating
        // zero.
        if (const char* at = std::strchr(kStyleKeys, character); at && character) {
            HandleCommand(30 + (at - kStyleKeys)); // the box's own command
            return;
        }
        const bool back = keyCode == kUpArrowKey || keyCode == kLeftArrowKey;
        if (back || keyCode == kDownArrowKey || keyCode == kRightArrowKey) {
            SelectNeighbour(!back);
            return;
        }
    }
    CPDLOGDirector::HandleKeyDown(character, keyCode, event);
}

void CDlogFormat::SelectNeighbour(bool forward)
{
    // The two lists as one sequence, global first; separators are passed over.
    std::vector<std::pair<CFormatPanorama*, int>> rows;
    for (CFormatPanorama* pane : { globalPane, documentPane })
        for (int i = 0; pane && i < pane->Rows().Count(); ++i)
            if (pane->Rows().At(i).format.size >= 0)
                rows.emplace_back(pane, i);
    if (rows.empty())
        return;
    int at = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == currentPane && rows[i].second == CurrentRow())
            at = int(i);
    // The step crosses from one list to the other but does not wrap at the ends. With two global
    // formats and one document format, moving forward from index 1 reaches index 2, the
    // document's. If the current row is not in the sequence, the first one is chosen.
    int next = at < 0 ? 0 : at + (forward ? 1 : -1);
    if (next < 0 || next >= int(rows.size()))
        return;
    StoreNameAndKey();
    MakeCurrent(rows[size_t(next)].first, rows[size_t(next)].second);
}

void CDlogFormat::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    if (reason == kIButtonPressed && info) {
        auto* button = dynamic_cast<CIButton*>(provider);
        const long id = button ? button->GetViewID() : 0;
        if (id == kNewTemplateItem || id == kSeparatorTemplateItem) {
            // A nonzero value means that the press began, and the token must be ready before a
            // drag can start. The drag has no source pane, so a drop inserts a copy of the
            // template.
            if (static_cast<const IButtonChange*>(info)->value) {
                StoreNameAndKey();
                templateToken = dragTokens.Issue(
                    FormatDrag { nullptr, -1, id == kNewTemplateItem ? &newTemplate : &separatorTemplate });
            } else {
                dragTokens.Clear(); // the press, and any drag of it, is over
            }
            return;
        }
    }
    auto* pane = dynamic_cast<CFormatPanorama*>(provider);
    if (pane && (pane == globalPane || pane == documentPane)) {
        if (uint32_t(reason) == kFormatPressedNotice) {
            // The press may be about to select another row, so the fields are stored while the old
            // one is still current.
            StoreNameAndKey();
            return;
        }
        if (uint32_t(reason) == kFormatSelectedNotice) {
            // info points to a row pointer and not to the row itself. A null row means that a
            // selection was cleared, which leaves the fields as they are.
            const FormatRow* selected = info ? *static_cast<const FormatRow* const*>(info) : nullptr;
            if (!selected)
                return;
            if (pane != currentPane) {
                CFormatPanorama* old = currentPane;
                currentPane = pane;
                if (old)
                    old->SelectFormat(-1, true);
            }
            ShowFormat(true);
            return;
        }
        if (uint32_t(reason) == kFormatDeletedNotice) {
            // The fields are refilled without being stored first: they may still hold the deleted
            // format's name and key, which would otherwise overwrite the row now selected.
            if (pane == currentPane && CurrentRow() >= 0) {
                ShowFormat(true);
                return;
            }
            currentPane = nullptr;
            SelectFirstFormat();
            return;
        }
    }
    CPDLOGDirector::OnProviderChange(provider, reason, info);
}

bool CDlogFormat::FinishDialog(long item, bool validate)
{
    if (!CPDLOGDirector::FinishDialog(item, validate))
        return false;
    // Items 100 and 4 accept the edits, the same pair that RunFormatEditor reports as success.
    // With any other item the caller's lists are not replaced.
    if (item != kOK && item != 4) {
        // Cancel: the document's own formats lose their temporary ids.
        if (lists.document)
            for (int16_t i = 0; i < FormatCount(*lists.document); ++i)
                FormatAt(*lists.document, i)->id = 0;
        return true;
    }
    // Takes in what was typed since the last selection, which is not yet in the row.
    StoreNameAndKey();
    DefaultIndices defaults;
    if (lists.appDefaults) {
        defaults.appHead = lists.appDefaults->headFormat;
        defaults.appBody = lists.appDefaults->bodyFormat;
    }
    if (lists.documentLayout) {
        defaults.docHead = lists.documentLayout->headFormat;
        defaults.docBody = lists.documentLayout->bodyFormat;
    }
    int32_t unused = 0;
    // Has to come before SaveList, so that the saved lists are made from rows with their final
    // ids. The defaults go in as the old positions and are written back to the layouts below.
    // Without a caller's id counter, a local one starting at 0 is used.
    ApplyEditedIds(globalPane->Rows(), documentPane ? &documentPane->Rows() : nullptr, recorded, defaults,
        lists.nextFormatID ? *lists.nextFormatID : unused);
    if (lists.global) {
        // The new list is built before the old one is disposed of, and then takes its place in the
        // caller's variable.
        FormatList saved = globalPane->Rows().SaveList();
        DisposeFormatList(*lists.global);
        *lists.global = saved;
    }
    if (lists.document && documentPane) {
        FormatList saved = documentPane->Rows().SaveList();
        DisposeFormatList(*lists.document);
        *lists.document = saved;
    }
    if (lists.appDefaults) {
        lists.appDefaults->headFormat = defaults.appHead;
        lists.appDefaults->bodyFormat = defaults.appBody;
    }
    if (lists.documentLayout) {
        lists.documentLayout->headFormat = defaults.docHead;
        lists.documentLayout->bodyFormat = defaults.docBody;
    }
    return true;
}

// Blocks until the dialog ends and returns true when the edits were accepted. The dialog is
// deleted here on both the normal path and the exception path, and an exception is passed on to
// the caller.
bool RunFormatEditor(const FormatEditorLists& lists)
{
    auto* dialog = new CDlogFormat;
    long result = 0;
    try {
        dialog->Init(gApplication, lists);
        result = dialog->RunModalDefault(kOK);
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
    return result == kOK || result == 4;
}
