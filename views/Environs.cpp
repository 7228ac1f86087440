/*
 * Runs a chain of drawing environments by recursion: each link does its own step and calls the
 * same method on its successor. Applying works before the recursive call and restoring after it,
 * so changes are undone in reverse.
 */
#include "views/Environs.h"

#include "platform/quickdraw/quickdraw.h"

CEnvirons::CEnvirons(const CEnvirons& other)
    : itsNext(other.itsNext ? other.itsNext->Duplicate() : nullptr)
{
}

CEnvirons::~CEnvirons() { delete itsNext; }

CEnvirons* CEnvirons::Duplicate() { return new CEnvirons(*this); }

void CEnvirons::ApplyChain()
{
    ApplySettings();
    if (itsNext)
        itsNext->ApplyChain();
}

void CEnvirons::RestoreChain()
{
    if (itsNext)
        itsNext->RestoreChain();
    RestoreSettings();
}

void CEnvirons::ApplyDrawChain(CPane* pane, const Rect* area)
{
    ApplyDrawSettings(pane, area);
    if (itsNext)
        itsNext->ApplyDrawChain(pane, area);
}

void CEnvirons::RestoreDrawChain(CPane* pane, const Rect* area)
{
    if (itsNext)
        itsNext->RestoreDrawChain(pane, area);
    RestoreDrawSettings(pane, area);
}

// The chain's destructor will delete the added link, so it must come from new and be in no chain
// already.
void CEnvirons::AppendEnvironment(CEnvirons* environment)
{
    CEnvirons* last = this;
    while (last->itsNext)
        last = last->itsNext;
    last->itsNext = environment;
}

CEnvirons* CEnvironment::Duplicate() { return new CEnvironment; }

void CEnvironment::ApplySettings() { PenNormal(); }
