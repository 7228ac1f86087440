// The clipboard director: flavors, the scrap state across suspend and resume (changes by
// another application seen whatever the number of flavors), the clipboard window showing a
// picture and text, scripts getting and setting the clipboard, and the director the view layer
// makes at start-up, reached by the Show Clipboard command and as the application's "pcli".
#include "framework/AppleEvent.h"
#include "platform/appleevents/aedesc.h"
#include "platform/appleevents/aeevents.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/scrap/headless_clipboard.h"
#include "support/script_events.h"
#include "views/Clipboard.h"
#include "views/Picture.h"
#include "views/ScrollPane.h"
#include "views_fixture.h"

#include <cstring>

namespace vtest {
namespace {

// A panorama holding the text it was made for.
class TextShown : public CPanorama {
public:
    // Takes over the handle: its bytes are copied into text, then it is disposed of, so the caller
    // must not use it again.
    TextShown(CView* enclosure, Handle data)
        : CPanorama(enclosure, enclosure, 100, 100, 0, 0, sizELASTIC, sizELASTIC)
        , text(*data, *data + GetHandleSize(data))
    {
        DisposeHandle(data);
    }
    // Draws nothing and only notes whether an area to draw covered the point (50, 50). The flag
    // stays true once set, so a later update of another part does not clear it.
    void DrawIfVisible(const Rect* area) override
    {
        Point middle { 50, 50 };
        drawnInside = drawnInside || PtInRect(middle, area);
    }
    // Fixed when the pane is made. Tests fetch the content pane again after a change instead of
    // expecting this one to follow it.
    std::string text;
    bool drawnInside = false;
};

// A clipboard director that counts the import and export calls in place of converting data, and
// supplies the content panes the window shows. The pane's class tells a test which flavor was
// chosen.
class TestClipboard : public CClipboard {
public:
    TestClipboard()
        : CClipboard(true)
    {
    }
    void ImportScrap() override { ++imports; }
    void ExportScrap() override { ++exports; }
    // Anything but "PICT" is taken as text. The picture handle goes to the pane as it is, without
    // a copy made here, and the text handle is disposed of by TextShown.
    CPanorama* MakeContentPane(ResType type, Handle data) override
    {
        if (type == FourCC("PICT")) {
            auto* pane = new CPicture(itsScrollPane, itsScrollPane, 10, 10, 0, 0, sizELASTIC, sizELASTIC);
            pane->FitToEnclosureFrame(true, true);
            pane->SetPicture(reinterpret_cast<PicHandle>(data));
            return pane;
        }
        return new TextShown(itsScrollPane, data);
    }
    using CDirector::itsActive;
    int imports = 0, exports = 0;
};

// The handle's size is the text's length, with no ending zero byte. The caller disposes of it.
Handle TextHandle(const std::string& s)
{
    Handle h = NewHandle(Size(s.size()));
    std::memcpy(*h, s.data(), s.size());
    return h;
}

// Each test starts with a reset scrap and a new director, and resets the scrap again afterwards,
// so contents cannot pass from one test to the next.
class Clipboard : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        qb::scrap::ResetForTesting();
        clip = new TestClipboard;
        // Sets the state that CompareScrapState measures against, so a test's first change is
        // compared with the reset scrap.
        clip->NoteScrapState();
    }
    void TearDown() override
    {
        delete clip;
        qb::scrap::ResetForTesting();
        ViewsTest::TearDown();
    }
    // Clears first, so flavors of earlier contents do not stay beside the new text. The put leaves
    // the handle with its caller, which is why it is disposed of here.
    void PutText(const std::string& s)
    {
        clip->ClearClipboard();
        Handle h = TextHandle(s);
        clip->PutDataAndRefresh(FourCC("TEXT"), h);
        DisposeHandle(h);
    }
    std::string Text()
    {
        Handle h = nullptr;
        // A missing flavor gives a marker, so a test can tell it from text that is there but
        // empty.
        if (!clip->GetDataHandle(FourCC("TEXT"), &h))
            return "<none>";
        std::string s(*h, *h + GetHandleSize(h));
        DisposeHandle(h);
        return s;
    }
    // Records a red 60 by 40 rectangle in a port made for the purpose. The caller owns the picture
    // and must kill it.
    PicHandle RedPicture()
    {
        CGrafPtr port = CreateNewPort();
        SetPort(port);
        Rect r = R(0, 0, 60, 40);
        // The clip is narrowed before recording starts because a new port's clip region is far
        // larger than the picture, and that would be recorded with it.
        ClipRect(&r);
        PicHandle pic = OpenPicture(&r);
        RGBColor red { 0xFFFF, 0, 0 };
        RGBForeColor(&red);
        PaintRect(&r);
        ClosePicture();
        DisposePort(port);
        return pic;
    }
    // Puts text on the scrap as another application would, under a MIME type. The tests then find
    // it as the "TEXT" flavor.
    static void ForeignText(const std::string& s)
    {
        qb::scrap::headless::SetForeignContents(
            { { "text/plain;charset=utf-8", std::vector<uint8_t>(s.begin(), s.end()) } });
    }
    // A get-data or set-data event handled by the clipboard; the error, or noErr with *result.
    OSErr Script(AEEventID id, AEDesc* param, AEKeyword key, AEDesc* result)
    {
        // The event has no target because it is not sent: the clipboard's handler is called
        // directly. Any id other than kAEGetData goes to SetData.
        AppleEvent event, reply;
        AEInitializeDesc(&reply);
        EXPECT_EQ(
            AECreateAppleEvent(kAECoreSuite, id, nullptr, kAutoGenerateReturnID, kAnyTransactionID, &event),
            noErr);
        if (param) {
            // The event gets its own copy, so the parameter is disposed of here and callers must
            // build a new one for each call.
            AEPutParamDesc(&event, key, param);
            AEDisposeDesc(param);
        }
        OSErr err = noErr;
        {
            // The inner block ends the wrapper's life before the event it refers to is disposed
            // of.
            CAppleEvent ev(&event, &reply, 0);
            try {
                if (id == kAEGetData)
                    clip->GetData(&ev, result);
                else
                    clip->SetData(&ev, result);
            } catch (const CException& e) {
                // Handlers report failure by throwing; tests compare the plain error code.
                err = e.error;
            }
        }
        AEDisposeDesc(&event);
        return err;
    }
    static AEDesc TypeDesc(DescType t)
    {
        AEDesc d;
        AECreateDesc(typeType, &t, sizeof t, &d);
        return d;
    }
    // Items are numbered from 1, and the wild card keeps each one in its own type instead of
    // coercing it. A list without items gives an empty vector.
    static std::vector<DescType> Types(const AEDesc& list)
    {
        std::vector<DescType> out;
        long n = 0;
        AECountItems(&list, &n);
        for (long i = 1; i <= n; ++i) {
            AEDesc item;
            AEKeyword k;
            AEGetNthDesc(&list, i, typeWildCard, &k, &item);
            out.push_back(item.descriptorType);
            AEDisposeDesc(&item);
        }
        return out;
    }

