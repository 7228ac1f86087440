// The outline in drag and drop. As a source it drags the selected entries (private entry
// tokens for this program's windows, text promised for other programs, files and note files
// promised for file managers) or one of its two markers; as a target it shows where a drop
// lands, opens topics and pages under a resting pointer and hands each item to the document.
#include "browser/Browser.h"
#include "browser/BrowserDocument.h"
#include "browser/BrowserHead.h"
#include "browser/EntryDragTokens.h"
#include "database/DataBase.h"
#include "database/ExternalPage.h"
#include "database/FilePage.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/aliases/filedescs.h"
#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/ColourIcon.h"
#include "views/DragDropHandler.h"
#include "views/FileUtilities.h"
#include "views/ScrollPane.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// A token flavour carries four bytes that stand for entries of the running drag: kEntryFlavor for
// one page, kEntryListFlavor for all of draggedEntries. The two marker flavours and
// kTrashableFlavor carry no bytes, so their presence is the whole message.
constexpr OSType kEntryFlavor = FourCC("JWEN");
constexpr OSType kEntryListFlavor = FourCC("JWEL");
constexpr OSType kShownMarkerFlavor = FourCC("JWCP");
constexpr OSType kCurrentMarkerFlavor = FourCC("JWPP");
constexpr OSType kTrashableFlavor = FourCC("JWTR");
constexpr OSType kAppSignature = FourCC("zMK7");
// Sender-only keeps a flavour from other programs, where a token would mean nothing, and not-saved
// keeps it out of clipping files.
constexpr FlavorFlags kPrivateFlags = flavorSenderOnly | flavorNotSaved;

// A tick is about a sixtieth of a second, so entries and the current marker spring after about one
// second, the shown marker after a sixth of one, and a triangle flashes for a twelfth.
constexpr uint32_t kSpringTicks = 60;
constexpr uint32_t kShownMarkerSpringTicks = 10;
constexpr uint32_t kFlashTicks = 5;
constexpr short kEntryStrings = 600;
constexpr short kSelectionOfPrefix = 32;

// What a drop may bring, by kind of database.
const OSType kLockedFlavors[] = { kShownMarkerFlavor, 0 };
// These lists end with a 0, which has to stay last when a flavour is added. Search results take
// entries and markers but no foreign text or pictures.
const OSType kSearchFlavors[]
    = { kEntryListFlavor, kEntryFlavor, kShownMarkerFlavor, kCurrentMarkerFlavor, 0 };
const OSType kNoteFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("PICT"), kEntryListFlavor,
    kEntryFlavor, kShownMarkerFlavor, kCurrentMarkerFlavor, 0 };
const OSType kNoFileTypes[] = { 0 };
const OSType kAnyFileType[] = { kAnyFlavor, 0 };

// The text and style flavours a page's exporter supplies on demand.
const OSType kPromisedTextTypes[]
    = { FourCC("JWTI"), FourCC("FISH"), FourCC("PICT"), FourCC("RTF "), FourCC("SOUP"), FourCC("TEXT"),
          FourCC("WEcf"), FourCC("WEpf"), FourCC("WEru"), FourCC("WEst"), FourCC("styl"), FourCC("utxt") };
// AddEntryFlavors offers these when the page has them. A type added here must also stand in
// kPromisedTextTypes, since SupplyFlavorData turns away text types missing there.
const OSType kPromisedStyleTypes[] = { FourCC("styl"), FourCC("JWTI"), FourCC("WEcf"), FourCC("WEst"),
    FourCC("WEpf"), FourCC("WEru"), FourCC("FISH"), FourCC("SOUP") };

// A flavour added with a null pointer is a promise to be filled later. Flavours that are complete
// with zero bytes pass this address instead, so that no data is asked for them.
const uint8_t kNoBytes[1] = { 0 };

bool IsPromisedTextType(OSType type)
{
    return std::find(std::begin(kPromisedTextTypes), std::end(kPromisedTextTypes), type)
        != std::end(kPromisedTextTypes);
}

// The page a topic shows (its current page, followed down through topics), or null.
CDBEntry* ShownPageBelow(CDBTopic* topic)
{
    // A null topic gives null, and so does a current page that is itself a topic.
    CDBEntry* e = topic ? topic->GetCurrentPage() : nullptr;
    return e && !e->IsTopic() ? e : nullptr;
}

// Positions are the same place: modes equal, for modes above 1 the topics, for modes 3 and
// above the indexes.
bool SamePosition(const DBEntryPosition& a, const DBEntryPosition& b)
{
    return a.mode == b.mode && (a.mode <= 1 || a.pTopic == b.pTopic)
        && (a.mode < 3 || a.entryIndex == b.entryIndex);
}

// Lays out the data of a promised-file flavour: type, creator, Finder flags and the flavour that
// delivers the file, 4 + 4 + 2 + 4 = 14 bytes. The order of the writes is the format, so it must
// not change.
std::vector<uint8_t> PromiseBytes(OSType type, OSType creator, uint16_t finderFlags)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u32(type);
    w.u32(creator);
    w.u16(finderFlags);
    w.u32(kDragPromisedFlavor);
    return out;
}

