// The find and replace dialog (DLOG 5000), a sheet on a document window. It shows and edits
// the application's find state: Find (100, Command-F) stores it and searches, Done (5030,
// Command-D) stores it without searching, Cancel (101) leaves it as it was. Each way the
// sheet's position goes into the preferences and the document is told once that its dialog
// closed; the sheet itself closes on a later idle pass.
#pragma once

#include "database/PreferenceRecords.h"
#include "dialogs/FindSettings.h"
#include "views/PDLOGDirector.h"

#include <functional>

enum : short { kFindDialogID = 5000 };
enum : short {
    kFindTextItem = 4,
    kMatchCaseItem = 8, // then whole words, any word, collect found pages
    kFirstScopeItem = 12, // the radio button of scope 0; scope n is item 12 + n
    kReplaceTextItem = 16,
};
enum : long { cmdFindStoreOnly = 5030 };

// What the dialog edits and whom it tells.
struct FindDialogTarget {
    FindSettings* state = nullptr;
    prefrecords::Settings* prefs = nullptr; // takes the sheet's position; may be null
    // Called once, when the dialog finishes: with true for Find.
    std::function<void(bool findAgain)> closed;
};

class CDlogFind : public CPDLOGDirector {
public:
    // A sheet on `parent` (a window of its own when null), showing the find state.
    void Init(CBureaucrat* document, CWindow* parent, const FindDialogTarget& target);

    // The first finish stores (for Find, Done and a close of the window), keeps the position
    // and tells the document; any later one, such as the queued close, does nothing more.
    bool FinishDialog(long item, bool validate) override;
    // Command-D presses Done and Command-F presses Find.
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleCommand(long command) override;

    bool HasFinished() const { return finished; }

private:
    void StoreItems();

    FindDialogTarget target;
    bool finished = false;
};
