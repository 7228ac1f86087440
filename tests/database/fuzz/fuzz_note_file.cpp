// Arbitrary bytes as the records of a note file (the resource fork of a flat file), opened
// read-only and read through every reader of its records: trees, page texts and names, flavour
// containers (old and enciphered ones), tabs, view states, formats, printer settings and the
// object index. Whatever opens must read without fault, and the index keeps plain names only.
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "framework/Exceptions.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Ignore(const char*, const char*, int) { }

void Dispose(Handle h)
{
    if (h)
        DisposeHandle(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetAssertionHandler(Ignore);
    // A temporary folder of this input, removed when the input is done.
    qb::test::TempFolder folder("quillbox-fuzz");
    if (!folder.Made())
        std::abort();
    const std::string path = folder.Path() + "/Fuzz.quillbox";
    qb::forks::Image image;
    image.magic = qb::forks::kAppleSingleMagic;
    image.set(qb::forks::kEntryResource, std::vector<uint8_t>(data, data + size));
    image.set(qb::forks::kEntryFinderInfo, { 'z', 'N', 'D', 'B', 'z', 'M', 'K', '7' });
    image.entries.back().bytes.resize(32, 0);
    {
        std::vector<uint8_t> bytes = qb::forks::Build(image);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    {
        CNoteFile file;
        file.Init(true, false);
        FSRef ref;
        if (qb::files::MakeFSRef(path, ref) != noErr)
            std::abort();
        file.SpecifyFileRef(CFileRef(ref));
        try {
            file.OpenNoteFile(true);
            for (short kind : { kNoteTree, kSearchTree })
                Dispose(file.ReadTree(kind));
            for (short key : file.FindOrphanTexts()) {
                Dispose(file.ReadText(key, false));
                Dispose(file.ReadExtText(key, false));
                Dispose(file.ReadStyles(key, false));
                Handle tabs = file.ReadTabs(key, false);
                if (!tabs || GetHandleSize(tabs) < 4)
                    std::abort();
                Dispose(tabs);
                PageViewState state;
                file.ReadPageInfo(key, state, false);
                Str255 name;
                file.GetTextName(key, name);
                if (file.GetTextSize(key, false) < 0)
                    std::abort();
            }
            DisposeFormatList(file.ReadFormats(false));
            bool isOld = false;
            Dispose(file.ReadPrinterPrefs(isOld));
            for (const objindex::Entry& e : file.GetObjectDB()->Entries())
                if (!objindex::IsPlainObjectName(e.name))
                    std::abort();
        } catch (const CException&) {
        }
        file.Close(false);
    }
    qb::res::CloseAllResFiles();
    SetAssertionHandler(nullptr);
    return 0;
}