    TestClipboard* clip = nullptr;
};

TEST_F(Clipboard, FlavorsGoInAndComeOut)
{
    PutText("hello");
    EXPECT_EQ(Text(), "hello");
    EXPECT_EQ(clip->GetDataSize(FourCC("TEXT")), 5);
    EXPECT_EQ(clip->GetDataSize(FourCC("PICT")), 0);
    // Starts as a value that is not null, so the check below proves that a failed call clears it.
    Handle h = reinterpret_cast<Handle>(1);
    EXPECT_FALSE(clip->GetDataHandle(FourCC("PICT"), &h));
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(clip->GetFlavor(FourCC("styl"), nullptr));
    // The text went in through the director itself after SetUp noted the state, so it counts as
    // the program's own change.
    EXPECT_EQ(clip->CompareScrapState(), kScrapChangedByProgram);
    clip->NoteScrapState();
    EXPECT_EQ(clip->CompareScrapState(), kScrapUnchanged);
}

TEST_F(Clipboard, OutsideChangesAreSeenWhateverTheNumberOfFlavors)
{
    ForeignText("one");
    EXPECT_EQ(clip->CompareScrapState(), kScrapChangedOutside);
    clip->NoteScrapState();
    EXPECT_EQ(clip->CompareScrapState(), kScrapUnchanged);
    // The same flavors again, other data: still a change.
    ForeignText("two");
    EXPECT_EQ(clip->CompareScrapState(), kScrapChangedOutside);
    clip->NoteScrapState();
    // Fewer flavors: a change too (another application cleared it).
    qb::scrap::headless::SetForeignContents({});
    EXPECT_EQ(clip->CompareScrapState(), kScrapChangedOutside);
}

