// What the view layer reads of the application's preferences object: the live-scrolling
// setting, read on every press of a scroll bar's thumb. The preferences file (built above this
// layer) derives from this class and the application points gPrefs at it at start-up; until
// then a stand-in with the default answers.
#pragma once

#include <cstdint>

class CViewPreferences {
public:
    virtual ~CViewPreferences() = default;
    // Non-zero: dragging a thumb scrolls the content continuously; zero: once, on release.
    uint8_t liveScrolling = 1;
};

// The process-wide preferences object; never null (the stand-in until the application sets it).
extern CViewPreferences* gPrefs;

// The stand-in's live-scrolling default.
constexpr uint8_t kDefaultLiveScrolling = 1;

// Points gPrefs back at the stand-in (when the application's object goes).
void UseStandInPreferences();