// A new note file at `spec` holding copies of the entries in order; the file is removed again
// when writing fails.
void WriteEntriesToNoteFile(const FSSpec& spec, const std::vector<CDBEntry*>& entries)
{
    std::string path;
    // The path is worked out before anything is created, because the handler below needs it to
    // remove a half-written file.
    RaiseOnOSErr(qb::files::PathOf(spec, path));
    auto file = std::make_unique<CNoteFile>();
    try {
        file->Init(false, true);
        file->SpecifyFileRef(CFileRef(spec));
        file->OpenNoteFile(false);
        for (CDBEntry* e : entries)
            if (e->ContainsEncrypted()) {
                // The password check takes the key of the first entry that contains anything
                // enciphered; later entries are not looked at.
                file->SetPasswordCheck(e->GetKeyID());
                break;
            }
        {
            // The inner scope ends the bracket and the database, which works on the file, before
            // the file is flushed and closed. The bracket is declared after the database and so is
            // destroyed before it.
            CNoteDataBase db;
            db.Init(file.get());
            DeferBracket bracket(&db);
            // Inserting at the current count appends, so the copies keep the order of the list.
            for (CDBEntry* e : entries)
                db.InsertCopyOf(db.GetNumEntries(), e, false);
            db.Flush();
        }
        file->Flush();
        file->Close(true);
    } catch (...) {
        // The file object goes first, so that it no longer works on the file being removed.
        // Removal reports into `ec` and does not throw, so the caller gets the original exception
        // even if the removal fails too.
        file.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
}

} // namespace

// ---- The source ----

bool CBrowser::StartDrag()
{
    // Tokens and the cached exporter belong to one drag. They are released on the normal return
    // and on an exception, so no token stays valid once the drag is over.
    bool dragged = false;
    try {
        dragged = CPanorama::StartDrag();
    } catch (...) {
        ReleaseDragState();
        throw;
    }
    ReleaseDragState();
    return dragged;
}

// Can be called repeatedly: the token list is emptied and the exporter pointer nulled, so a second
// call finds nothing to release. draggedEntries is left alone here; the next AddDragFlavors clears
// it.
void CBrowser::ReleaseDragState()
{
    entrytokens::Revoke(dragTokens);
    dragTokens.clear();
    delete cachedExporter;
    cachedExporter = nullptr;
    cachedExporterPage = nullptr;
}

// Adds the shape of one row's label to the region, in port coordinates, and tells whether it did.
// The caller keeps the rows that gave true, so the list that is drawn matches the region.
bool CBrowser::AddRowToDragImage(CDBEntry* entry, const Point32& origin, RgnHandle region)
{
    const int32_t rowHeight = entry->IsTopic() ? topicRowHeight : pageRowHeight;
    // Skips rows wholly above or below the frame and rows that begin right of it. With the frame's
    // top at 100 and a row height of 16, a row at 84 is out and one at 85 is in.
    if (origin.v >= frame.bottom || origin.v + rowHeight <= frame.top || origin.h >= frame.right)
        return false;
    RegionHolder label(NewRgn());
    GetRowLabelRgn(entry, label.Get(), true);
    // A one-by-one rectangle at the row's origin is converted just to learn where that origin lies
    // in the port. The label region, which is relative to the row, is then moved there.
    Rect row;
    FrameToPortRect(Rect32 { origin.v, origin.h, origin.v + 1, origin.h + 1 }, row);
    OffsetRgn(label.Get(), row.left, row.top);
    UnionRgn(region, label.Get(), region);
    return true;
}

void CBrowser::MakeDragOutline(RgnHandle region)
{
    if (!topNode || !theDataBase)
        return;
    SetPreparedView();
    SetEmptyRgn(region);
    // The rows the image shows, with their origins; a marker drag shows the marker's row.
    std::vector<std::pair<CDBEntry*, Point32>> rows;
    // Marker drags and entry drags build the same two results, a region and its rows, by different
    // ways. For a marker the region is the icon's shape alone and the only row is the one it
    // stands on.
    const bool marker = dragKind == kDragShownMarker || dragKind == kDragCurrentMarker;
    if (marker) {
        CDBEntry* entry = dragKind == kDragShownMarker
            ? ShownPageBelow(topNode)
            : static_cast<CDBEntry*>(theDataBase->GetCurrentEntry());
        if (!entry || !IsDisplayed(entry))
            return; // no marker to drag: the drag ends silently
        const Point32 o = GetEntryOrigin(entry);
        CEIcon* icon = dragKind == kDragShownMarker ? shownMarker : currentMarker;
        icon->GetRegion(region);
        Rect r;
        FrameToPortRect(Rect32 { o.v + markerRect.top, o.h + markerRect.left, o.v + markerRect.bottom,
                            o.h + markerRect.right },
            r);
        OffsetRgn(region, r.left, r.top);
        rows.emplace_back(entry, o);
    } else {
        auto add = [&](CDBEntry* e) {
            const Point32 o = GetEntryOrigin(e);
            if (AddRowToDragImage(e, o, region))
                rows.emplace_back(e, o);
        };
        // Adds the rows below an open topic, so the image shows the topic with its visible
        // contents even where the children are not selected themselves. Closed topics contribute
        // nothing more than their own row.
        std::function<void(CDBTopic*)> addBelow = [&](CDBTopic* topic) {
            if (!topic->IsExpanded())
                return;
            for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
                CDBEntry* child = topic->GetEntry(i);
                add(child);
                // The descent does not depend on whether the child's own row was added: a topic
                // scrolled off the top can still have children inside the frame.
                if (child->IsTopic())
                    addBelow(static_cast<CDBTopic*>(child));
            }
        };
        topNode->ForEachMarked(
            [&](CDBEntry* e) {
                if (!IsDisplayed(e))
                    return;
                add(e);
                if (e->IsTopic())
                    addBelow(static_cast<CDBTopic*>(e));
            },
            false, false);
    }
    // Drawing needs the region in port coordinates, so it comes before the shift to global ones
    // that the drag expects.
    DrawDragImage(region, rows, marker);
    Point global { 0, 0 };
    LocalToGlobal(&global);
    OffsetRgn(region, global.h, global.v);
}

