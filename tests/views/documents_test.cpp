// Documents: saving, saving as through the save dialog, renaming, retargeting by script, the
// file commands' menu items, and printing pages cut in strips of varying width and height to
// PDF on the headless backend.
#include "framework/AppleEvent.h"
#include "framework/Bartender.h"
#include "framework/DescUtilities.h"
#include "framework/Document.h"
#include "framework/File.h"
#include "framework/FileElement.h"
#include "framework/FileSel.h"
#include "framework/Property.h"
#include "framework/RunArray.h"
#include "platform/aliases/filedescs.h"
#include "platform/memory/memory.h"
#include "platform/navigation/nav_headless.h"
#include "platform/printing/printing_headless.h"
#include "support/script_events.h"
#include "support/temp_folder.h"
#include "views/PrinterCarbon.h"
#include "views_fixture.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using vtest::gFailedChecks;
using vtest::R;
using vtest::ViewsTest;

// Reads in binary mode, so the comparison is byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file, which is why the tests ask for existence separately.
std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Turns a Pascal string into a standard one: byte 0 is the length and the text follows without
// relying on a terminator.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A document of plain text in a data file.
class TextDocument : public CDocument {
public:
    TextDocument()
        : CDocument(true)
    {
    }
    void NewFileStub() override { }
    void OpenFile() override { }
    // Without a file this goes through the save dialog, which leads to SaveToFile. With one it
    // writes in place and clears the dirty flag only after the write has succeeded. The cast
    // requires that whoever sets the document's file supplies a CDataFile.
    bool Save() override
    {
        if (!itsFile)
            return SaveAs();
        Write(*static_cast<CDataFile*>(itsFile));
        SetDirty(false);
        return true;
    }
    // Prepares and writes the new file completely before the document lets go of its old one. If
    // any step throws, the new object is deleted and the error passed on, and the document still
    // has its former file, name and dirty state.
    bool SaveToFile(CFileSel& selection) override
    {
        auto* file = new CDataFile;
        try {
            file->SpecifyFileSel(selection);
            // An existing file is written over; only a new one has to be created with its creator
            // and type.
            if (!file->Exists())
                file->CreateFile(FourCC("zMK7"), FourCC("TEXT"));
            Write(*file);
        } catch (...) {
            delete file;
            throw;
        }
        // Reached only after a successful write. On the first save there is no former file, and
        // deleting null does nothing.
        delete itsFile;
        itsFile = file;
        Str255 name;
        file->GetName(name);
        // The qualified call changes the name shown in the title only. The document's own SetName
        // would also rename the file on disk, which already has this name.
        CDirector::SetName(name);
        SetDirty(false);
        return true;
    }
    void Write(CDataFile& file)
    {
        bool wasOpen = file.IsOpen(); // a file taken from a script stays open
        // Only a file opened here is closed again below, so a file that arrived open from a script
        // keeps its state.
        if (!wasOpen)
            file.Open(fsRdWrPerm);
        // The handle is exactly as long as the text, and the file takes that length: after 14
        // bytes of "Quillbox notes", saving "changed" leaves 7. The copy goes straight through the
        // dereferenced handle, with no allocation in between that could move the block.
        Handle h = NewHandle(Size(contents.size()));
        std::memcpy(*h, contents.data(), contents.size());
        file.WriteAll(h);
        DisposeHandle(h);
        if (!wasOpen)
            file.Close(false);
    }
    CWindow* OpenWindow()
    {
        itsWindow = new CWindow(R(40, 60, 440, 460), true, zoomDocProc, false, true, this);
        return itsWindow;
    }
    void SetPrintPane(CPane* pane) { itsPrintPane = pane; }
    void AdoptFile(CFile* file) { itsFile = file; }
    std::string contents = "Quillbox notes";
};

