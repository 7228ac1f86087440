// The search field of the document window: it searches the body text as the user types,
// forwards from where the body's selection started when the field took the focus, with the
// find's case option, and shows each hit in the body without taking the focus from the field.
// A miss beeps once until the next hit. Tab and Shift-Tab step to the next and the previous
// hit; Enter, Return and the arrow keys end the search in the body at the hit; Escape puts the
// body's caret back where the search started. Ending always empties the field.
#pragma once

#include "textpanes/SteText.h"

class CBodyText;

// The field's frame lies this far inside the place the window gives it.
constexpr short kSearchFieldInsetH = 3, kSearchFieldInsetV = 2;

class CSearchText : public CSteText {
public:
    using CSteText::CSteText;

    void Init(CBodyText* body);

    // The field scrolls sideways over its whole text.
    void RecalcScrollUnits() override;
    // A click into the field while another view has the focus only gives it the focus.
    void RouteClick(MouseInfo* info) override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleTypedKey(char character, int32_t modifiers) override;
    void DoClipboardCommand(long command) override;
    bool BecomeTarget(bool become) override;

    // Searches the body for the field's text when it changed since the last search.
    void SearchBody();
    // The next hit after the body's selection, or with `backwards` the one before it.
    void FindAdjacentHit(bool backwards);
    // The body takes the focus when the field had it; the hit goes and the field is emptied.
    void EndSearch();

    long GetSearchStart() const { return searchStart; }

private:
    // Shows a hit in the body (show), or takes the hit shown away.
    void ShowHitInBody(bool show, long start, long end);
    // Shows the hit, or beeps once for a run of misses.
    void TakeResult(bool found, long start, long end);
    // Escape: the body's caret goes back to the search start and the search ends.
    void CancelSearch();

    CBodyText* itsBody = nullptr;
    long searchStart = 0;
    Str255 searched = { 0 };
    bool beeped = false;
};
