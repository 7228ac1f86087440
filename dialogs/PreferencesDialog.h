// The preferences dialog (DLOG 1100, pages DITL 1101 to 1106): application settings on page 0;
// the text fonts and default formats on page 1; with a page format, page 2 with its sub-pages:
// margins on a scaled sheet (3), header and footer (4) and print scope (5). Pages 1 to 5 edit a
// page layout, the application's defaults or a document's; the layout changes only on OK.
#pragma once

#include "database/PageLayout.h"
#include "database/PreferenceRecords.h"
#include "dialogs/MarginGeometry.h"
#include "platform/files/files.h"
#include "views/PDLOGDirector.h"

#include <functional>
#include <vector>

class CPageMarginsPane;
class CPDialogText;
class CPrinter;

enum : short { kPreferencesDialogID = 1100, kPreferencesPages = 6 };
enum : short {
    kBackgroundPopupItem = 11,
    kUnitsPopupItem = 12,
    kHeadFormatPopupItem = 30,
    kBodyFormatPopupItem = 31,
    kMarginsPaneItem = 43,
    kLeftMarginItem = 46, // then top, right, bottom
    kUnitLabelItem = 50,
};
enum : long {
    cmdPreferencesPage0 = 3020, // to 3022
    cmdPreferencesSubPage3 = 3023, // to 3025
    cmdShowTextWidth = 5027,
    cmdPrintTitle = 5028,
    cmdPrintPageNumbers = 5032,
    cmdPageDefault = 5050,
    cmdChooseBackgroundPicture = 1034,
    cmdBackgroundChosen = 5099, // the background popup (item 11)
    cmdUnitsChosen = 5199, // the units popup (item 12)
};

// The printer's page format as the dialog needs it: the adjusted paper and page rectangles in
// points and the scale in percent.
struct PageFormatRects {
    Rect paper { 0, 0, 0, 0 };
    Rect page { 0, 0, 0, 0 };
    double scalePercent = 100;
};
PageFormatRects PageFormatOf(CPrinter& printer);

// What the dialog edits and how it shows the background while it is open.
struct PreferencesTarget {
    prefrecords::Settings* settings = nullptr;
    PageLayout* defaults = nullptr; // the application's default layout
    PageLayout* document = nullptr; // a document's layout, or null for the defaults
    const PageFormatRects* pageFormat = nullptr; // only with a document
    short bodyWidth = 0; // the document's body text pane, in pixels
    std::vector<margins::Unit> units; // the unit table (empty: points, inches, centimetres)
    // Shows a background pattern in every window at once.
    std::function<void(short pattern)> applyBackground;
    // The formats the head and body format pop-ups (menus 1500 and 1501 of the menu bar) list:
    // the global ones and, with a document, the document's.
    FormatList globalFormats = nullptr;
    FormatList documentFormats = nullptr;
    // Shows a picture file as the background of every window at once; `picture` is the
    // background picture in use at opening, when there is one (the file dialog starts there
    // and Cancel goes back to it).
    std::function<void(const FSSpec& file)> applyPicture;
    const FSSpec* picture = nullptr;
};

class CDlogPref : public CPDLOGDirector {
public:
    ~CDlogPref() override;
    // firstPage 3, 4 or 5 opens page 2 on that sub-page; page 2 without a page format opens 0.
    void Init(CBureaucrat* supervisor, const PreferencesTarget& target, short firstPage);
    void HandleCommand(long command) override;
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    bool FinishDialog(long item, bool validate) override;
    // Polls the Option key at every tick, for button 5050.
    void LowerIdleSleep(int32_t* ticks) override;

    short GetPage() const { return page; }
    short GetSubPage() const { return subPage; }
    const PageLayout& Work() const { return work; }
    const margins::Margins& MinimumMargins() const { return minimum; }
    CPageMarginsPane* MarginsPane() const { return marginsPane; }
    short GetUnits() const { return units; }
    // The option key switches button 5050 to taking the page from the default.
    void SetOptionHeld(bool held);
    // A background pattern (index from 0), shown at once and undone by Cancel.
    void ChooseBackground(short pattern);
    // The picture file dialog; a chosen file is the background at once, undone by Cancel.
    void ChooseBackgroundPicture();
    // A unit of the unit table (from 0); the margin fields show their values in it.
    void ChooseUnits(short index);
    bool PageEqualsDefault();

    void ShowMarginFields(uint8_t mask);
    // Reads the fields: what cannot be read keeps its last good value; the rest is kept inside
    // the paper. True when a value differs from what was typed.
    bool ReadMarginFields(uint8_t mask);

private:
    void ShowPage(short newPage);
    // Fills menus 1500 and 1501 with the formats and gives them to their pop-ups.
    void SetUpFormatPopups();
    // A font row's size from its size pop-up's choice: a size, the other-size dialog or a step.
    void ChangeRowSize(long sizeItem, int16_t& size);
    void FillItems();
    void ReadItems();
    void ComputeMinimum();
    void UpdateDefaultButton();
    void ShowUnitLabel();
    // Check marks on the header style pop-up's items for the header face: plain when it has no
    // style, else each style it holds.
    void ShowHeaderStyle();
    void ShowBackgroundChoice();
    void MakePageDefault();
    void RevertPageToDefault();
    void CopyGroup(PageLayout& to, const PageLayout& from, short group);
    short* MarginOf(int index); // 0 left, 1 top, 2 right, 3 bottom
    CPDialogText* MarginField(int index);
    margins::Unit Unit() const;

    PreferencesTarget target;
    PageLayout* edited = nullptr;
    PageLayout work;
    short page = 0;
    short subPage = 3;
    short units = 0;
    short backgroundAtOpening = 0;
    bool pictureChosen = false; // a picture was made the background since the opening
    short paperWidth = margins::kDefaultPaperWidth;
    short paperHeight = margins::kDefaultPaperHeight;
    float paneScale = 1.0f;
    margins::Margins minimum;
    bool marginsTyped = false;
    bool optionHeld = false;
    short globalFormatCount = 0;
    short formatCount = 0; // the format items of menus 1500 and 1501 + 1 (0: no pop-ups)
    CPageMarginsPane* marginsPane = nullptr;
};

// Runs the dialog modally; true when OK stored the changes.
bool RunPreferencesDialog(const PreferencesTarget& target, short firstPage);
