// Arbitrary bytes as a dropped item: the first byte picks which flavours the rest fills
// ('hfs ', 'phfs' with its promised flavour, clipping names, text, Unicode text, RTF, entry
// tokens), and the bytes are also another program's URI list. Names stay within 255 bytes,
// an item without readable flavours makes no flavoured text, and a token never names an entry
// unless this process issued it.
#include "browser/EntryDragTokens.h"
#include "framework/Exceptions.h"
#include "platform/drag/drag_internal.h"
#include "platform/memory/memory.h"
#include "textpanes/DragFlavors.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const uint8_t* rest = data + 1;
    const Size n = Size(size - 1);
    static const OSType kTypes[] = { kDragFlavorTypeHFS, kDragFlavorTypePromiseHFS, kFlavorTypeClippingName,
        kFlavorTypeClippingFilename, FourCC("TEXT"), FourCC("utxt"), FourCC("RTF "), FourCC("JWEN") };
    DragRef drag = nullptr;
    if (NewDrag(&drag) != noErr)
        return 0;
    for (int bit = 0; bit < 8; ++bit)
        if (pick & (1 << bit))
            AddDragItemFlavor(drag, 1, kTypes[bit], rest, n, 0);
    if (pick & 0x02) // the promise's flavour, already kept
        AddDragItemFlavor(drag, 1, kDragPromisedFlavor, rest, n, 0);
    if (pick == 0)
        AddDragItemFlavor(drag, 1, FourCC("PICT"), rest, n, 0);

    Str255 name;
    DragGetItemName(drag, 1, name);
    FSSpec spec;
    if (DragGetFSSpec(drag, 1, &spec) && spec.name[0] > 63)
        std::abort();
    OSType type = 0, creator = 0;
    DragGetFileTypeCreator(drag, 1, &type, &creator);
    std::unique_ptr<CFlavoredText> text;
    try {
        text.reset(MakeDragFlavoredData(drag, 1)); // a file that cannot be read raises
    } catch (const CException&) {
    }
    if (text && !(pick & 0x70) && !(pick & 0x03))
        std::abort(); // neither text flavours nor a file
    if (text) {
        bool isCopy = false;
        if (Handle h = text->GetTextHandle(&isCopy); h && isCopy)
            DisposeHandle(h);
    }
    uint32_t token = 0;
    if (entrytokens::FromBytes(rest, n, token)) {
        std::vector<CDBEntry*> listed;
        if (entrytokens::Entry(token) || entrytokens::List(token, listed))
            std::abort(); // nothing was issued here
    }
    DisposeDrag(drag);

    // The same bytes as another program's URI list.
    DragRef incoming
        = qb::drag::NewIncomingDrag({ "text/uri-list" }, [&](const std::string&, std::vector<uint8_t>& out) {
              out.assign(rest, rest + n);
              return true;
          });
    if (incoming) {
        UInt16 items = 0;
        CountDragItems(incoming, &items);
        for (UInt16 i = 1; i <= items; ++i) {
            DragItemRef ref = 0;
            GetDragItemReferenceNumber(incoming, i, &ref);
            DragGetItemName(incoming, ref, name);
        }
        DisposeDrag(incoming);
    }
    return 0;
}
