// The global scrap note file "KVT Global Scrap" in the Preferences folder and its database,
// opened at start-up. A file that is there but cannot be read is moved aside under a name of
// its own, a new one is made, and an alert says where the old one went.
#pragma once

class CNoteFile;
class CNoteDataBase;

// The scrap file's name in the Preferences folder.
constexpr const char* kGlobalScrapName = "KVT Global Scrap.quillbox";
// The alert that tells of a scrap file moved aside (^0 its new name).
constexpr short kScrapMovedAsideMessage = 40;

struct GlobalScrap {
    CNoteFile* file = nullptr; // the caller owns both
    CNoteDataBase* database = nullptr;
};

// Opens the scrap (making the folder and the file when missing); raises when it cannot.
GlobalScrap OpenGlobalScrapFile();
