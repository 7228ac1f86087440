// The exports of the selected entries: pages to files (or topics to folders), everything into
// one text or RTF file, and a selection into a new note file; and the note file a drag of the
// header promises. Every file is written under a temporary name beside its destination and
// renamed over it only when complete, so a failed export leaves the old file.
#include "browser/BrowserContextMenu.h"
#include "browser/BrowserDocument.h"
#include "browser/BrowserTools.h"
#include "database/DataBase.h"
#include "database/ExportFile.h"
#include "database/FileErrors.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "rtf/rtf.h"
#include "textengine/display/selection.h"
#include "textengine/editing/editing.h"
#include "textpanes/FlavoredSteText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum : short {
    kPrompts = 600,
    kNoteFilePrompt = 8,
    kPagePrompt = 10,
    kEntriesPrompt = 11,
    kOneFilePrompt = 12,
    kSelectionPrefix = 32,
};
constexpr short kMaxExportName = 31;
constexpr short kDefaultTabsKey = 400;

// The common topic of the selection, and whether exactly one entry, a topic, was selected.
struct FirstMarked {
    CDBEntry* first = nullptr;
    bool single = true;
};

void FindFirstMarkedCallback(CDBEntry* entry, FirstMarked& c)
{
    CDBEntry* topic = entry->IsTopic() ? entry : entry->GetParent();
    if (!topic)
        return;
    if (c.first) {
        c.first = FindCommonTopic(c.first, topic);
        c.single = false;
    } else {
        c.first = topic;
        c.single = entry->IsTopic();
    }
}

void CutName(Str255 name, short length)
{
    if (name[0] > length)
        name[0] = uint8_t(length);
}

// The path chosen in a save dialog on `selection`; false when cancelled.
bool ChosenPath(CFileSel& selection, std::string& path)
{
    if (selection.GetKind() == CFileSel::kTypeNone || !selection.IsValid())
        return false;
    path = selection.GetFileRef().GetPath();
    return !path.empty();
}

// Asks for the file to save as in the plain save dialog; false when cancelled.
bool AskSaveFile(short prompt, ConstStr255Param name, OSType type, std::string& path)
{
    Str255 message;
    GetIndString(message, kPrompts, prompt);
    CFileSel selection;
    selection.PutFileDefault(message, CString(name), type);
    return ChosenPath(selection, path);
}

// The selection of the page exports, kept for the run: each of their dialogs opens where the
// last one was confirmed.
CFileSel& PageExportSelection()
{
    static CFileSel selection;
    return selection;
}

