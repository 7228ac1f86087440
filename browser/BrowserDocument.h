// What the outline browser needs of the document that shows it. The document class implements
// this, so the browser never depends on the application layer.
#pragma once

#include "platform/base/types.h"

class CBrowserDocument {
public:
    virtual ~CBrowserDocument() = default;
    // The font, size and face of the document's text settings; rows are written in them.
    virtual void GetBrowserFont(short& fontNum, short& fontSize, uint8_t& face) = 0;
};
