// The director that owns one dialog and runs it modally (its own event loop, the menu bar
// disabled) or modelessly. The dismiss item is the command that ended the run: 100 OK,
// 101 Cancel, 4 a close, or what a subclass passes to FinishDialog.
#pragma once

#include "framework/Director.h"

class CDialog;

class CDialogDirector : public CDirector {
public:
    explicit CDialogDirector(CBureaucrat* supervisor);
    void InitDialogDirector(CBureaucrat* supervisor);

    void HandleCommand(long command) override;
    bool Close(bool quitting) override;

    // ---- Introduced here, in slot order
    virtual long RunModalDefault(long defaultCommand);
    virtual long RunModal(long defaultCommand, bool keepDirty);
    virtual bool ValidateDialog();
    virtual void BeginModal();
    virtual void StartModeless();
    virtual bool FinishDialog(long item, bool validate);
    virtual void SaveMenuState();
    virtual void RestoreMenuState();

    // The director takes the dialog as its window (it owns it from then on).
    void SetDialog(CDialog* dialog);
    CDialog* GetDialog() const;
    long GetDismissItem() const { return dismissItem; }

protected:
    // The first field becomes the focus; a text pane gets all its text selected.
    void FocusFirstField();

    int32_t dismissItem = 0;
    uint32_t savedMenuState = 0;
};
