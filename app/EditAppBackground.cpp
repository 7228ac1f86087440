// The window background the user chooses: one of the application's patterns or a picture file,
// kept in the preferences.
#include "app/AppGlobals.h"
#include "app/EditApp.h"

#include "database/Preferences.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "views/Alias.h"
#include "views/Desktop.h"
#include "views/DrawingHelpers.h"
#include "views/PDLOGDialog.h"
#include "views/Window.h"

#include <memory>

namespace {

constexpr short kFirstBackgroundPattern = 500;

} // namespace

void CEditApp::SetBackgroundPattern(short index, const FSSpec* file)
{
    if (!gPrefFile)
        return;
    auto& prefs = *gPrefFile;
    if (file) {
        if (prefs.patternAlias && prefs.patternAlias->RefersToFSSpec(*file))
            return;
        // The alias is kept only once the picture shows; a picture that cannot be read (an
        // error returned or raised) leaves the old background and nothing behind.
        auto alias = std::make_unique<CAlias>(*file);
        FSSpec resolved {};
        RaiseOnOSErr(alias->ResolveToFSSpec(&resolved, true));
        RaiseOnOSErr(::SetBackgroundPattern(0, &resolved));
        delete prefs.patternAlias;
        prefs.patternAlias = alias.release();
    } else {
        if (index == prefs.settings.backgroundPattern && !prefs.patternAlias)
            return;
        RaiseOnOSErr(::SetBackgroundPattern(short(kFirstBackgroundPattern + index), nullptr));
        prefs.settings.backgroundPattern = index;
        delete prefs.patternAlias;
        prefs.patternAlias = nullptr;
    }
    // Buttons took the new colours with the pattern; dialogs and windows are drawn again.
    CPDLOGDialog::RefreshDialogBackgrounds();
    if (gDesktop && gDesktop->GetWindows())
        for (long i = 1; i <= gDesktop->GetWindows()->GetNumItems(); ++i)
            if (CWindow* w = gDesktop->GetWindows()->ItemAt(i))
                if (WindowRef mac = w->GetMacWindow()) {
                    Rect all { -32000, -32000, 32000, 32000 };
                    InvalWindowRect(mac, &all);
                }
}

bool CEditApp::BackgroundPicture(FSSpec& file) const
{
    return gPrefFile && gPrefFile->patternAlias
        && gPrefFile->patternAlias->ResolveToFSSpec(&file, true) == noErr;
}

void CEditApp::SetStartUpBackground()
{
    if (!gPrefFile)
        return;
    const auto& prefs = *gPrefFile;
    // A picture that cannot be found or read, or a pattern this program lacks, gives way to
    // the first pattern.
    try {
        OSErr err = noErr;
        if (prefs.patternAlias) {
            FSSpec resolved {};
            err = prefs.patternAlias->ResolveToFSSpec(&resolved, true);
            if (err == noErr)
                err = ::SetBackgroundPattern(0, &resolved);
        } else {
            err = ::SetBackgroundPattern(
                short(kFirstBackgroundPattern + prefs.settings.backgroundPattern), nullptr);
        }
        if (err == noErr)
            return;
    } catch (...) {
    }
    ::SetBackgroundPattern(kFirstBackgroundPattern, nullptr);
}
