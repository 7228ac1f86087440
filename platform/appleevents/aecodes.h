// Four-character codes and flag values of inter-application events: descriptor types, keywords,
// attributes, event classes and IDs, key forms, ordinals, operators, send modes and resolve flags.
#pragma once

#include "platform/base/types.h"

using DescType = OSType;
using AEKeyword = FourCharCode;
using AEEventClass = FourCharCode;
using AEEventID = FourCharCode;

// Descriptor types.
enum : DescType {
    typeNull = FourCC("null"),
    // As a coercion target, this and typeBest return the data unchanged in its own type. In a
    // handler entry it matches any type.
    typeWildCard = FourCC("****"),
    typeBest = FourCC("best"),
    // The data is one byte. typeTrue and typeFalse instead carry the value in the type code
    // itself, and their data is not looked at when they are coerced to a boolean.
    typeBoolean = FourCC("bool"),
    typeTrue = FourCC("true"),
    typeFalse = FourCC("fals"),
    typeSInt16 = FourCC("shor"),
    typeSInt32 = FourCC("long"),
    // A 64-bit integer despite standing apart from "long"; the coercions treat it as an integer
    // type, not as a floating one.
    typeSInt64 = FourCC("comp"),
    // Unsigned, so it reaches 4294967295 but a negative value cannot be coerced to it.
    typeUInt32 = FourCC("magn"),
    typeIEEE32BitFloatingPoint = FourCC("sing"),
    typeIEEE64BitFloatingPoint = FourCC("doub"),
    typeExtended = FourCC("exte"), // 80-bit extended, 10 bytes
    typeChar = FourCC("TEXT"), // Roman text
    typeUnicodeText = FourCC("utxt"), // UTF-16, big-endian
    typeUTF8Text = FourCC("utf8"),
    typeIntlText = FourCC("itxt"), // s16 script, s16 language, then Roman text
    typeStyledText = FourCC("STXT"),
    typeType = FourCC("type"),
    typeEnumerated = FourCC("enum"),
    typeKeyword = FourCC("keyw"),
    typeProperty = FourCC("prop"),
    // Vertical comes first here, while a script's list for the same point is {h, v}; the coercions
    // swap the two.
    typeQDPoint = FourCC("QDpt"), // s16 v, s16 h
    // Scripts list the same sides as left, top, right, bottom, so both pairs are swapped on the
    // way in and out.
    typeQDRectangle = FourCC("qdrt"), // s16 top, left, bottom, right
    // A code has four characters, so shorter ones are filled with spaces at the end. The space is
    // part of the value, and "psn" without it would not match.
    typeProcessSerialNumber = FourCC("psn "), // u32 high, u32 low
    typeApplSignature = FourCC("sign"),
    typeFSS = FourCC("fss "),
    typeFSRef = FourCC("fsrf"),
    typeFileURL = FourCC("furl"),
    typeAlias = FourCC("alis"),
    typePict = FourCC("PICT"),
    typeAETE = FourCC("aete"),
    typeVersion = FourCC("vers"),
    typeAEList = FourCC("list"),
    typeAERecord = FourCC("reco"),
    typeAppleEvent = FourCC("aevt"),
    typeObjectSpecifier = FourCC("obj "),
    typeInsertionLoc = FourCC("insl"),
    typeCompDescriptor = FourCC("cmpd"),
    typeLogicalDescriptor = FourCC("logi"),
    typeRangeDescriptor = FourCC("rang"),
    typeWhoseDescriptor = FourCC("whos"),
    typeAbsoluteOrdinal = FourCC("abso"),
    typeObjectBeingExamined = FourCC("exmn"),
    typeCurrentContainer = FourCC("ccnt"),
    typeObjectToken = FourCC("Tokn"), // 4-byte token-table ID (see aetokens.h)
};
// Second names for the types above with equal values. One switch cannot list both a name and its
// alias as cases, and typeFloat is the 64-bit form, not the 32-bit one.
constexpr DescType typeShortInteger = typeSInt16;
constexpr DescType typeLongInteger = typeSInt32;
constexpr DescType typeInteger = typeSInt32;
constexpr DescType typeMagnitude = typeUInt32;
constexpr DescType typeComp = typeSInt64;
constexpr DescType typeShortFloat = typeIEEE32BitFloatingPoint;
constexpr DescType typeFloat = typeIEEE64BitFloatingPoint;
constexpr DescType typeLongFloat = typeIEEE64BitFloatingPoint;

