// Fields of the instance by four-character selector (the info selector table).
#pragma once

#include "textengine/instance/instance.h"

struct SteSelectorEntry {
    OSType selector;
    UInt16 position; // byte offset of the field in its record
    UInt16 size; // 0 ends the table
};

// The instance fields by selector; ended by an entry of size 0.
extern const SteSelectorEntry kSteInfoSelectors[];

// The entry for a selector, or the ending entry (size 0) when the table does not have it.
const SteSelectorEntry* SteLookupSelector(const SteSelectorEntry* table, OSType selector);
// Values are pointer-wide: hooks and reference values hold pointers here.
OSErr SteGetFieldBySelector(
    const SteSelectorEntry* table, OSType selector, uintptr_t* value, const void* record);
OSErr SteSetFieldBySelector(
    const SteSelectorEntry* table, OSType selector, const uintptr_t* value, void* record);

// "port" addresses the current view's port (-9465 without a view).
OSErr SteGetInfo(OSType selector, uintptr_t* value, const SteInstance* inst);
// The text handle is refused (paramErr) unless it holds exactly the text's length.
OSErr SteSetInfo(OSType selector, const uintptr_t* value, SteInstance* inst);
