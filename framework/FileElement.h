// CFileElement: the short-lived scripting object that stands for a document's file (class
// "file"), with the properties name and stationery.
#pragma once

#include "framework/AppleEventObject.h"

class CDocument;
class CFile;

class CFileElement : public CAppleEventObject {
public:
    CFileElement(CFile* file, CDocument* owner);

    void GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out) override;
    void SetProperty(DescType property, const AEDesc* data) override;
    CAppleEventObject* GetContainer() override;
    DescType GetClassCode() override;
    DescType GetDefaultType() override;
    void GetElementName(Str255 name) override;
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    bool SameObject(CAppleEventObject* other) override;

    virtual void FileElementHook() { }

    CFile* GetFile() const { return itsFile; }

private:
    CDocument* itsOwner; // not owned
    CFile* itsFile; // not owned
};
