// The RTF writer: a range of an engine instance as a Macintosh RTF document (Mac OS Roman
// text), with a font table, a colour table, the document information, page settings, and the
// text by paragraph runs and style runs; pictures become \pict groups.
#pragma once

#include "rtf/rtf_streams.h"

#include "textengine/textengine.h"

#include <map>
#include <vector>

// 0 fnil, 1 froman, 2 fswiss, 3 fmodern, 4 fscript, 5 fdecor, 6 ftech.
int RTFFontFamilyClass(const char* name);

class RTFWriter {
public:
    RTFWriter(SInt32 start, SInt32 end, SteInstance* inst);
    ~RTFWriter();
    RTFWriter(const RTFWriter&) = delete;
    RTFWriter& operator=(const RTFWriter&) = delete;

    void Write(RTFOutputStream& out);

private:
    void WriteFontTable(RTFOutputStream& out);
    void WriteColorTable(RTFOutputStream& out);
    void WriteInfo(RTFOutputStream& out);
    void WriteDocumentSettings(RTFOutputStream& out);
    void WriteParagraphs(RTFOutputStream& out);
    void WriteRun(RTFOutputStream& out, SInt32 start, SInt32 end);
    void WriteObject(RTFOutputStream& out, SInt32 offset);
    void WriteEscapedText(RTFOutputStream& out, const UInt8* text, SInt32 length);
    SInt32 ColorIndex(const RGBColor& c) const;

    SInt32 start_;
    SInt32 end_;
    SteInstance* inst_;
    std::map<SInt16, SInt32> fonts_;
    std::vector<SInt16> fontOrder_;
    std::map<UInt32, SInt32> colors_;
    std::vector<UInt32> colorOrder_;
    Handle scratch_;
    struct Paragraph {
        char lang[32];
        SInt16 font;
        Fixed size;
        RGBColor color;
    } para_ {};
};