// Asks for the file of a page export on the kept selection: in the document's export dialog
// (`withOption`: with its names box), or in the plain save dialog for `type` when the pages are
// no text (`type` -1) or the document has no export dialog; false when cancelled.
bool AskExportFile(CBrowserDocument* document, short prompt, ConstStr255Param name, OSType type,
    bool withOption, std::string& path)
{
    Str255 message;
    GetIndString(message, kPrompts, prompt);
    CFileSel& selection = PageExportSelection();
    if (type == OSType(-1) || !document || !document->RunExportDialog(selection, message, name, withOption))
        selection.PutFileDefault(message, CString(name), type);
    return ChosenPath(selection, path);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of embedded objects beside a flat note file.
std::string DataFolderOf(const std::string& path)
{
    std::string leaf = LeafOf(path);
    const std::string ext = kNoteFileExtension;
    if (leaf.size() > ext.size() && leaf.compare(leaf.size() - ext.size(), ext.size(), ext) == 0)
        leaf.resize(leaf.size() - ext.size());
    return FolderOf(path) + "/" + leaf + " data";
}

void RemoveTree(const std::string& path)
{
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // Only what this export made, or the object folder of the file it replaces.
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    RemoveTree(path + "/" + name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

CFileRef RefOf(const std::string& path)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false);
    CFRelease(s);
    CFileRef ref(url);
    CFRelease(url);
    return ref;
}

// Writes a new note file at `path` holding copies of the entries at its root: the password
// check of the source when an entry holds encrypted entries, the source's format list and, with
// `withTabs`, its default tabs. A failure deletes what was made.
void WriteNoteFileCopy(
    const std::string& path, const std::vector<CDBEntry*>& entries, CNoteFile* source, bool withTabs)
{
    auto file = std::make_unique<CNoteFile>();
    file->Init(false, true);
    file->SpecifyFileRef(RefOf(path));
    file->OpenNoteFile(false);
    try {
        {
            auto db = std::make_unique<CNoteDataBase>();
            db->Init(file.get());
            for (CDBEntry* entry : entries) {
                if (!file->HasPassword() && entry->ContainsEncrypted()) {
                    // The same password protects the copies: their enciphered data is copied
                    // as it is, which needs the key of the new file.
                    file->SetPasswordCheck(entry->GetKeyID());
                    if (!file->RequireKey())
                        RaiseException(kSilentErr, 0);
                }
                db->InsertCopyOf(db->GetNumEntries(), entry, false);
            }
            db->Flush();
        }
        if (source) {
            if (withTabs)
                if (Handle tabs = source->ReadTabs(kDefaultTabsKey, false)) {
                    file->WriteTabs(kDefaultTabsKey, tabs);
                    DisposeHandle(tabs);
                }
            FormatList formats = source->ReadFormats(false);
            file->WriteFormats(formats);
            DisposeFormatList(formats);
        }
        file->TouchDates();
        file->Flush();
        file->Close(true);
    } catch (...) {
        file.reset();
        RemoveTree(path);
        RemoveTree(DataFolderOf(path));
        throw;
    }
}

// Appends an entry's text (a topic: its entries' texts) to the end of the instance, its name
// in front when asked, in the default attributes with `nameStyle`'s font, size and face over
// them when given. Returns whether any page went in.
bool AppendToText(
    CDBEntry* entry, SteInstance* inst, uint8_t& answer, bool includeName, const SteStyle* nameStyle)
{
    if (entry->IsTopic()) {
        if (!entry->ConfirmExportOfEncrypted(answer))
            return false;
        bool appended = false;
        static_cast<CDBTopic*>(entry)->ForEachEntry([&](CDBEntry* e) {
            appended = AppendToText(e, inst, answer, includeName, nameStyle) || appended;
        });
        return appended;
    }
    if (!entry->ConfirmExportOfEncrypted(answer))
        return false;
    std::unique_ptr<CFlavoredText> getter(static_cast<CDBPage*>(entry)->NewTextGetter());
    if (!getter)
        return false;
    // Each page after the first starts on a line of its own; a name stands between blank lines,
    // as in the plain text export.
    std::string header;
    if (inst->textLength > 0)
        header += includeName ? "\r\r\r" : "\r";
    if (includeName) {
        Str255 name;
        entry->GetName(name);
        header.append(reinterpret_cast<const char*>(name + 1), name[0]);
        header += "\r\r";
    }
    const long at = inst->textLength;
    if (!header.empty())
        RaiseOnOSErr(SteInsertFlavors(at, at, header.data(), SInt32(header.size()), kSteEncodingMultiRun, 0,
            0, nullptr, nullptr, inst));
    if (includeName) {
        RaiseOnOSErr(ApplyDefaultTextAttributes(at, inst->textLength, inst));
        if (nameStyle) {
            SteSetSelection(at, inst->textLength, inst);
            RaiseOnOSErr(SteSetStyle(kSteModeFont | kSteModeFace | kSteModeSize, nameStyle, inst));
        }
    }
    getter->SetLineEnding(kLineEndingCR);
    RaiseOnOSErr(InsertFlavoredIntoText(*getter, inst->textLength, true, false, nullptr, inst));
    return true;
}

} // namespace

