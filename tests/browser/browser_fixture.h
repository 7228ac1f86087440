// What the browser tests share: a window with a scroll pane holding the outline of a database
// kept in memory, a document stand-in that gives the font, and helpers to build trees and to
// read the outline's pixels.
#pragma once

#include "browser/Browser.h"
#include "browser/BrowserDocument.h"
#include "database/DataBase.h"
#include "database/Page.h"
#include "database/database_fixture.h"
#include "views/ScrollPane.h"
#include "views/views_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace btest {

class StandInDocument : public CBrowserDocument {
public:
    void GetBrowserFont(short& fontNum, short& fontSize, uint8_t& face) override
    {
        fontNum = 0;
        fontSize = this->fontSize;
        face = 0;
    }
    void GoToEntry(CDBEntry* entry, bool select, bool, bool) override { wentTo.emplace_back(entry, select); }
    void CommitPage() override { ++commits; }
    // The entry name dialog answers `nameAnswer` (Cancel when empty) and notes what it was
    // asked: the default text and whether for a new topic.
    bool AskEntryName(Str255 name, ConstStr255Param defaultText, bool newEntry) override
    {
        askedNames.emplace_back(
            std::string(reinterpret_cast<const char*>(defaultText + 1), defaultText[0]), newEntry);
        if (nameAnswer.empty())
            return false;
        name[0] = uint8_t(nameAnswer.size());
        std::copy(nameAnswer.begin(), nameAnswer.end(), name + 1);
        return true;
    }
    void ShowInfoDialog(CDBEntry* entry) override { infoShown.push_back(entry); }
    void DoDocumentCommand(long command) override { documentCommands.push_back(command); }
    short fontSize = 12;
    std::vector<std::pair<CDBEntry*, bool>> wentTo; // the entries gone to, and whether selected
    int commits = 0;
    std::string nameAnswer;
    std::vector<std::pair<std::string, bool>> askedNames;
    std::vector<CDBEntry*> infoShown;
    std::vector<long> documentCommands;
};

class BrowserTest : public vtest::ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the size with the outline in a scroll pane at (10, 10) of the size.
    void MakeBrowser(short width, short height, short windowWidth = 400, short windowHeight = 420);
    CDataBase* NewDataBase(const std::string& name);
    CDBTopic* AddTopic(CDBTopic* parent, const std::string& name);
    CDBNotePage* AddPage(CDBTopic* parent, const std::string& name);
    CDBPage* AddAlias(CDBTopic* parent, CDBPage* target);

    // The outline's visible pixels, row by row.
    std::vector<uint32_t> Pixels();
    // The pixel at a frame point of the outline, and at a window point.
    uint32_t FramePixel(int32_t h, int32_t v);
    // Invalidates the whole outline and draws it.
    void FullRedraw();
    // Whether the outline shows what it showed before a full redraw; else where it differs.
    ::testing::AssertionResult SameAsFullRedraw();
    void Expand(CDBTopic* topic, bool expanded = true);

    dbtest::MemoryNoteFile file;
    dbtest::StubServices services;
    CPageServices* previousServices = nullptr;
    std::vector<CDataBase*> databases;
    CDataBase* db = nullptr;
    CDataBase* trash = nullptr;
    StandInDocument document;
    vtest::TestDirector* director = nullptr;
    CWindow* window = nullptr;
    CScrollPane* scrollPane = nullptr;
    CBrowser* browser = nullptr;
};

} // namespace btest
