// Files taken into a document as pages: text, HTML, RTF files and clippings become note pages
// with their text and styles. Other kinds are refused with an alert for now.
#include "app/EditDoc.h"
#include "app/FlavoredDDText.h"

#include "database/EntryPosition.h"
#include "database/FlavoredTextFile.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "views/DialogLibrary.h"
#include "views/FileUtilities.h"

#include <memory>

namespace {

constexpr OSType kClippingType = FourCC("clpt");
constexpr OSType kReadOnlyTextType = FourCC("ttro");
constexpr short kNotTakenInMessage = 24;

bool IsTextRoad(OSType type, FileKind kind)
{
    return type == kClippingType || kind == kFileKindText || kind == kFileKindHTML || kind == kFileKindRTF;
}

} // namespace

void ShowNotTakenInAlert(const CFileRef& file)
{
    CString name;
    file.GetName(name);
    Str255 pname;
    name.GetPString(pname);
    const unsigned char empty[] = { 0 };
    ParamText(pname, empty, empty, empty);
    ShowMessageAlert(nullptr, kNotTakenInMessage);
}

CDBPage* CEditDoc::ImportFile(const CFileRef& file, bool asReference, DBEntryPosition& position)
{
    FileKind kind = ClassifyFile(file, true);
    OSType type = file.GetFileType();
    Str255 name;
    {
        CString leaf;
        file.GetName(leaf);
        leaf.GetPString(name);
    }
    if (asReference || !IsTextRoad(type, kind)) {
        // Pages that refer to a file or keep a copy of it come later.
        ShowNotTakenInAlert(file);
        return nullptr;
    }
    auto reader = std::make_unique<CFlavoredTextFile>(file.GetPath(), false);
    CFlavoredDDText text(reader.get(), bodyStyle, position.GetObjectDB());
    CDBTopic* topic = position.GetTopic();
    if (!FW_CHECK(topic, "CEditDoc"))
        return nullptr;
    CDBPage* page = topic->NewPage(position.GetIndex(), nullptr, &text, name, kMakeCurrent);
    if (!page)
        RaiseError(memFullErr);
    page->SetLabel(file.GetLabel());
    if (type == kReadOnlyTextType)
        page->SetLocked(true);
    position.AdvancePast(page);
    return page;
}
