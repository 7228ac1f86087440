// What the text pane tests share: the view tests' application with the program's clipboard,
// a styled text pane in a window of a director that records whether it became dirty, an
// object store over a temporary folder, and object handlers for 'KVTO' records.
#pragma once

#include "views_fixture.h"

#include "database/ObjectDB.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/SteText.h"
#include "views/DragDropHandler.h"

#include <map>
#include <string>
#include <vector>

namespace tptest {

using Bytes = std::vector<uint8_t>;

// An object store over a folder of its own, without a note file.
class TestObjectDB : public CObjectDB {
public:
    explicit TestObjectDB(std::string folder);
    std::string FolderPath() const override { return folder; }
    void Write() override { }
    // Stores the bytes as an object file; its identifier.
    int32_t AddBytes(const Bytes& bytes, const std::string& extension);
    // A copy of the file, by hand as above.
    int32_t AddFile(const std::string& path) override;

private:
    std::string folder;
};

// A 'KVTO' record naming an object of the store (store field: the store's identity, or 0).
Bytes ReferenceRecord(OSType kind, int32_t id, uint32_t storeID, short height = 20, short width = 30);

// Handlers that make 'KVTO' objects in an instance: the record is the object's data; it is
// streamed in stored form (store field 0) for object lists, else with the pane's live store.
void InstallReferenceHandlers(SteInstance* inst);

Handle HandleOf(const Bytes& bytes);
Bytes BytesOf(Handle h);
std::string TempFolder();

// A trash of this program: it takes drags that may be trashed as a move onto their source, and
// notes the first item's flavours and their flags, with the data of the flavours in `read`
// (of every flavour when it is empty) as a receiver would read them.
class TrashTarget : public CPane {
public:
    TrashTarget(CView* enclosure, long h, long v, std::vector<FlavorType> read = {});
    short BeginDrop(CDragDropHandler* handler) override;

    std::vector<FlavorType> flavors;
    std::map<FlavorType, FlavorFlags> flags;
    std::map<FlavorType, Bytes> data;

private:
    std::vector<FlavorType> read;
};

class TextPanesTest : public vtest::ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    CSteText* MakePane(bool styled = true);
    // The flavour on the current scrap, and its flags; false when absent.
    static bool ScrapHas(OSType type, Bytes* data = nullptr, ScrapFlavorFlags* flags = nullptr);

    vtest::TestDirector* director = nullptr;
    CWindow* window = nullptr;
    CExtClipboard* clipboard = nullptr;
    std::vector<std::string> folders;
};

} // namespace tptest
