// The items a program adds to a file dialog, hosted by the dialog library: a hidden dialog of the
// item list that the file dialog shows in its custom area (painted from the dialog's pixels)
// and whose items the file dialog's clicks hit.
#pragma once

namespace qb::dialogs {

// Makes the dialog library the file dialogs' custom area host (qb::nav::SetCustomAreaHost).
void HostFileDialogAreas();

} // namespace qb::dialogs