TEST_F(Clipboard, SuspendExportsOnceAndResumeImportsWhileShown)
{
    PutText("ours");
    clip->SuspendDirectors();
    // The text put above is new since the last noted state, so the first suspend exports it.
    // Nothing changes before the second suspend, and the count stays at 1.
    EXPECT_EQ(clip->exports, 1);
    clip->ResumeDirectors();
    clip->SuspendDirectors();
    EXPECT_EQ(clip->exports, 1);
    clip->ResumeDirectors();

    clip->ShowClipboard();
    clip->SuspendDirectors();
    // The change has to fall between suspend and resume, as it would when the user copies in
    // another application.
    ForeignText("theirs");
    clip->ResumeDirectors();
    EXPECT_EQ(clip->imports, 1);
    // Resuming makes a new content pane for the new data, so it is fetched only now.
    auto* shown = dynamic_cast<TextShown*>(clip->GetContentPane());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, "theirs");
    // Drawing waits for the event loop, so the flag is tested only after some steps.
    RunSteps(3);
    EXPECT_TRUE(shown->drawnInside); // the window back in place shows the new contents
    // Not shown: resuming imports nothing.
    clip->CloseWindow(clip->GetWindow());
    clip->SuspendDirectors();
    ForeignText("again");
    clip->ResumeDirectors();
    EXPECT_EQ(clip->imports, 1);
}

TEST_F(Clipboard, AnActiveClipboardIsActiveAgainAfterResuming)
{
    clip->ShowClipboard();
    // Lets the activation happen first; the test means nothing unless the clipboard is active
    // before the suspend.
    RunSteps(3);
    ASSERT_TRUE(clip->itsActive);
    CWindow* w = clip->GetWindow();
    Rect before = Content(w);
    clip->SuspendDirectors();
    EXPECT_FALSE(w->IsReallyActive());
    EXPECT_TRUE(clip->itsActive); // kept, so that resuming knows
    // Moves the target away on purpose. Finding it at the clipboard afterwards then shows that
    // resuming set it, not that it had stayed there.
    gTarget = app;
    clip->ResumeDirectors();
    EXPECT_TRUE(w->IsReallyActive());
    EXPECT_EQ(gTarget, clip);
    Rect after = Content(w);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

TEST_F(Clipboard, WindowShowsAPictureOrTextAndClosingOnlyHidesIt)
{
    PicHandle pic = RedPicture();
    clip->ClearClipboard();
    clip->PutDataAndRefresh(FourCC("PICT"), reinterpret_cast<Handle>(pic));
    Handle text = TextHandle("beside");
    // Adds text beside the picture without clearing, so both flavors are there and the window has
    // a choice to make.
    clip->PutFlavor(FourCC("TEXT"), text);
    DisposeHandle(text);
    // Killed before the window is shown, so what appears later comes from the clipboard's own
    // data.
    KillPicture(pic);

    clip->ShowClipboard();
    EXPECT_TRUE(clip->IsShown());
    CWindow* w = clip->GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w->GetMacWindow()));
    auto* picture = dynamic_cast<CPicture*>(clip->GetContentPane());
    ASSERT_NE(picture, nullptr); // the picture is preferred
    RunSteps(3);
    Rect all = R(0, 0, 400, 300);
    w->DrawWindowContents(&all);
    // The point lies inside the 60 by 40 red picture.
    EXPECT_EQ(PixelAt(w, 10, 10), 0xFF0000u);

    // The window is still open: clearing removes the picture, and the content pane changes to a
    // text pane at once.
    PutText("just text");
    auto* shown = dynamic_cast<TextShown*>(clip->GetContentPane());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, "just text");

    EXPECT_TRUE(clip->Close(false));
    EXPECT_FALSE(clip->IsShown());
    EXPECT_FALSE(IsWindowVisible(w->GetMacWindow()));
    clip->ShowClipboard();
    EXPECT_TRUE(IsWindowVisible(w->GetMacWindow()));
    // Closing reports success but keeps the window, and showing again brings back the same object.
    EXPECT_EQ(clip->GetWindow(), w);
}

