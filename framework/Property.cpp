#include "framework/Property.h"

#include "framework/AppleEvent.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"

CProperty::CProperty(CAppleEventObject* container, DescType property, DescType valueType)
    : CAppleEventObject(true)
    , itsContainer(container)
    , itsProperty(property)
    , itsValueType(valueType)
{
}

void CProperty::GetData(CAppleEvent* event, AEDesc* result)
{
    AEDesc requested;
    AEInitializeDesc(&requested);
    event->GetOptionalParamDesc(keyAERequestedType, typeWildCard, &requested);
    CWatchDesc watch(&requested);
    event->CheckRequiredParams();
    itsContainer->GetProperty(itsProperty, &requested, result);
    CoerceToRequestedType(&requested, result);
}

void CProperty::GetDataDesc(const AEDesc* requestedTypes, AEDesc* out)
{
    itsContainer->GetProperty(itsProperty, requestedTypes, out);
}

void CProperty::SetData(CAppleEvent* event, AEDesc*)
{
    AEDesc data;
    event->GetParamDesc(keyAEData, typeWildCard, &data);
    CWatchDesc watch(&data);
    event->CheckRequiredParams();
    itsContainer->SetProperty(itsProperty, &data);
}

void CProperty::GetElementToken(DescType, const AEDesc*, DescType, DescType, const AEDesc*, AEDesc*, long)
{
    RaiseError(errAENotAnElement); // a property has no elements
}

void CProperty::GetIndexDesc(DescType* keyForm, AEDesc* keyData)
{
    *keyForm = formPropertyID;
    CreateTypeDesc(typeType, itsProperty, keyData);
}

DescType CProperty::GetDefaultType() { return itsValueType; }
DescType CProperty::GetClassCode() { return typeProperty; }
CAppleEventObject* CProperty::GetContainer() { return itsContainer; }