// Pages in two columns of different widths and one row shorter than the page.
class StripPane : public vtest::TestPane {
public:
    explicit StripPane(CView* enclosure)
        : TestPane(enclosure, 700, 600, 0, 0)
    {
        SetPrintClipMode(1);
    }
    // Replaces the strips of any earlier call, so counting the pages and then printing them does
    // not add up columns. Two columns and one row give two pages: 400 by 500 and 250 by 500.
    void SetUpPageStrips(CPrinter* printer, short, short) override
    {
        printer->ClearPagination();
        printer->SetStripWidth(1, 400);
        printer->SetStripWidth(2, 250);
        printer->SetStripHeight(1, 500);
    }
    // Notes the page's rectangle and number before calling the base, because the drawing that the
    // base sets off reads both in DrawIfVisible.
    void DrawPrintedPage(short page, short w, short h, CPrinter* printer) override
    {
        printer->GetPageRect(page, &current);
        pages.push_back(page);
        CPane::DrawPrintedPage(page, w, h, printer);
    }
    // Draws only while printing and fills an area as large as the current page's strip, starting
    // at the frame's corner. Page 2 begins at 400 in the document, but only its size of 250 by 500
    // is used here.
    void DrawIfVisible(const Rect*) override
    {
        if (!IsPrinting())
            return;
        // The part of the document on this page, in the page's colour.
        Rect32 r { frame.top, frame.left, frame.top + (current.bottom - current.top),
            frame.left + (current.right - current.left) };
        Rect port;
        FrameToPortRect(r, port);
        // Red is for the first page drawn since the pane was made and blue for any later one. The
        // list is not cleared between jobs, so a second job from the same pane would be blue
        // throughout.
        RGBColor c = pages.size() == 1 ? RGBColor { 0xFFFF, 0, 0 } : RGBColor { 0, 0, 0xFFFF };
        RGBForeColor(&c);
        PaintRect(&port);
        // The foreground colour belongs to the port, so it is put back for whatever is drawn next.
        ForeColor(blackColor);
    }
    Rect32 current;
    std::vector<short> pages;
};

// Gives each test its own temporary folder and a clean state of file dialogs and printing, with
// printed output sent into that folder. The helpers build paths in it and documents already saved
// there.
class Documents : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // Without the folder the paths below would point nowhere useful, so the test stops here if
        // it could not be made.
        ASSERT_TRUE(folder.Made());
        qb::headless::ResetFileDialogs();
        qb::headless::ResetPrinting();
        // Set after the reset, so that the reset has no chance to undo it.
        qb::headless::SetPrintOutputFolder(dir + "/printed");
    }
    void TearDown() override
    {
        // Answers that a test queued but did not use are dropped, or the next test's dialogs could
        // take them.
        qb::headless::ResetFileDialogs();
        qb::headless::ResetPrinting();
        ViewsTest::TearDown();
    }
    std::string P(const std::string& n) const { return dir + "/" + n; }
    CFileRef Ref(const std::string& path)
    {
        FSRef ref;
        EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr);
        return CFileRef(ref);
    }
    // A document with a window and a file saved through the save dialog.
    TextDocument* SavedDocument(const std::string& name)
    {
        auto* doc = new TextDocument;
        doc->OpenWindow();
        // The answer is queued first because the dialog opens and finishes inside the command that
        // follows, which is save as.
        qb::headless::ChooseInFileDialog({ P(name) });
        doc->HandleCommand(6);
        return doc;
    }
    static std::string Title(CDocument* doc)
    {
        Str255 t;
        doc->GetWindow()->GetTitle(t);
        return Text(t);
    }
    // Must stay declared before dir: members are initialised in order of declaration, and dir
    // takes its path from this one.
    qb::test::TempFolder folder { "documents" };
    std::string dir = folder.Path();
};

} // namespace

TEST_F(Documents, SaveAsThroughTheDialogThenSave)
{
    auto* doc = new TextDocument;
    doc->OpenWindow();
    doc->SetDirty(true);
    qb::headless::ChooseInFileDialog({ P("First.txt") });
    doc->HandleCommand(5); // no file yet: save as
    ASSERT_NE(doc->GetFile(), nullptr);
    EXPECT_EQ(Slurp(P("First.txt")), "Quillbox notes");
    EXPECT_EQ(Title(doc), "First.txt");
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, qb::headless::FileDialogShown::Kind::Save);

    doc->contents = "changed";
    doc->HandleCommand(5);
    // The new text is shorter than the old, so equality also shows that no tail of the old
    // contents is left.
    EXPECT_EQ(Slurp(P("First.txt")), "changed");

    // Save as to another file; the next dialog starts in the folder of the last one.
    qb::headless::ChooseInFileDialog({ P("Second.txt") });
    doc->HandleCommand(6);
    EXPECT_EQ(Slurp(P("Second.txt")), "changed");
    shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].folder, dir);
    EXPECT_EQ(shown[1].saveName, "First.txt"); // the document's name is offered

    // A cancelled dialog saves nothing.
    qb::headless::CancelFileDialog();
    // The answer false tells the caller that nothing was saved, which is different from an error:
    // nothing is thrown.
    EXPECT_FALSE(doc->SaveAs());
    doc->Close(false);
}