// Parameter keywords.
enum : AEKeyword {
    keyDirectObject = FourCC("----"),
    keyErrorNumber = FourCC("errn"),
    keyErrorString = FourCC("errs"),
    keyAEInsertHere = FourCC("insh"),
    keyAEObject = FourCC("kobj"),
    keyAEPosition = FourCC("kpos"),
    keyAERequestedType = FourCC("rtyp"),
    keyAEData = FourCC("data"),
    keyAEObjectClass = FourCC("kocl"),
    keyAEPropData = FourCC("prdt"),
    keyAEFile = FourCC("kfil"),
    keyAEFileType = FourCC("fltp"),
    keyAESaveOptions = FourCC("savo"),
    // object specifiers and their parts
    keyAEDesiredClass = FourCC("want"),
    // The same code as keyOriginalAddressAttr. One names a part of an object specifier and the
    // other an event attribute, so the kind of lookup tells them apart.
    keyAEContainer = FourCC("from"),
    keyAEKeyForm = FourCC("form"),
    keyAEKeyData = FourCC("seld"),
    keyAERangeStart = FourCC("star"),
    keyAERangeStop = FourCC("stop"),
    keyAECompOperator = FourCC("relo"),
    // The left operand of a comparison; keyAECompOperator stands between it and keyAEObject2, so
    // swapping the two reverses tests such as "less than".
    keyAEObject1 = FourCC("obj1"),
    keyAEObject2 = FourCC("obj2"),
    keyAELogicalOperator = FourCC("logc"),
    keyAELogicalTerms = FourCC("term"),
    keyAEIndex = FourCC("kidx"),
    keyAETest = FourCC("ktst"),
};

// Attribute keywords.
enum : AEKeyword {
    // Attributes are read and written with their own calls, apart from parameters, so these codes
    // need to be distinct just among themselves.
    keyTransactionIDAttr = FourCC("tran"),
    keyReturnIDAttr = FourCC("rtid"),
    keyEventClassAttr = FourCC("evcl"),
    keyEventIDAttr = FourCC("evid"),
    keyAddressAttr = FourCC("addr"),
    keyOptionalKeywordAttr = FourCC("optk"),
    keyTimeoutAttr = FourCC("timo"),
    keyInteractLevelAttr = FourCC("inte"),
    keyEventSourceAttr = FourCC("esrc"),
    keyMissedKeywordAttr = FourCC("miss"),
    keyOriginalAddressAttr = FourCC("from"),
};

// Event classes and IDs.
enum : FourCharCode {
    // The same code as typeAppleEvent: one is the class of an event, the other the type of a whole
    // event descriptor. kAECoreSuite below is a different class.
    kCoreEventClass = FourCC("aevt"),
    kAEOpenApplication = FourCC("oapp"),
    kAEOpenDocuments = FourCC("odoc"),
    kAEPrintDocuments = FourCC("pdoc"),
    kAEQuitApplication = FourCC("quit"),
    kAEAnswer = FourCC("ansr"),
    kAENotifyStartRecording = FourCC("rec1"),
    kAENotifyStopRecording = FourCC("rec0"),
    kAEApplicationDied = FourCC("obit"),
    kAEDisplayConfigChanged = FourCC("cnfg"),
    kAECoreSuite = FourCC("core"),
    kAEClone = FourCC("clon"),
    kAEClose = FourCC("clos"),
    kAECountElements = FourCC("cnte"),
    kAECreateElement = FourCC("crel"),
    kAEDelete = FourCC("delo"),
    kAEDoObjectsExist = FourCC("doex"),
    kAEGetData = FourCC("getd"),
    kAEGetDataSize = FourCC("dsiz"),
    kAEMove = FourCC("move"),
    kAESave = FourCC("save"),
    kAESetData = FourCC("setd"),
    kAEMiscStandards = FourCC("misc"),
    kAEBeginTransaction = FourCC("begi"),
    kAECopy = FourCC("copy"),
    // The closing space belongs to the ID, as in "cut " here.
    kAECut = FourCC("cut "),
    kAEDoScript = FourCC("dosc"),
    kAEEndTransaction = FourCC("endt"),
    kAEIsUniform = FourCC("isun"),
    kAEPaste = FourCC("past"),
    kAERedo = FourCC("redo"),
    kAERevert = FourCC("rvrt"),
    kAETransactionTerminated = FourCC("ttrm"),
    kAEUndo = FourCC("undo"),
    kAEActivate = FourCC("actv"),
    kASAppleScriptSuite = FourCC("ascr"),
    kGetAETE = FourCC("gdte"),
};

// Key forms.
enum : DescType {
    // Several forms share their code with a descriptor type: "rang", "prop" and "whos" appear in
    // both lists. The value alone does not tell which is meant; that depends on whether it is read
    // as a key form or as a type.
    formAbsolutePosition = FourCC("indx"),
    formRelativePosition = FourCC("rele"),
    formTest = FourCC("test"),
    formRange = FourCC("rang"),
    formPropertyID = FourCC("prop"),
    formName = FourCC("name"),
    // Capital letters and two closing spaces; codes are compared as numbers, so case counts.
    formUniqueID = FourCC("ID  "),
    formWhose = FourCC("whos"),
};