TEST_F(Clipboard, ScriptsGetTheFlavorsThatAreThere)
{
    PutText("script me");
    AEDesc result;
    AEInitializeDesc(&result);
    // Without a requested type: the flavors there (only "TEXT"), not a failure.
    ASSERT_EQ(Script(kAEGetData, nullptr, 0, &result), noErr);
    EXPECT_EQ(Types(result), std::vector<DescType> { FourCC("TEXT") });
    AEDisposeDesc(&result);
    AEDesc want = TypeDesc(FourCC("TEXT"));
    ASSERT_EQ(Script(kAEGetData, &want, keyAERequestedType, &result), noErr);
    // With a requested type the answer is still a list, here with one item.
    ASSERT_EQ(Types(result), std::vector<DescType> { FourCC("TEXT") });
    AEDisposeDesc(&result);
    want = TypeDesc(FourCC("PICT"));
    // A flavor that is not there is an error, not an empty list.
    EXPECT_EQ(Script(kAEGetData, &want, keyAERequestedType, &result), errAECantSupplyType);
    AEDesc bad;
    long n = 3;
    AECreateDesc(typeSInt32, &n, sizeof n, &bad);
    // The requested type must be given as a type code; a number is refused before any flavor is
    // looked up by it.
    EXPECT_EQ(Script(kAEGetData, &bad, keyAERequestedType, &result), errAEWrongDataType);

    AEDesc element;
    EXPECT_THROW(clip->GetElementToken(0, nullptr, 0, 0, nullptr, &element, 0), CException);
    DescType form = 0;
    AEDesc key;
    // The clipboard names itself by property and not by index, with the same "pcli" code that the
    // start-up tests use to reach it.
    clip->GetIndexDesc(&form, &key);
    EXPECT_EQ(form, formPropertyID);
    DescType prop = 0;
    AEGetDescData(&key, &prop, sizeof prop);
    EXPECT_EQ(prop, FourCC("pcli"));
    AEDisposeDesc(&key);
}

TEST_F(Clipboard, ScriptsSetTheClipboardOnlyWhenEveryItemFits)
{
    PutText("before");
    // Shown first, so that the script's change must also reach the content pane.
    clip->ShowClipboard();
    AEDesc list;
    AECreateList(nullptr, 0, false, &list);
    AEDesc text;
    AECreateDesc(FourCC("TEXT"), "new text", 8, &text);
    // Index 0 appends to the list.
    AEPutDesc(&list, 0, &text);
    AEDisposeDesc(&text);
    AEDesc result;
    AEInitializeDesc(&result);
    ASSERT_EQ(Script(kAESetData, &list, keyAEData, &result), noErr);
    EXPECT_EQ(Text(), "new text");
    auto* shown = dynamic_cast<TextShown*>(clip->GetContentPane());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, "new text");
    EXPECT_EQ(clip->CompareScrapState(), kScrapChangedByProgram);

    // One item that fits no flavor: nothing is replaced.
    AECreateList(nullptr, 0, false, &list);
    // The item that fits comes first. If items were stored as they were read, it would already
    // have replaced "new text" when the second one failed.
    AECreateDesc(FourCC("TEXT"), "fits", 4, &text);
    AEPutDesc(&list, 0, &text);
    AEDisposeDesc(&text);
    AEDesc odd;
    Rect r {};
    AECreateDesc(FourCC("qdrt"), &r, sizeof r, &odd);
    AEPutDesc(&list, 0, &odd);
    AEDisposeDesc(&odd);
    EXPECT_EQ(Script(kAESetData, &list, keyAEData, &result), errAECoercionFail);
    EXPECT_EQ(Text(), "new text");
}

