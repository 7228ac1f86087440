// Running dialogs modally and modelessly.
#include "views/DialogDirector.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "platform/menus/menus.h"
#include "views/Dialog.h"
#include "views/GeneralText.h"

// Runs one dialog either in its own event loop or alongside the program's. Control meets in
// dismissItem: RunModal clears it and cycles events until it is nonzero, while HandleCommand and
// Close set it through FinishDialog, which may first have the dialog validate its fields. The menu
// mask is saved before the loop and restored after it.
CDialogDirector::CDialogDirector(CBureaucrat* supervisor)
    : CDirector(supervisor)
{
    dismissItem = 0;
}

void CDialogDirector::InitDialogDirector(CBureaucrat* supervisor)
{
    AttachToSupervisor(supervisor);
    dismissItem = 0;
}

void CDialogDirector::SetDialog(CDialog* dialog) { itsWindow = dialog; }

CDialog* CDialogDirector::GetDialog() const { return dynamic_cast<CDialog*>(itsWindow); }

// OK validates and may be refused; Cancel skips validation and hides the window at once. Other
// commands go to the base director.
void CDialogDirector::HandleCommand(long command)
{
    switch (command) {
    case cmdDialogOK:
        FinishDialog(cmdDialogOK, true);
        return;
    case cmdDialogCancel:
        FinishDialog(cmdDialogCancel, false);
        if (itsWindow)
            itsWindow->Hide();
        return;
    default:
        CDirector::HandleCommand(command);
        return;
    }
}

// A visible dialog must validate before it closes, a hidden one need not. Quitting is refused
// outright while the dialog is modal.
bool CDialogDirector::Close(bool quitting)
{
    bool modal = itsWindow && itsWindow->IsModal();
    if (quitting && modal)
        return false;
    if (itsWindow) {
        bool allowed = false;
        if (itsWindow->IsVisible()) {
            if (!itsWindow->IsReallyActive())
                itsWindow->Select();
            allowed = FinishDialog(kDismissByClose, true);
        } else {
            allowed = FinishDialog(kDismissByClose, false);
        }
        if (!allowed)
            return false;
        if (modal) {
            dismissItem = kDismissByClose; // the run ends; its caller closes the dialog
            return true;
        }
    }
    return CDirector::Close(quitting);
}

long CDialogDirector::RunModalDefault(long defaultCommand) { return RunModal(defaultCommand, false); }

// The target is recorded even when the director is inactive, but the focus moves only when it is
// active. Without a tab target the dialog itself takes the focus.
void CDialogDirector::FocusFirstField()
{
    CDialog* dialog = GetDialog();
    if (!dialog)
        return;
    CView* field = dialog->FirstTabTarget();
    CBureaucrat* focus = field ? static_cast<CBureaucrat*>(field) : dialog;
    itsTargetView = focus;
    if (auto* text = dynamic_cast<CGeneralText*>(field))
        text->SelectAll(true);
    if (IsActive())
        focus->BecomeTarget(true);
}

long CDialogDirector::RunModal(long defaultCommand, bool keepDirty)
{
    bool wasDirty = IsDirty();
    CDialog* dialog = GetDialog();
    if (dialog) {
        dialog->SetDefaultButtonByID(defaultCommand);
        dialog->SetModal(true);
    }
    // Must come before FocusFirstField: a CDialogText gaining focus in a modal window enables menu
    // 3, and clearing the mask afterwards would disable it again.
    SaveMenuState();
    if (dialog)
        dialog->Select();
    FocusFirstField();
    dismissItem = 0;
    while (dismissItem == 0) {
        try {
            gApplication->RunOneEventCycle();
        } catch (const CException& e) {
            // A failed command must not leave its menu title highlighted. Error 1 is passed over
            // without an alert, and the loop goes on.
            HiliteMenu(0);
            if (e.error != 1)
                ShowErrorAlert(e.error, e.message);
        }
    }
    RestoreMenuState();
    // Only a run that did not end in Cancel, with keepDirty set, keeps changes to the dirty state.
    if (dismissItem == cmdDialogCancel || !keepDirty)
        SetDirty(wasDirty);
    return dismissItem;
}

bool CDialogDirector::ValidateDialog()
{
    auto* dialog = dynamic_cast<CDialog*>(itsWindow);
    if (!FW_CHECK(dialog != nullptr, "CDialogDirector"))
        return false;
    return dialog->ValidateFields();
}

void CDialogDirector::BeginModal()
{
    if (itsWindow)
        itsWindow->SetModal(true);
}

void CDialogDirector::StartModeless()
{
    if (itsWindow)
        itsWindow->Select();
    FocusFirstField();
    dismissItem = 0;
}

// A refused dismissal leaves dismissItem alone, so a modal run continues. An item of 0 would not
// end the loop.
bool CDialogDirector::FinishDialog(long item, bool validate)
{
    if (!itsWindow)
        return true;
    bool allowed = !validate || ValidateDialog();
    if (allowed)
        dismissItem = int32_t(item);
    return allowed;
}

// There is one slot for the mask, so each save needs its restore before the next save.
void CDialogDirector::SaveMenuState()
{
    if (gMenuBar)
        savedMenuState = gMenuBar->SetMenuEnableMask(0);
}

void CDialogDirector::RestoreMenuState()
{
    if (gMenuBar)
        gMenuBar->SetMenuEnableMask(savedMenuState);
}
