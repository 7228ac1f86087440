// Arbitrary bytes through the readers of stored records ('ZFRM' in both stores, "Prefs 2.1",
// the flavour container, the note file's fixed records, the object index) and the line-ending
// converter, whose count of breaks must not change. The page layout read, with paper and page
// rectangles from the same bytes, goes through the margins page's arithmetic: the paper fitted
// to the pane, the smallest margins and the typed margins always leave a page.
#include "database/FlavorContainer.h"
#include "database/FlavoredData.h"
#include "database/Formats.h"
#include "database/NoteFileHeaderRecords.h"
#include "database/ObjectIndexRecord.h"
#include "database/PageLayout.h"
#include "dialogs/MarginGeometry.h"
#include "platform/memory/memory.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int16_t S16At(const uint8_t* p, size_t n, size_t at)
{
    return at + 1 < n ? int16_t(uint16_t(p[at] << 8 | p[at + 1])) : 0;
}

void CheckMargins(const PageLayout& layout, const uint8_t* p, size_t n)
{
    // The last 20 bytes: paper and page rectangles, header and footer heights, the scale.
    size_t at = n > 20 ? n - 20 : 0;
    Rect paper { S16At(p, n, at), S16At(p, n, at + 2), S16At(p, n, at + 4), S16At(p, n, at + 6) };
    Rect page { S16At(p, n, at + 8), S16At(p, n, at + 10), S16At(p, n, at + 12), S16At(p, n, at + 14) };
    short header = int16_t(S16At(p, n, at + 16) & 0x3FF), footer = int16_t(S16At(p, n, at + 18) & 0x3FF);
    double percent = 1 + ((n > 0 ? p[0] : 0) * 1000.0 / 255);
    margins::PaneFit fit
        = margins::FitPaper(202, 202, short(paper.right - paper.left), short(paper.bottom - paper.top));
    if (!(fit.scale > 0) || fit.paperWidth <= 0 || fit.paperHeight <= 0)
        std::abort();
    margins::Margins minimum = margins::LimitMinimumMargins(
        margins::ComputeMinimumMargins(paper, page, layout, header, footer, percent, false), fit.paperWidth,
        fit.paperHeight, fit.scale);
    long room = long(std::ceil(margins::kMinPagePixels / fit.scale));
    if (minimum.left < 0 || minimum.top < 0 || minimum.right < 0 || minimum.bottom < 0
        || (fit.paperWidth > room && minimum.left + minimum.right > fit.paperWidth - room)
        || (fit.paperHeight > room && minimum.top + minimum.bottom > fit.paperHeight - room))
        std::abort();
    // The stored margins typed into the fields: each lands within the paper, and opposite ones
    // keep the page (when the paper is larger than the page's least size).
    short right
        = margins::ClampMargin(layout.rightMargin, minimum.right, fit.paperWidth, minimum.left, fit.scale);
    short left = margins::ClampMargin(layout.leftMargin, minimum.left, fit.paperWidth, right, fit.scale);
    short bottom
        = margins::ClampMargin(layout.bottomMargin, minimum.bottom, fit.paperHeight, minimum.top, fit.scale);
    short top = margins::ClampMargin(layout.topMargin, minimum.top, fit.paperHeight, bottom, fit.scale);
    if (left < 0 || right < 0 || top < 0 || bottom < 0)
        std::abort();
    if (fit.paperWidth > 2 * room && left + right > fit.paperWidth - room)
        std::abort();
    if (fit.paperHeight > 2 * room && top + bottom > fit.paperHeight - room)
        std::abort();
}

} // namespace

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
    CheckMargins(layout, body, n);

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
