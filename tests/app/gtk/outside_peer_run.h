// The outside program (outside_peer) run beside the program in a session: on the session's X
// server, with its files in a folder of the session's home. Its drops and pastes are read back
// from those files; copy and paste are asked for by signal, so they never need the keyboard.
#pragma once

#include "session.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace session {

class OutsidePeer {
public:
    ~OutsidePeer();
    // Starts it titled `title`, offering `text` and, when `rtf` is not empty, that RTF; its
    // window, raised, or 0 when it does not come.
    unsigned long Start(
        Session& s, const std::string& title, const std::string& text, const std::string& rtf = {});
    // Starts it titled `title`, offering the file at `path` (as a file manager drags a file).
    unsigned long StartWithFile(Session& s, const std::string& title, const std::string& path);
    // What it wrote as `leaf` in its folder (see outside_peer.cpp), once the file is there;
    // false when it does not come within `seconds`.
    bool Wait(const std::string& leaf, std::string& bytes, int seconds = 30) const;
    void Forget(const std::string& leaf) const; // removes the file, to wait for its next writing
    // Puts its text and RTF on the clipboard, with `ownWord` (when not empty) in place of the
    // first word of what it last pasted, italic in the RTF; pastes the clipboard's into its files.
    bool Copy(const std::string& ownWord = {});
    bool Paste(std::string& rtf, std::string& plain);
    // From the record of the last drop: the bytes dropped as `type`, or false.
    bool Dropped(const std::string& type, std::string& bytes) const;
    const std::string& Folder() const { return folder; }

private:
    // Runs it on the session's X server with `args` after its title and folder.
    unsigned long Launch(Session& s, const std::string& title, const std::vector<std::string>& args);

    pid_t pid = -1;
    std::string folder;
};

} // namespace session
