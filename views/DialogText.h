// The editable text field of dialogs: a plain (unstyled) system text pane with a focus border,
// an entry check (required, maximum length) with a standard alert, a read-only mode, and the
// keyboard conventions of dialogs: Return, Enter, Tab and Escape go to the dialog; every other
// key edits the text and announces the edit ("DIA0" with the field's view ID).
#pragma once

#include "platform/base/intlimits.h"
#include "views/MLText.h"

constexpr long kDialogTextEdited = 0x44494130; // 'DIA0'
constexpr short kValidationAlertID = 129;
constexpr short kValidationStrings = 133;

class CDialogText : public CMLText {
public:
    CDialogText();
    CDialogText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth, bool styled, bool drawInactive, bool required,
        long maxLength, bool checkOnExit);
    void InitDialogText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing, short wrapWidth, bool styled, bool drawInactive);
    // The text pane's template, then required (s16), check on exit (s16) and maximum length (s32).
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;

    void EmptyHookA() override { }
    void EmptyHookB() override { }
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    bool BecomeTarget(bool become) override;
    bool CanBecomeTarget() override;
    void SetOptionFlag(bool enabled) override;
    void DrawIfVisible(const Rect* area) override;

    // ---- Introduced here, in slot order
    virtual void SetValidation(bool required, long maxLength);
    virtual void MakeEditable(bool editable);
    virtual void GetTextString(Str255 buffer);
    virtual bool CheckEntry();
    virtual void ShowValidationAlert(short index);
    virtual void AddFocusBorder();
    virtual void SetReadOnly(bool readOnly);
    virtual void SetEnabled(bool enabled);
    virtual void SetEditableField(bool editable);

    bool IsRequired() const { return required; }
    bool ChecksOnExit() const { return checkOnExit; }
    long GetMaxLength() const { return maxLength; }

protected:
    bool required = false;
    bool checkOnExit = true;
    long maxLength = kMaxSInt32;
};