// Ordinals ("abso" key data), relative positions, insertion positions, save options.
enum : DescType {
    // The groups share one enum but not one use: first to all are ordinals, next and previous go
    // with formRelativePosition, before to end are insertion positions, and ask, yes and no are
    // save options.
    kAEFirst = FourCC("firs"),
    kAELast = FourCC("last"),
    kAEMiddle = FourCC("midd"),
    kAEAny = FourCC("any "),
    kAEAll = FourCC("all "),
    kAENext = FourCC("next"),
    kAEPrevious = FourCC("prev"),
    kAEBefore = FourCC("befo"),
    kAEAfter = FourCC("afte"),
    kAEReplace = FourCC("rplc"),
    kAEBeginning = FourCC("bgng"),
    kAEEnd = FourCC("end "),
    kAEAsk = FourCC("ask "),
    kAEYes = FourCC("yes "),
    kAENo = FourCC("no  "),
};

// Comparison and logical operators of whose-tests.
enum : DescType {
    kAEBeginsWith = FourCC("bgwt"),
    kAEEndsWith = FourCC("ends"),
    kAEContains = FourCC("cont"),
    // Operators are padded with spaces to four characters. There is no "not equal" code; it is
    // written as kAENOT around kAEEquals.
    kAEEquals = FourCC("=   "),
    kAEGreaterThan = FourCC(">   "),
    kAEGreaterThanEquals = FourCC(">=  "),
    kAELessThan = FourCC("<   "),
    kAELessThanEquals = FourCC("<=  "),
    kAEAND = FourCC("AND "),
    kAEOR = FourCC("OR  "),
    kAENOT = FourCC("NOT "),
};

using AESendMode = SInt32;
using AESendPriority = SInt16;
using AEReturnID = SInt16;
using AETransactionID = SInt32;
using AEEventSource = SInt8;
using AEInteractAllowed = SInt8;

// Send modes: reply (low two bits), interaction level, and the other flags.
enum : AESendMode {
    // The three reply values share a two-bit field and are not separate flags: kAEWaitReply (3)
    // contains the bits of both others. Mask before comparing. A mode of 0x23 gives 3 under
    // kAEReplyMask, so it waits, and 0x20 under kAEInteractMask, so it can interact.
    kAENoReply = 0x00000001,
    kAEQueueReply = 0x00000002,
    kAEWaitReply = 0x00000003,
    kAEReplyMask = 0x00000003,
    // Also a field and not single bits: kAEAlwaysInteract (0x30) includes the kAENeverInteract
    // bit, so testing that bit alone would misread it.
    kAENeverInteract = 0x00000010,
    kAECanInteract = 0x00000020,
    kAEAlwaysInteract = 0x00000030,
    kAEInteractMask = 0x00000030,
    // From here on each value is one bit of its own and can be combined freely with the fields
    // above.
    kAECanSwitchLayer = 0x00000040,
    kAEDontReconnect = 0x00000080,
    kAEWantReceipt = 0x00000200,
    kAEDontRecord = 0x00001000,
    kAEDontExecute = 0x00002000,
    kAEProcessNonReplyEvents = 0x00008000,
};

enum : AESendPriority { kAENormalPriority = 0, kAEHighPriority = 1 };

// Both are negative, so neither can be taken for a real length of time.
enum : SInt32 { kAEDefaultTimeout = -1, kNoTimeOut = -2 };
// A request to have an ID assigned, not an ID in itself.
enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };

// Where an event came from ("esrc").
enum : AEEventSource {
    kAEUnknownSource = 0,
    kAEDirectCall = 1,
    kAESameProcess = 2,
    kAELocalProcess = 3,
    kAERemoteProcess = 4,
};

// AESetInteractionAllowed levels.
enum : AEInteractAllowed { kAEInteractWithSelf = 0, kAEInteractWithLocal = 1, kAEInteractWithAll = 2 };

// AEResolve callback flags. Only kAEIDoWhose and kAEIDoMarking change what AEResolve does.
enum : SInt16 {
    // Zero sets no bit, so it cannot be tested with a mask; it means that none of the flags below
    // is present.
    kAEIDoMinimum = 0x0000,
    kAEIDoWhose = 0x0001,
    kAEIDoMarking = 0x0004,
    kAEPassSubDescs = 0x0008,
    kAEResolveNestedLists = 0x0010,
    kAEHandleSimpleRanges = 0x0020,
    kAEUseRelativeIterators = 0x0040,
};
