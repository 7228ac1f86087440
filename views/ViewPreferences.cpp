#include "views/ViewPreferences.h"

namespace {
CViewPreferences gStandInPrefs;
}

CViewPreferences* gPrefs = &gStandInPrefs;

void UseStandInPreferences()
{
    gStandInPrefs.liveScrolling = kDefaultLiveScrolling;
    gPrefs = &gStandInPrefs;
}
