// CBodyText: the document window's body, the styled text pane that shows and edits the current
// page. Beyond the text pane it prints a page with the page title in a header and page numbers,
// takes the document's text commands and keys, opens the web and mail links found in the text,
// and shows the incremental search's hit inverted while the focus stays in the search field.
#pragma once

#include "app/LinkDetection.h"
#include "textpanes/SteText.h"

#include <string>
#include <string_view>

class CEditDoc;
class CTextElement;
class CPrinter;
struct PageLayout;

class CBodyText : public CSteText {
public:
    using CSteText::CSteText;
    using CSteText::Init;
    ~CBodyText() override;

    // Links the pane to its document, clears the hit, keeps the selection shown while
    // inactive and installs the tab-aware measuring hooks.
    void Init(CEditDoc* document);

    // ---- Commands and keys
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    // Format number `index` of the document's combined list, on the selection with the
    // format's attribute mask; separators and indices past the lists do nothing.
    void ApplyFormat(short index);
    // The number of formats, global and the document's.
    short FormatTotal() const;

    // ---- Links
    // Links react in an editable pane while the Command key is held, in a read-only pane while
    // it is not: the cursor, the idle sleep and the click follow this one rule.
    bool LinksLive(int32_t modifiers) const;
    void LowerIdleSleep(int32_t* ticks) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void HandleClickEvent(MouseInfo* info) override;
    // The link under the point (the pane's local coordinates): true, with its range, when the
    // offset there lies strictly inside a link whose scheme may be opened. Without `parseOnly`
    // the link is opened; a failure to open raises.
    bool FindLinkAt(Point where, bool parseOnly, long& start, long& end);

    // ---- A page shown
    // After the text was cleared: the page's text (none without a getter) over one space in
    // `baseStyle`, which the text replaces, so that text without styles takes that style and an
    // empty page types in it. No edit of the page (nothing to undo, the document not dirtied).
    void FillOverStyle(CFlavoredData* getter, Handle baseStyle);

    // ---- Clipboard and drags
    // After a cut or copy the clipboard also gets the page's tab stops ('JWTI') and the
    // clipping name ('clfn'); a drag carries them too.
    void DoClipboardCommand(long command) override;
    void AddDragFlavors() override;
    // A prefix and the page title, made a legal file name.
    void GetClippingName(Str255 name) const;

    // ---- Scripting
    // The pane's whole text as the element its document offers as 'ctxt' 1: one element for
    // the pane's life, made on first use.
    CTextElement* GetWholeTextElement();
    // The selection as a text element: the whole-text element when the selection is empty,
    // else a temporary one for the selected characters, its container the document.
    CTextElement* GetSelectionElement();
    // The page title, the name of the pane's text.
    void GetElementTitle(Str255 title) const;

    // ---- The search hit
    // Shows [start, end) inverted, selected but with the pane inactive, so that the focus stays
    // where it is; without `show` the hit is removed.
    void ShowSearchHit(bool show, long start, long end);
    bool IsHitShown() const { return hitShown; }
    void GetHit(long& start, long& end) const
    {
        start = hitStart;
        end = hitEnd;
    }
    bool BecomeTarget(bool becoming) override;
    void DrawIfVisible(const Rect* area) override;

    // ---- Scrolling
    // The offset at the top left of the visible rectangle.
    long GetTopVisibleOffset();
    // Whether the point a pixel above the selection start lies in the frame.
    bool IsCaretVisible();
    // Scrolls the least that shows the selection start's line whole.
    void ScrollSelectionIntoView(bool redraw);
    // Scrolls the offset's line to the top.
    void ScrollLineToTop(long offset, bool redraw);
    // Keeps the top line, and a visible caret, in view across the resize, and lets no gap stay
    // below the text's end.
    void ResizeFrame(const Rect& delta) override;
    // Lets no gap stay below the text's end, then sets the bounds.
    void RecalcScrollUnits() override;
    // A drawn scroll of a body that is not really active: in the active window the body becomes
    // the target first; in an inactive one the one-pixel lines at the top and bottom of the part
    // that keeps showing text are redrawn after the move, so that the inactive selection's edges
    // clipped at the view do not stay behind inside it.
    void ScrollByUnits(int32_t h, int32_t v, bool redraw) override;

    // ---- Printing by page strips
    void SetUpPageStrips(CPrinter* printer, short pageWidth, short pageHeight) override;
    void BeginPrinting(short* firstPage, short* lastPage) override;
    void DrawPrintedPage(short page, short pageWidth, short pageHeight, CPrinter* printer) override;
    void EndPrinting() override;
    void ResetPrintLayout() override;
    // The number printed on the next page.
    void SetPrintedPageNumber(short number) { printedPageNumber = number; }
    short GetPrintedPageNumber() const { return printedPageNumber; }
    // While held, the number runs on from page to page and from one printed text to the next
    // (the document numbers the pages of a print walk).
    void HoldPrintedPageNumber(bool hold) { printNumberHeld = hold; }
    // The page title and two returns at the start of the text, in the header's font, size and
    // face, black; the undo history is cleared.
    void InsertTitleHeading();
    // The text area of a printed page inside the printer's page rectangle (points).
    Rect GetPrintTextArea() const
    {
        return Rect { printTop, printLeft, short(printTop + printTextHeight),
            short(printLeft + printTextWidth) };
    }

    // The page title, as the title field shows it.
    std::string PageTitle() const;
    CEditDoc* GetDocument() const { return itsDocument; }

private:
    const PageLayout* Layout() const;
    // The engine's text as it stands (valid until the next change).
    std::string_view EngineText() const;
    // The outline of a range in the pane's local coordinates (the caller disposes it).
    RgnHandle RangeRegion(long start, long end);
    void InvertRange(long start, long end);
    void DrawPrintedDecorations(const Rect& r);
    void ReplaceWholeText(const std::string& text, Handle styles);
    void ChangeCase(long command);
    // The top and bottom of the offset's line in the text's own coordinates.
    void LineSpan(long offset, long& top, long& bottom);
    void ScrollToPixel(long v, bool redraw);
    // Scrolls back by the gap between the text's end and the view's bottom (never above the top).
    void CloseGapBelowText();

    CEditDoc* itsDocument = nullptr;
    CTextElement* wholeText = nullptr; // owned; a pointer, as the pane's inherited makers need
    long hitStart = 0, hitEnd = 0;
    bool hitShown = false;
    bool hitSavedShowInactive = false;
    // While printing: the text area's offsets in the page rectangle, its size, and the line
    // width the pane had.
    short printLeft = 0, printTop = 0, printTextWidth = 0, printTextHeight = 0;
    short savedWrapWidth = 0;
    int32_t printShiftV = 0, printShiftH = 0; // added to the text's place while a page draws
    bool printLayout = false;
    short printedPageNumber = 1;
    bool printNumberHeld = false;
};

// The editable bit of a text pane.
bool IsTextEditable(CGeneralText* pane);
