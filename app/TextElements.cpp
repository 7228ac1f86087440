/*
 * Lets scripts address text in a pane as objects, either the whole text or a range down to a
 * single character, and read, replace, select or count it. An element stores positions, and
 * ResolveOffsets turns them into offsets against the current text length whenever they are needed,
 * so an element can come to name other characters, or none, as the text changes. Specifiers come
 * in through GetElementToken, which makes new elements with the current one as container; GetIndex
 * and GetIndexDesc go the other way. A container counts its text sub-elements and isn't disposed
 * of as temporary while it has some.
 */
#include "app/TextElements.h"

#include "app/BodyText.h"

#include "framework/AppleEvent.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/Property.h"
#include "platform/appleevents/aeobjects.h"
#include "platform/memory/memory.h"
#include "textpanes/SteText.h"
#include "views/GeneralText.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

void Check(bool condition, const char* text, int line)
{
    if (!condition) {
        ReportAssertionFailure(text, "CTextElement", line);
        RaiseError(errAEEventNotHandled);
    }
}

// An offset from a position: 1-based when positive, counted back from the end otherwise.
long OffsetOf(long position, long length) { return position > 0 ? position - 1 : length + position; }

bool IsTextClass(DescType cls) { return cls == kClassText || cls == kClassCharacter; }

} // namespace

CTextElement::CTextElement(CGeneralText* text, CAppleEventObject* container)
    : CTextElement(text, container, true, 1, 1)
{
    itsTemporary = false;
}

CTextElement::CTextElement(CGeneralText* text, CAppleEventObject* container, bool whole, long start, long end)
    : CAppleEventObject(true)
    , itsWholeText(whole)
    , itsStart(start)
    , itsEnd(end)
    , itsText(text)
    , itsContainer(container)
    , itsParent(dynamic_cast<CTextElement*>(container))
{
    if (itsParent)
        ++itsParent->itsSubElements;
}

CTextElement::~CTextElement()
{
    if (itsParent)
        --itsParent->itsSubElements;
}

CTextElement* CTextElement::MakeWholeText(CGeneralText* text, CAppleEventObject* container)
{
    return new CTextElement(text, container, true, 1, 1);
}

// Resolves once so that a bad range fails here rather than at first use. The new element is
// deleted before the error goes on, which also lowers its parent's count.
CTextElement* CTextElement::MakeRange(CGeneralText* text, CAppleEventObject* container, long start, long end)
{
    auto* element = new CTextElement(text, container, false, start, end);
    try {
        long s, e;
        element->ResolveOffsets(s, e);
    } catch (...) {
        delete element;
        throw;
    }
    return element;
}

CTextElement* CTextElement::MakeSpan(CAppleEventObject* container, CTextElement* first, CTextElement* last)
{
    Check(first && last && first->itsText == last->itsText, "aStart->theText == anEnd->theText", __LINE__);
    long firstStart, firstEnd, lastStart, lastEnd;
    first->ResolveOffsets(firstStart, firstEnd);
    long length = last->ResolveOffsets(lastStart, lastEnd);
    if (firstStart > lastEnd)
        RaiseError(errAENoSuchObject); // the span would run backwards
    // Whole-text boundaries stand for their offsets.
    long start = first->itsWholeText ? firstStart + 1 : first->itsStart;
    // An end of 0 means the end of the text, and a position counted from the end stays so. In a
    // text of 10, character 2 to character -1, held as (2, 3) and (-1, 0), gives (2, 0), which is
    // offsets 1 to 10.
    long end = last->itsWholeText ? lastEnd - length : last->itsEnd;
    return MakeRange(first->itsText, container, start, end);
}

// A caret with nothing selected stands for the whole text. A selection from offset 3 to 7 becomes
// positions 4 and 8, since positive positions are one above their offsets.
CTextElement* CTextElement::MakeSelection(CGeneralText* text, CAppleEventObject* container)
{
    long start = 0, end = 0;
    text->GetSelectionRange(start, end);
    if (start == end)
        return MakeWholeText(text, container);
    return MakeRange(text, container, start + 1, end + 1);
}

// The offsets are 0-based with the end excluded, and the text length is returned. With 10
// characters, (3, 6) gives 2 to 5 and (-1, 0) gives 9 to 10. An empty range is allowed; one that
// runs backwards or leaves the text raises errAENoSuchObject.
long CTextElement::ResolveOffsets(long& startOffset, long& endOffset)
{
    long length = itsText->GetTextLength();
    if (itsWholeText) {
        startOffset = 0;
        endOffset = length;
        return length;
    }
    startOffset = OffsetOf(itsStart, length);
    endOffset = OffsetOf(itsEnd, length);
    if (startOffset < 0 || startOffset > endOffset || endOffset > length)
        RaiseError(errAENoSuchObject);
    return length;
}

