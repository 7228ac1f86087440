/*
 * Answers scripting requests about a document's file, using pointers to the document and the file
 * that it does not own. Resolving the name and stationery properties, reading stationery and
 * setting the name are handled here; other property requests go to the base class. A resolved
 * property becomes a token that refers back to this object.
 */
#include "framework/FileElement.h"

#include "framework/DescUtilities.h"
#include "framework/Document.h"
#include "framework/Exceptions.h"
#include "framework/File.h"
#include "framework/Property.h"

namespace {
constexpr DescType kClassFile = FourCC("file");
constexpr DescType kPropName = FourCC("pnam");
constexpr DescType kPropStationery = FourCC("pspd");
} // namespace

CFileElement::CFileElement(CFile* file, CDocument* owner)
    : CAppleEventObject(true)
    , itsOwner(owner)
    , itsFile(file)
{
}

void CFileElement::GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out)
{
    // Stationery reads as false for any file, without the file being asked.
    if (property == kPropStationery) {
        CreateBooleanDesc(false, out);
        return;
    }
    CAppleEventObject::GetProperty(property, requestedTypes, out);
}

void CFileElement::SetProperty(DescType property, const AEDesc* data)
{
    // Without an owning document a name change falls through to the base class.
    if (property == kPropName && itsOwner) {
        // The owner checks the name and renames its file; the title follows a rename that
        // succeeded.
        Str255 name;
        GetDescPString(data, name, 255);
        itsOwner->SetName(name);
        return;
    }
    CAppleEventObject::SetProperty(property, data);
}

CAppleEventObject* CFileElement::GetContainer() { return itsOwner; }
DescType CFileElement::GetClassCode() { return kClassFile; }
DescType CFileElement::GetDefaultType() { return typeObjectSpecifier; }

void CFileElement::GetElementName(Str255 name)
{
    // Set first, so that an element without a file yields an empty name.
    name[0] = 0;
    if (itsFile)
        itsFile->GetName(name);
}

void CFileElement::GetElementToken(DescType desiredClass, const AEDesc* containerToken,
    DescType containerClass, DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    if (desiredClass == typeProperty && keyForm == formPropertyID) {
        DescType property = GetTypeCode(keyData);
        if (property == kPropName || property == kPropStationery) {
            // The token carries the type its value will have: international text for the name,
            // Boolean for stationery.
            auto* object = new CProperty(this, property, property == kPropName ? typeIntlText : typeBoolean);
            object->MakeTokenDesc(token);
            return;
        }
    }
    CAppleEventObject::GetElementToken(
        desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}

bool CFileElement::SameObject(CAppleEventObject* other)
{
    // Elements are short-lived, so two of them are equal when they point to the same CFile. Null
    // or an object of another class gives false.
    auto* element = dynamic_cast<CFileElement*>(other);
    return element && element->itsFile == itsFile;
}
