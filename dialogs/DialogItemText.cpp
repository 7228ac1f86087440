/*
 * Finds a dialog's text items by view ID and sets their style or exchanges their text as UTF-8,
 * converting to and from the UTF-16 the text object holds. The other functions go through
 * DialogTextItem and do nothing, or return an empty string, when the item is missing or is not a
 * text item.
 */
#include "dialogs/DialogItemText.h"

#include "framework/Director.h"
#include "platform/memory/memory.h"
#include "platform/text/utf.h"
#include "views/GeneralText.h"
#include "views/PDialogText.h"
#include "views/SystemTextObject.h"

CPDialogText* DialogTextItem(CDirector* director, long itemID)
{
    return director ? dynamic_cast<CPDialogText*>(director->FindViewByID(itemID)) : nullptr;
}

void StyleTextItem(CDirector* director, long itemID, short font, short size, short face)
{
    CPDialogText* text = DialogTextItem(director, itemID);
    if (!text)
        return;
    // The style calls act on the selection, so the whole text is selected first and the selection
    // is then collapsed to the start.
    text->SelectAll(false);
    text->SetFontNumber(font);
    text->SetFontSize(size);
    text->SetFace(face);
    text->SetSelection(0, 0, false);
}

void CentreTextItem(CDirector* director, long itemID)
{
    if (CPDialogText* text = DialogTextItem(director, itemID))
        text->SetAlignmentCommand(cmdAlignCentre);
}

void SetItemTextUTF8(CDirector* director, long itemID, const std::string& utf8)
{
    CPDialogText* text = DialogTextItem(director, itemID);
    if (!text)
        return;
    std::u16string units = qb::text::UTF8ToUTF16(utf8);
    // Offsets 0 to the current length replace the old text; the size is in bytes, so 5 units pass
    // as 10.
    TXNSetData(text->GetTextObject(), kTXNUnicodeTextData, units.data(), ByteCount(units.size() * 2), 0,
        TXNOffset(text->GetTextLength()));
    text->InvalidateFrame();
}

std::string ItemTextUTF8(CDirector* director, long itemID)
{
    CPDialogText* text = DialogTextItem(director, itemID);
    if (!text)
        return {};
    Handle h = nullptr;
    std::string utf8;
    if (TXNGetDataEncoded(text->GetTextObject(), 0, TXNOffset(text->GetTextLength()), &h, kTXNUnicodeTextData)
            == noErr
        && h) {
        // The units are copied out before the handle is disposed of; its size in bytes is halved
        // to count them.
        std::u16string units(reinterpret_cast<const char16_t*>(*h), size_t(GetHandleSize(h)) / 2);
        utf8 = qb::text::UTF16ToUTF8(units);
        DisposeHandle(h);
    }
    return utf8;
}
