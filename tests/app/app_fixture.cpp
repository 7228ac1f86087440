/*
 * Runs the real application headless for tests, giving each one a temporary folder, a cleared
 * preferences folder and fresh event, dialog and resource state. SetUp prepares the platform but
 * creates no application; a test calls StartApp, then works through the note file helpers and
 * RunSteps, which pumps posted events through the event loop. Dialogs are answered by a responder
 * that logs their text in alerts, and failed assertions gather in failedChecks. TearDown stops the
 * application, undoes the global hooks and fails the test if an assertion was recorded.
 */
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocSwitcher.h"
#include "database/NoteFile.h"
#include "database/Topic.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/Switchboard.h"
#include "framework/UnicodeString.h"
#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/backend/headless.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/navigation/nav_headless.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"
#include "platform/session/session.h"
#include "platform/windows/windows.h"
#include "textpanes/SteText.h"
#include "views/Desktop.h"
#include "views/View.h"
#include "views/Window.h"
#include "views/test_application.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace apptest {

namespace {

// Points at the running fixture's failedChecks between SetUp and TearDown and is null otherwise,
// since the assertion handler is a plain function with no fixture to reach.
std::vector<std::string>* gChecks = nullptr;

void RecordCheck(const char* condition, const char*, int)
{
    if (gChecks)
        gChecks->push_back(condition);
}

} // namespace

void AppTest::SetUp()
{
    // A fatal failure here returns before any folder is cleared or hook installed.
    ASSERT_TRUE(qb::backend::IsHeadless());
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillbox-app-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so folder may only be copied from tmpl afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    folder = tmpl;
    prefsFolder = std::string(g_get_user_config_dir()) + "/quillbox";
    ClearPreferencesFolder();
    ResFileRefNum ref = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
    gChecks = &failedChecks;
    previousHandler = SetAssertionHandler(RecordCheck);
    qb::ae::ResetAppleEventState();
    qb::events::ResetForTesting();
    qb::headless::DiscardInput();
    qb::headless::ResetFileDialogs(); // the dialogs an earlier test showed or scripted
    qb::aliases::InstallFileDescriptorCoercions();
    qb::session::InstallHighLevelEventSource();
    // The responder captures this, so TearDown has to remove it before the fixture dies.
    // alertAnswer is read when a dialog comes up, so a test can change it between dialogs.
    qb::dialogs::SetResponder([this](DialogRef dialog, qb::dialogs::ModalKind) {
        alerts.push_back(qb::dialogs::DialogText(dialog));
        return DialogItemIndex(alertAnswer);
    });
    gInBackground = false;
    beepsAtStart = qb::headless::BeepCount();
}

void AppTest::TearDown()
{
    // The application goes first, while the responder and the assertion handler are still
    // installed, so dialogs and failed checks during shutdown are still recorded.
    StopApp();
    qb::dialogs::SetResponder(nullptr);
    qb::menus::ResetForTesting();
    qb::memory::SetBudget(size_t(256) << 20);
    qb::headless::DiscardInput();
    qb::events::ResetForTesting();
    qb::ae::ResetAppleEventState();
    SetAssertionHandler(previousHandler);
    gChecks = nullptr;
    qb::res::CloseAllResFiles();
    ClearPreferencesFolder();
    std::filesystem::remove_all(folder);
    // front() is evaluated only when the expectation fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(failedChecks.empty()) << failedChecks.front();
}

void AppTest::StopApp() { qb::test::DeleteTestApplication(app); }

CEditApp& AppTest::StartApp()
{
    app = new TestEditApp;
    // Init may leave the palette showing or not; ToggleVisible flips the state, hence the IsShown
    // test first.
    app->Init();
    // The palette, shown by default, would stand over the windows the tests click into.
    if (gDocSwitcher && gDocSwitcher->IsShown())
        gDocSwitcher->ToggleVisible();
    gInBackground = false;
    RunSteps(3);
    return *app;
}

void AppTest::RunSteps(int steps)
{
    for (int i = 0; i < steps; ++i) {
        qb::headless::DeliverAll();
        // Zeroed on every pass, so a value set during one cycle does not carry into the next.
        gIdleSleepTicks = 0;
        app->RunOneEventCycle();
    }
}

// Everything but fonts.tab is removed, so that file alone carries over from test to test.
void AppTest::ClearPreferencesFolder()
{
    std::error_code ec;
    if (!std::filesystem::exists(prefsFolder, ec))
        return;
    for (const auto& e : std::filesystem::directory_iterator(prefsFolder, ec))
        if (e.path().filename() != "fonts.tab")
            std::filesystem::remove_all(e.path(), ec);
}