TEST_F(Documents, MenuItemsOfTheFileCommands)
{
    // Records what is enabled, in place of the application's menu bar.
    struct RecordingBar : CBartender {
        RecordingBar()
            : CBartender(0)
        {
        }
        void EnableCommand(long command) override { enabled.insert(command); }
        std::set<long> enabled;
    };
    auto* doc = new TextDocument;
    doc->OpenWindow();
    CBartender* saved = gMenuBar;
    RecordingBar bar;
    // The recorder is a local, so the real menu bar has to be put back before the function returns
    // and before the document is closed.
    gMenuBar = &bar;
    doc->EnableMenuCommands();
    // A new, clean document can be saved under a name, set up for printing and printed, but has no
    // changes to save and no file to revert to.
    EXPECT_TRUE(bar.enabled.count(6));
    EXPECT_FALSE(bar.enabled.count(5));
    EXPECT_FALSE(bar.enabled.count(7));
    EXPECT_TRUE(bar.enabled.count(8) && bar.enabled.count(9));
    doc->SetDirty(true);
    doc->EnableMenuCommands();
    EXPECT_TRUE(bar.enabled.count(5));
    EXPECT_FALSE(bar.enabled.count(7)); // no file: nothing to revert to
    gMenuBar = saved;
    doc->Close(false);
}

TEST_F(Documents, RenamingChecksTheNameAndMovesTheTitleOnlyAfterTheRename)
{
    TextDocument* doc = SavedDocument("Notes.txt");
    // The second file makes the last case collide with a real name; its contents are compared
    // later to show that the refused rename did not write over it.
    std::ofstream(P("Taken.txt")) << "someone else's";

    struct Case {
        std::string name;
        OSErr error;
    } refused[] = { { "a/b.txt", bdNamErr }, { ".", bdNamErr }, { "..", bdNamErr }, { "", bdNamErr },
        { "x:y", bdNamErr }, { "Taken.txt", dupFNErr } };
    for (const Case& c : refused) {
        // The Pascal string is built by hand, so even the empty name becomes a valid string of
        // length 0.
        Str255 name;
        name[0] = UInt8(c.name.size());
        std::memcpy(name + 1, c.name.data(), c.name.size());
        try {
            doc->SetName(name);
            // Each of these names must throw; coming back from SetName normally is the failure.
            ADD_FAILURE() << c.name;
        } catch (const CException& e) {
            EXPECT_EQ(e.error, c.error) << c.name;
        }
        EXPECT_EQ(Title(doc), "Notes.txt") << c.name;
    }
    EXPECT_EQ(Slurp(P("Taken.txt")), "someone else's");
    EXPECT_EQ(Slurp(P("Notes.txt")), "Quillbox notes");

    // A Pascal string written out: the first byte, 9, counts the nine characters of "Renamed.t".
    const UInt8 fine[] = { 9, 'R', 'e', 'n', 'a', 'm', 'e', 'd', '.', 't' };
    doc->SetName(fine);
    EXPECT_EQ(Title(doc), "Renamed.t");
    EXPECT_TRUE(std::filesystem::exists(P("Renamed.t")));
    EXPECT_FALSE(std::filesystem::exists(P("Notes.txt")));

    // A Unicode name keeps every character on disk.
    CString unicode;
    unicode.AssignUTF8("\xE6\x97\xA5\xE8\xA8\x98.txt");
    // The name begins with two characters of three UTF-8 bytes each, which a Str255 name in Mac OS
    // Roman cannot carry, so it goes through the CString call and is checked on disk instead of in
    // the title.
    doc->SetNameString(unicode);
    EXPECT_TRUE(std::filesystem::exists(P("\xE6\x97\xA5\xE8\xA8\x98.txt")));
    doc->Close(false);
}

