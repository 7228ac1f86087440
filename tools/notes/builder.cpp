/*
 * Turns a parsed outline into a note file on disk. BuildNoteFile clears the old output, opens a
 * new file and hands the nodes to TreeWriter, which adds topics and pages depth first. For each
 * page a PageWriter lays the paragraphs into its own engine instance, and NewPage receives that
 * text through a CFlavoredSteText. Error codes and refused calls become exceptions, which end the
 * build and remove its output.
 */
#include "tools/notes/builder.h"

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/base/byteio.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/utf.h"
#include "textengine/attributes/attributes.h"
#include "textengine/textengine.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectReference.h"

#include <filesystem>
#include <stdexcept>

namespace notes {
namespace {

// Help page texts sit below the keys note files hand out, so that they never meet a
// document's own pages in the resource chain.
class HelpNoteFile : public CNoteFile {
public:
    short NewTextKey() override
    {
        // Tested before the key is handed out: keys 1 to 398 are given, and the request after that
        // raises.
        if (nextKey > 398)
            throw std::runtime_error("the help holds more than 398 pages");
        return nextKey++;
    }

private:
    short nextKey = 1;
};

void Check(OSErr err, const char* what)
{
    if (err != noErr)
        throw std::runtime_error(std::string(what) + " failed: error " + std::to_string(err));
}

// Converts before cutting, so the limit of 63 counts characters and not UTF-8 bytes. "Café" is
// five bytes in UTF-8 but four in Roman, and out[0] becomes 4.
void PString(Str255 out, const std::string& utf8)
{
    std::string roman = qb::text::UTF8ToRoman(utf8);
    if (roman.size() > 63)
        roman.resize(63);
    out[0] = uint8_t(roman.size());
    std::copy(roman.begin(), roman.end(), out + 1);
}

CFileRef RefOf(const std::string& path)
{
    // Made absolute first, because a bare file name has no parent path to look up. Only the folder
    // must exist already; the file itself need not.
    std::filesystem::path p = std::filesystem::absolute(path);
    FSRef folder;
    Check(qb::files::MakeFSRef(p.parent_path().string(), folder), "finding the output folder");
    CString leaf;
    leaf.AssignUTF8(p.filename().string());
    return CFileRef(folder, leaf);
}

// The sample picture, drawn here: a note card with a folded corner and three ruled lines.
PicHandle DrawPicture()
{
    const Rect frame { 0, 0, 90, 140 };
    GWorldPtr world = nullptr, savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    Check(NewGWorld(&world, 32, &frame, nullptr, nullptr, 0), "making an offscreen world");
    SetGWorld(world, nullptr);
    // From here to ClosePicture, the drawing calls in the current port are recorded. The port must
    // therefore stay the same until the recording is closed.
    PicHandle pic = OpenPicture(&frame);
    const RGBColor sky { 0xB0B0, 0xD8D8, 0xF8F8 }, card { 0xFFFF, 0xF4F4, 0xC8C8 },
        ink { 0x3030, 0x5050, 0x9090 }, fold { 0xE0E0, 0xC8C8, 0x8080 };
    RGBForeColor(&sky);
    PaintRect(&frame);
    Rect cardRect { 12, 20, 80, 120 };
    RGBForeColor(&card);
    PaintRect(&cardRect);
    RGBForeColor(&ink);
    FrameRect(&cardRect);
    for (short v : { 34, 48, 62 }) {
        MoveTo(30, v);
        LineTo(104, v);
    }
    Rect corner { 12, 100, 32, 120 };
    RGBForeColor(&fold);
    PaintOval(&corner);
    ClosePicture();
    // The saved port comes back before the world is disposed of, so that the current port never
    // points at a freed one.
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    // Tested only after the clean-up, so a failed recording still leaves the port restored.
    if (!pic)
        throw std::runtime_error("recording the picture failed");
    return pic;
}

// Writes the record field by field, so no struct padding gets in: 34 bytes in all, with the
// object's ID at offset 24. The caller owns the handle.
Handle ReferenceTo(int32_t objectID, const Rect& bounds)
{
    std::vector<uint8_t> b;
    qb::ByteWriter w(b);
    w.s16(kObjectReferenceVersion);
    w.s16(kObjectReferenceNamesObject);
    w.u32(FourCC("PICT"));
    w.s32(kObjectReferenceLength);
    w.s16(bounds.top);
    w.s16(bounds.left);
    w.s16(bounds.bottom);
    w.s16(bounds.right);
    w.s32(0); // no alias
    w.s32(objectID);
    w.u32(0); // the stored form names no live store
    w.s16(0);
    Handle h = NewHandleOrThrow(Size(b.size()));
    std::copy(b.begin(), b.end(), *h);
    return h;
}

RGBColor ColourOf(Colour c)
{
    switch (c) {
    case Colour::Red:
        return { 0xC0C0, 0x1010, 0x1010 };
    case Colour::Blue:
        return { 0x1010, 0x3030, 0xC0C0 };
    case Colour::Green:
        return { 0x1010, 0x8080, 0x2020 };
    case Colour::None:
        break;
    }
    return { 0, 0, 0 };
}

// The picture is stored once and shared by every page that shows it.
struct StoredPicture {
    // -1 means that the picture has not been stored yet.
    int32_t id = -1;
    Rect bounds {};
};

// Lays one page's paragraphs into a scratch engine instance.
class PageWriter {
public:
    // The store may be null for pages without pictures; InsertPicture raises when it needs one.
    // The picture is held by reference, so an ID set on one page is still there for the next.
    PageWriter(CObjectDB* store, StoredPicture& picture)
        : inst(NewScratchInstance())
        , store(store)
        , picture(picture)
    {
    }
    ~PageWriter() { SteDispose(inst); }