std::string CTextElement::GetText()
{
    long start, end;
    ResolveOffsets(start, end);
    Handle h = itsText->CopyTextRange(start, end);
    if (!h)
        RaiseError(memFullErr);
    std::string bytes(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return bytes;
}

// The element's positions stay as they were: after (3, 6) is replaced by five characters, it still
// covers three.
void CTextElement::ReplaceText(const std::string& bytes)
{
    auto* pane = dynamic_cast<CSteText*>(itsText);
    if (!pane || !itsText->IsEditable())
        RaiseError(kErrNotModifiable);
    long start, end;
    ResolveOffsets(start, end);
    pane->ReplaceRange(start, end, bytes.data(), long(bytes.size()), nullptr, true);
}

void CTextElement::Select()
{
    long start, end;
    ResolveOffsets(start, end);
    itsText->SetSelection(start, end, true);
    itsText->ScrollToSelection();
}

// ---- The object model ----

void CTextElement::DisposeIfTemporary()
{
    // Sub-elements hold a pointer to this one and lower its count when destroyed, so it must
    // outlive them.
    if (itsSubElements == 0)
        CAppleEventObject::DisposeIfTemporary();
}

DescType CTextElement::GetClassCode() { return kClassText; }
DescType CTextElement::GetDefaultType() { return typeObjectSpecifier; }
CAppleEventObject* CTextElement::GetContainer() { return itsContainer; }

// Builds a Pascal string, so name[0] is its length and the suffix is cut to fit 255. The raw
// positions are used: with the title Notes, (2, 5) gives Notes.2.5 for characters 2 to 4.
void CTextElement::GetElementName(Str255 name)
{
    name[0] = 0;
    // The body's elements are named after the page title; sub-elements after their container.
    auto* body = dynamic_cast<CBodyText*>(itsText);
    if (body && !dynamic_cast<CTextElement*>(itsContainer))
        body->GetElementTitle(name);
    else if (itsContainer)
        itsContainer->GetElementName(name);
    if (itsWholeText)
        return;
    std::string suffix = "." + std::to_string(itsStart) + "." + std::to_string(itsEnd);
    size_t room = std::min(suffix.size(), size_t(255 - name[0]));
    std::memcpy(name + 1 + name[0], suffix.data(), room);
    name[0] = uint8_t(name[0] + room);
}

// `offset` is 0-based in the whole text. For offset 9 of 10 the two forms are (10, 11) and (-1,
// 0); both name the last character until the length changes.
CTextElement* CTextElement::MakeCharacter(long offset, bool fromEnd)
{
    long length = itsText->GetTextLength();
    // Counted from the end, the element keeps naming the same place from the end of the text.
    long start = fromEnd ? offset - length : offset + 1;
    return new CTextElement(itsText, this, false, start, start + 1);
}

void CTextElement::GetElementByIndex(DescType elementClass, long index, AEDesc* token)
{
    if (!IsTextClass(elementClass))
        return CAppleEventObject::GetElementByIndex(elementClass, index, token);
    long start, end;
    ResolveOffsets(start, end);
    long count = end - start;
    // Valid indexes run from 1 to count and from -count to -1. For an element at offsets 4 to 8,
    // index 1 is offset 4 and index -1 is offset 7.
    if (index == 0 || index > count || index < -count)
        RaiseError(errAEIllegalIndex);
    CTextElement* element
        = index > 0 ? MakeCharacter(start + index - 1, false) : MakeCharacter(end + index, true);
    element->MakeTokenDesc(token);
}

// A range end arrives either as a token or as a specifier that still has to be resolved. An object
// that isn't a text element is reported, then raised as errAENoSuchObject.
CTextElement* CTextElement::BoundaryElement(const AEDesc* range, AEKeyword key, const char* check)
{
    AEDesc boundary;
    RaiseOnOSErr(AEGetKeyDesc(range, key, typeWildCard, &boundary));
    CWatchDesc watch(&boundary);
    CAppleEventObject* object = nullptr;
    if (boundary.descriptorType == typeObjectToken) {
        object = GetTokenObject(&boundary);
    } else {
        AEDesc resolved;
        RaiseOnOSErr(AEResolve(&boundary, kAEIDoMinimum, &resolved));
        object = FindTokenObject(&resolved);
        AEDisposeDesc(&resolved); // the object stays until the event ends
    }
    auto* element = dynamic_cast<CTextElement*>(object);
    if (!element)
        ReportAssertionFailure(check, "CTextElement", __LINE__);
    if (!element)
        RaiseError(errAENoSuchObject);
    return element;
}

// Handles the select property, a numeric index and a range of text itself, and leaves other
// requests to the base class.
void CTextElement::GetElementToken(DescType desiredClass, const AEDesc* containerToken,
    DescType containerClass, DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    if (desiredClass == typeProperty && keyForm == formPropertyID
        && GetTypeCode(keyData) == kPropSelectText) {
        auto* property = new CProperty(this, kPropSelectText, typeBoolean);
        property->MakeTokenDesc(token);
        return;
    }
    if (IsTextClass(desiredClass) && keyForm == formAbsolutePosition && IsNumericDescType(keyData))
        return GetElementByIndex(desiredClass, GetDescLong(keyData), token);
    if (IsTextClass(desiredClass) && keyForm == formRange) {
        AEDesc range;
        RaiseOnOSErr(AECoerceDesc(keyData, typeAERecord, &range));
        CWatchDesc watch(&range);
        CTextElement* first = BoundaryElement(&range, keyAERangeStart, "startElem");
        CTextElement* last = BoundaryElement(&range, keyAERangeStop, "endElem");
        MakeSpan(this, first, last)->MakeTokenDesc(token);
        return;
    }
    CAppleEventObject::GetElementToken(
        desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}

long CTextElement::GetIndex()
{
    auto* container = dynamic_cast<CTextElement*>(itsContainer);
    Check(itsContainer != nullptr, "container", __LINE__);
    if (!container)
        return CAppleEventObject::GetIndex();
    long start, end, containerStart, containerEnd;
    ResolveOffsets(start, end);
    container->ResolveOffsets(containerStart, containerEnd);
    Check(end == start + 1, "end == start+1", __LINE__);
    // Keeps the direction the element was made with: in a container at offsets 4 to 8, the
    // character at 7 gives 4 when counted from the start and 7 - 8 = -1 from the end, matching
    // GetElementByIndex.
    return itsStart > 0 || itsWholeText ? start - containerStart + 1 : start - containerEnd;
}

// Ranges are compared by resolved offsets, so (10, 11) and (-1, 0) are the same character in a
// text of 10. A whole text never equals a range, even one covering all of it.
bool CTextElement::SameObject(CAppleEventObject* other)
{
    auto* element = dynamic_cast<CTextElement*>(other);
    if (!element || element->itsText != itsText || element->itsWholeText != itsWholeText)
        return false;
    if (itsWholeText)
        return true;
    long start, end, otherStart, otherEnd;
    ResolveOffsets(start, end);
    element->ResolveOffsets(otherStart, otherEnd);
    return start == otherStart && end == otherEnd;
}

void CTextElement::CountElementsOfClass(DescType elementClass, long* count)
{
    if (!IsTextClass(elementClass))
        return CAppleEventObject::CountElementsOfClass(elementClass, count);
    long start, end;
    ResolveOffsets(start, end);
    *count = end - start;
}

void CTextElement::GetDataDesc(const AEDesc*, AEDesc* out)
{
    std::string bytes = GetText();
    CreateDescOrThrow(typeChar, bytes.data(), Size(bytes.size()), out);
}

void CTextElement::SetData(CAppleEvent* event, AEDesc*)
{
    AEDesc data;
    event->GetParamDesc(keyAEData, typeWildCard, &data);
    CWatchDesc watch(&data);
    event->CheckRequiredParams();
    CoerceDescInPlaceOrThrow(typeChar, &data);
    std::string bytes(size_t(AEGetDescDataSize(&data)), '\0');
    if (!bytes.empty())
        RaiseOnOSErr(AEGetDescData(&data, bytes.data(), Size(bytes.size())));
    ReplaceText(bytes);
}

void CTextElement::SetProperty(DescType property, const AEDesc* data)
{
    if (property == kPropSelectText)
        return Select(); // the value is not consulted
    CAppleEventObject::SetProperty(property, data);
}

void CTextElement::GetIndexDesc(DescType* keyForm, AEDesc* keyData)
{
    long start, end;
    ResolveOffsets(start, end);
    if (itsWholeText || end == start + 1)
        return CAppleEventObject::GetIndexDesc(keyForm, keyData);
    // A range: from the character at its start to the one before its end, counted in the
    // element it was taken from. In a container that is not a text element (the document,
    // whose 'ctxt' elements are whole texts), they are characters of the pane's whole text.
    CTextElement* of = dynamic_cast<CTextElement*>(itsContainer);
    // Declared out here because `of` may point into it while both boundaries are built.
    std::optional<CTextElement> whole;
    if (!of)
        of = &whole.emplace(itsText, itsContainer);
    long containerStart, containerEnd;
    of->ResolveOffsets(containerStart, containerEnd);
    // Makes the specifier of one end character. In a container starting at offset 0, offsets 4 to
    // 8 give characters 5 and 8. CreateObjSpecifier disposes of its inputs when passed true, so
    // each call builds its own container specifier.
    auto boundary = [&](long offset) {
        AEDesc containerSpecifier, index, specifier;
        of->MakeObjectSpecifier(&containerSpecifier);
        CreateLongDesc(typeSInt32, offset - containerStart + 1, &index);
        RaiseOnOSErr(CreateObjSpecifier(
            kClassText, &containerSpecifier, formAbsolutePosition, &index, true, &specifier));
        return specifier;
    };
    AEDesc first = boundary(start), last = boundary(end - 1);
    *keyForm = formRange;
    RaiseOnOSErr(CreateRangeDescriptor(&first, &last, true, keyData));
}
