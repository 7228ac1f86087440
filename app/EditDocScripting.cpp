#include "app/BodyText.h"
#include "app/EditDoc.h"
#include "app/TextElements.h"
#include "framework/Exceptions.h"
#include "platform/appleevents/aeevents.h"
#include "platform/base/byteio.h"
#include "textpanes/SteText.h"
#include "views/Window.h"

namespace {

// Text is for this process's own scripts (the word services, tests): an event that came from
// another process, as requests through the session bus do, never reaches it.
bool EventFromThisProcess()
{
    AppleEvent current;
    if (AEGetTheCurrentEvent(&current) != noErr || current.descriptorType == typeNull)
        return true; // called directly, outside any event
    uint8_t bytes[2] = {};
    Size size = 0;
    long source = kAEUnknownSource;
    if (AEGetAttributePtr(&current, keyEventSourceAttr, typeSInt16, nullptr, bytes, 2, &size) == noErr
        && size == 2)
        source = qb::ByteReader(bytes, 2).s16();
    return source == kAESameProcess || source == kAEDirectCall;
}

void CheckEventFromThisProcess()
{
    if (!EventFromThisProcess())
        RaiseError(kErrPrivilege);
}

} // namespace

void CEditDoc::GetElementByIndex(DescType elementClass, long index, AEDesc* token)
{
    if (elementClass == kClassText && itsBody) {
        CheckEventFromThisProcess();
        if (index != 1)
            RaiseError(errAEIllegalIndex);
        BodyTextElement()->MakeTokenDesc(token);
        return;
    }
    CDocument::GetElementByIndex(elementClass, index, token);
}

CTextElement* CEditDoc::BodyTextElement()
{
    if (auto* body = dynamic_cast<CBodyText*>(itsBody))
        return body->GetWholeTextElement();
    return CTextElement::MakeWholeText(itsBody, this);
}

void CEditDoc::GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    // A range of the body's characters, as a range element names itself: its boundaries are
    // characters of the body's text, which resolves the range.
    if (desiredClass == kClassText && keyForm == formRange && itsBody) {
        CheckEventFromThisProcess();
        BodyTextElement()->GetElementToken(
            desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
        return;
    }
    CDocument::GetElementToken(desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}

CAppleEventObject* CEditDoc::GetFocusObject()
{
    // The body's selection while the body has the window's focus (the focus it will have again
    // while the window is behind); never for another process's events.
    CBureaucrat* focus = itsWindow && itsWindow->IsReallyActive() ? gTarget : itsTargetView;
    if (itsBody && focus == itsBody && EventFromThisProcess())
        if (auto* body = dynamic_cast<CBodyText*>(itsBody))
            return body->GetSelectionElement();
    return CDocument::GetFocusObject();
}

void CEditDoc::CountElementsOfClass(DescType elementClass, long* count)
{
    if (elementClass == kClassText) {
        *count = itsBody ? 1 : 0;
        return;
    }
    CDocument::CountElementsOfClass(elementClass, count);
}
