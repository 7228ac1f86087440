// Files taken into a document as pages: text, HTML, RTF files and clippings become note pages
// with their text and styles; with the alias modifier a file page refers to the file; any other
// file is copied into the note file's object store and shown by a media page.
#include "app/EditDoc.h"
#include "app/FlavoredDDText.h"

#include "database/EntryPosition.h"
#include "database/FlavoredTextFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "views/DialogLibrary.h"
#include "views/FileUtilities.h"

#include <filesystem>
#include <memory>

namespace {

constexpr OSType kClippingType = FourCC("clpt");
constexpr OSType kReadOnlyTextType = FourCC("ttro");
constexpr OSType kFolderType = FourCC("fold");
constexpr short kNotTakenInMessage = 24;

bool IsTextRoad(OSType type, FileKind kind)
{
    return type == kClippingType || kind == kFileKindText || kind == kFileKindHTML || kind == kFileKindRTF;
}

bool IsRegularFile(const CFileRef& file)
{
    std::error_code error;
    return std::filesystem::status(file.GetPath(), error).type() == std::filesystem::file_type::regular;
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

OSType TakenInType(const CFileRef& item)
{
    if (!item.IsFolder())
        return item.GetFileType();
    if (!item.IsPackage())
        return kFolderType;
    try {
        return item.GetFileType();
    } catch (const CException& e) {
        if (e.error != fnfErr)
            throw;
        return 0; // neither "PkgInfo" nor a database inside: a package of no known kind
    }
}

CDBPage* CEditDoc::ImportFile(const CFileRef& file, bool asReference, DBEntryPosition& position)
{
    CDBTopic* topic = position.GetTopic();
    if (!FW_CHECK(topic, "CEditDoc"))
        return nullptr;
    if (!IsRegularFile(file) && !(asReference && file.IsPackage())) {
        // A pipe, socket or device is never read: it might never end. A package of another
        // program (a folder) can be referred to but not copied into the object store.
        ShowNotTakenInAlert(file);
        return nullptr;
    }
    FileKind kind = ClassifyFile(file, true);
    OSType type = file.GetFileType();
    Str255 name;
    {
        CString leaf;
        file.GetName(leaf);
        leaf.GetPString(name);
    }
    CDBPage* page = nullptr;
    if (!asReference && IsTextRoad(type, kind)) {
        auto reader = std::make_unique<CFlavoredTextFile>(file.GetPath(), false);
        reader->TakeUTF8AsUnicode();
        CFlavoredDDText text(reader.get(), bodyStyle, position.GetObjectDB());
        page = topic->NewPage(position.GetIndex(), nullptr, &text, name, kMakeCurrent);
        if (!page)
            RaiseError(memFullErr);
        page->SetLabel(file.GetLabel());
        if (type == kReadOnlyTextType)
            page->SetLocked(true);
    } else if (asReference) {
        FSSpec spec;
        RaiseOnOSErr(file.GetFSSpec(&spec));
        page = topic->NewFileAliasPage(position.GetIndex(), &spec, nullptr, false);
        if (!page)
            RaiseError(memFullErr);
        page->SetName(name);
    } else {
        CObjectDB* store = position.GetObjectDB();
        if (!store)
            RaiseError(paramErr); // a database without an object store takes no files
        const int32_t id = store->AddFile(file.GetPath());
        if (id < 0)
            RaiseError(ioErr);
        page = topic->NewMediaPage(position.GetIndex(), id, nullptr, false);
        if (!page)
            RaiseError(memFullErr);
        page->SetName(name);
    }
    position.AdvancePast(page);
    return page;
}
