// The destination of an export: a file written under a temporary name in the same folder and
// renamed over the destination only when complete, so a failed export keeps the old file.
// Whoever opens it commits it; entries that find it open append to it.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <sys/types.h>

class CExportFile {
public:
    explicit CExportFile(std::string path)
        : path_(std::move(path))
    {
    }
    ~CExportFile(); // an export still open is abandoned
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    const std::string& Path() const { return path_; }
    // The file being written while open (the writers write here).
    const std::string& WorkingPath() const { return temp_; }
    bool IsOpen() const { return fd_ >= 0; }

    // Starts the export: a new file, or with `keepContents` a copy of the destination's data
    // to append to. Failures raise.
    void Open(bool keepContents);
    void Write(const void* data, size_t length);
    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    // Syncs the file, renames it over the destination (with its sidecar, if the writer made
    // one) and gives it the Finder label `label` when that is 1-7. Failures raise and leave
    // the destination as it was.
    void Commit();
    void Abandon();

    // Type and creator the export asked for (the file's name and content tell them here).
    OSType fileType = 0;
    OSType fileCreator = 0;
    // The Finder label of the file (the last entry written sets it).
    short label = 0;
    // The style the names and separators between pages take in a styled text file, over the
    // default attributes (headerSize 0: the default attributes alone, no style of their own).
    short headerFont = 0, headerSize = 0;
    uint8_t headerFace = 0;

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The export settings of the preferences: the type and creator of exported files.
struct ExportSettings {
    OSType exportType = FourCC("TEXT");
    OSType exportCreator = 0; // set from the preferences file
    bool includeName = false; // names go in front of the texts of a combined export
};
ExportSettings& CurrentExportSettings();

// The process's file mode mask.
mode_t CurrentUmask();

// Gives a file its Finder label (1-7) through its Finder information; label 0 writes nothing.
OSErr SetFinderLabel(const std::string& path, short label);
