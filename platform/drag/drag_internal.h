// Internal to platform/drag: the drag record, the handler tables and the tracker the two
// engines (gtk, headless) drive.
#pragma once

#include "platform/drag/drag.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

struct OpaqueDragRef {
    struct Flavor {
        FlavorType type = 0;
        FlavorFlags flags = 0;
        bool promised = false;
        std::vector<uint8_t> data;
        std::string target; // from another program: the target to read and convert
        bool fetched = true; // false until a foreign flavor has been read
        bool keeping = false; // the send procedure is running for it
    };
    struct Item {
        DragItemRef ref = 0;
        Rect bounds;
        std::vector<Flavor> flavors;
    };
    std::vector<Item> items;
    DragSendDataUPP sendProc = nullptr;
    void* sendRefCon = nullptr;

    PixMapHandle imagePixMap = nullptr;
    RgnHandle imageRgn = nullptr; // ours
    Point imageOffset;
    DragImageFlags imageFlags = 0;

    bool tracking = false;
    RgnHandle outline = nullptr; // while tracking: the outline TrackDrag was given (ours)
    bool fromOutside = false; // another program's drag
    DragAttributes attributes = 0;
    SInt16 modifiers = 0;
    SInt16 downModifiers = 0;
    SInt16 upModifiers = 0;
    Point mouse;
    Point origin;
    WindowRecord* senderWindow = nullptr;
    AEDesc dropLocation;

    // The hilite on the screen: the port it is in and the pixels it covers.
    GrafPtr hilitePort = nullptr;
    RgnHandle hiliteRgn = nullptr;
    GWorldPtr hiliteSaved = nullptr;
    Rect hiliteBounds;

    // Reads another program's data for a target (gtk: a nested wait for the data).
    std::function<bool(const std::string& target, std::vector<uint8_t>& out)> fetch;
    bool listed = true; // false until another program's items are known
    std::vector<std::string> targets; // another program's targets
};

namespace qb::drag {

bool Valid(DragRef d);
OpaqueDragRef::Item* FindItem(DragRef d, DragItemRef ref);
OpaqueDragRef::Flavor* FindFlavor(OpaqueDragRef::Item* item, FlavorType type);
// A drag made by us for another program's drag: items from its targets (read lazily).
DragRef NewIncomingDrag(const std::vector<std::string>& targets,
    std::function<bool(const std::string&, std::vector<uint8_t>&)> fetch);
// Items of an incoming drag: files from text/uri-list (one item each), else one item of the
// flavors its other targets give.
void ListIncoming(DragRef d);
// What a target of another program gets from our drag (promises kept on the way); false when
// the drag does not offer it.
bool ExportTarget(DragRef d, const std::string& target, std::vector<uint8_t>& out);
// The file an item promises ("phfs"), made for another program in a fresh folder under
// $XDG_CACHE_HOME/quillbox/ (the drop location while it is made); false when it cannot be had.
bool KeepFilePromise(DragRef d, DragItemRef item, std::string& path);
// Removes the folders of earlier drags' promised files.
void EmptyPromiseFolders();
// The targets our drag offers to other programs.
std::vector<std::string> OfferedTargets(DragRef d);

// Follows the drag over our windows and calls their handlers.
class Tracker {
public:
    // The drag is over window w (null: none of ours).
    void Move(DragRef d, WindowRecord* w);
    // The drag is dropped on the window it is over: its receive handlers in turn until one
    // takes it; then the leave messages. noErr when taken, dragNotAcceptedErr otherwise.
    OSErr Drop(DragRef d);
    // The drag ended (cancelled, or it left our windows for good).
    void Leave(DragRef d);
    WindowRecord* Current() const { return current_; }

private:
    WindowRecord* current_ = nullptr;
};

// Attributes, mouse and modifiers of a drag over window w at p.
void NoteMouse(DragRef d, WindowRecord* w, Point p, SInt16 modifiers);
// Our window under a global point (any part of it), or null.
WindowRecord* WindowAt(Point global);

void ResetHandlersForTesting();

// The engines: TrackDrag of a drag set up for tracking.
OSErr TrackHeadless(DragRef d);
// False when the gtk backend does not run (then the headless engine is used).
bool GtkAvailable();
OSErr TrackGtk(DragRef d);
// Makes a window a drop site for other programs' drags (gtk; nothing headless).
void AttachWindow(WindowRecord* w);

} // namespace qb::drag
