// Button groups.
#include "views/GroupButtons.h"

#include "framework/Exceptions.h"
#include "views/View.h"

// A null view is accepted; the button then stays outside any enclosure until JoinEnclosure is
// called.
CGroupButton::CGroupButton(CView* enclosingView, int16_t id)
    : groupID(id)
{
    if (enclosingView)
        JoinEnclosure(enclosingView);
}

CGroupButton::~CGroupButton()
{
    // Without this the enclosure would go on broadcasting to a deleted button.
    if (itsGroupEnclosure)
        itsGroupEnclosure->RemoveGroupButton(this);
}

void CGroupButton::JoinEnclosure(CView* view)
{
    if (itsGroupEnclosure)
        return;
    // Climbs from the view itself outwards and takes the nearest one that is also a group
    // enclosure. A button that already has one keeps it.
    for (CView* v = view; v && !itsGroupEnclosure; v = v->GetEnclosure())
        itsGroupEnclosure = dynamic_cast<CGroupButtonEnclosure*>(v);
    if (FW_CHECK(itsGroupEnclosure != 0, "CGroupButton"))
        itsGroupEnclosure->AddGroupButton(this);
}

void CGroupButton::NotifyGroup()
{
    // Group 0 means no group: such a button neither announces changes nor reacts to them.
    if (groupID != 0 && itsGroupEnclosure)
        itsGroupEnclosure->BroadcastToGroup(this);
}

void CGroupButton::GroupMemberChanged(CGroupButton* changed)
{
    if (groupID == 0 || changed == this || changed->GetGroupID() != groupID)
        return;
    // It is enough that one of the two counts as a group member for this button to turn off.
    if (changed->IsGroupMember() || IsGroupMember())
        TurnOff();
}

CGroupButtonEnclosure::~CGroupButtonEnclosure()
{
    // A window's subviews outlive this part of it: they must not call back into it.
    if (itsGroupButtons)
        for (long i = 1; i <= itsGroupButtons->GetNumItems(); ++i)
            if (CGroupButton* b = itsGroupButtons->ItemAt(i))
                b->ForgetEnclosure();
    delete itsGroupButtons;
}

void CGroupButtonEnclosure::AddGroupButton(CGroupButton* button)
{
    if (!itsGroupButtons)
        itsGroupButtons = new CPtrArray<CGroupButton>(3);
    itsGroupButtons->AppendItem(button);
}

void CGroupButtonEnclosure::RemoveGroupButton(CGroupButton* button)
{
    if (itsGroupButtons)
        itsGroupButtons->RemoveItem(button);
}

void CGroupButtonEnclosure::BroadcastToGroup(CGroupButton* changed)
{
    if (!itsGroupButtons)
        return;
    // The list counts from 1 and includes the changed button, which GroupMemberChanged skips by
    // comparing pointers.
    for (long i = 1; i <= itsGroupButtons->GetNumItems(); ++i)
        if (CGroupButton* b = itsGroupButtons->ItemAt(i))
            b->GroupMemberChanged(changed);
}
