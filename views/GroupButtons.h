// Button groups: a group button (check box or radio button) belongs to the group of its
// nearest enclosing group-button enclosure (every window is one). When a member turns on, the
// enclosure tells the rest of its group; exclusive members (radio buttons) turn the others off.
#pragma once

#include "framework/PtrArray.h"

#include <cstdint>

class CView;
class CGroupButtonEnclosure;

class CGroupButton {
public:
    CGroupButton(CView* enclosingView, int16_t groupID);
    virtual ~CGroupButton();
    CGroupButton(const CGroupButton&) = delete;
    CGroupButton& operator=(const CGroupButton&) = delete;

    virtual void GroupMemberChanged(CGroupButton* changed);
    virtual short GetMemberValue() { return 0; }
    virtual void SetMemberValue(short) { }
    virtual void EmptyGroupHookA() { }
    virtual void EmptyGroupHookB() { }
    virtual void NotifyGroup();
    virtual void TurnOff() = 0;
    virtual bool IsGroupMember() { return false; } // exclusive

    // Registers with the first group enclosure up the enclosure chain from the view.
    void JoinEnclosure(CView* view);
    void SetGroupID(int16_t id) { groupID = id; }
    int16_t GetGroupID() const { return groupID; }
    // The enclosure went away first.
    void ForgetEnclosure() { itsGroupEnclosure = nullptr; }

protected:
    int16_t groupID = 0;
    CGroupButtonEnclosure* itsGroupEnclosure = nullptr;
};

class CGroupButtonEnclosure {
public:
    virtual ~CGroupButtonEnclosure();
    virtual void AddGroupButton(CGroupButton* button);
    virtual void RemoveGroupButton(CGroupButton* button);
    virtual void BroadcastToGroup(CGroupButton* changed);

protected:
    CPtrArray<CGroupButton>* itsGroupButtons = nullptr; // does not own the buttons
};