// The clipboard director of the application's start-up.
class ClipboardAtStartUp : public ViewsTest {
protected:
    // Set in the constructor because that runs before SetUp, and so before the base fixture's
    // set-up, which is called from there.
    ClipboardAtStartUp() { keepClipboard = true; }
    void SetUp() override
    {
        ViewsTest::SetUp();
        qb::scrap::ResetForTesting();
    }
    void TearDown() override
    {
        qb::scrap::ResetForTesting();
        ViewsTest::TearDown();
    }
    // Reads through the director made at start-up, since this fixture makes none of its own.
    static std::string Text()
    {
        Handle h = nullptr;
        if (!gScrapDirector->GetDataHandle(FourCC("TEXT"), &h))
            return "<none>";
        std::string s(*h, *h + GetHandleSize(h));
        DisposeHandle(h);
        return s;
    }
    // "get the clipboard", with the requested type when it is not 0.
    static qbtest::ScriptReply GetClipboard(DescType requested = 0)
    {
        // A null container means the application itself. Unlike Script in the other fixture, this
        // sends a real event, so finding the property is tested as well as the handler.
        AEDesc target = qbtest::PropertySpecifier(FourCC("pcli"), qbtest::NullDesc());
        AppleEvent e = qbtest::SelfEvent(kAECoreSuite, kAEGetData, &target);
        if (requested)
            qbtest::PutParam(&e, keyAERequestedType, qbtest::CodeDesc(typeType, requested));
        return qbtest::SendScript(&e);
    }
    // Takes over the value, which callers do not dispose of. The reply's result is dropped,
    // leaving only the error.
    static OSErr SetClipboard(AEDesc value)
    {
        AEDesc target = qbtest::PropertySpecifier(FourCC("pcli"), qbtest::NullDesc());
        AppleEvent e = qbtest::SelfEvent(kAECoreSuite, kAESetData, &target);
        qbtest::PutParam(&e, keyAEData, value);
        qbtest::ScriptReply r = qbtest::SendScript(&e);
        AEDisposeDesc(&r.result);
        return r.error;
    }
};

TEST_F(ClipboardAtStartUp, TheShowCommandShowsItsWindowAndClosingOnlyHidesIt)
{
    CClipboard* clip = gScrapDirector;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetSupervisor(), app);
    CWindow* w = clip->GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(clip->IsShown());
    EXPECT_FALSE(IsWindowVisible(w->GetMacWindow()));
    Str255 title;
    w->GetTitle(title);
    // A Pascal string keeps its length in byte 0 and its characters from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Clipboard");
    ASSERT_NE(clip->GetScrollPane(), nullptr);
    Rect32 windowFrame, scrollFrame;
    w->GetFrameRect(windowFrame);
    clip->GetScrollPane()->GetFrameRect(scrollFrame);
    // Sizes are compared, not positions, because each frame is in its own view's coordinates.
    EXPECT_EQ(scrollFrame.right - scrollFrame.left, windowFrame.right - windowFrame.left);
    EXPECT_EQ(scrollFrame.bottom - scrollFrame.top, windowFrame.bottom - windowFrame.top);

    app->HandleCommand(cmdShowClipboard);
    EXPECT_TRUE(clip->IsShown());
    EXPECT_TRUE(IsWindowVisible(w->GetMacWindow()));
    Rect shownAt = Content(w);
    // The Close command and the close box only hide it; it comes back at the same place.
    for (bool closeBox : { false, true }) {
        // The first round uses the Close command, the second the close box. Each round ends by
        // showing the window again, so the next one starts with it open.
        if (closeBox)
            w->Close();
        else
            clip->HandleCommand(cmdClose);
        EXPECT_FALSE(clip->IsShown()) << closeBox;
        EXPECT_FALSE(IsWindowVisible(w->GetMacWindow())) << closeBox;
        EXPECT_EQ(gScrapDirector, clip);
        app->HandleCommand(cmdShowClipboard);
        EXPECT_TRUE(IsWindowVisible(w->GetMacWindow())) << closeBox;
        Rect again = Content(w);
        EXPECT_EQ(again.left, shownAt.left) << closeBox;
        EXPECT_EQ(again.top, shownAt.top) << closeBox;
    }
}

