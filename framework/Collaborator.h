// Root of the framework's data objects and of the chain of command: lists of providers and
// dependents, and change broadcasts as a four-character reason code with a pointer value.
#pragma once

#include <cstdint>

class CCollaboratorList;

class CCollaborator {
public:
    CCollaborator();
    CCollaborator(const CCollaborator& other); // a copy has no providers and no dependents
    CCollaborator& operator=(const CCollaborator&) = delete;

    virtual ~CCollaborator();
    virtual CCollaborator* Duplicate() const;
    virtual void DependUpon(CCollaborator* provider);
    virtual void CancelDependency(CCollaborator* provider);
    virtual void BroadcastChange(long reason, void* info);
    virtual void EmptyHookA() { }
    virtual void EmptyHookB() { }
    virtual void OnProviderChange(CCollaborator* provider, long reason, void* info);
    virtual void AddDependent(CCollaborator* dependent);
    virtual void RemoveDependent(CCollaborator* dependent);
    virtual void AddProvider(CCollaborator* provider);
    virtual void RemoveProvider(CCollaborator* provider);

    // Read-only views for callers and tests.
    CCollaboratorList* Providers() const { return itsProviders; }
    CCollaboratorList* Dependents() const { return itsDependents; }

protected:
    CCollaboratorList* itsProviders = nullptr;
    CCollaboratorList* itsDependents = nullptr;
};

// Four-character reason codes as longs.
constexpr long ReasonCode(const char (&s)[5])
{
    return long((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16)
        | (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}
