// The RTF reader: one pass over RTF bytes building text, attributes, 'PICT' objects, document
// information and page settings in an engine instance at its selection. Groups keep a stack of
// saved states; a keyword table drives everything.
#pragma once

#include "rtf/rtf_languages.h"
#include "rtf/rtf_streams.h"

#include "textengine/textengine.h"

#include <optional>
#include <string>
#include <vector>

constexpr int kRTFMaxGroupDepth = 1000;

class RTFReader {
public:
    explicit RTFReader(SteInstance* inst);
    RTFReader(const RTFReader&) = delete;
    RTFReader& operator=(const RTFReader&) = delete;

    // The folder of an RTFD package whose ".tiff" attachments are read.
    void SetAttachmentFolder(const std::string& path) { folder_ = path; }
    // Reads to the end; the text read before a failure is kept in the buffers for Finish.
    void Parse(RTFInputStream& in);
    // Inserts the text still pending; the explicit last step, also after a failed Parse.
    void Finish();

    struct CharState {
        SInt16 font = 0;
        Fixed size = 12 << 16;
        UInt8 bold = 0, italic = 0, strike = 0, outline = 0, shadow = 0, doubleStrike = 0, smallCaps = 0,
              allCaps = 0, hidden = 0, embossed = 0, engraved = 0;
        UInt8 underline = 0;
        OSType underlineKind = FourCC("deft");
        RGBColor color { 0, 0, 0 };
        RGBColor background { 0xFFFF, 0xFFFF, 0xFFFF };
        SInt16 backgroundMode = 1;
        Fixed shift = 0;
        UInt8 superSub = 0;
        UInt8 extended = 0, condensed = 0;
        char language[kRTFLocaleSize] = {};
    };
    struct ParaState {
        OSType justification = FourCC("left");
        OSType direction = FourCC("deft");
        Fixed spaceBefore = 0, spaceAfter = 0;
        OSType leadingMode = FourCC("rele");
        Fixed leading = 0;
        Fixed left = 0, right = 0, first = 0;
        UInt8 keep = 0, keepNext = 0, breakBefore = 0, widow = 0, widowGiven = 0, noLines = 0, noHyphens = 0;
        SteTabsValue tabs {};
        OSType border = FourCC("NONE");
    };

private:
    enum Destination {
        kText,
        kSkip,
        kPicture,
        kFontTable,
        kColorTable,
        kInfo,
        kInfoItem,
        kPrintRecord,
        kAttachment
    };
    enum Mode { kNormal, kRaw, kHexByte, kHexData };
    struct Saved {
        CharState chars;
        SInt32 ucCount;
        ParaState para;
        Destination destination;
        Mode mode;
    };

    void ReadControlWord(RTFInputStream& in);
    void DispatchKeyword(const std::string& word, SInt32 param, bool hasParam);
    void PushGroup();
    void PopGroup();
    void BeginDestination(int action, SInt32 param);
    void EndDestination();
    void EndPicture();
    void EndAttachment();
    void PutChar(UInt8 c);
    void PutUnicode(UInt16 unit);
    void InsertChar(UInt8 c);
    void InsertUnicode(UInt16 unit);
    void FlushText();
    void ApplyProperties();
    void DoProperty(int action, SInt32 param);
    void DoDocumentProperty(int action, SInt32 param);
    void DoPictureProperty(int action, SInt32 param);
    void ResolveFont();
    void ResetCharacterState(SInt16 font, SInt32 lang);
    void InsertPicture(Handle picture, SInt32 height, SInt32 width, const std::string* name);
    SInt16 MappedFont(SInt32 number) const;

    SteInstance* inst_;
    std::vector<Saved> stack_;
    Destination destination_ = kText;
    Mode mode_ = kNormal;
    SInt32 rawCount_ = 0;
    TextEncoding charset_ = 1280;
    CharState chars_;
    ParaState para_;
    SInt32 ucCount_ = 1;
    SteTabsValue::Stop pendingTab_ { 0, FourCC("left"), FourCC("NONE") };
    std::vector<std::pair<SInt32, SInt16>> fontMap_;
    std::vector<RGBColor> colors_;
    SInt32 fontBeingDefined_ = -1;
    SInt32 defaultFont_ = 0;
    SInt32 defaultLang_ = 0;
    SInt16 fallbackFamily_ = 1;
    SInt32 red_ = 0, green_ = 0, blue_ = 0;
    std::string text8_; // pending 8-bit text
    // The name of the font table entry or attachment being read, kept apart from the pending
    // text so that no name reaches the body, whatever group it is in when the data ends.
    std::string name_;
    std::u16string text16_; // pending UTF-16 text
    SInt32 uSkip_ = 0;
    std::vector<UInt8> data_; // destination data
    OSType infoTag_ = 0;
    int picFormat_ = 0;
    SInt32 picW_ = 0, picH_ = 0, goalW_ = -1, goalH_ = -1, scaleX_ = 100, scaleY_ = 100;
    SInt32 page_[8] = { 12240, 15840, 1800, 1440, 1800, 1440, 0, 1 }; // twips, first page number
    std::optional<std::string> folder_;
    bool star_ = false;
    bool propertiesChanged_ = false;
    int hexDigits_ = 0;
    UInt8 hexValue_ = 0;
};