    void Write(const std::vector<Paragraph>& body)
    {
        for (size_t i = 0; i < body.size(); ++i)
            Paragraph(body[i], i + 1 == body.size());
    }
    // The instance still belongs to the writer and is gone once the writer is destroyed.
    SteInstance* Instance() const { return inst; }

private:
    long Length() const { return SteGetTextLength(inst); }

    // Takes Roman bytes, so offsets into the text are byte counts. The new stretch gets the
    // default attributes and then 12 points, which keeps the style of the text before it from
    // carrying on. Callers must therefore set their own attributes after this call, not before.
    void Append(const std::string& roman)
    {
        const long at = Length();
        SteSetSelection(at, at, inst);
        Check(SteInsertStyledText(roman.data(), SInt32(roman.size()), nullptr, nullptr, inst),
            "inserting text");
        Check(ApplyDefaultTextAttributes(at, Length(), inst), "styling text");
        const Fixed size = Fixed(12) << 16;
        Check(SteSetAttribute(at, Length(), FourCC("ptsz"), &size, 4, inst), "sizing text");
    }

    void Set(long start, long end, OSType tag, const void* value, SInt32 size)
    {
        Check(SteSetAttribute(start, end, tag, value, size, inst), "setting an attribute");
    }

    void Paragraph(const notes::Paragraph& p, bool last)
    {
        const long start = Length();
        if (p.kind == ParagraphKind::Picture) {
            Append(" ");
            InsertPicture(start);
        } else {
            if (p.kind == ParagraphKind::Bullet)
                Append("\xA5\t"); // a bullet, then the text at the hanging indent
            for (const Span& s : p.spans) {
                const long at = Length();
                Append(qb::text::UTF8ToRoman(s.text));
                const UInt8 on = 1;
                if (s.face & kFaceBold)
                    Set(at, Length(), FourCC("bold"), &on, 1);
                if (s.face & kFaceItalic)
                    Set(at, Length(), FourCC("ital"), &on, 1);
                if (s.face & kFaceUnderline)
                    Set(at, Length(), FourCC("undl"), &on, 1);
                if (s.colour != Colour::None) {
                    const RGBColor c = ColourOf(s.colour);
                    Set(at, Length(), FourCC("colr"), &c, 6);
                }
            }
            // A paragraph without text would leave an empty range, and Ruler's attributes would
            // have no character to hold on to.
            if (Length() == start)
                Append(" ");
        }
        // Taken before the return is appended, so Ruler's attributes cover the paragraph's text
        // but not its return. The last paragraph gets no return, which would open an empty one
        // after it.
        const long end = Length();
        if (!last)
            Append("\r");
        Ruler(p, start, end);
    }

