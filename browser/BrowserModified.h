// The pane under the outline that shows the latest modification date of the selection (or of
// the page shown when nothing is selected). A burst of notices is answered by one chore that
// recomputes the date at the next idle time.
#pragma once

#include "framework/Chore.h"
#include "views/Pane.h"

class CDataBase;
class CBrowserModified;

class CBrowserMDChore : public CChore {
public:
    explicit CBrowserMDChore(CBrowserModified* pane)
        : itsPane(pane)
    {
    }
    void Perform(int32_t* maxSleep) override;

private:
    CBrowserModified* itsPane;
};

class CBrowserModified : public CPane {
public:
    CBrowserModified() = default;
    ~CBrowserModified() override;

    void Init(CView* enclosure, CBureaucrat* supervisor);
    void SetDatabase(CDataBase* database);
    void RecalcDate(bool redraw);

    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    void DrawIfVisible(const Rect* area) override;

    uint32_t GetDate() const { return theDate; }
    bool HasPendingChore() const { return thePendingChore != nullptr; }

private:
    friend class CBrowserMDChore;
    CDataBase* theDataBase = nullptr;
    uint32_t theDate = 0;
    CBrowserMDChore* thePendingChore = nullptr;
};
