// Movies and their controller: a movie is read from a local file (a GStreamer playbin whose
// video ends in an appsink; its frames are drawn by our drawing layer in the movie box), and
// the controller is our own bar under it: a play/pause button, a scrub track and a volume
// slider, drawn into the movie's port and driven by clicks and keys.
//
// Only regular local files open; a redirect or reference inside a movie is never followed.
// A movie without a video stream (sound only) has an empty natural size. On the headless
// backend the sound goes to a sink that discards it, still paced by the pipeline's clock.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"

struct MovieRecord;
using Movie = MovieRecord*;
struct MovieControllerRecord;
using MovieController = MovieControllerRecord*;
using MovieComponentResult = long;

enum : OSErr {
    movieToolboxUninitialized = -2020,
    invalidMovie = -2010,
    badImageDescription = -2001,
};

enum : short { newMovieActive = 1 };
enum : long { mcTopLeftMovie = 1 };
enum : SInt8 { fsRdPermMovie = 1 };

// Controller actions (MCDoAction).
enum : short {
    mcActionDraw = 2,
    mcActionSetKeysEnabled = 32,
    mcActionSetUseBadge = 36,
    mcActionSetFlags = 38,
    mcActionGetFlags = 39,
    mcActionSetDragEnabled = 52,
    mcActionGetCursorSettingEnabled = 56,
};
enum : long { mcFlagsUseWindowPalette = 8 };

OSErr EnterMovies();
void ExitMovies();
OSErr GetMoviesError();

// permission 1 (read) only; fnfErr for a missing file, paramErr for anything but a regular file.
OSErr OpenMovieFile(const FSSpec* file, short* resRefNum, SInt8 permission);
OSErr CloseMovieFile(short resRefNum);
// The file's movie, prerolled (its first frame ready). invalidMovie when it cannot play.
OSErr NewMovieFromFile(
    Movie* movie, short resRefNum, short* resID, StringPtr resName, short flags, Boolean* dataRefWasChanged);
void DisposeMovie(Movie movie);
void SetMovieProgressProc(Movie movie, long proc, long refcon); // accepted, unused
void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle gdh);
void GetMovieBox(Movie movie, Rect* box);
void SetMovieBox(Movie movie, const Rect* box);
// Empty for a movie without video.
void GetMovieNaturalBoundsRect(Movie movie, Rect* naturalBounds);
Boolean PtInMovie(Movie movie, Point pt); // within the movie box, in the port's coordinates

MovieController NewMovieController(Movie movie, const Rect* movieRect, long flags);
void DisposeMovieController(MovieController mc);
MovieComponentResult MCDoAction(MovieController mc, short action, void* params);
MovieComponentResult MCSetClip(MovieController mc, RgnHandle clip, RgnHandle movieClip);
// The bounds hold the movie box and the bar below it; a bounds no taller than the bar shows
// the bar alone.
MovieComponentResult MCSetControllerBoundsRect(MovieController mc, const Rect* bounds);
MovieComponentResult MCGetControllerBoundsRect(MovieController mc, Rect* bounds);
MovieComponentResult MCActivate(MovieController mc, WindowRef window, Boolean activate);
// where in the port's coordinates; 1 when the click was on the bar.
MovieComponentResult MCClick(MovieController mc, WindowRef window, Point where, long when, long modifiers);
// Space and Return play or pause, arrows 28/29 step back and forward (by ten seconds with
// the option key), 30/31 change the volume; 1 when the key was taken.
MovieComponentResult MCKey(MovieController mc, SInt8 key, long modifiers);
// Null events show new frames and notice the end of the movie; the controller's own window's
// activations (de)activate it (and are left to the window); clicks on the bar and keys while
// active are taken. 1 when taken.
MovieComponentResult MCIsPlayerEvent(MovieController mc, const EventRecord* event);

namespace qb::movies {

constexpr short kBarHeight = 16; // the controller bar's height

bool CanPlayMovies(); // a playbin and a video sink can be made
bool HasVideo(Movie movie);
bool IsPlaying(MovieController mc);
double Volume(MovieController mc); // 0 .. 1
double Seconds(Movie movie); // the movie's length, 0 when unknown
Rect BarRect(MovieController mc); // in the port's coordinates; empty without bounds
Rect MovieArea(MovieController mc); // where frames show; empty for a bar alone

} // namespace qb::movies