void CBrowserTools::ExportPages(const EntryMenuInfo& info)
{
    if (!topNode)
        return;
    const OSType textType = CurrentExportSettings().exportType;
    std::vector<CDBEntry*> entries;
    if (info.kinds[0] == 0) {
        topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, false, false);
        uint8_t answer = kExportAsk;
        for (CDBEntry* entry : entries) {
            if (!FW_CHECK(!entry->IsTopic(), "!entry->IsTopic()"))
                continue;
            if (!entry->ConfirmExportOfEncrypted(answer))
                continue;
            Str255 name;
            entry->GetName(name);
            CutName(name, kMaxExportName);
            const short kind = entry->GetKindTag();
            const bool external = kind == kKindFilePage || kind == kKindMediaPage;
            std::string path;
            if (!AskExportFile(theDocument, kPagePrompt, name, external ? OSType(-1) : textType, false, path))
                return;
            // Confirmed once above: the page does not ask again.
            uint8_t confirmed = entry->IsEncrypted() ? uint8_t(kExportAll) : answer;
            CExportFile file(path);
            entry->ExportToFile(file, confirmed, kAppendNone, false);
        }
        return;
    }
    FirstMarked marked;
    topNode->ForEachMarked([&](CDBEntry* e) { FindFirstMarkedCallback(e, marked); }, false, true);
    if (!marked.first)
        return;
    Str255 name;
    ExportName(marked.first, marked.single, name);
    CutName(name, kMaxExportName);
    const bool plain = info.kinds[1] == 0 && info.kinds[2] == 0;
    std::string path;
    if (!AskExportFile(theDocument, kEntriesPrompt, name, plain ? OSType(-1) : textType, false, path))
        return;
    uint8_t answer = kExportAsk;
    if (marked.single) {
        CExportFile file(path);
        marked.first->ExportToFile(file, answer, kAppendNone, false);
        return;
    }
    if (mkdir(path.c_str(), 0777 & ~CurrentUmask()) != 0 && errno != EEXIST)
        RaiseErrno(errno);
    topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, false, false);
    for (CDBEntry* entry : entries)
        entry->ExportToFolder(path, answer, nullptr);
}

void CBrowserTools::ExportIntoOneFile(const EntryMenuInfo& info)
{
    if (!topNode)
        return;
    // The shown page goes out with its latest edits.
    if (theDocument)
        theDocument->CommitPage();
    FirstMarked marked;
    topNode->ForEachMarked([&](CDBEntry* e) { FindFirstMarkedCallback(e, marked); }, false, true);
    if (!marked.first)
        return;
    Str255 name;
    if (info.single)
        info.single->GetName(name);
    else
        ExportName(marked.first, marked.single, name);
    std::string path;
    if (!AskExportFile(theDocument, kOneFilePrompt, name, CurrentExportSettings().exportType, true, path))
        return;
    // As the dialog left them.
    const ExportSettings& settings = CurrentExportSettings();
    const bool includeName = settings.includeName;
    std::vector<CDBEntry*> entries;
    topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, false, true);
    uint8_t answer = kExportAsk;
    CExportFile file(path);
    file.fileType = settings.exportType;
    file.fileCreator = settings.exportCreator;
    // The names take the document's text font, size and face.
    short font = 0, size = 0;
    uint8_t face = 0;
    const bool hasFont = theDocument && theDocument->GetTextFont(font, size, face);
    if (hasFont) {
        file.headerFont = font;
        file.headerSize = size;
        file.headerFace = face;
    }
    if (settings.exportType == kRTFFlavor) {
        SteStyle textFont;
        textFont.font = font;
        textFont.size = size;
        textFont.face = Style(face);
        SteInstance* inst = NewScratchInstance();
        Handle rtf = nullptr;
        try {
            bool appended = false;
            for (CDBEntry* entry : entries)
                appended = AppendToText(entry, inst, answer, includeName, hasFont ? &textFont : nullptr)
                    || appended;
            // Every page refused (or none with text): the old file stays as it was.
            if (!appended) {
                SteDispose(inst);
                return;
            }
            rtf = NewHandleOrThrow(0);
            OSStatus err = SteWriteRTFToHandle(0, inst->textLength, rtf, inst);
            if (err != noErr)
                RaiseError(err >= -32768 && err < 0 ? OSErr(err) : OSErr(-1));
            file.Open(false);
            HLock(rtf);
            file.Write(*rtf, size_t(GetHandleSize(rtf)));
            HUnlock(rtf);
            file.Commit();
        } catch (...) {
            if (rtf)
                DisposeHandle(rtf);
            SteDispose(inst);
            throw;
        }
        DisposeHandle(rtf);
        SteDispose(inst);
        return;
    }
    // One file for all: the entries find it open and append to it; it replaces the old file
    // only when every entry is written, and not at all when none wrote anything.
    file.Open(false);
    bool wrote = false;
    for (CDBEntry* entry : entries)
        if (entry->ExportToFile(file, answer, wrote ? kAppendToFile : kAppendNewFile, includeName))
            wrote = true;
    if (wrote)
        file.Commit();
    else
        file.Abandon();
}

