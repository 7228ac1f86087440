// A short-lived scripting object that stands for one property of another object, so that a
// script can get, set and compare that property as an object of its own.
#pragma once

#include "framework/AppleEventObject.h"

class CProperty : public CAppleEventObject {
public:
    CProperty(CAppleEventObject* container, DescType property, DescType valueType);

    void GetData(CAppleEvent* event, AEDesc* result) override;
    void GetDataDesc(const AEDesc* requestedTypes, AEDesc* out) override;
    void SetData(CAppleEvent* event, AEDesc* result) override;
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    void GetIndexDesc(DescType* keyForm, AEDesc* keyData) override;
    DescType GetDefaultType() override;
    DescType GetClassCode() override;
    CAppleEventObject* GetContainer() override;

    DescType GetPropertyCode() const { return itsProperty; }

private:
    CAppleEventObject* itsContainer; // not owned
    DescType itsProperty;
    DescType itsValueType;
};
