/*
 * Takes the browser font from the document, sets it in the port and measures it for the row
 * height.
 */
#include "browser/BrowserTools.h"

#include "browser/BrowserDocument.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/Pane.h"

void CBrowserTools::SetFont()
{
    if (theDocument)
        theDocument->GetBrowserFont(theFontNum, theFontSize, theFontFace);
    // This comes first because the text calls and GetFontInfo work on the current port.
    if (theOwner)
        theOwner->SetPreparedView();
    TextFont(theFontNum);
    TextSize(theFontSize);
    TextFace(theFontFace);
    FontInfo info {};
    GetFontInfo(&info);
    theLineHeight = short(info.ascent + info.descent);
    theDescent = info.descent;
}