void CBrowserTools::ExportIntoNoteFile(const EntryMenuInfo& info)
{
    if (!topNode)
        return;
    FirstMarked marked;
    topNode->ForEachMarked([&](CDBEntry* e) { FindFirstMarkedCallback(e, marked); }, false, true);
    if (!marked.first)
        return;
    Str255 name;
    if (info.single)
        info.single->GetName(name);
    else
        ExportName(marked.first, marked.single, name);
    std::string path;
    if (!AskSaveFile(kNoteFilePrompt, name, FourCC("zNDB"), path))
        return;
    ExportToNoteFile(path, marked.single ? static_cast<CDBTopic*>(marked.first) : nullptr);
}

void CBrowserTools::ExportName(CDBEntry* first, bool single, Str255 name)
{
    first->GetName(name);
    if (single)
        return;
    Str255 prefix;
    GetIndString(prefix, kPrompts, kSelectionPrefix);
    if (prefix[0] + name[0] > 254)
        return;
    std::memmove(name + 1 + prefix[0], name + 1, name[0]);
    std::memcpy(name + 1, prefix + 1, prefix[0]);
    name[0] = uint8_t(name[0] + prefix[0]);
}

void CBrowserTools::ExportToNoteFile(std::string path, CDBTopic* topic)
{
    // Note files carry the program's extension: the file to replace is the one with it.
    const std::string ext = kNoteFileExtension;
    if (path.size() <= ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
        path += ext;
    if (theDocument && theDocument->IsFileHeld(RefOf(path)))
        RaiseError(fBsyErr);
    std::vector<CDBEntry*> entries;
    if (topic)
        topic->ForEachEntry([&](CDBEntry* e) { entries.push_back(e); });
    else
        topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, false, true);
    auto* source = topNode ? dynamic_cast<CNoteFile*>(topNode->GetNoteFile()) : nullptr;

    // Written beside the old file under a free temporary name, then renamed over it.
    const std::string folder = FolderOf(path);
    std::string temp;
    for (int n = 0;; ++n) {
        temp = folder + "/.export-" + std::to_string(getpid()) + "-" + std::to_string(n) + ext;
        struct stat st { };
        if (lstat(temp.c_str(), &st) != 0 && lstat(DataFolderOf(temp).c_str(), &st) != 0)
            break;
    }
    WriteNoteFileCopy(temp, entries, source, true);
    const std::string tempData = DataFolderOf(temp), data = DataFolderOf(path);
    struct stat st { };
    const bool hasData = lstat(tempData.c_str(), &st) == 0;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        RemoveTree(temp);
        RemoveTree(tempData);
        RaiseErrno(e);
    }
    RemoveTree(data);
    if (hasData)
        std::rename(tempData.c_str(), data.c_str());
}

void CBrowserTools::WritePromisedNoteFile(const FSSpec& spec, CDBTopic* topic)
{
    CFileRef ref(spec);
    std::string path = ref.GetPath();
    auto* source = dynamic_cast<CNoteFile*>(topic->GetNoteFile());
    WriteNoteFileCopy(path, { topic }, source, false);
}

void CBrowserTools::FinishEntryDrag(const std::vector<CDBEntry*>& entries, bool option)
{
    TrashEntries(entries, option, nullptr);
}