    // Runs after the spans have been styled, so what it sets wins: a red span in a heading turns
    // navy, and the heading's size replaces the 12 points from Append.
    void Ruler(const notes::Paragraph& p, long start, long end)
    {
        // Measures are Fixed, with the whole number in the upper 16 bits, so 6 is stored as
        // 0x00060000.
        const Fixed after = Fixed(6) << 16;
        Set(start, end, FourCC("spaf"), &after, 4);
        const UInt8 on = 1;
        switch (p.kind) {
        case ParagraphKind::Heading:
        case ParagraphKind::Subheading: {
            const Fixed size = Fixed(p.kind == ParagraphKind::Heading ? 18 : 14) << 16;
            const RGBColor navy { 0x1818, 0x2828, 0x6060 };
            Set(start, end, FourCC("ptsz"), &size, 4);
            Set(start, end, FourCC("bold"), &on, 1);
            Set(start, end, FourCC("colr"), &navy, 6);
            const Fixed before = Fixed(8) << 16;
            Set(start, end, FourCC("spbe"), &before, 4);
            break;
        }
        case ParagraphKind::Indented: {
            const Fixed indent = Fixed(28) << 16;
            Set(start, end, FourCC("lein"), &indent, 4);
            Set(start, end, FourCC("ital"), &on, 1);
            break;
        }
        case ParagraphKind::Centred:
        case ParagraphKind::Picture: {
            const OSType centre = FourCC("cent");
            Set(start, end, FourCC("pjst"), &centre, 4);
            break;
        }
        case ParagraphKind::Bullet: {
            // The negative first-line value hangs the bullet to the left of the indent, at 24 - 14
            // = 10. The tab stop at 24 set below then lines the text up with the wrapped lines, so
            // the two values of 24 must change together. The minus stands outside the shift so
            // that no negative number is shifted.
            const Fixed indent = Fixed(24) << 16, first = -(Fixed(14) << 16);
            Set(start, end, FourCC("lein"), &indent, 4);
            Set(start, end, FourCC("fidt"), &first, 4);
            break;
        }
        case ParagraphKind::Body:
            break;
        }
        SteTabsValue tabs {};
        if (p.kind == ParagraphKind::Bullet)
            tabs.stops[tabs.count++] = { Fixed(24) << 16, FourCC("left"), FourCC("NONE") };
        for (int stop : p.tabs)
            if (tabs.count < kSteMaxTabs)
                tabs.stops[tabs.count++] = { Fixed(stop) << 16, FourCC("left"), FourCC("NONE") };
        if (tabs.count)
            Set(start, end, FourCC("tabs"), &tabs, sizeof tabs);
    }

    // Draws and stores the picture on first use; later calls find the ID set and only add a
    // reference to it.
    void InsertPicture(long at)
    {
        if (!store)
            throw std::runtime_error("pictures need an object store");
        if (picture.id == -1) {
            PicHandle pic = DrawPicture();
            picture.id = store->AddPicture(
                reinterpret_cast<Handle>(pic), FourCC("PICT"), &picture.bounds, "Note card");
            // Released whether or not the store accepted it, and before the ID is tested, so the
            // failure path doesn't leak it.
            KillPicture(pic);
            if (picture.id == -1)
                throw std::runtime_error("the object store refused the picture");
        }
        // The placeholder takes the place of the space appended for it.
        SteSetSelection(at, at + 1, inst);
        Handle record = ReferenceTo(picture.id, picture.bounds);
        // A Point holds the vertical part first: bounds of 0, 0, 90, 140 give 90 high by 140 wide.
        const Point size { short(picture.bounds.bottom - picture.bounds.top),
            short(picture.bounds.right - picture.bounds.left) };
        OSErr err = SteInsertObject(kObjectReferenceKind, record, size, inst);
        // Only a failed insertion leaves the record to this method. It has to be freed before
        // Check raises.
        if (err != noErr)
            DisposeHandle(record);
        Check(err, "embedding the picture");
    }

    SteInstance* inst;
    CObjectDB* store;
    StoredPicture& picture;
};

// Walks the outline recursively. Its one StoredPicture is passed to each PageWriter, so it must
// live as long as the whole walk.
class TreeWriter {
public:
    explicit TreeWriter(CNoteFile& file)
        : store(file.GetObjectDB())
    {
    }

