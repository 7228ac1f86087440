// Arbitrary bytes as a file taken into a document as a page, the way a text, RTF or HTML file
// is imported: the first byte picks the file's kind (by its extension), the rest is the file.
// The file is read as flavoured text, made a page of a new note file with the document's
// body style where it brings none, and the page is then shown in a scratch text instance.
// Whatever the bytes, the import and the showing end without fault.
#include "app/FlavoredDDText.h"

#include "database/DataBase.h"
#include "database/FlavoredTextFile.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageServices.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "tests/support/fuzz/fuzz_world.h"
#include "tests/support/temp_folder.h"
#include "textengine/textengine.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectSoupServices.h"
#include "views/FileUtilities.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

void Ignore(const char*, const char*, int) { }

// The kinds of file that take the text road, with the kind their extension gives.
struct Kind {
    const char* leaf;
    FileKind kind;
};
constexpr Kind kKinds[]
    = { { "Fuzz.txt", kFileKindText }, { "Fuzz.rtf", kFileKindRTF }, { "Fuzz.html", kFileKindHTML } };

// A body style of one run (font 3, 12 point, bold), as a default body format gives.
Handle BodyStyle()
{
    const uint8_t styl[] = { 0, 1, 0, 0, 0, 0, 0, 12, 0, 9, 0, 3, 1, 0, 0, 12, 0, 0, 0, 0, 0, 0 };
    Handle h = NewHandle(sizeof styl);
    if (!h)
        std::abort();
    BlockMoveData(styl, *h, sizeof styl);
    return h;
}

CFileRef RefOf(const std::string& folder, const char* leaf)
{
    FSRef parent;
    if (qb::files::MakeFSRef(folder, parent) != noErr)
        std::abort();
    CString name;
    name.AssignUTF8(leaf);
    return CFileRef(parent, name);
}

void ShowInScratch(CDBPage* page)
{
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    if (!getter)
        std::abort(); // a note page made from text always has a text
    SteInstance* scratch = NewScratchInstance();
    try {
        InsertFlavoredIntoText(*getter, 0, true, true, nullptr, scratch);
    } catch (const CException&) {
    }
    if (scratch->textLength < 0)
        std::abort();
    SteDispose(scratch);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QUILLBOX_BACKEND", "headless", 1);
    SetGWorld(qb::test::FuzzWorld(), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetAssertionHandler(Ignore);
    static CObjectSoupServices services;
    SetPageServices(&services);
    const Kind& kind = kKinds[data[0] % 3];
    qb::test::TempFolder folder("quillbox-fuzz");
    if (!folder.Made())
        std::abort();
    {
        std::ofstream out(folder.Path() + "/" + kind.leaf, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    const CFileRef file = RefOf(folder.Path(), kind.leaf);
    if (ClassifyFile(file, true) != kind.kind)
        std::abort(); // the extension alone decides these kinds
    Handle bodyStyle = BodyStyle();
    {
        CNoteFile noteFile;
        noteFile.Init(false, false);
        noteFile.SpecifyFileRef(RefOf(folder.Path(), "Scratch.quillbox"));
        try {
            noteFile.OpenNoteFile(false);
        } catch (const CException&) {
            std::abort(); // a new note file in a folder of our own always opens
        }
        {
            const unsigned char empty[1] = { 0 };
            CDataBase db;
            db.InitDataBase(&noteFile, empty);
            Str255 name;
            {
                CString leaf;
                file.GetName(leaf);
                leaf.GetPString(name);
            }
            try {
                auto reader = std::make_unique<CFlavoredTextFile>(file.GetPath(), false);
                reader->TakeUTF8AsUnicode();
                CFlavoredDDText text(reader.get(), bodyStyle, noteFile.GetObjectDB());
                CDBPage* page = db.NewPage(db.GetNumEntries(), nullptr, &text, name, kMakeCurrent);
                if (!page)
                    std::abort();
                ShowInScratch(page);
            } catch (const CException&) {
                // A file that cannot be read is refused with an error, as the import reports.
            }
        }
        noteFile.Close(false);
    }
    DisposeHandle(bodyStyle);
    return 0;
}
