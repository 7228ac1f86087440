// What the outline and its header strip share: the pane that holds them, the document and the
// database shown, the top node as last seen, and the font the rows are written in.
#pragma once

#include <cstdint>

class CPane;
class CBrowserDocument;
class CDataBase;
class CDBTopic;

class CBrowserTools {
public:
    // Takes the font from the document and reads its metrics in the owner pane's port.
    void SetFont();

    CPane* theOwner = nullptr;
    CBrowserDocument* theDocument = nullptr;
    CDataBase* theDataBase = nullptr;
    CDBTopic* topNode = nullptr;
    short theFontNum = 0;
    short theFontSize = 12;
    uint8_t theFontFace = 0;
    short theLineHeight = 0; // ascent plus descent
    short theDescent = 0;
};