TEST_F(Documents, ASaveEventWithAnotherFileSwitchesOnlyWhenItOpens)
{
    TextDocument* doc = SavedDocument("Mine.txt");
    // Sends the application a save event for document 1 with another file as its target, and
    // returns the error from the reply. The path need not exist, so the same helper serves the
    // refused and the accepted case.
    auto saveWithFile = [&](const std::string& path) {
        FSSpec spec;
        qb::files::MakeFSSpec(path, spec);
        UInt8 bytes[qb::aliases::kFSSpecDescSize];
        // The file travels in the event as a flat block of bytes of fixed size, so the FSSpec
        // structure is converted first.
        qb::aliases::FSSpecToBytes(spec, bytes);
        // The document is addressed by position and not by name. That is why the first document is
        // closed before the Unicode one takes its turn.
        AEDesc document = qbtest::Specifier(
            FourCC("docu"), qbtest::NullDesc(), formAbsolutePosition, qbtest::LongDesc(1));
        AppleEvent event = qbtest::SelfEvent(kAECoreSuite, kAESave, &document);
        AEDesc file;
        AECreateDesc(typeFSS, bytes, sizeof bytes, &file);
        qbtest::PutParam(&event, keyAEFile, file);
        qbtest::ScriptReply reply = qbtest::SendScript(&event);
        AEDisposeDesc(&reply.result);
        return reply.error;
    };

    // A file that cannot be taken: the document keeps its own and the error is answered.
    EXPECT_EQ(saveWithFile(P("missing.txt")), fnfErr);
    CString name;
    doc->GetFile()->GetNameString(name);
    EXPECT_EQ(name.GetUTF8(), "Mine.txt");
    EXPECT_FALSE(std::filesystem::exists(P("missing.txt")));

    // The file has to exist beforehand, since the event opens its target and does not create it,
    // as the missing one has just shown.
    std::ofstream(P("Other.txt")) << "old";
    doc->contents = "to the other file";
    EXPECT_EQ(saveWithFile(P("Other.txt")), noErr);
    doc->GetFile()->GetNameString(name);
    EXPECT_EQ(name.GetUTF8(), "Other.txt");
    EXPECT_EQ(Slurp(P("Other.txt")), "to the other file");
    // The changed text went to the new file only; the file the document left behind still holds
    // what was last saved to it.
    EXPECT_EQ(Slurp(P("Mine.txt")), "Quillbox notes");
    doc->Close(false);

    // A document whose own name has no Mac OS Roman form still compares and switches.
    TextDocument* unicode = SavedDocument("\xE6\x97\xA5\xE8\xA8\x98.txt");
    // Set after the first save, so the file with the Unicode name holds the default text and only
    // the event can bring this text to the other file.
    unicode->contents = "from the Unicode document";
    EXPECT_EQ(saveWithFile(P("Other.txt")), noErr);
    unicode->GetFile()->GetNameString(name);
    EXPECT_EQ(name.GetUTF8(), "Other.txt");
    EXPECT_EQ(Slurp(P("Other.txt")), "from the Unicode document");
    unicode->Close(false);
}

TEST_F(Documents, PrintsTwoPagesInStripsOfVaryingWidthAndHeight)
{
    auto* doc = new TextDocument;
    CWindow* window = doc->OpenWindow();
    auto* pane = new StripPane(window);
    doc->SetPrintPane(pane);
    // One row times two columns. Counting sets up the strips before any printing has taken place.
    EXPECT_EQ(doc->CountPages(), 2);
    doc->HandleCommand(9);
    EXPECT_EQ(pane->pages, (std::vector<short> { 1, 2 }));
    EXPECT_FALSE(pane->IsPrinting());

    auto printed = qb::headless::PrintedDocuments();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].pages, 2);
    EXPECT_TRUE(std::filesystem::exists(printed[0].pdfPath));

    // The adjusted page starts 18 points in and 36 down on the paper.
    auto red = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFF0000; };
    // The masks drop the top byte of the pixel and compare the remaining three colour bytes.
    auto blue = [](uint32_t p) { return (p & 0xFFFFFF) == 0x0000FF; };
    auto white = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    qb::headless::PrintedPage first = qb::headless::LastDocumentPage(0);
    // On paper the first strip covers 18 to 418 across and 36 to 536 down. The four samples lie in
    // the middle, five points inside the far corner, and five points beyond the right and the
    // lower edge.
    EXPECT_TRUE(red(first.At(18 + 200, 36 + 250)));
    EXPECT_TRUE(red(first.At(18 + 395, 36 + 495)));
    EXPECT_TRUE(white(first.At(18 + 405, 36 + 250))); // the first column is 400 wide
    EXPECT_TRUE(white(first.At(18 + 200, 36 + 505))); // the row is 500 high
    qb::headless::PrintedPage second = qb::headless::LastDocumentPage(1);
    // Pages are counted from 0 here, so this is page 2. It starts at the same place on the paper
    // as page 1 and ends at 18 + 250 = 268, which makes the sample at 273 white.
    EXPECT_TRUE(blue(second.At(18 + 100, 36 + 250)));
    EXPECT_TRUE(white(second.At(18 + 255, 36 + 250))); // the second column is 250 wide
    doc->Close(false);
}

