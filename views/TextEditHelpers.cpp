/*
 * Works on the fields of a TextEdit record and through the toolbox calls, with character offsets
 * from 0. A position outside the text reads as a return and counts as blank, so TESmartInsert can
 * look just before and at the insertion point without treating the ends of the text apart.
 * Insertion goes through the record's selection, so the caller's selection is not kept.
 */
#include "views/TextEditHelpers.h"

#include "platform/memory/memory.h"
#include "views/DrawingHelpers.h"

namespace {

constexpr unsigned char kReturn = 13;

void TypeSpace(long offset, TEHandle te)
{
    TESetSelect(offset, offset, te);
    TEKey(' ', te);
}

} // namespace

bool TEIsLineStart(long offset, TEHandle te)
{
    long length = (*te)->teLength;
    if (length == 0 || offset >= length)
        return length == 0 || TECharAt(length - 1, te) == kReturn;
    // `lineStarts` has one entry more than there are lines, hence the `<=`.
    for (long i = 0; i <= (*te)->nLines; ++i)
        if ((*te)->lineStarts[i] == offset)
            return true;
    return false;
}

// An offset inside a line gives the line after it: with starts 0, 10 and 20, both 5 and 10 give 1.
long TELineOfOffset(long offset, TEHandle te)
{
    long lines = (*te)->nLines;
    if (offset > (*te)->teLength)
        return lines;
    for (long i = 0; i <= lines; ++i)
        if ((*te)->lineStarts[i] >= offset)
            return i;
    return lines;
}

unsigned char TECharAt(long offset, TEHandle te)
{
    Handle text = (*te)->hText;
    if (offset < 0 || offset >= (*te)->teLength || !text || offset >= GetHandleSize(text))
        return kReturn;
    return static_cast<unsigned char>((*text)[offset]);
}

bool TEIsBlankAt(long offset, TEHandle te)
{
    if (offset < 0 || offset >= (*te)->teLength)
        return true;
    return IsBlankChar(TECharAt(offset, te));
}

void TEDeleteSelection(TEHandle te)
{
    TEDelete(te);
    if (!(*te)->active && TEFeatureFlag(teFOutlineHilite, teBitTest, te) == teBitSet) {
        // An inactive record draws its caret outline only when it is activated again.
        TEFeatureFlag(teFOutlineHilite, teBitClear, te);
        TEActivate(te);
        TEFeatureFlag(teFOutlineHilite, teBitSet, te);
        TEDeactivate(te);
    }
}

short TESmartInsert(long offset, const char* text, long length, StScrpHandle styles, TEHandle te, bool select)
{
    if (!text || length <= 0)
        return 0;
    bool before = false, after = false;
    if (!IsBlankChar(static_cast<unsigned char>(text[0])) && !TEIsBlankAt(offset - 1, te)
        && TEIsBlankAt(offset, te)) {
        TypeSpace(offset, te);
        ++offset;
        before = true;
    }
    if (TEIsBlankAt(offset - 1, te) && !TEIsBlankAt(offset, te)
        && !IsBlankChar(static_cast<unsigned char>(text[length - 1]))) {
        // `offset` stays put, so the text lands in front of this space: "big" at 4 in "the cat"
        // gives "the big cat" and 1. At 3 the space goes before it instead, with -1.
        TypeSpace(offset, te);
        after = true;
    }
    TESetSelect(offset, offset, te);
    TEStyleInsert(text, length, styles, te);
    if (select)
        TESetSelect(offset, offset + length, te);
    return after ? 1 : (before ? -1 : 0);
}