    void Add(CDBTopic* parent, const std::vector<Node>& nodes, bool current)
    {
        for (const Node& node : nodes) {
            Str255 name;
            PString(name, node.name);
            // Positions count from 1, and each entry goes behind those the parent already has.
            const int16_t index = int16_t(parent->GetNumEntries() + 1);
            // Only the first entry under a current parent stays current. With topic A holding
            // pages P and Q, followed by topic B, A and P become current; Q and B, both at index
            // 2, do not.
            const bool makeCurrent = current && index == 1;
            if (node.isTopic) {
                CDBTopic* topic = parent->NewTopic(index, nullptr, name, makeCurrent);
                if (!topic)
                    throw std::runtime_error("the topic \"" + node.name + "\" could not be made");
                // Added to the flags already there, so the topic keeps the others.
                topic->SetFlags(topic->GetFlags() | kTopicExpanded);
                Add(topic, node.children, makeCurrent);
                continue;
            }
            PageWriter page(store, picture);
            page.Write(node.body);
            // Refers to the page's instance without outliving it: locals are destroyed in reverse
            // order, so the source goes before the writer disposes of the instance.
            CFlavoredSteText source(0, SteGetTextLength(page.Instance()), store, page.Instance());
            if (!parent->NewPage(index, nullptr, &source, name, makeCurrent ? kMakeCurrent : 0))
                throw std::runtime_error("the page \"" + node.name + "\" could not be made");
        }
    }

private:
    CObjectDB* store;
    StoredPicture picture;
};

// For "out/Help.note" this removes the file, its "._Help.note" companion and the folder "Help
// data" with its contents. Errors land in ec and are ignored, since usually some of these don't
// exist.
void RemoveOld(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path p = fs::absolute(path);
    std::error_code ec;
    fs::remove(p, ec);
    fs::remove(p.parent_path() / ("._" + p.filename().string()), ec);
    fs::remove_all(p.parent_path() / (p.stem().string() + " data"), ec);
}

} // namespace

void UseApplicationHelpVersion()
{
    Handle version = GetResource(FourCC("HVer"), 400);
    if (!version || GetHandleSize(version) < 2)
        throw std::runtime_error("the program's resources hold no help version");
    // The high byte comes first: bytes 0x01 0x02 give 258. The casts to uint8_t keep a byte of
    // 0x80 or more from being sign-extended into the upper half.
    CNoteFile::SetApplicationHelpVersion(int16_t((uint8_t((*version)[0]) << 8) | uint8_t((*version)[1])));
}

void BuildNoteFile(const std::vector<Node>& outline, const std::string& path, FileKind kind)
{
    RemoveOld(path);
    std::unique_ptr<CNoteFile> file
        = kind == FileKind::Help ? std::make_unique<HelpNoteFile>() : std::make_unique<CNoteFile>();
    try {
        file->Init(false, false);
        file->SpecifyFileRef(RefOf(path));
        file->OpenNoteFile(false);
        {
            // The inner scope ends the database before its file is read back or closed, since it
            // works on a plain pointer to that file. The flush comes first, so that the tree is in
            // the file when ReadTree asks for it.
            CNoteDataBase db;
            db.Init(file.get());
            TreeWriter(*file).Add(&db, outline, true);
            db.Flush();
        }
        if (kind == FileKind::Help) {
            // The tree moves to the help tree's place; the file's own tree stays empty.
            Handle tree = file->ReadTree(kNoteTree);
            if (!tree)
                throw std::runtime_error("the help tree was not written");
            file->WriteTree(tree, kHelpTree);
            // The tree handle belongs to this function, and WriteTree doesn't take it over.
            DisposeHandle(tree);
            file->CreateEmptyTree();
        }
        file->Flush();
        file->Close(true);
    } catch (const CException& e) {
        file.reset();
        RemoveOld(path); // a half-written file would pass for a built one
        throw std::runtime_error("writing " + path + " failed: error " + std::to_string(e.error));
    } catch (...) {
        // The file object is destroyed first, so that it is gone before its files are deleted.
        file.reset();
        RemoveOld(path);
        throw;
    }
}

} // namespace notes
