// An object embedded in styled text: a placeholder character of the engine whose data lives in
// the note file's object store, or in a file named by an alias. It is written into text,
// object lists, the clipboard and drags as a 'KVTO' reference record; a click on it opens its
// menu of sizes and placements or drags its handles to resize or crop it, as one undo step.
#pragma once

#include "framework/Collaborator.h"
#include "platform/quickdraw/qdtypes.h"
#include "textengine/objects/objects.h"
#include "textpanes/SteTextTask.h"

#include <cstdint>

class CAlias;
class CFileRef;
class CObjectDB;
class CSteText;
struct MouseInfo;

// The menu of an object's sizes and placements, and its commands.
constexpr short kObjectMenuID = 37;
enum : long {
    cmdObjectNaturalSize = 1500,
    cmdObjectHalfSize = 1501,
    cmdObjectDoubleSize = 1502,
    cmdObjectAlignTop = 1503,
    cmdObjectAlignCentre = 1504,
    cmdObjectAlignBaseline = 1505,
    cmdObjectAlignPrevious = 1506,
    cmdObjectAlignNext = 1507,
    cmdObjectAlignNone = 1508,
};
// Placement: the vertical alignment (0 none, 1 top, 2 centre, 3 baseline) against the
// preceding character, or against the following one with this bit.
constexpr int16_t kPlacementFollowing = 8;

constexpr OSType kForeignObjectKind = FourCC("????");

class CEmbeddedObject : public CCollaborator {
public:
    // Either may be null for an object made only to read its data.
    CEmbeddedObject(CSteText* pane, SteObject* engineObject);
    ~CEmbeddedObject() override;

    // ---- Introduced here, in slot order
    // Height (v) and width (h) of the content's natural size.
    virtual Point GetSize();
    // The record in the handle: stored form (store field 0) or with the live store.
    virtual void WriteReference(Handle h, bool forStorage);
    virtual void Draw(const Rect& frame);
    virtual void DrawContent(const Rect& content);
    // True when the click was the object's.
    virtual bool Click(const MouseInfo& info);
    // True when the object set the cursor; `where` is local to the pane's port.
    virtual bool AdjustCursor(Point where, int32_t modifiers, RgnHandle mouseRgn);
    virtual void AdjustBaseline();
    virtual OSType GetKind();
    // A new handle of the object's data as other programs read it under its kind.
    virtual Handle GetDataHandle();
    virtual bool DrawsLiveWhileResizing();

    // ---- Making
    // Null when no object can be made (a file of another kind, a damaged record).
    static CEmbeddedObject* NewFromFile(
        CSteText* pane, SteObject* engineObject, CObjectDB* store, const CFileRef& file);
    static CEmbeddedObject* NewFromReference(
        CSteText* pane, SteObject* engineObject, CObjectDB* store, Handle record);
    // False (nothing read) for a record that fails the checks.
    bool ReadReference(CObjectDB* store, Handle record);
    void InitWithID(CObjectDB* store, OSType kind, const Rect& content, int32_t id);
    void InitFromFile(CObjectDB* store, OSType kind, const Rect& content, const CFileRef& file);
    void InitWithAlias(CObjectDB* store, OSType kind, const Rect& content, const CFileRef& file);

    // ---- The data
    // The object's file (an alias resolved, or the store's file); fnfErr when there is none.
    void GetFileRef(CFileRef& out);
    bool HasFile();
    // A new picture the caller owns: the store's picture file of the object; null for an aliased
    // object, one without a stored picture file, or one whose file is gone or damaged.
    PicHandle GetStoredPicture();

    // ---- Clicks
    // The part of the frame under a point relative to the frame's top-left (0: none).
    short HitPart(Point inFrame, int32_t modifiers) const;
    // The menu's marks for the object as it is, then a command applied (other commands do
    // nothing). Both leave undo to the caller.
    bool IsCommandMarked(long command);
    void DoObjectCommand(long command);
    // Follows the mouse from `start` (local to the port) while the button is down, changing the
    // part at each step when the object draws live, and once more at the release.
    void TrackPart(short part, Point start, int32_t modifiers);
    // One step of tracking: the state the mouse's offset from the start gives.
    void ResizeTo(short part, const Rect& startContent, Point startFrame, Point offset, bool shift);
    // What that step would give, changing nothing.
    void ComputeResize(short part, const Rect& startContent, Point startFrame, Point offset, bool shift,
        Rect& content, Point& frame) const;
    // The outline a step would show, in the port: the new frame for frame handles, the new
    // content for the other parts. False when the object is not in an engine.
    bool ResizeOutline(
        short part, const Rect& startContent, Point startFrame, Point offset, bool shift, Rect& out) const;

    // ---- Fields
    const Rect& GetContentRect() const { return itsContentRect; }
    void SetContentRect(const Rect& r) { itsContentRect = r; }
    int16_t GetPlacement() const { return itsPlacement; }
    void SetPlacement(int16_t placement) { itsPlacement = placement; }
    int32_t GetObjectID() const { return itsObjectID; }
    CObjectDB* GetStore() const { return itsStore; }
    SteObject* GetEngineObject() const { return itsEngineObject; }
    CSteText* GetPane() const { return itsPane; }
    void SetKind(OSType kind) { itsKind = kind; }
    // The frame's size (v height, h width): the engine object's.
    Point GetFrameSize() const;
    void SetFrameSize(Point size);

protected:
    Handle itsReference = nullptr; // the record it was made from (owned copy), or null
    OSType itsKind = 0;
    Rect itsContentRect { 0, 0, 0, 0 }; // relative to the frame
    int32_t itsObjectID = -1;
    CAlias* itsAlias = nullptr; // owned
    int16_t itsPlacement = 0;
    CObjectDB* itsStore = nullptr;
    CSteText* itsPane = nullptr;
    SteObject* itsEngineObject = nullptr;
};

// One change of an object's size, content rectangle or placement: one of the pane's own undo
// tasks, so it keeps the engine's stacks alive, goes with the pane's page and names its
// action by the engine's kind (object resize).
class CEmbeddedObjectTask : public CSteTextTask {
public:
    CEmbeddedObjectTask(CSteText* pane, UInt32 countBefore);
    void ToggleUndone() override;
    void Redo() override;
    void CaptureObjectState(CEmbeddedObject* object);

private:
    // Puts the captured state back into the object and undoes or redoes the engine's action.
    void Swap();

    SteInstance* itsEngine = nullptr;
    int32_t itsOffset = 0;
    Rect itsContentRect { 0, 0, 0, 0 };
    Point itsFrameSize { 0, 0 };
    int16_t itsPlacement = 0;
};

// The object an engine object carries, or null.
inline CEmbeddedObject* EmbeddedObjectOf(const SteObject* object)
{
    return object ? reinterpret_cast<CEmbeddedObject*>(object->refCon) : nullptr;
}