TEST_F(ClipboardAtStartUp, QuittingHidesTheClipboardAndClosesTheWindowsBehindIt)
{
    TestDirector* document = NewDirector("document");
    document->OpenWindow(R(100, 100, 400, 300));
    RunSteps(2);
    app->HandleCommand(cmdShowClipboard);
    RunSteps(2);
    // The document was opened first, so the clipboard is in front. Quitting has to get past a
    // window that hides without going away.
    ASSERT_EQ(gDesktop->GetTopWindow(), gScrapDirector->GetWindow());
    EXPECT_TRUE(app->RequestQuit());
    EXPECT_EQ(gDeletedDirectors, std::vector<std::string> { "document" });
    // The director is still used here, so it must outlive the request to quit; only the document's
    // director was deleted.
    EXPECT_FALSE(gScrapDirector->IsShown());
}

TEST_F(ClipboardAtStartUp, ScriptsGetAndSetTheClipboardAsTheApplicationsProperty)
{
    AEDesc list;
    AECreateList(nullptr, 0, false, &list);
    AEDesc text = qbtest::TextDesc("from a script");
    AEPutDesc(&list, 0, &text);
    AEDisposeDesc(&text);
    ASSERT_EQ(SetClipboard(list), noErr);
    EXPECT_EQ(Text(), "from a script");
    // A single value is a list of one.
    ASSERT_EQ(SetClipboard(qbtest::TextDesc("single")), noErr);
    EXPECT_EQ(Text(), "single");

    qbtest::ScriptReply r = GetClipboard();
    ASSERT_EQ(r.error, noErr);
    // One flavor still comes back as a list.
    ASSERT_EQ(r.result.descriptorType, typeAEList);
    long count = 0;
    AECountItems(&r.result, &count);
    ASSERT_EQ(count, 1);
    AEDesc item;
    AEKeyword key;
    AEGetNthDesc(&r.result, 1, typeWildCard, &key, &item);
    EXPECT_EQ(item.descriptorType, FourCC("TEXT"));
    EXPECT_EQ(qbtest::DescText(&item), "single");
    AEDisposeDesc(&item);
    AEDisposeDesc(&r.result);

    r = GetClipboard(FourCC("PICT"));
    EXPECT_EQ(r.error, errAECantSupplyType);
    // The result is disposed of after a failure too.
    AEDisposeDesc(&r.result);
    // The clipboard has no elements.
    AEDesc element
        = qbtest::Specifier(FourCC("cobj"), qbtest::PropertySpecifier(FourCC("pcli"), qbtest::NullDesc()),
            formAbsolutePosition, qbtest::LongDesc(1));
    AppleEvent e = qbtest::SelfEvent(kAECoreSuite, kAEGetData, &element);
    r = qbtest::SendScript(&e);
    // Asking for the first item of the clipboard gives an error in the reply, not an empty result.
    EXPECT_EQ(r.error, errAENotAnElement);
    AEDisposeDesc(&r.result);
}

} // namespace
} // namespace vtest