TEST_F(Documents, CancellingThePrintDialogPrintsNothing)
{
    auto* doc = new TextDocument;
    CWindow* window = doc->OpenWindow();
    doc->SetPrintPane(new StripPane(window));
    // Refuses the print dialog once; the later print command gets past it without another answer
    // being queued.
    qb::headless::AnswerPrintDialog({ false });
    doc->HandleCommand(9);
    EXPECT_TRUE(qb::headless::PrintedDocuments().empty());

    // Cancelling while printing ends the job quietly.
    qb::headless::CancelPrintingAtPage(2);
    doc->HandleCommand(9);
    // The user's own cancel must not be reported like a failure, so the application's list of
    // errors stays empty.
    EXPECT_TRUE(app->errors.empty());
    doc->Close(false);
}

TEST_F(Documents, PageRangesAreOrderedAndClamped)
{
    auto* doc = new TextDocument;
    CWindow* window = doc->OpenWindow();
    doc->SetPrintPane(new StripPane(window));
    short first = 5, last = 2;
    doc->SetPageRange(&first, &last);
    // The range 5 to 2 is first put in order as 2 to 5, then its end is cut to the two pages there
    // are, which leaves page 2 alone.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2); // two pages only
    doc->EndPrinting();

    // Without a print pane nothing is paginated.
    doc->SetPrintPane(nullptr);
    // The strips of the former pane would still count as pagination, so they are cleared first;
    // the update must then add none.
    static_cast<CPrinter*>(doc->GetPrinter())->ClearPagination();
    doc->UpdatePageSize();
    EXPECT_FALSE(doc->GetPrinter()->HavePagination());
    doc->Close(false);
}

