// Arbitrary bytes through the readers of stored records ('ZFRM' in both stores, "Prefs 2.1",
// the flavour container, the note file's fixed records, the object index) and the line-ending
// converter, whose count of breaks must not change.
#include "database/FlavorContainer.h"
#include "database/FlavoredData.h"
#include "database/Formats.h"
#include "database/NoteFileHeaderRecords.h"
#include "database/ObjectIndexRecord.h"
#include "database/PageLayout.h"
#include "platform/memory/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t selector = data[0];
    const uint8_t* body = data + 1;
    size_t n = size - 1;

    FormatList globals = nullptr;
    for (FormatStore store : { FormatStore::Preferences, FormatStore::NoteFile }) {
        StoredFormats out;
        if (ReadFormats(body, n, store, out)) {
            if (out.headIndex < -1 || out.headIndex >= FormatCount(out.list) || out.bodyIndex < -2
                || out.bodyIndex >= FormatCount(out.list))
                std::abort();
            for (int16_t i = 0; i < FormatCount(out.list); ++i)
                if (!FormatAt(out.list, i)->name)
                    std::abort();
            Handle written = WriteFormats(out, store);
            DisposeHandle(written);
            if (!globals)
                globals = out.list;
            else
                DisposeFormatList(out.list);
        }
    }

    FormatLists lists { globals, int16_t(selector & 7) };
    PageLayout defaults;
    PageLayout layout;
    layout.Read(body, n, (selector & 8) != 0, lists, &defaults);
    int total = FormatCount(globals) + lists.documentCount;
    if (layout.headFormat < -2 || layout.headFormat >= total || layout.bodyFormat < -2
        || layout.bodyFormat >= total)
        std::abort();
    DisposeHandle(layout.Serialize(lists));
    DisposeFormatList(globals);

    // The note file's fixed records: a tab record read is always well formed and writes back.
    noterec::GeneralPrefs prefs;
    if (noterec::ReadGeneralPrefs(body, n, prefs) && prefs.browserWidth > noterec::kMaxBrowserWidth)
        std::abort();
    std::vector<uint8_t> tabs = noterec::ReadTabRecord(body, n);
    if (tabs.size() < 4 || tabs[2] > 0x7F || (tabs[2] == 0 && tabs[3] == 0)
        || noterec::WriteTabRecord(tabs.data(), tabs.size()).size() != tabs.size() + 4)
        std::abort();
    PageViewState viewState;
    noterec::ReadPageViewState(body, n, viewState);
    noterec::DBVersion version;
    noterec::ReadDBVersion(body, n, version);

    // The object index: only plain names survive, and what is read writes back whole.
    objindex::Index index;
    if (objindex::ReadIndex(body, n, index)) {
        for (const objindex::Entry& e : index.entries)
            if (!objindex::IsPlainObjectName(e.name))
                std::abort();
        std::vector<uint8_t> written = objindex::WriteIndex(index);
        objindex::Index again;
        if (!objindex::ReadIndex(written.data(), written.size(), again)
            || again.entries.size() != index.entries.size())
            std::abort();
    }

    Handle h = NewHandle(Size(n));
    if (n)
        std::memcpy(*h, body, n);
    for (const FlavorEntry& e : ReadFlavorContainer(h))
        if (e.offset > n || e.length > n - e.offset)
            std::abort();

    bool unicode = selector & 0x10;
    int8_t wanted = int8_t((selector >> 5) % 3);
    size_t before = CountLineBreaks(*h, n, unicode);
    DetectLineEnding(*h, n, unicode);
    size_t converted = ConvertLineEndings(h, unicode, wanted);
    size_t after = CountLineBreaks(*h, size_t(GetHandleSize(h)), unicode);
    if (converted != before || after != before)
        std::abort();
    DisposeHandle(h);
    return 0;
}
