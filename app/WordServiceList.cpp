// The list of spelling services in the preferences: adding one of the installed dictionaries
// and removing a service, each from a pop-up of choices.
#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "app/WordServices.h"

#include "database/Preferences.h"
#include "dialogs/InfoDialogs.h"
#include "dialogs/ServiceChoiceDialog.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/sound/sound.h"
#include "platform/text/pstring.h"
#include "views/PDLOGDirector.h"

#include <memory>

namespace {

constexpr short kServicesMenuID = 19, kDictionariesMenuID = 803;
constexpr long cmdOK = 100;

// A pop-up's menu, known to the menu bar while the dialog runs.
class CChoiceMenu {
public:
    // Pairs the menu's creation with its removal, so the menu leaves the menu bar on each way out
    // of the scope, a raised error included. Copying is disabled because two objects with one id
    // would remove the same menu twice.
    CChoiceMenu(short menuID, ConstStr255Param title)
        : id(menuID)
    {
        gMenuBar->NewMenu(menuID, title, false);
    }
    ~CChoiceMenu() { gMenuBar->RemoveMenu(id); }
    CChoiceMenu(const CChoiceMenu&) = delete;
    CChoiceMenu& operator=(const CChoiceMenu&) = delete;

private:
    short id;
};

} // namespace

void CEditApp::AddWordService()
{
    if (!gPrefFile || !gMenuBar)
        return;
    {
        // The explanation dialog has its own scope, so it is gone before the dictionaries are
        // listed and the choice dialog opens.
        auto info = std::make_unique<CDlogWordInfo>();
        info->Init(gApplication);
        if (info->RunModalDefault(cmdOK) != cmdOK)
            return;
    }
    const std::vector<std::string> tags = InstalledDictionaries();
    if (tags.empty()) {
        SysBeep(1);
        return;
    }
    short chosen = 0;
    {
        // The first byte is the Pascal string's length in octal: \14 is 12, the letters of
        // "Dictionaries".
        CChoiceMenu menu(kDictionariesMenuID, reinterpret_cast<const unsigned char*>("\14Dictionaries"));
        for (const std::string& tag : tags) {
            Str255 name;
            qb::text::PStrFromString(name, tag);
            // Inserting after the current last item keeps the items in the order of the tags, so
            // item n stands for tags[n - 1].
            gMenuBar->InsertCommandItem(-1, name, kDictionariesMenuID,
                short(CountMenuItems(gMenuBar->GetMenuRef(kDictionariesMenuID))));
        }
        // Declared after the menu, so the dialog is destroyed first and its pop-up never outlives
        // the menu it shows.
        std::unique_ptr<CPDLOGDirector> dialog(MakeServiceChoiceDialog(kAddServiceDialogID, 1));
        chosen = RunServiceChoiceDialog(dialog.get());
    }
    // The choice counts from 1. A value outside the list, such as the initial 0, adds nothing.
    if (chosen >= 1 && size_t(chosen) <= tags.size())
        AddDictionaryService(tags[size_t(chosen - 1)]);
}

bool CEditApp::AddDictionaryService(const std::string& tag)
{
    if (!gPrefFile)
        return false;
    // The service's alias records the module that provides the dictionary; a dictionary whose
    // module cannot be named is not added.
    const std::string provider = DictionaryProviderFile(tag);
    FSRef ref;
    // A Pascal string has one length byte, so a tag over 255 bytes could not be stored whole as
    // the service's name, which is later used to request the dictionary.
    if (provider.empty() || tag.size() > 255 || qb::files::MakeFSRef(provider, ref) != noErr) {
        SysBeep(1);
        return false;
    }
    // The alias handle belongs to this function, which disposes of it on success and on error
    // alike.
    Handle alias = reinterpret_cast<Handle>(CFileRef(ref).NewAlias(nullptr));
    Str255 name;
    qb::text::PStrFromString(name, tag);
    try {
        gPrefFile->AddWordService(name, alias, nullptr);
    } catch (...) {
        DisposeHandle(alias);
        throw;
    }
    DisposeHandle(alias);
    RebuildWordServicesMenu();
    return true;
}

void CEditApp::RemoveWordService()
{
    if (!gPrefFile || !gMenuBar || gPrefFile->wordServiceCount == 0)
        return;
    short chosen = 0;
    {
        CChoiceMenu menu(kServicesMenuID, reinterpret_cast<const unsigned char*>("\10Services"));
        // With -1 the items carry no command; the dialog reports the choice as an item number.
        AppendWordServiceItems(kServicesMenuID, -1);
        std::unique_ptr<CPDLOGDirector> dialog(MakeServiceChoiceDialog(kRemoveServiceDialogID, 0));
        chosen = RunServiceChoiceDialog(dialog.get());
    }
    // Item 1 is service 0. ForgetWordService checks the range again for its other callers.
    if (chosen >= 1 && chosen <= gPrefFile->wordServiceCount)
        ForgetWordService(short(chosen - 1));
}

void CEditApp::ForgetWordService(short index)
{
    if (!gPrefFile || index < 0 || index >= gPrefFile->wordServiceCount)
        return;
    gPrefFile->RemoveWordService(index);
    RebuildWordServicesMenu();
}
