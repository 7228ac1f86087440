// What kind of media a file holds: a picture gdk-pixbuf can read, or a movie or sound
// GStreamer can play (its discoverer looks at the file).
#pragma once

#include <string>

namespace qb::media {

bool IsPictureFile(const std::string& path);

struct MovieInfo {
    bool hasVideo = false; // still images do not count
    bool hasAudio = false;
    int width = 0, height = 0; // of the first video stream
    double seconds = 0;
};
// False when the file is not a movie or sound (or cannot be read within a few seconds).
bool ProbeMovie(const std::string& path, MovieInfo* info = nullptr);

} // namespace qb::media
