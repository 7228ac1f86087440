#include "framework/Garbage.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<CGarbage*>& List()
{
    static std::vector<CGarbage*> list;
    return list;
}

} // namespace

CGarbage::CGarbage() { List().push_back(this); }

CGarbage::~CGarbage() { std::erase(List(), this); }

void FreeGarbageMemory(Size bytes, bool (*enough)(Size bytes))
{
    // A copy: an object freeing memory may delete others.
    std::vector<CGarbage*> turn = List();
    for (CGarbage* g : turn) {
        if (enough && enough(bytes))
            return;
        if (std::find(List().begin(), List().end(), g) != List().end())
            g->FreeMemory(bytes);
    }
}

size_t GarbageCount() { return List().size(); }
