// The one text interface of the framework: a scrolling pane holding editable or read-only text
// with the same operations whatever keeps the text (setting and reading it, the selection,
// fonts, sizes, faces, colours, alignment, measurement, clipboard commands, control-key
// shortcuts, the enabling and marking of the font, size, style and colour menus, the focus
// rule for clicks, printing in page strips). It stores no text itself.
#pragma once

#include "framework/Application.h"
#include "platform/base/intlimits.h"
#include "platform/quickdraw/qdtypes.h"
#include "views/FontMenu.h"
#include "views/Panorama.h"

#include <string>
#include <vector>

// Broadcasts.
constexpr long kTextSelectionChanged = 0x41425330; // 'ABS0'
constexpr long kTextChanged = 0x41425331; // 'ABS1': a TextChangeInfo

// The record sent with "ABS1": only inEffect is used (1 while the change is in effect).
struct TextChangeInfo {
    uint8_t reserved[40] = {};
    uint8_t inEffect = 1;
    uint8_t pad[3] = {};
};

// Commands (cut, copy, paste and clear are the application's).
enum : long {
    cmdSelectAll = 23,
    cmdPlain = 30,
    cmdBold = 31,
    cmdItalic = 32,
    cmdUnderline = 33,
    cmdOutline = 34,
    cmdShadow = 35,
    cmdCondense = 36,
    cmdExtend = 37,
    cmdAlignRight = 40,
    cmdAlignDefault = 41,
    cmdAlignCentre = 42,
    cmdAlignJustify = 43,
    cmdSingleSpace = 50,
    cmdOneAndHalfSpace = 51,
    cmdDoubleSpace = 52,
    cmdOtherSize = 1018,
    cmdPlainCut = 1055,
    cmdPlainCopy = 1056,
    cmdPlainPaste = 1057,
};
enum : short { kSizeMenuID = 11, kStyleMenuID = 12, kColourMenuID = 13 };

// Virtual key codes the text panes and dialogs look at.
enum : uint8_t {
    kEscapeKeyCode = 53,
    kHomeKeyCode = 115,
    kPageUpKeyCode = 116,
    kForwardDeleteKeyCode = 117,
    kEndKeyCode = 119,
    kPageDownKeyCode = 121,
    kLeftArrowKeyCode = 123,
    kRightArrowKeyCode = 124,
    kDownArrowKeyCode = 125,
    kUpArrowKeyCode = 126,
};

// Text flags.
enum : uint8_t { kTextEditable = 0x80, kTextStylable = 0x40, kTextUniformLines = 0x20 };

// What the text is in QuickDraw's terms, for GetContinuousStyle (mode bits 1 font, 2 face,
// 4 size, 8 colour).
struct TextStyleRecord {
    short tsFont = 0;
    uint8_t tsFace = 0;
    short tsSize = 0;
    RGBColor tsColor { 0, 0, 0 };
};
enum : short { kStyleFont = 1, kStyleFace = 2, kStyleSize = 4, kStyleColour = 8 };

// Where printed pages end: the right edge of the first strip and the bottom of each page, in
// the pane's frame coordinates, as the document's printer reads them.
struct PageStrips {
    std::vector<int32_t> hBreaks;
    std::vector<int32_t> vBreaks;
    void Clear()
    {
        hBreaks.clear();
        vBreaks.clear();
    }
};

class CGeneralText : public CPanorama {
public:
    CGeneralText();
    CGeneralText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth);
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth);

    // ---- Overrides
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleAutoKey(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;
    bool BecomeTarget(bool become) override;
    void RouteClick(MouseInfo* info) override;
    bool IsClickNear(Point previousWhere, Point where) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    virtual void SetUpPageStrips(PageStrips& strips, short pageWidth, short pageHeight);

    // ---- Operations introduced here, in slot order
    virtual void SetTextFromStr255(ConstStr255Param text);
    virtual void SetTextFromHandle(Handle text);
    virtual void SetTextBytes(const void* bytes, long length, bool redraw) = 0;
    virtual Handle GetTextHandle() = 0;
    virtual Handle CopyTextRange(long start, long end) = 0;
    virtual void ReplaceStyledRange(const void* bytes, long length, bool redraw) = 0;
    virtual void InsertTextHandle(Handle text, bool redraw);
    virtual void SetEditable(bool editable, bool selectable, bool stylable);
    virtual void GetEditFlags(bool& editable, bool& selectable, bool& stylable);
    virtual void SetFontNumber(short family) = 0;
    virtual void SetFontByName(ConstStr255Param name);
    virtual void SetFace(short face) = 0;
    virtual void SetFontSize(short size) = 0;
    virtual void EmptyTextHook() { }
    virtual void SetTextColor(const RGBColor& colour) = 0;
    virtual void SetLineSpacing(long command) = 0;
    virtual long GetLineSpacingCommand() = 0;
    virtual void SetAlignmentCommand(long command) = 0;
    virtual long GetAlignmentCommand() = 0;
    virtual long GetLinesHeight(long firstLine, long lastLine) = 0;
    virtual long GetLineHeight(long line);
    virtual long OffsetAtPoint(const Point32& framePoint) = 0;
    virtual void PointAtOffset(long offset, Point32& framePoint) = 0;
    virtual void GetContinuousStyle(short& mode, TextStyleRecord& style) = 0;
    virtual void GetCharBefore(long& offset, Str255 text);
    virtual void GetCharAfter(long& offset, Str255 text);
    virtual bool ShowSelectionWhenInactive(bool show) = 0;
    virtual long GetTextLength() = 0;
    virtual long GetLineCount() = 0;
    virtual void DoClipboardCommand(long command) = 0;
    virtual void BroadcastSelectionChanged();
    virtual void SetSelection(long start, long end, bool redraw) = 0;
    virtual void GetSelectionRange(long& start, long& end) = 0;
    virtual void SelectAll(bool redraw);

    // The command of the menu item whose text equals the text; 0 when none.
    static long FindMenuCommandByText(short menuID, ConstStr255Param text);

    bool IsEditable() const { return textFlags & kTextEditable; }
    bool IsStylable() const { return textFlags & kTextStylable; }
    bool HasUniformLines() const { return textFlags & kTextUniformLines; }
    short GetWrapWidth() const { return wrapWidth; }
    short GetMarkedFont() const { return markedFont; }
    long GetMarkedFontCommand() const { return markedFontCommand; }
    short GetMarkedSize() const { return markedSize; }
    long GetMarkedSizeCommand() const { return markedSizeCommand; }

protected:
    void InitTextFields();
    // A pane without styles takes the styled clipboard commands as their plain forms.
    static long PlainClipboardCommand(long command)
    {
        return command == cmdCut  ? cmdPlainCut
            : command == cmdCopy  ? cmdPlainCopy
            : command == cmdPaste ? cmdPlainPaste
                                  : command;
    }
    void SetTextFlag(uint8_t flag, bool on)
    {
        textFlags = on ? uint8_t(textFlags | flag) : uint8_t(textFlags & ~flag);
    }

    short wrapWidth = 0;
    short markedFont = kMinSInt16;
    long markedFontCommand = 0;
    short markedSize = 0;
    long markedSizeCommand = 0;
    uint8_t textFlags = kTextEditable | kTextStylable | kTextUniformLines;

    static short cMarkedFontItem; // the font menu item underlined last
};

// The whole text as bytes (empty when it cannot be copied).
std::string AllTextOf(CGeneralText* text);
