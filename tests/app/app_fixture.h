// What the application tests share: the program's own application object on the headless
// backend, with every alert recorded and answered with `alertAnswer`, note files made in the
// test's temporary folder, and the Preferences folder of the test run emptied before and after
// each test.
#pragma once

#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "dialogs/EntryInfoDialog.h"
#include "framework/Collaborator.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/PtrArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

using Bytes = std::vector<uint8_t>;

// A document whose page write can be made to fail, as a full disk would.
class TestDoc : public CEditDoc {
public:
    using CEditDoc::GetTitleField;
    bool StorePage() override
    {
        if (failStore)
            RaiseError(dskFulErr);
        return CEditDoc::StorePage();
    }
    // The page loads for printing fail from the given one on (1: the first), as a damaged
    // page would.
    void LoadPageIntoBody(CDBPage* page) override
    {
        if (failPrintLoadAt > 0 && ++printLoads >= failPrintLoadAt)
            RaiseError(memFullErr);
        CEditDoc::LoadPageIntoBody(page);
    }
    bool AdvanceToPage(short* firstPage, short* lastPage) override
    {
        const bool more = CEditDoc::AdvanceToPage(firstPage, lastPage);
        dirtiedByPrintLoad = dirtiedByPrintLoad || IsDirty();
        return more;
    }
    void HandleCommand(long command) override
    {
        commands.push_back(command);
        CEditDoc::HandleCommand(command);
    }
    std::vector<long> commands; // every command the document was sent
    bool failStore = false;
    int failPrintLoadAt = 0;
    int printLoads = 0;
    bool dirtiedByPrintLoad = false;
};

// The program's application, making test documents.
class TestEditApp : public CEditApp {
protected:
    CEditDoc* MakeDocument() override { return new TestDoc; }
};

// Records the closing notices of documents, with a name for each.
class NoticeLog : public CCollaborator {
public:
    void Watch(CCollaborator* provider, const std::string& name);
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    std::vector<std::string> entries; // "name:CODE"

private:
    std::vector<std::pair<CCollaborator*, std::string>> names;
};

// A file reference of a path in a folder that exists.
CFileRef RefOf(const std::string& path);

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes and starts the application (CEditApp::Init).
    CEditApp& StartApp();
    // Deletes the application with its desktop and windows; the files stay.
    void StopApp();
    // Runs event cycles of the application's switchboard and idle time.
    void RunSteps(int steps);

    // Paths in the test's folder and in its Preferences folder.
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string PrefsPath(const std::string& name) const { return prefsFolder + "/" + name; }
    static bool Exists(const std::string& path);
    static Bytes ReadBytes(const std::string& path);
    static void WriteBytes(const std::string& path, const Bytes& bytes);

    // Opens a new note file at `path` as a document (not silently).
    TestDoc* NewNoteFile(const std::string& path);
    // Opens an existing note file as a document; the failure's code when it raises, else 0.
    OSErr OpenNoteFile(const std::string& path, TestDoc** out = nullptr);
    // Types the text into the document's body, as keys.
    static void Type(CEditDoc* doc, const std::string& text);
    // The text of the document's body.
    static std::string BodyText(CEditDoc* doc);
    // The names of the topic's entries, in order, separated by spaces.
    static std::string Names(CDBTopic* topic);
    // Rewrites the 'ZVER' record of a closed note file: version and compatibility flags.
    static void SetFileVersion(const std::string& path, int16_t version, int16_t flags);

    std::vector<std::string> alerts; // the texts of the alerts shown, in order
    short alertAnswer = 1;
    std::string folder;
    std::string prefsFolder; // the test run's Preferences folder
    CEditApp* app = nullptr;
    std::vector<std::string> failedChecks;
    int beepsAtStart = 0;

private:
    AssertionHandler previousHandler = nullptr;
    void ClearPreferencesFolder();
};

} // namespace apptest
