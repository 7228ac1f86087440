// Objects that can give memory back when the application runs short. Each one is on the
// application's garbage list from its construction to its destruction; when memory is short
// the application asks them in turn to free what it needs.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

class CGarbage {
public:
    CGarbage(); // joins the list
    virtual ~CGarbage(); // leaves it
    CGarbage(const CGarbage&) = delete;
    CGarbage& operator=(const CGarbage&) = delete;

    // Gives back what it can of `bytes`.
    virtual void FreeMemory(Size bytes) = 0;
};

// Asks each object of the list in turn, in the order they joined, to free `bytes`, and stops
// as soon as `enough` answers true (checked before each). Objects may leave the list meanwhile.
void FreeGarbageMemory(Size bytes, bool (*enough)(Size bytes));
// The objects on the list now.
size_t GarbageCount();