bool AppTest::Exists(const std::string& path) { return std::filesystem::exists(path); }

// A file that cannot be opened gives empty Bytes, just like an empty file; Exists tells them
// apart.
Bytes AppTest::ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void AppTest::WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Only the parent folder is resolved, so the file itself need not exist yet; NewNoteFile relies on
// this.
CFileRef RefOf(const std::string& path)
{
    std::filesystem::path p(path);
    FSRef folderRef;
    EXPECT_EQ(qb::files::MakeFSRef(p.parent_path().string(), folderRef), noErr);
    CString leaf;
    leaf.AssignUTF8(p.filename().string());
    return CFileRef(folderRef, leaf);
}

// The list counts from 1, so the item at GetNumItems is the last one, taken to be the document
// just opened.
TestDoc* AppTest::NewNoteFile(const std::string& path)
{
    CFileSel selection(RefOf(path));
    app->OpenNoteFile(selection, true, false);
    return static_cast<TestDoc*>(app->GetDocuments()->ItemAt(app->GetDocuments()->GetNumItems()));
}

// Sends one key per byte, so a multi-byte UTF-8 character would arrive as several keys.
void AppTest::Type(CEditDoc* doc, const std::string& text)
{
    for (char c : text)
        doc->GetBody()->HandleTypedKey(c, 0);
}

void NoticeLog::Watch(CCollaborator* provider, const std::string& name)
{
    names.emplace_back(provider, name);
    DependUpon(provider);
}

void NoticeLog::OnProviderChange(CCollaborator* provider, long reason, void*)
{
    if (reason != kDocumentClosing)
        return;
    std::string name = "?";
    // With no break, a provider watched twice is logged under its latest name.
    for (const auto& [p, n] : names)
        if (p == provider)
            name = n;
    // Unpacks the reason high byte first: 0x61626364 would read "abcd".
    char code[5] = { char(reason >> 24), char(reason >> 16), char(reason >> 8), char(reason), 0 };
    entries.push_back(name + ":" + code);
}

// A CException becomes its error code and leaves *out untouched; other exceptions pass through.
OSErr AppTest::OpenNoteFile(const std::string& path, TestDoc** out)
{
    try {
        CFileSel selection(RefOf(path));
        app->OpenNoteFile(selection, false, false);
    } catch (const CException& e) {
        return e.error;
    }
    if (out)
        *out = static_cast<TestDoc*>(app->GetDocuments()->ItemAt(app->GetDocuments()->GetNumItems()));
    return noErr;
}

std::string AppTest::BodyText(CEditDoc* doc)
{
    if (!doc->GetBody())
        return "<no body>";
    CSteText* body = doc->GetBody();
    Handle h = body->CopyTextRange(0, body->GetTextLength());
    // The text is copied out before the handle is disposed of, with its length taken from the
    // handle because the bytes carry no terminator.
    std::string text(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return text;
}

std::string AppTest::Names(CDBTopic* topic)
{
    std::string out;
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        Str255 s;
        topic->GetEntry(i)->GetName(s);
        out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<char*>(s + 1), s[0]);
    }
    return out;
}

// Rebuilds the resource fork with the ZVER 500 data replaced and all other resources copied as
// they were. Without such a resource the fork is written back with its old contents and no error.
void AppTest::SetFileVersion(const std::string& path, int16_t version, int16_t flags)
{
    Bytes fork;
    ASSERT_EQ(qb::forks::ReadResourceFork(path, fork), noErr);
    qb::res::ForkMap map;
    ASSERT_EQ(qb::res::ReadForkMap(fork, map), noErr);
    std::vector<Bytes> data;
    data.reserve(map.entries.size());
    std::vector<qb::res::ForkEntry> entries;
    // Big-endian: version 0x0102 with flags 3 gives 01 02 00 03 00 00.
    const Bytes zver = { uint8_t(version >> 8), uint8_t(version), uint8_t(flags >> 8), uint8_t(flags), 0, 0 };
    for (const auto& e : map.entries) {
        if (e.type == FourCC("ZVER") && e.id == 500)
            data.push_back(zver);
        else
            data.emplace_back(
                fork.begin() + long(e.dataOffset), fork.begin() + long(e.dataOffset + e.dataSize));
        entries.push_back({ e.type, e.id, e.attrs, e.hasName, e.name, data.back() });
    }
    Bytes out;
    ASSERT_EQ(qb::res::WriteFork(map.attrs, entries, out), noErr);
    ASSERT_EQ(qb::forks::WriteResourceFork(path, out), noErr);
}

} // namespace apptest
