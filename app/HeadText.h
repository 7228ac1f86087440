// The title field of the document window: the current page's name, at most 200 characters,
// in a bevelled box. The document takes every change of its text as the page's new name. An
// empty title shows as a highlighted bar while the field is active; typing, pasting or
// dropping text clears it. Returns and tabs pasted or dropped into the title become spaces.
#pragma once

#include "textpanes/SteText.h"
#include "views/PaneBorder.h"

class CEditDoc;
class CHeadText;

constexpr long kMaxTitleLength = 200;

// The title's box: the pane's frame outset by 3 pixels horizontally and 2 vertically, white
// inside while the title is editable, else a bevel.
class CHeadBorder : public CPaneBorder {
public:
    explicit CHeadBorder(CHeadText* field);
    void CalcBorderRect(Rect& r) override;
    void DrawBorder(const Rect& paneRect) override;

private:
    CHeadText* itsField;
};

class CHeadText : public CSteText {
public:
    using CSteText::CSteText;

    void Init(CEditDoc* document);
    // A text pane's text, at most 200 bytes of it.
    static void GetTitle(CGeneralText* pane, Str255 title);

    void SetTextBytes(const void* bytes, long length, bool redraw) override;
    void ReplaceStyledRange(const void* bytes, long length, bool redraw) override;
    // Beyond the base's memory check, an edit that would make the title longer than 200
    // characters is refused with an alert and the silent exception.
    void ReserveTextMemory(long length, long styleLength, bool replacingSelection) override;
    void SetEditable(bool editable, bool selectable, bool stylable) override;
    void DrawIfVisible(const Rect* area) override;
    void HandleClickEvent(MouseInfo* info) override;
    void LowerIdleSleep(int32_t* ticks) override;
    void MakeActive() override;
    void MakeInactive() override;
    bool BecomeTarget(bool become) override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void DoClipboardCommand(long command) override;
    void DropDone(CDragDropHandler* handler) override;
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;

    bool HasEmptyHighlight() const { return emptyHighlight; }

private:
    // Clears the empty highlight, redrawing the field when it was on.
    void ClearEmptyHighlight();

    bool emptyHighlight = true;
    CEditDoc* itsDocument = nullptr;
};
