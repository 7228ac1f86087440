// Process-wide values the application's start-up sets and the rest of the program reads.
#pragma once

#include "dialogs/FindSettings.h"

#include <cstdint>

class CNoteDataBase;
class CPrefFile;

// Colour QuickDraw is present (from the environment flags); true on every supported system.
extern uint8_t gHasColour;
// The drag manager is present, and it supports translucent drag images.
extern uint8_t gHasDragManager;
extern uint8_t gHasDragImages;
// The movie toolbox's version, major in the high byte (2.5 is 0x0250); 0 when absent.
extern int16_t gQuickTimeVersion;
// The system text edit version is above 3, and above 4.
extern uint8_t gTextEditAbove3;
extern uint8_t gTextEditAbove4;
// The first value of the help version resource.
extern int16_t gHelpVersion;

// The find state shared by all documents.
extern FindSettings gFindSettings;

// The preferences file and the global scrap database; null before start-up and after exit.
extern CPrefFile* gPrefFile;
extern CNoteDataBase* gGlobalScrapDB;

// Sets the flags above from the environment, as start-up does, all but the movie toolbox's
// version.
void ReadStartUpFlags();
// Sets gQuickTimeVersion (asking for it starts the media framework, which takes a while).
void ReadMovieToolboxVersion();
