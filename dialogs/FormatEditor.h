// The format editor (DLOG 2000): the global format list and, opened from a document, the
// document's list, each in a list pane; the current format's name, command key, font, size and
// style; new, duplicated and separator rows; the format pop-up (command 3002) in a menu of its
// own. The lists and the default formats change only on OK.
#pragma once

#include "dialogs/FormatDrag.h"
#include "dialogs/FormatMenus.h"
#include "dialogs/FormatPanorama.h"
#include "views/PDLOGDirector.h"

#include <functional>
#include <vector>

class CPPopupPane;
class CPDialogText;
class CCheckBox;
struct PageLayout;

enum : short { kFormatEditorDialogID = 2000 };
enum : short {
    kGlobalListItem = 4,
    kDocumentListItem = 5,
    kFormatNameItem = 12,
    kFormatMenuItem = 13,
    kFormatKeyItem = 15,
    kFormatFontItem = 16,
    kFormatSizeItem = 17,
    kFormatColourItem = 18,
    kFormatListIconItem = 29,
    kNewTemplateItem = 31,
    kSeparatorTemplateItem = 32,
};
// The list icon: the application's list or the note file's holds the current format.
enum : short { kGlobalListIconID = 301, kDocumentListIconID = 302 };
enum : long {
    cmdFormatPopup = 3002,
    cmdFormatFromSelection = 5000,
    cmdNewFormat = 5001,
    cmdDuplicateFormat = 5002,
    cmdNewSeparator = 5003,
    cmdDeleteFormat = 5004,
    cmdToggleFontApplies = 5010,
    cmdToggleColourApplies = 5012,
    cmdFontChosen = 5016, // the font pop-up's choice
    cmdSizeChosen = 5017, // the size pop-up's choice
    cmdColourChosen = 5018, // the colour pop-up's choice
    cmdToggleSizeApplies = 5011,
    cmdToggleStyleApplies = 5013,
};

// What the editor edits: the preferences' list and the application defaults, and, from a
// document, its list and layout. Everything is written back only on OK.
struct FormatEditorLists {
    FormatList* global = nullptr; // replaced on OK (the old list disposed)
    int32_t* nextFormatID = nullptr;
    PageLayout* appDefaults = nullptr;
    FormatList* document = nullptr; // null: the global list alone
    PageLayout* documentLayout = nullptr;
    // The document's text selection: the attributes its characters share (mask of kFormat*
    // bits set for those) into the format's font, style, size and colour.
    std::function<uint16_t(Format& format)> selectionStyle;
    // Paints the colour menu's other-colour icon in a colour (the application's icon patch).
    std::function<void(const RGBColor& colour)> showOtherColour;
};

class CDlogFormat : public CPDLOGDirector {
public:
    ~CDlogFormat() override;
    void Init(CBureaucrat* supervisor, const FormatEditorLists& lists);
    void HandleCommand(long command) override;
    // With Command: T, B, I and U press the plain, bold, italic and underline boxes; the arrows
    // select the previous or next format of both lists, separators passed over.
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    bool FinishDialog(long item, bool validate) override;

    CFormatPanorama* GlobalPane() const { return globalPane; }
    CFormatPanorama* DocumentPane() const { return documentPane; }
    CFormatPanorama* CurrentPane() const { return currentPane; }
    // The current format's row in the current pane, or -1.
    int CurrentRow() const;
    // The format pop-up's menu as it would be shown now (the caller disposes of it), with the
    // pane and row each item leads to.
    MenuHandle BuildFormatMenu(std::vector<FormatMenuTarget>& targets) const;
    // Selects what an item of the format pop-up leads to.
    void ChooseFormatMenuItem(const std::vector<FormatMenuTarget>& targets, short item);
    void ShowFormat(bool selectName);
    void StoreNameAndKey();

private:
    FormatRow& Current();
    void MakeCurrent(CFormatPanorama* pane, int row);
    void SelectFirstFormat();
    void AppendToCurrent(const FormatRow& row, bool select);
    void SetStyleBoxes();
    // The colour pop-up on the item of the format's colour, else on the other-colour item,
    // which shows the colour and makes it the remembered one.
    void ShowColour(FormatRow& row);
    // The template buttons drag their templates, the trash takes dragged rows.
    void SetUpDragItems();
    void UpdateListIcon();
    // The font, size and colour pop-ups and the style boxes are enabled for what the current
    // format sets.
    void ShowApplies();
    void SelectNeighbour(bool forward);

    FormatEditorLists lists;
    CFormatPanorama* globalPane = nullptr;
    CFormatPanorama* documentPane = nullptr;
    CFormatPanorama* currentPane = nullptr;
    CPDialogText* nameField = nullptr;
    CPDialogText* keyField = nullptr;
    FormatRow newTemplate;
    FormatRow separatorTemplate;
    RecordedDefaults recorded;
    FormatDragTokens dragTokens;
    uint32_t templateToken = 0; // what a template button's drag carries
};

// Runs the editor modally; true when OK changed the lists.
bool RunFormatEditor(const FormatEditorLists& lists);
