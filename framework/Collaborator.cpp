/*
 * Keeps two-sided links between objects: a dependent lists its providers, and each provider lists
 * its dependents. DependUpon and CancelDependency change both sides, while the Add and Remove
 * methods change one side only. BroadcastChange walks the dependents and calls OnProviderChange on
 * each. The lists are created on first use and deleted when they become empty, so a null list
 * means no links.
 */
#include "framework/Collaborator.h"

#include "framework/PtrArray.h"

CCollaborator::CCollaborator() = default;

// Copying the list pointers would make two objects delete the same lists, and the other side would
// not know the copy.
CCollaborator::CCollaborator(const CCollaborator&)
    : itsProviders(nullptr)
    , itsDependents(nullptr)
{
}

CCollaborator::~CCollaborator()
{
    // Leave no pointer to this object in anyone else's lists.
    if (itsDependents) {
        // Only the other object's side is removed here; this object's own list stays unchanged
        // during the walk and is deleted afterwards.
        CVoidPtrArrayIterator it(itsDependents);
        void* dep;
        while (it.Next(&dep))
            static_cast<CCollaborator*>(dep)->RemoveProvider(this);
        delete itsDependents;
        itsDependents = nullptr;
    }
    if (itsProviders) {
        CVoidPtrArrayIterator it(itsProviders);
        void* prov;
        while (it.Next(&prov))
            static_cast<CCollaborator*>(prov)->RemoveDependent(this);
        delete itsProviders;
        itsProviders = nullptr;
    }
}

CCollaborator* CCollaborator::Duplicate() const { return new CCollaborator(*this); }

void CCollaborator::DependUpon(CCollaborator* provider)
{
    // A repeated call adds nothing, so one CancelDependency undoes it. AddProvider and
    // AddDependent do not check for duplicates themselves.
    if (itsProviders && itsProviders->Contains(provider))
        return;
    AddProvider(provider);
    provider->AddDependent(this);
}

void CCollaborator::CancelDependency(CCollaborator* provider)
{
    RemoveProvider(provider);
    provider->RemoveDependent(this);
}

void CCollaborator::BroadcastChange(long reason, void* info)
{
    if (!itsDependents)
        return;
    // Receivers get a pointer to a zero long instead of null. It lives only during this call, so
    // they must not keep it.
    long zero = 0;
    if (!info)
        info = &zero;
    // The iterator survives removals during the walk and stops when the list is deleted.
    CVoidPtrArrayIterator it(itsDependents);
    void* dep;
    while (it.Next(&dep))
        static_cast<CCollaborator*>(dep)->OnProviderChange(this, reason, info);
}

void CCollaborator::OnProviderChange(CCollaborator*, long, void*) { }

void CCollaborator::AddDependent(CCollaborator* dependent)
{
    if (!itsDependents)
        itsDependents = new CCollaboratorList;
    itsDependents->AppendItem(dependent);
}

void CCollaborator::RemoveDependent(CCollaborator* dependent)
{
    if (!itsDependents)
        return;
    itsDependents->RemoveItem(dependent);
    if (itsDependents->IsEmpty()) {
        // The member is cleared before the delete, so it never names a list that is being
        // destroyed.
        CCollaboratorList* list = itsDependents;
        itsDependents = nullptr;
        delete list;
    }
}

void CCollaborator::AddProvider(CCollaborator* provider)
{
    if (!itsProviders)
        itsProviders = new CCollaboratorList;
    itsProviders->AppendItem(provider);
}

void CCollaborator::RemoveProvider(CCollaborator* provider)
{
    if (!itsProviders)
        return;
    itsProviders->RemoveItem(provider);
    if (itsProviders->IsEmpty()) {
        CCollaboratorList* list = itsProviders;
        itsProviders = nullptr;
        delete list;
    }
}
