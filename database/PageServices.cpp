/*
 * Keeps one program-wide services pointer without owning it; a replaced one goes back to the
 * caller.
 */
#include "database/PageServices.h"

namespace {
CPageServices* gPageServices = nullptr;
}

CPageServices* GetPageServices() { return gPageServices; }

CPageServices* SetPageServices(CPageServices* services)
{
    CPageServices* previous = gPageServices;
    gPageServices = services;
    return previous;
}
