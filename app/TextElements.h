// CTextElement: the text of a text pane, or a run of characters in it, as a scripting object of
// class 'ctxt'. Scripts name a character ('cha ' or 'ctxt' by index), a range (from one element
// to another), count the characters, get the text as 'TEXT', replace it, and select it in the
// window through the property 'pBgH'.
//
// Positions: `start` is the 1-based position of the first character and `end` the position after
// the last; a position of 0 or less counts back from the end of the text (0 is the end itself, -1
// the last character). A whole-text element ignores both and stands for [0, text length).
//
// For code of this process (the word services, tests) the element is also the way to the text:
//   CTextElement* whole = CTextElement::MakeWholeText(pane, container);
//   CTextElement* chars = CTextElement::MakeRange(pane, container, 2, 5); // characters 2 to 4
//   long start, end; chars->ResolveOffsets(start, end);  // checked offsets, or -1728
//   chars->GetText();                                     // the bytes of the range
//   chars->ReplaceText("new");                            // one undoable action, or -10003
// Elements made that way are temporary: they go when the Apple event that made them ends (or
// with `delete` outside an event).
//
// Text elements are reached from inside the process only: the document refuses its text to an
// event that came from another process (see CEditDoc's text accessor).
#pragma once

#include "framework/AppleEventObject.h"

#include <string>

class CGeneralText;

class CTextElement : public CAppleEventObject {
public:
    ~CTextElement() override;
    // The element embedded in a pane for its whole text (not temporary).
    CTextElement(CGeneralText* text, CAppleEventObject* container);

    // Temporary elements: the whole text, a range of positions, and the span from the start of
    // one element to the end of another (both of the same pane). A range that is reversed or
    // lies outside the text raises errAENoSuchObject (-1728) and makes nothing.
    static CTextElement* MakeWholeText(CGeneralText* text, CAppleEventObject* container);
    static CTextElement* MakeRange(CGeneralText* text, CAppleEventObject* container, long start, long end);
    static CTextElement* MakeSpan(CAppleEventObject* container, CTextElement* first, CTextElement* last);
    // The selection of the pane; the whole text when the selection is empty.
    static CTextElement* MakeSelection(CGeneralText* text, CAppleEventObject* container);

    // The element's offsets into the text, [start, end); returns the text length. Offsets that
    // are reversed or outside the text (the text got shorter) raise errAENoSuchObject (-1728).
    long ResolveOffsets(long& startOffset, long& endOffset);
    // The bytes of the element's range.
    std::string GetText();
    // Replaces the range without styles as one undoable action. A pane that cannot be edited,
    // or that is not a styled text pane, raises kErrNotModifiable (-10003) and keeps its text.
    void ReplaceText(const std::string& bytes);
    // Selects the range in its pane and scrolls it into view.
    void Select();

    // ---- The object model
    // Kept while it serves as the container of a live sub-element; the end of the event's
    // sweep, which reaches it after its newer sub-elements, deletes it.
    void DisposeIfTemporary() override;
    DescType GetClassCode() override;
    DescType GetDefaultType() override;
    CAppleEventObject* GetContainer() override;
    void GetElementName(Str255 name) override;
    // 'cha ' and 'ctxt' by index: i > 0 is the i-th character of the element, i < 0 counts back
    // from its end (-1 is its last character; on the whole text, the text's last one). An index
    // outside the element (0 included) raises errAEIllegalIndex (-1719).
    void GetElementByIndex(DescType elementClass, long index, AEDesc* token) override;
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    long GetIndex() override;
    bool SameObject(CAppleEventObject* other) override;
    void CountElementsOfClass(DescType elementClass, long* count) override;
    void GetDataDesc(const AEDesc* requestedTypes, AEDesc* out) override;
    void SetData(CAppleEvent* event, AEDesc* result) override;
    void SetProperty(DescType property, const AEDesc* data) override;
    void GetIndexDesc(DescType* keyForm, AEDesc* keyData) override;

    bool IsWholeText() const { return itsWholeText; }
    long GetStart() const { return itsStart; }
    long GetEnd() const { return itsEnd; }
    CGeneralText* GetTextPane() const { return itsText; }

private:
    CTextElement(CGeneralText* text, CAppleEventObject* container, bool whole, long start, long end);
    // The element from offset to offset + 1, counted from the end when fromEnd.
    CTextElement* MakeCharacter(long offset, bool fromEnd);
    // The text element named by a range boundary (a token or an object specifier).
    static CTextElement* BoundaryElement(const AEDesc* range, AEKeyword key, const char* check);

    bool itsWholeText;
    long itsStart;
    long itsEnd;
    CGeneralText* itsText; // not owned
    CAppleEventObject* itsContainer; // not owned
    // The container when it is a text element, found once: an element may outlive the
    // container's own type (the body's whole text goes while its document is being destroyed).
    CTextElement* itsParent = nullptr;
    int itsSubElements = 0; // live elements that have this one as their container
};

constexpr OSErr kErrNotModifiable = -10003; // the text cannot be changed
constexpr OSErr kErrPrivilege = -10004; // the event may not reach the text
constexpr DescType kClassText = FourCC("ctxt");
constexpr DescType kClassCharacter = FourCC("cha ");
constexpr DescType kPropSelectText = FourCC("pBgH");
