// The text items of resource dialogs: a dialog text field with a key filter (any character,
// integers or decimal numbers) whose numeric fields are checked when the dialog ends, a
// one-character command-key field, and a link that opens its text as an address.
#pragma once

#include "views/DialogText.h"
#include "views/PaneBorder.h"

class CBGColEnvironment;

// Key filters.
enum : uint8_t { kKeysAny = 1, kKeysInteger = 2, kKeysDecimal = 3 };

// The focus frame of dialog text fields: a sunken bevel (black and white frames on shallow
// screens) 3 pixels around the field.
class CPDialogTextPaneBorder : public CPaneBorder {
public:
    CPDialogTextPaneBorder();
    void DrawBorder(const Rect& r) override;
};

class CPDialogText : public CDialogText {
public:
    CPDialogText() = default;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, long maxLength);

    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void DrawIfVisible(const Rect* area) override;
    // Only an editable field (one with a focus border) is checked; a numeric one must hold a
    // number in its range.
    bool CheckEntry() override;
    void AddFocusBorder() override;

    void SetKeyMode(uint8_t mode) { itsKeyMode = mode; }
    uint8_t GetKeyMode() const { return itsKeyMode; }
    // The range an integer field accepts (the whole 32-bit range at first).
    void SetNumberRange(long minimum, long maximum);
    // The name the entry alerts give the field; empty: the label item before it.
    void SetFieldName(ConstStr255Param name);
    void GetFieldName(Str255 name);
    // Whether the text is a number of the field's kind (and, for integers, its value).
    bool ReadInteger(long long& value);
    bool HoldsDecimal();

protected:
    int16_t itsUnused = 1;
    uint8_t itsKeyMode = kKeysAny;
    long minimum = -2147483647L - 1;
    long maximum = 2147483647L;
    Str255 fieldName = { 0 };
};

class CPCmdKeyText : public CPDialogText {
public:
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleAutoKey(char, uint8_t, EventRecord*) override { }
    bool BecomeTarget(bool become) override;
    void DoClipboardCommand(long command) override;

    // ---- Introduced here
    virtual bool FilterKeyEvent(char character, uint8_t keyCode, EventRecord* event);

    // Makes the character upper case; refuses it with option or control, or with shift when
    // it has no case.
    static bool AcceptKeyChar(char& character, int32_t modifiers);

private:
    void SetCharacter(char character);
};

class CPURLText : public CPDialogText {
public:
    void HandleClickEvent(MouseInfo* info) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    // Only over the characters of the link.
    bool ContainsWindowPoint(Point where) override;

    // The address the link opens: its text with "mailto:" or "http://" put in front of a
    // bare address; empty when the text names any other scheme.
    static std::string LinkAddress(const std::string& text);
};

constexpr short kLinkCursorID = 402;
