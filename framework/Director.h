// Directors: the bureaucrats that own windows and further directors, between a window's views
// and the document or application above them. A director owner keeps the list of
// sub-directors, most recently activated first, and can suspend, resume and close them.
#pragma once

#include "framework/Bureaucrat.h"
#include "framework/PtrArray.h"
#include "platform/base/types.h"

class CDirector;
class CWindow;
class CView;
class CTask;
class CAppleEvent;

// The window whose director last recorded a task: it owns the application's undo chain.
extern CWindow* gUndoOwnerWindow;

class CDirectorOwner : public CBureaucrat {
public:
    explicit CDirectorOwner(CBureaucrat* supervisor = nullptr);
    ~CDirectorOwner() override; // deletes every sub-director

    virtual void AddDirector(CDirector* director);
    virtual void RemoveDirector(CDirector* director);
    virtual void OnDirectorActivated(CDirector* director);
    virtual void OnDirectorDeactivated(CDirector* director);
    virtual void SuspendDirectors();
    virtual void ResumeDirectors();
    virtual bool RequestQuit();
    virtual bool Close(bool quitting); // true when everything closed

    CPtrArray<CDirector>* GetDirectors() const { return itsDirectors; }
    bool GetActive() const { return itsActive; }

protected:
    CPtrArray<CDirector>* itsDirectors = nullptr; // null while there are none
    bool itsActive = false;
};

class CDirector : public CDirectorOwner {
public:
    explicit CDirector(CBureaucrat* supervisor = nullptr);
    ~CDirector() override;

    // Chain of command and undo bookkeeping.
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    void NotifyTaskDone(CTask* task) override;
    void RecordTask(CTask* task) override;
    bool OwnsUndo() override;
    void SetDirty(bool dirty) override;
    bool IsDirty() override;
    void NotifyTaskUndone(CTask* task) override;
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;

    void RemoveDirector(CDirector* director) override;
    void OnDirectorActivated(CDirector* director) override;
    void OnDirectorDeactivated(CDirector* director) override;
    void SuspendDirectors() override;
    void ResumeDirectors() override;
    bool Close(bool quitting) override;

    virtual void WindowActivated();
    virtual void WindowDeactivated();
    virtual void HandleCloseEvent(CAppleEvent* event);
    virtual void CloseWindow(CWindow* window);
    virtual void OnWindowActivate(CWindow* window);
    virtual void OnWindowDeactivate(CWindow* window);
    virtual bool IsActive();
    virtual bool OwnsWindow(CWindow* window);
    virtual CWindow* GetWindow();
    virtual CView* FindViewByID(long viewID);
    virtual CBureaucrat* GetRootOwner();
    virtual void SetName(ConstStr255Param name);

    // Sets the supervisor and joins its sub-directors.
    void AttachToSupervisor(CBureaucrat* supervisor);

    // Read access for the view layer and tests.
    CBureaucrat* GetTargetView() const { return itsTargetView; }
    CTask* GetCleanTask() const { return itsCleanTask; }
    bool IsClosing() const { return itsClosing; }

    // The undo chain deleted `task`: no director may keep it as its clean task.
    static void ForgetTask(CTask* task);

protected:
    CWindow* itsWindow = nullptr; // owned
    CBureaucrat* itsTargetView; // this director at first
    bool itsClosing = false;
    bool itsDirty = false;
    CTask* itsCleanTask = nullptr; // the task whose report made the director dirty
};