TEST(Printers, StripsAndPages)
{
    // A printer with a fixed page, 720 high and 576 wide, at scale 1, whose dialogs and print
    // manager simply agree. The strip arithmetic can so be checked with known numbers and without
    // a document.
    struct Fake : CPrinter {
        Fake()
            : CPrinter(nullptr)
        {
            printMgrOpen = true;
        }
        bool OpenPrintManager(bool) override { return true; }
        void ClosePrintManager() override { }
        void GetPageRects(Rect*, Rect* page, short*, short*) override
        {
            // The caller may ask for other values only and pass null for the page.
            if (page)
                *page = Rect { 0, 0, 720, 576 };
        }
        double GetScale() override { return 1; }
        bool RunPageSetupDialog() override { return true; }
        bool RunPrintDialog() override { return true; }
        bool ResetPrintSettings() override { return true; }
        void PrintDocument() override { }
    } printer;
    short rows, columns;
    printer.SetUniformStrips(20000, 1);
    printer.GetStripCounts(&rows, &columns);
    // The count of rows is limited to 10000, so the requested 20000 is cut.
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(columns, 1);

    printer.SetUniformStrips(2, 3);
    // Column 7 of three does not create the columns between: the index is taken as the next free
    // one, 4.
    printer.SetStripWidth(7, 100); // beyond the last: one more column
    printer.GetStripCounts(&rows, &columns);
    EXPECT_EQ(columns, 4);

    printer.SetUniformStrips(1, 1);
    printer.SetStripWidthToPosition(2, 1000);
    // The first column keeps the page width of 576, so the second must be 1000 - 576 = 424 wide to
    // end at position 1000.
    EXPECT_EQ(printer.GetStripWidths()->GetItemValue(2), 424);

    printer.SetUniformStrips(2, 2);
    Rect32 page;
    // Page 4 of two by two is row 2, column 2, so it starts one page down and one across, at 720
    // and 576, and ends at twice those values.
    printer.GetPageRect(4, &page);
    EXPECT_EQ(page.top, 720);
    EXPECT_EQ(page.left, 576);
    EXPECT_EQ(page.bottom, 1440);
    EXPECT_EQ(page.right, 1152);
    long row, column;
    printer.SetUniformStrips(3, 2);
    // With three rows the normal order runs down a column first, so page 2 is row 2 of column 1.
    // Page order 0 runs across a row first, and the same page becomes row 1 of column 2.
    ASSERT_TRUE(printer.PageToStrips(2, &row, &column));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
    printer.SetPageOrder(0);
    ASSERT_TRUE(printer.PageToStrips(2, &row, &column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);

    // Cleared strips mean no pagination at all, which differs from a single strip: one row and one
    // column already count.
    printer.ClearPagination();
    EXPECT_FALSE(printer.HavePagination());
    printer.SetUniformStrips(1, 1);
    EXPECT_TRUE(printer.HavePagination());
}

namespace {

AEDesc DocumentSpecifier()
{
    return qbtest::Specifier(FourCC("docu"), qbtest::NullDesc(), formAbsolutePosition, qbtest::LongDesc(1));
}

// Nests the document's specifier as the container, so the file is resolved as element 1 of
// document 1.
AEDesc FileSpecifier()
{
    return qbtest::Specifier(FourCC("file"), DocumentSpecifier(), formAbsolutePosition, qbtest::LongDesc(1));
}

// Returns the whole reply, so the caller has to dispose of its result after reading it.
qbtest::ScriptReply GetProperty(DescType property, AEDesc container)
{
    AEDesc specifier = qbtest::PropertySpecifier(property, container);
    AppleEvent e = qbtest::SelfEvent(kAECoreSuite, kAEGetData, &specifier);
    return qbtest::SendScript(&e);
}

// Passes back only the error; the reply's result is of no use to the callers and is disposed of
// here.
OSErr SetProperty(DescType property, AEDesc container, AEDesc value)
{
    AEDesc specifier = qbtest::PropertySpecifier(property, container);
    AppleEvent e = qbtest::SelfEvent(kAECoreSuite, kAESetData, &specifier);
    qbtest::PutParam(&e, keyAEData, value);
    qbtest::ScriptReply r = qbtest::SendScript(&e);
    AEDisposeDesc(&r.result);
    return r.error;
}

} // namespace

TEST_F(Documents, ScriptsAddressTheDocumentsFileAndItsProperties)
{
    TextDocument* doc = SavedDocument("Scripted.txt");
    qbtest::ScriptReply stationery = GetProperty(FourCC("pspd"), FileSpecifier());
    EXPECT_EQ(stationery.error, noErr);
    EXPECT_EQ(stationery.result.descriptorType, typeBoolean);
    EXPECT_FALSE(GetDescBoolean(&stationery.result));
    AEDisposeDesc(&stationery.result);

    qbtest::ScriptReply modified = GetProperty(FourCC("imod"), DocumentSpecifier());
    EXPECT_EQ(modified.error, noErr);
    AEDisposeDesc(&modified.result);

    // Renaming the file through its name property renames the document.
    EXPECT_EQ(SetProperty(FourCC("pnam"), FileSpecifier(), qbtest::TextDesc("Renamed by script.txt")), noErr);
    EXPECT_TRUE(std::filesystem::exists(P("Renamed by script.txt")));
    // The script named only the file, yet the window's title has followed, so the change went
    // through the document.
    EXPECT_EQ(Title(doc), "Renamed by script.txt");

    // A name that would leave the folder is refused, and nothing moves.
    EXPECT_EQ(SetProperty(FourCC("pnam"), FileSpecifier(), qbtest::TextDesc("../escape.txt")), bdNamErr);
    // The same rule holds when the name is set on the document itself and not on its file.
    EXPECT_EQ(SetProperty(FourCC("pnam"), DocumentSpecifier(), qbtest::TextDesc("..")), bdNamErr);
    EXPECT_TRUE(std::filesystem::exists(P("Renamed by script.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir + "/../escape.txt"));
    EXPECT_EQ(Title(doc), "Renamed by script.txt");

    // Two file elements of the same document are the same object; a property has no elements.
    CFileElement a(doc->GetFile(), doc), b(doc->GetFile(), doc);
    // The two elements are separate objects, so the comparison must go by the file they stand for
    // and not by address.
    EXPECT_TRUE(a.SameObject(&b));
    CProperty name(&a, FourCC("pnam"), typeIntlText);
    AEDesc token;
    // Asking a property for an element must throw, so reaching the line after the call is the
    // failure.
    try {
        name.GetElementToken(FourCC("file"), nullptr, typeProperty, formAbsolutePosition, nullptr, &token, 0);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.error, errAENotAnElement);
    }
    DescType form;
    AEDesc key;
    name.GetIndexDesc(&form, &key);
    // A property is found by its code and not by a position: the form says so, and the key holds
    // the four-character code.
    EXPECT_EQ(form, formPropertyID);
    EXPECT_EQ(GetTypeCode(&key), FourCC("pnam"));
    AEDisposeDesc(&key);
    doc->Close(false);
}

TEST_F(Documents, ACloseEventSavingToAnotherFileTakesThatFileFirst)
{
    TextDocument* doc = SavedDocument("Closing.txt");
    // Like the save event of the earlier test, but it closes the document and carries the option
    // to save without asking.
    auto close = [&](const std::string& path) {
        FSSpec spec;
        qb::files::MakeFSSpec(path, spec);
        UInt8 bytes[qb::aliases::kFSSpecDescSize];
        qb::aliases::FSSpecToBytes(spec, bytes);
        AEDesc document = DocumentSpecifier();
        AppleEvent event = qbtest::SelfEvent(kAECoreSuite, kAEClose, &document);
        AEDesc file;
        AECreateDesc(typeFSS, bytes, sizeof bytes, &file);
        qbtest::PutParam(&event, keyAEFile, file);
        qbtest::PutParam(&event, keyAESaveOptions, qbtest::CodeDesc(typeEnumerated, kAEYes));
        qbtest::ScriptReply reply = qbtest::SendScript(&event);
        AEDisposeDesc(&reply.result);
        return reply.error;
    };
    // Its own file in other letters: nothing is reopened. A missing file: the document stays
    // open with its own file and the error is answered.
    EXPECT_EQ(close(P("missing.txt")), fnfErr);
    CString name;
    doc->GetFile()->GetNameString(name);
    EXPECT_EQ(name.GetUTF8(), "Closing.txt");
    // The event asked to save with yes. After its failure the option must be back at ask, or a
    // later close would save without a question.
    EXPECT_EQ(GetCloseSaveOption(), kAEAsk);
    // This name differs from the document's own only in case and counts as the same file. The
    // event closes the document, so the pointer must not be used afterwards and no Close call
    // follows.
    EXPECT_EQ(close(P("closing.TXT")), noErr); // closes the document
}

TEST_F(Documents, StoredPageFormatsAndAllPagesAfterPrinting)
{
    auto* doc = new TextDocument;
    CWindow* window = doc->OpenWindow();
    doc->SetPrintPane(new StripPane(window));
    auto* printer = static_cast<CPrinterCarbon*>(doc->GetPrinter());
    doc->HandleCommand(9);
    UInt32 last = 0;
    // Printing has to give the settings a page range for the job; the same settings object serves
    // the next job, which should start from all pages again.
    ASSERT_EQ(PMGetLastPage(printer->GetPrintSettings(), &last), noErr);
    EXPECT_EQ(last, kPMPrintAllPages); // all pages again after the job

    // The flattened page format comes back in a new printer; an old print record gives both a
    // page format and print settings.
    Handle flat = printer->FlattenPageFormat();
    ASSERT_NE(flat, nullptr);
    // Replaces the handle with a copy of its own, so that the DisposeHandle below frees this
    // test's copy and not the block the printer handed out.
    HandToHand(&flat);
    {
        // The inner block destroys the new printer before the handle it was built from is disposed
        // of. The last argument, false, says that the handle holds a flattened page format; true,
        // below, says an old print record.
        CPrinterCarbon restored(doc, flat, false);
        EXPECT_NE(restored.GetPageFormat(), nullptr);
        // Restoring the format does not open the print manager by itself.
        EXPECT_FALSE(restored.IsPrintManagerOpen());
    }
    DisposeHandle(flat);
    Handle old = NewHandleClear(120);
    {
        CPrinterCarbon converted(doc, old, true);
        EXPECT_NE(converted.GetPageFormat(), nullptr);
        EXPECT_NE(converted.GetPrintSettings(), nullptr);
    }
    DisposeHandle(old);
    doc->Close(false);
}