void CBrowser::DrawDragImage(
    RgnHandle region, const std::vector<std::pair<CDBEntry*, Point32>>& rows, bool marker)
{
    // With an empty region or no rows there is nothing to draw, and the outline alone serves. The
    // same holds when no offscreen world can be had.
    if (EmptyRgn(region) || rows.empty())
        return;
    // Rows are drawn at the offsets they have in the window's port.
    short h0 = 0, v0 = 0;
    GetPortOrigin(h0, v0);
    const int32_t dh = int32_t(h0) - hOrigin, dv = int32_t(v0) - vOrigin;
    GWorldPtr world = MakeDragImage(region, kDragRegionAndImage);
    if (!world)
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    // Row drawing reads its offsets and bounds from these members, so they are borrowed for the
    // offscreen world. They and the port must be put back on each way out, or the next drawing in
    // the window would land in the wrong place.
    const int32_t oldDH = portDH, oldDV = portDV;
    const Rect oldBounds = drawBounds;
    auto restore = [&] {
        portDH = oldDH;
        portDV = oldDV;
        drawBounds = oldBounds;
        SetGWorld(port, device);
    };
    SetGWorld(world, nullptr);
    try {
        portDH = dh;
        portDV = dv;
        // The clip keeps the rows' drawing inside the region; the region is then erased to white,
        // so the image has a clean ground under the text.
        SetClip(region);
        GetRegionBounds(region, &drawBounds);
        ForeColor(blackColor);
        BackColor(whiteColor);
        EraseRgn(region);
        for (const auto& [entry, origin] : rows) {
            // A marker drag draws the connector part of the row and not its label, matching the
            // region, which holds just the marker.
            if (marker)
                DrawRowConnector(entry, origin, entry->IsShown());
            else if (entry->IsTopic())
                DrawTopicRow(static_cast<CDBTopic*>(entry), origin);
            else
                DrawPageRow(static_cast<CDBPage*>(entry), origin);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void CBrowser::AddDragFlavors()
{
    // Everything kept from the drag before is reset first, the answer to the export question
    // included, so the user is asked anew in each drag.
    draggedEntries.clear();
    ReleaseDragState();
    exportAnswer = kExportAsk;
    dragHasTopics = false;
    if (dragKind == kDragShownMarker || dragKind == kDragCurrentMarker) {
        AddFlavor(1, dragKind == kDragShownMarker ? kShownMarkerFlavor : kCurrentMarkerFlavor, kNoBytes, 0,
            kPrivateFlags);
        return;
    }
    // The shown page's flavours are made current first when it goes along.
    for (CDBEntry* e = ShownPageBelow(topNode); e; e = e == topNode ? nullptr : e->GetParent())
        if (e->IsSelected()) {
            if (theDocument)
                theDocument->CommitPage();
            break;
        }
    // Entries are collected before any flavour is added, because one topic among them changes how
    // all of them are offered.
    std::vector<CDBEntry*> entries;
    topNode->ForEachMarked(
        [&](CDBEntry* e) {
            if (IsDisplayed(e))
                entries.push_back(e);
        },
        false, false);
    dragHasTopics = std::any_of(entries.begin(), entries.end(), [](CDBEntry* e) { return e->IsTopic(); });
    bool movable = true;
    DragItemRef item = 1;
    // Without topics each page is a drag item of its own, and item n is draggedEntries[n - 1]:
    // three pages make items 1 to 3. With a topic among them everything travels as item 1: a topic
    // and two pages make one item, offered as one note file and one list token.
    for (CDBEntry* e : entries) {
        if (e->GetLocked())
            movable = false;
        AddEntryFlavors(e, dragHasTopics, item);
        if (!dragHasTopics)
            ++item;
    }
    // The trashable flavour on the shared item needs all entries to be unlocked and the database
    // not to be the trash already; one locked entry withholds it from the whole drag.
    if (theDataBase->IsTrash())
        movable = false;
    if (!dragHasTopics)
        return;
    // The first flavour describes the file that would be made and names the second, which is the
    // promise itself. The note file is written only when SupplyFlavorData is asked for that second
    // flavour.
    const auto promise = PromiseBytes(kNoteFileType, kAppSignature, 0);
    AddFlavor(1, kDragFlavorTypePromiseHFS, promise.data(), Size(promise.size()), 0);
    AddFlavor(1, kDragPromisedFlavor, nullptr, 0, 0);
    uint8_t token[4];
    // The token stands for draggedEntries, so it is made after the loop above has filled that
    // list.
    dragTokens.push_back(entrytokens::ForList(draggedEntries));
    entrytokens::ToBytes(dragTokens.back(), token);
    AddFlavor(1, kEntryListFlavor, token, 4, kPrivateFlags);
    if (movable)
        AddFlavor(1, kTrashableFlavor, kNoBytes, 0, flavorNotSaved);
}

// Records the entry and, for a page travelling as its own item, adds that item's flavours. With
// `onlyList` the entry is only recorded, since the shared item then speaks for it.
void CBrowser::AddEntryFlavors(CDBEntry* entry, bool onlyList, DragItemRef item)
{
    // Recorded before the early return, because SupplyFlavorData, IsBeingDragged and the list
    // token need the topics too.
    draggedEntries.push_back(entry);
    if (entry->IsTopic() || onlyList)
        return;
    auto* page = static_cast<CDBPage*>(entry);
    uint8_t token[4];
    dragTokens.push_back(entrytokens::ForEntry(entry));
    entrytokens::ToBytes(dragTokens.back(), token);
    AddFlavor(item, kEntryFlavor, token, 4, kPrivateFlags);
    if (auto* external = dynamic_cast<CDBPageExternal*>(page)) {
        try {
            if (external->HasFile()) {
                CFileRef ref;
                external->GetFileRef(ref, true);
                FSSpec spec;
                std::string path;
                qb::drag::HFSFlavorData hfs;
                // File flavours need all three steps to succeed; if one fails they are left out
                // and the page can still go by its token.
                if (ref.GetFSSpec(&spec) == noErr && qb::files::PathOf(spec, path) == noErr
                    && qb::drag::HFSFlavorForPath(path, hfs)) {
                    const auto promise = PromiseBytes(hfs.fileType, hfs.fileCreator, hfs.fdFlags);
                    AddFlavor(item, kDragFlavorTypePromiseHFS, promise.data(), Size(promise.size()), 0);
                    AddFlavor(item, kDragPromisedFlavor, nullptr, 0, 0);
                    const auto bytes = qb::drag::WriteHFSFlavor(hfs);
                    // The page's real file is named to this program's windows only. Other programs
                    // get the promise, which makes a new file system entry at the place of the
                    // drop.
                    AddFlavor(item, kDragFlavorTypeHFS, bytes.data(), Size(bytes.size()), flavorSenderOnly);
                }
            }
            if (OSType type = external->GetFileType())
                AddFlavor(item, type, nullptr, 0, 0);
        } catch (const CException&) {
            // A file that cannot be found offers no file flavours.
        }
    } else {
        try {
            if (page->HasFlavor(FourCC("RTF ")))
                AddFlavor(item, FourCC("RTF "), nullptr, 0, 0);
            // Plain text is offered for each such page, in one form: `utxt` when the page has
            // `KVun`, otherwise `TEXT`. The null data makes it a promise, so no text is exported
            // unless a target asks.
            AddFlavor(item, page->HasFlavor(FourCC("KVun")) ? FourCC("utxt") : FourCC("TEXT"), nullptr, 0, 0);
            for (OSType type : kPromisedStyleTypes)
                if (page->HasFlavor(type))
                    AddFlavor(item, type, nullptr, 0, 0);
            Str255 name;
            page->GetName(name);
            if (name[0] > 0) {
                if (page->IsEncrypted()) {
                    // The name of an enciphered page leaves only after the export's question.
                    AddFlavor(item, kFlavorTypeClippingFilename, nullptr, 0, flavorNotSaved);
                } else {
                    MakeLegalFileName(name);
                    AddFlavor(item, kFlavorTypeClippingFilename, name, Size(name[0]) + 1, flavorNotSaved);
                }
            }
        } catch (const CException&) {
            // An alias that raises an exception here keeps whatever flavours it has by now and the
            // drag goes on. For other pages the exception ends the building of the drag.
            if (!page->IsAlias())
                throw;
        }
    }
    // Unlike the shared item, each page is judged by itself: a locked page loses the flavour while
    // its neighbours keep it.
    if (!page->GetLocked() && !page->IsInTrash())
        AddFlavor(item, kTrashableFlavor, kNoBytes, 0, flavorNotSaved);
}

// Decides whether an entry's contents may leave the program. Entries without anything enciphered
// pass at once; the first one that has some brings up the question, and its answer holds until
// AddDragFlavors resets it.
bool CBrowser::MayExport(CDBEntry* entry)
{
    if (!entry->ContainsEncrypted())
        return true;
    if (exportAnswer == kExportAsk) {
        uint8_t answer = kExportAsk;
        bool yes = false;
        try {
            yes = entry->ConfirmExportOfEncrypted(answer);
        } catch (const CException&) {
            yes = false; // no key: nothing leaves
        }
        // A refusal and a failed key check are kept alike, so later entries and flavours of the
        // same drag are refused without asking again.
        exportAnswer = yes ? kExportAll : kExportSkipAll; // once for the whole drag
    }
    return exportAnswer == kExportAll;
}

bool CBrowser::SupplyFlavorData(FlavorType type, DragItemRef item)
{
    // Items count from 1. A marker drag leaves draggedEntries empty, so each request for it ends
    // here.
    if (item < 1 || item > draggedEntries.size())
        return false;
    CDBEntry* entry = draggedEntries[item - 1];
    if (type == kFlavorTypeClippingFilename) {
        if (!MayExport(entry))
            return false;
        Str255 name;
        entry->GetName(name);
        MakeLegalFileName(name);
        SetFlavorData(item, type, name, Size(name[0]) + 1, 0);
        return true;
    }
    // Text comes from the page's exporter. A drag with topics never offers text, because its one
    // item stands for several entries.
    if (IsPromisedTextType(type)) {
        if (dragHasTopics || entry->IsTopic() || !MayExport(entry))
            return false;
        auto* page = static_cast<CDBPage*>(entry);
        // Targets often ask for several flavours of the same page, so its exporter is kept until
        // another page is asked for. The pointers are nulled before the new exporter is made; if
        // that throws, ReleaseDragState does not delete the old one twice.
        if (cachedExporterPage != page) {
            delete cachedExporter;
            cachedExporter = nullptr;
            cachedExporterPage = nullptr;
            cachedExporter = page->NewTextGetter();
            if (!cachedExporter)
                return false;
            cachedExporterPage = page;
            cachedExporter->SetLineEnding(kLineEndingCR);
        }
        bool isCopy = false;
        Handle h = cachedExporter->GetFlavorHandle(type, &isCopy);
        if (!h)
            return false;
        // The handle is locked because SetFlavorData gets a plain pointer into its block. It is
        // unlocked on both ways out, and disposed of only when `isCopy` says it belongs to the
        // caller; otherwise it stays the exporter's.
        HLock(h);
        try {
            SetFlavorData(item, type, *h, GetHandleSize(h), 0);
        } catch (...) {
            HUnlock(h);
            if (isCopy)
                DisposeHandle(h);
            throw;
        }
        HUnlock(h);
        if (isCopy)
            DisposeHandle(h);
        return true;
    }
    if (type != kDragPromisedFlavor)
        return false;
    FSSpec folder;
    if (!GetDropFileSpec(folder))
        return false;
    FSSpec made;
    // A drag of pages alone can promise a file only for a page that has one of its own; the name
    // is made unique, so nothing in the folder is overwritten.
    if (!dragHasTopics) {
        auto* external = dynamic_cast<CDBPageExternal*>(entry);
        if (!external || !MayExport(entry))
            return false;
        CFileRef ref;
        external->GetFileRef(ref, true);
        FSSpec source;
        std::string sourcePath, madePath;
        RaiseOnOSErr(ref.GetFSSpec(&source));
        RaiseOnOSErr(qb::files::PathOf(source, sourcePath));
        Str255 name;
        entry->GetName(name);
        if (!MakeUniqueFileSpec(folder, name, &made))
            return false;
        RaiseOnOSErr(qb::files::PathOf(made, madePath));
        std::error_code ec;
        if (entry->GetKindTag() == kKindFilePage)
            std::filesystem::create_symlink(sourcePath, madePath, ec); // the page refers to its file
        else
            std::filesystem::copy_file(sourcePath, madePath, ec);
        if (ec)
            RaiseOnOSErr(ioErr);
    } else {
        // All entries are checked before a file is made, so one refusal means no note file at all
        // instead of one with gaps.
        for (CDBEntry* e : draggedEntries)
            if (!MayExport(e))
                return false;
        Str255 name;
        // A single entry gives the file its own name. For several, a prefix from the string list
        // is joined with the top node's name.
        if (draggedEntries.size() == 1) {
            draggedEntries.front()->GetName(name);
        } else {
            Str255 top;
            GetIndString(name, kEntryStrings, kSelectionOfPrefix);
            topNode->GetName(top);
            // A Str255 holds at most 255 bytes after its length byte, so the top node's name is
            // cut to what the prefix leaves: a prefix of 15 leaves 240.
            const size_t n = std::min<size_t>(top[0], 255 - name[0]);
            std::memcpy(name + 1 + name[0], top + 1, n);
            name[0] = uint8_t(name[0] + n);
        }
        const size_t ext = std::strlen(kNoteFileExtension);
        // The extension is added when it is not there yet and still fits. The length test comes
        // before the comparison, which would otherwise start in front of a name shorter than the
        // extension.
        if (name[0] + ext <= 255
            && (name[0] < ext || std::memcmp(name + 1 + name[0] - ext, kNoteFileExtension, ext) != 0)) {
            std::memcpy(name + 1 + name[0], kNoteFileExtension, ext);
            name[0] = uint8_t(name[0] + ext);
        }
        if (!MakeUniqueFileSpec(folder, name, &made))
            return false;
        WriteEntriesToNoteFile(made, draggedEntries);
    }
    // The answer to a file promise is the location of the file just made, so this comes after the
    // file exists.
    UInt8 bytes[qb::aliases::kFSSpecDescSize];
    qb::aliases::FSSpecToBytes(made, bytes);
    SetFlavorData(item, type, bytes, Size(sizeof bytes), 0);
    return true;
}

void CBrowser::DragFinished()
{
    // Only a target of this program moves the dragged entries to the trash; a drop in another
    // program, its trash included, copies them.
    DragAttributes attributes = 0;
    if (!theDrag || GetDragAttributes(theDrag, &attributes) != noErr
        || !(attributes & kDragInsideSenderApplication))
        return;
    SInt16 up = 0;
    GetDragModifiers(theDrag, nullptr, nullptr, &up);
    // TrashEntries gets a list of its own, apart from draggedEntries. The modifiers used are those
    // at mouse up, not those at the start of the drag.
    std::vector<CDBEntry*> entries = draggedEntries;
    TrashEntries(entries, (up & optionKey) != 0, nullptr);
}

// An entry counts as dragged when it or a topic above it is in the drag. CalcDropPosition relies
// on this to keep a topic from being dropped into itself or anything below it.
bool CBrowser::IsBeingDragged(CDBEntry* entry)
{
    // A drag from the header strip carries its top node.
    if (theHead && gDragSourceView == theHead) {
        CDBTopic* dragged = theHead->GetDragTopic();
        for (CDBEntry* e = entry; e && dragged; e = e->GetParent())
            if (e == dragged)
                return true;
        return false;
    }
    // draggedEntries can still hold the entries of an earlier drag, so it counts only while this
    // view is the source.
    if (gDragSourceView != this)
        return false;
    for (CDBEntry* e = entry; e; e = e->GetParent())
        if (std::find(draggedEntries.begin(), draggedEntries.end(), e) != draggedEntries.end())
            return true;
    return false;
}

// ---- The target ----

bool CBrowser::CanAcceptDrag(Point windowPoint)
{
    if (!theDataBase)
        return false;
    // The lists are chosen before the inherited test runs, as it judges the drag by them. The lock
    // is looked at first, so locked search results accept only the shown marker, which moves the
    // view and not the data.
    if (theDataBase->GetLocked()) {
        acceptedFlavors = kLockedFlavors;
        acceptedFileTypes = kNoFileTypes;
    } else if (theDataBase->IsSearchResults()) {
        acceptedFlavors = kSearchFlavors;
        acceptedFileTypes = kNoFileTypes;
    } else {
        acceptedFlavors = kNoteFlavors;
        acceptedFileTypes = kAnyFileType;
    }
    return CPanorama::CanAcceptDrag(windowPoint);
}

void CBrowser::GetDropHiliteRgn(RgnHandle region)
{
    // Inside a scroll pane the highlight surrounds the whole pane, otherwise just the outline.
    auto* scroll = dynamic_cast<CScrollPane*>(itsEnclosure);
    CPane* pane = scroll ? static_cast<CPane*>(scroll) : this;
    Rect32 f;
    pane->GetFrameRect(f);
    Rect r;
    pane->FrameToWindowRect(f, r);
    RectRgn(region, &r);
}

void CBrowser::DragEntered(CDragDropHandler* handler)
{
    CPanorama::DragEntered(handler);
    dropPosition = DBEntryPosition {};
    feedbackShown = false;
    // No real position is negative, so the first DragMoved counts as a movement and starts the
    // waiting time. HandleCommandEvent also takes a negative value to mean that there is no
    // pointer position yet.
    lastDragPoint = Point32 { -1, -1 };
    hoverStart = TickCount();
    // Markers are tracked as markers only over the outline they came from; any other drag is
    // treated as one of entries.
    targetKind = gDragSourceView == this && (dragKind == kDragShownMarker || dragKind == kDragCurrentMarker)
        ? dragKind
        : short(kDragEntries);
}

// Walks down the rows from the top node, skipping whole entries by height and stepping into the
// open topic that holds the point. `o` is the origin of the row at hand, each level 16 further
// right. `none` means that a drop is not possible there.
DBEntryPosition CBrowser::CalcDropPosition(const Point32& p)
{
    DBEntryPosition none;
    if (!topNode)
        return none;
    // A gap after entry `index` of `parent` (0: before its first entry).
    auto gap = [&](CDBTopic* parent, int16_t index) {
        DBEntryPosition pos;
        // A locked topic takes nothing, and a topic being dragged cannot receive itself.
        if (parent->GetLocked() || IsBeingDragged(parent))
            return none;
        // A sorted topic places its entries itself, so a gap between two of them turns into a drop
        // on the topic as a whole, without an index.
        if (parent->IsSorted()) {
            pos.pTopic = parent;
            pos.mode = kPositionAfterLast;
            return pos;
        }
        if (gDragSourceView == this && index >= 1 && index < parent->GetNumEntries()
            && parent->GetEntry(index)->IsSelected() && parent->GetEntry(int16_t(index + 1))->IsSelected())
            return none; // the dragged block onto itself
        pos.pTopic = parent;
        pos.entryIndex = index;
        pos.mode = kPositionAfterEntry;
        return pos;
    };
    CDBTopic* topic = topNode;
    Point32 o { 0, -7 };
    if (p.v < 0)
        return none;
    for (int16_t i = 1; i <= topic->GetNumEntries();) {
        CDBEntry* child = topic->GetEntry(i);
        const int32_t height = GetEntryHeight(child);
        // The height of an open topic includes the rows below it, so one step passes the entire
        // branch.
        if (p.v >= o.v + height) {
            o.v += height;
            ++i;
            continue;
        }
        if (child->IsTopic()) {
            auto* t = static_cast<CDBTopic*>(child);
            const bool onRow = p.v < o.v + topicRowHeight;
            if (onRow && targetKind == kDragEntries) {
                // The topic's row has three zones. In a row 20 high, 0 to 3 means before the
                // topic, 4 to 15 into it and 16 to 19 after it. When the topic is open the last
                // zone also means into it, since the space under its row belongs to its children.
                const int32_t dv = p.v - o.v;
                if (dv <= 3)
                    return gap(topic, int16_t(i - 1));
                if (dv < topicRowHeight - 4 || t->IsExpanded()) {
                    if (t->GetLocked() || IsBeingDragged(t))
                        return none;
                    DBEntryPosition pos;
                    pos.pTopic = t;
                    pos.mode = kPositionAfterLast;
                    return pos;
                }
                return gap(topic, i);
            }
            if (p.h < o.h + 16)
                return gap(topic, i); // left of the children: after the whole topic
            if (!onRow && t->IsExpanded() && t->GetNumEntries() > 0) {
                topic = t;
                o = Point32 { o.v + topicRowHeight, o.h + 16 };
                i = 1;
                continue;
            }
            return none;
        }
        // A marker lands on a page and not between two, so the position names the entry itself.
        if (targetKind != kDragEntries) {
            DBEntryPosition pos;
            pos.pTopic = topic;
            pos.entryIndex = i;
            pos.mode = kPositionOntoEntry;
            return pos;
        }
        // The upper half of a page's row means the gap before it, the lower half the gap after it.
        // Before the first entry this gives index 0.
        return gap(topic, p.v - o.v < pageRowHeight / 2 ? int16_t(i - 1) : i);
    }
    // Below the last row of the top level the drop goes to the end of the top node.
    if (topic == topNode)
        return gap(topNode, topNode->GetNumEntries());
    return none;
}

// Finds the entry whose row or triangle lies under the point, with the same walk as
// CalcDropPosition. Null means blank space, such as the indent left of a row.
CDBEntry* CBrowser::FindEntryAtPoint(const Point32& p, bool& onTriangle)
{
    onTriangle = false;
    if (!topNode)
        return nullptr;
    CDBTopic* topic = topNode;
    Point32 o { 0, -7 };
    for (int16_t i = 1; i <= topic->GetNumEntries();) {
        CDBEntry* child = topic->GetEntry(i);
        const int32_t height = GetEntryHeight(child);
        if (p.v < o.v)
            return nullptr;
        if (p.v >= o.v + height) {
            o.v += height;
            ++i;
            continue;
        }
        // The point is taken relative to the row. Point holds 16-bit values, so the differences
        // are clamped: 40000 becomes 32767 instead of wrapping round to a negative number.
        const Point q { Clamp16(int64_t(p.v) - o.v), Clamp16(int64_t(p.h) - o.h) };
        if (!child->IsTopic()) {
            // The row reaches to the frame's right edge however far it is indented, so the space
            // behind a short name also counts as the entry.
            Rect row = pageRowRect;
            row.right = Clamp16(int64_t(frame.right) - o.h);
            return PtInRect(q, &row) ? child : nullptr;
        }
        auto* t = static_cast<CDBTopic*>(child);
        if (p.v >= o.v + topicRowHeight) {
            topic = t;
            o = Point32 { o.v + topicRowHeight, o.h + 16 };
            i = 1;
            continue;
        }
        if (PtInRect(q, &triangleRect)) {
            onTriangle = true;
            return t;
        }
        Rect row = topicRowRect;
        row.right = Clamp16(int64_t(frame.right) - o.h);
        return PtInRect(q, &row) ? t : nullptr;
    }
    return nullptr;
}

// Draws or removes the mark of a position. Gap lines and marker shapes are drawn in exclusive-or,
// so drawing them again at the same place removes them; this works only while the rows have not
// moved and the position is unchanged.
void CBrowser::DrawDropFeedback(const DBEntryPosition& pos, bool show)
{
    if (pos.mode == kPositionAtIndex || !pos.pTopic || !IsReallyVisible())
        return;
    if (pos.mode == kPositionAfterLast && pos.pTopic == topNode) {
        // The header strip shows a drop into the top node.
        if (theHead)
            theHead->DrawIcon(show);
        return;
    }
    SetPreparedView();
    // The mark on a topic includes a selected icon, which a second exclusive-or pass would not
    // undo, so the row is drawn afresh instead.
    if (pos.mode == kPositionAfterLast && !show) {
        RedrawEntryRow(pos.pTopic, GetEntryOrigin(pos.pTopic));
        return;
    }
    PenNormal();
    PenMode(patXor);
    PenPat(GetQDGlobalsGray(&penPattern));
    ForeColor(blackColor);
    if (pos.mode == kPositionAfterLast) {
        const Point32 o = GetEntryOrigin(pos.pTopic);
        Rect r;
        FrameToPortRect(
            Rect32 { o.v, o.h + topicLabelRect.left + 1, o.v + topicRowHeight, frame.right - 1 }, r);
        MoveTo(r.left, short(r.top + 1));
        LineTo(short(r.right - 1), short(r.top + 1));
        MoveTo(r.left, short(r.bottom - 3));
        LineTo(short(r.right - 1), short(r.bottom - 3));
        // The pen goes back to normal before the icon is drawn, as the icon is not part of the
        // exclusive-or drawing.
        PenNormal();
        Rect icon;
        FrameToPortRect(Rect32 { o.v + topicIconRect.top, o.h + topicIconRect.left,
                            o.v + topicIconRect.bottom, o.h + topicIconRect.right },
            icon);
        GetTopicIcon(pos.pTopic)->Draw(icon.left, icon.top, kIconSelected, pos.pTopic->GetLabel());
    } else if (pos.mode == kPositionAfterEntry) {
        // The line stands at the top of the following child's place: the gap after entry 2 is
        // drawn where entry 3 begins, and index 0 gives the top of entry 1.
        const Point32 o = GetChildOrigin(pos.pTopic, pos.entryIndex + 1);
        Rect r;
        FrameToPortRect(Rect32 { o.v, o.h + 16, o.v + 1, frame.right - 2 }, r);
        if (r.right > r.left) {
            MoveTo(r.left, r.top);
            LineTo(short(r.right - 1), r.top);
        }
    } else if (pos.mode == kPositionOntoEntry) {
        const Point32 o = GetChildOrigin(pos.pTopic, pos.entryIndex);
        RegionHolder mask(NewRgn());
        (targetKind == kDragShownMarker ? shownMarker : currentMarker)->GetRegion(mask.Get());
        Rect r;
        FrameToPortRect(Rect32 { o.v + markerRect.top, o.h + markerRect.left, o.v + markerRect.bottom,
                            o.h + markerRect.right },
            r);
        OffsetRgn(mask.Get(), r.left, r.top);
        PaintRgn(mask.Get());
    }
    PenNormal();
}

// Must run before anything that moves or redraws rows, while the old mark can still be found at
// dropPosition. The flag keeps a second call from drawing the mark again.
void CBrowser::EraseDropFeedback()
{
    if (feedbackShown)
        DrawDropFeedback(dropPosition, false);
    feedbackShown = false;
}

void CBrowser::SpringToggleTopic(CDBTopic* topic)
{
    if (!FW_CHECK(topic, "CBrowser"))
        return;
    // An enciphered topic without its key stays as it is, so a drag never leads to a password
    // question here; an empty topic has no rows to open.
    if ((topic->IsEncrypted() && !topic->IsKeyAvailable()) || topic->GetNumEntries() == 0)
        return;
    EraseDropFeedback();
    if (IsDisplayed(topic) && IsReallyVisible()) {
        const Point32 o = GetEntryOrigin(topic);
        DrawTriangleNow(o, triangles[4 + (topic->IsShown() ? 1 : 0)], false);
        UInt32 done = 0;
        Delay(kFlashTicks, &done);
    }
    // The flag is flipped, so the same wait opens a closed topic and closes an open one.
    topic->SetFlags(uint16_t(topic->GetFlags() ^ kTopicExpanded)); // the notice redraws the rows
    // The wait starts over, otherwise a pointer that stays on the triangle would toggle the topic
    // again at the next call.
    hoverStart = TickCount();
}

void CBrowser::SpringOpenEntry(CDBEntry* entry)
{
    if (!FW_CHECK(entry, "CBrowser"))
        return;
    // The page already shown needs no opening, which also stops repeats while the pointer rests on
    // it. An entry without its key is passed over.
    if (entry->IsShown() || (entry->IsEncrypted() && !entry->IsKeyAvailable()))
        return;
    EraseDropFeedback();
    if (theDocument)
        theDocument->GoToEntry(entry, true, true, true);
    hoverStart = TickCount();
}

// Also does its work when the pointer has not moved: the time since hoverStart then decides about
// springing. The mark is redrawn only when the position changes, which avoids flicker.
void CBrowser::DragMoved(Point local, CDragDropHandler* handler)
{
    CPanorama::DragMoved(local, handler);
    Point32 p;
    PortToFramePoint(local, p);
    const uint32_t now = TickCount();
    if (p.v == lastDragPoint.v && p.h == lastDragPoint.h) {
        bool onTriangle = false;
        CDBEntry* e = FindEntryAtPoint(p, onTriangle);
        // Unsigned subtraction gives the right wait even when the tick counter wraps between the
        // two readings.
        const uint32_t waited = now - hoverStart;
        if (e && onTriangle) {
            if (waited > kSpringTicks)
                SpringToggleTopic(static_cast<CDBTopic*>(e));
        } else if (e && targetKind != kDragCurrentMarker) {
            if (waited > (targetKind == kDragShownMarker ? kShownMarkerSpringTicks : kSpringTicks))
                SpringOpenEntry(e);
        }
    } else {
        lastDragPoint = p;
        hoverStart = now;
    }
    const DBEntryPosition pos = CalcDropPosition(p); // after springing, which may move the rows
    // feedbackShown is tested as well, because springing removes the mark without changing the
    // position, and it then has to be drawn again.
    if (SamePosition(pos, dropPosition) && feedbackShown)
        return;
    EraseDropFeedback();
    dropPosition = pos;
    if (dropPosition.mode != kPositionAtIndex) {
        DrawDropFeedback(dropPosition, true);
        feedbackShown = true;
    }
}

void CBrowser::DragExited(CDragDropHandler* handler)
{
    EraseDropFeedback();
    CPanorama::DragExited(handler);
}

void CBrowser::HandleCommandEvent(long command, EventRecord* event)
{
    if (command != cmdDragStatus || !event) {
        CPanorama::HandleCommandEvent(command, event);
        return;
    }
    // For this command the event pointer carries a DragStatus, so it must not be read as an
    // EventRecord. Only key statuses are dealt with here; the rest go to the base class.
    const auto* status = reinterpret_cast<const DragStatus*>(event);
    if (status->kind != kDragStatusKey && status->kind != kDragStatusKeyRepeat) {
        CPanorama::HandleCommandEvent(command, event);
        return;
    }
    // The space bar does at once what resting the pointer does after its wait, and is used up even
    // where no entry lies under the pointer.
    if ((status->value & 0xFF) == ' ' && lastDragPoint.v >= 0) {
        bool onTriangle = false;
        if (CDBEntry* e = FindEntryAtPoint(lastDragPoint, onTriangle)) {
            if (onTriangle)
                SpringToggleTopic(static_cast<CDBTopic*>(e));
            else
                SpringOpenEntry(e);
        }
        return;
    }
    // Other keys go to the base class with the mark removed; the next DragMoved draws it again,
    // and the wait begins anew.
    EraseDropFeedback();
    CPanorama::HandleCommandEvent(command, event);
    hoverStart = TickCount();
}

// Settles what the drop does and keeps it in dropMove and dropAlias, which DropItem hands to the
// document, so it has to run before the items arrive.
short CBrowser::GetDropAction(CDragDropHandler* handler)
{
    dropMove = false;
    dropAlias = false;
    if (dropPosition.mode == kPositionAtIndex || !handler)
        return kDropActionMove;
    dropMove = handler->IsMoveWithinSource();
    // The request for an alias counts only when the drag comes from this outline or from no view
    // of this program.
    dropAlias = handler->MakesAlias() && !(gDragSourceView && gDragSourceView != this);
    // Search results take entries from elsewhere as aliases, whatever the modifier keys say.
    // Entries dragged within the same unchanged list keep the choice made above.
    if (theDataBase && theDataBase->IsSearchResults() && (gDragSourceView != this || gDragSourceChanged)) {
        dropAlias = true;
        dropMove = false;
    }
    // An alias outranks a move, and what is neither is a copy.
    return dropAlias ? kDropActionAlias : dropMove ? kDropActionMove : kDropActionCopy;
}

short CBrowser::BeginDrop(CDragDropHandler*)
{
    if (dropPosition.mode == kPositionAtIndex || !theDataBase)
        return kDropRefused;
    // Changes to the database are held together from here to EndDrop. The database is remembered,
    // so that EndDrop releases the same one even if the outline shows another by then.
    dropBracket = theDataBase;
    dropBracket->DeferChanges(true);
    return kDropDeliverItems;
}

void CBrowser::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    // The mark goes before the item changes the rows it was drawn over.
    EraseDropFeedback();
    if (dropPosition.mode == kPositionAfterLast || dropPosition.mode == kPositionAfterEntry) {
        if (theDocument)
            theDocument->ReceiveDrop(handler, item, dropMove, dropAlias, dropPosition);
        return;
    }
    if (dropPosition.mode != kPositionOntoEntry)
        return;
    // The index is looked up again at the drop, and a topic or a missing entry is ignored, as
    // markers belong to pages.
    CDBEntry* e = dropPosition.pTopic->GetEntry(dropPosition.entryIndex);
    if (!e || e->IsTopic())
        return;
    // The shown marker leads the document to the page; the current marker changes which page the
    // database itself holds as current.
    if (targetKind == kDragShownMarker) {
        if (theDocument)
            theDocument->GoToEntry(e, true, true, false);
    } else if (targetKind == kDragCurrentMarker && theDataBase) {
        theDataBase->SetCurrentEntry(static_cast<CDBPage*>(e), false);
    }
}

void CBrowser::EndDrop()
{
    // The member is cleared before the deferral ends, so a repeated call, or one after a refused
    // drop, does not end a deferral twice.
    CDataBase* db = dropBracket;
    dropBracket = nullptr;
    dropPosition = DBEntryPosition {};
    feedbackShown = false;
    if (db)
        db->DeferChanges(false);
}
