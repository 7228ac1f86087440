// Movies from local files: natural size and frames of a movie, a sound-only movie that shows
// the controller bar alone, files that are no movie, and the bar's clicks and keys.
#include "platform/movies/movies.h"

#include "support/offscreen_world.h"
#include "support/temp_folder.h"
#include "support/test_media.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Opens generated media files as movies and checks what the movie and its controller report, draw
// and do. Load runs the two opening steps and leaves the movie, the file and the first error in a
// Loaded, whose destructor gives them back. The tests then attach an offscreen world, create a
// controller and compare single pixels, or send it clicks and keys. The world has to be set on the
// movie before the controller draws.
FSSpec SpecOf(const std::string& path)
{
    FSSpec spec;
    qb::files::MakeFSSpec(path, spec);
    return spec;
}

// Owns both the movie and the open file. The movie goes first and the file after it; a file number
// of -1 means that nothing was opened, and DisposeMovie is also called with null when loading
// failed.
struct Loaded {
    short file = -1;
    Movie movie = nullptr;
    OSErr err = noErr;
    ~Loaded()
    {
        DisposeMovie(movie);
        if (file != -1)
            CloseMovieFile(file);
    }
};

void Load(const std::string& path, Loaded& l)
{
    FSSpec spec = SpecOf(path);
    l.err = OpenMovieFile(&spec, &l.file, fsRdPermMovie);
    // The movie is made only from a file that opened, so `err` holds the error of the first step
    // that failed and `movie` stays null after a failed open.
    if (l.err == noErr) {
        short id = 0;
        l.err = NewMovieFromFile(&l.movie, l.file, &id, nullptr, newMovieActive, nullptr);
    }
}

class Movies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(EnterMovies(), noErr);
        ASSERT_TRUE(folder.Made());
    }
    qb::test::TempFolder folder { "movies" };
};

TEST_F(Movies, AMovieHasItsNaturalSizeAndDrawsItsFrameAboveTheBar)
{
    std::string path = folder.Path() + "/bars.avi";
    ASSERT_TRUE(qb::test::MakeMovieFile(path, 64, 48));
    Loaded l;
    Load(path, l);
    ASSERT_EQ(l.err, noErr);
    EXPECT_TRUE(qb::movies::HasVideo(l.movie));
    Rect nat;
    GetMovieNaturalBoundsRect(l.movie, &nat);
    EXPECT_EQ(nat.right - nat.left, 64);
    EXPECT_EQ(nat.bottom - nat.top, 48);

    qb::test::OffscreenWorld world(Rect { 0, 0, 80, 80 });
    world.Fill(RGBColor { 0xFFFF, 0xFFFF, 0xFFFF });
    SetMovieGWorld(l.movie, world.port(), nullptr);
    MovieController mc = NewMovieController(l.movie, &nat, mcTopLeftMovie);
    ASSERT_NE(mc, nullptr);
    Rect bounds;
    MCGetControllerBoundsRect(mc, &bounds);
    // The movie takes rows 0 to 47 and the bar is added below it, which is why the probe at row 56
    // further down hits the bar, 8 rows into it.
    EXPECT_EQ(bounds.bottom, 48 + qb::movies::kBarHeight);
    MCDoAction(mc, mcActionDraw, nullptr);
    EXPECT_NE(world.OpaquePixel(4, 4), 0xFFFFFFFFu); // the first bar of the pattern
    EXPECT_EQ(world.OpaquePixel(70, 70), 0xFFFFFFFFu); // outside the controller
    EXPECT_EQ(world.OpaquePixel(30, 56), 0xFFDDDDDDu); // the bar's face
    DisposeMovieController(mc);
}

TEST_F(Movies, ASoundOnlyMovieShowsTheBarAlone)
{
    std::string path = folder.Path() + "/tone.wav";
    ASSERT_TRUE(qb::test::MakeSoundFile(path));
    Loaded l;
    Load(path, l);
    ASSERT_EQ(l.err, noErr);
    EXPECT_FALSE(qb::movies::HasVideo(l.movie));
    Rect nat;
    GetMovieNaturalBoundsRect(l.movie, &nat);
    EXPECT_TRUE(nat.right == nat.left && nat.bottom == nat.top);
    EXPECT_GT(qb::movies::Seconds(l.movie), 0.3);

    qb::test::OffscreenWorld world(Rect { 0, 0, 100, 120 });
    world.Fill(RGBColor { 0xFFFF, 0xFFFF, 0xFFFF });
    SetMovieGWorld(l.movie, world.port(), nullptr);
    MovieController mc = NewMovieController(l.movie, &nat, mcTopLeftMovie);
    // The natural size is empty, so the controller gets explicit bounds exactly one bar high at
    // the bottom of the 100-row world. That leaves no room for a movie area.
    Rect barOnly { short(100 - qb::movies::kBarHeight), 0, 100, 120 };
    MCSetControllerBoundsRect(mc, &barOnly);
    Rect area = qb::movies::MovieArea(mc);
    EXPECT_TRUE(area.right <= area.left || area.bottom <= area.top);
    MCDoAction(mc, mcActionDraw, nullptr);
    EXPECT_EQ(world.OpaquePixel(60, 50), 0xFFFFFFFFu); // nothing above the bar
    EXPECT_EQ(world.OpaquePixel(2, 91), 0xFFDDDDDDu);

    // The bar: play, volume by key, play again pauses.
    MCActivate(mc, nullptr, true);
    // The number 1 itself is passed in the pointer parameter as the "on" value; it is not an
    // address to read from.
    MCDoAction(mc, mcActionSetKeysEnabled, reinterpret_cast<void*>(1));
    // Point lists the vertical coordinate first: 8 rows below the top of the bar and 8 columns
    // from its left end.
    Point play { short(barOnly.top + 8), 8 };
    // The click and key calls answer 1 when the controller used the event and 0 when it did not,
    // as for the click above the bar and the letter x below.
    EXPECT_EQ(MCClick(mc, nullptr, play, 0, 0), 1);
    EXPECT_TRUE(qb::movies::IsPlaying(mc));
    EXPECT_EQ(MCClick(mc, nullptr, Point { 10, 10 }, 0, 0), 0); // above the bar
    double v = qb::movies::Volume(mc);
    EXPECT_EQ(MCKey(mc, 31, 0), 1);
    EXPECT_LT(qb::movies::Volume(mc), v);
    // The movie is already playing from the click, so the space bar pauses it here.
    EXPECT_EQ(MCKey(mc, ' ', 0), 1);
    EXPECT_FALSE(qb::movies::IsPlaying(mc));
    EXPECT_EQ(MCKey(mc, 'x', 0), 0);
    DisposeMovieController(mc);
}

TEST_F(Movies, OnlyRegularFilesThatPlayOpen)
{
    std::string text = folder.Path() + "/notes.txt";
    std::ofstream(text) << "not a movie";
    // `load` counts only when opening is expected to succeed. The missing file and the folder are
    // turned away by OpenMovieFile, while the text file opens and fails in NewMovieFromFile.
    struct Case {
        std::string path;
        OSErr open, load;
    } cases[] = {
        { folder.Path() + "/missing.avi", fnfErr, noErr },
        { folder.Path(), paramErr, noErr },
        { text, noErr, invalidMovie },
    };
    for (const Case& c : cases) {
        Loaded l;
        Load(c.path, l);
        EXPECT_EQ(l.err, c.open == noErr ? c.load : c.open) << c.path;
        EXPECT_EQ(l.movie, nullptr);
    }
}

} // namespace
