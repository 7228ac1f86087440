/*
 * Lets the reader of old records stand behind the note file interface. Opening loads the records
 * and copies the settings, the layout and the version into the note file's own members. After
 * that, each page read goes to the reader, or to CNoteFile when the resource chain is to be
 * searched.
 */
#include "database/OldFormatNoteFile.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

void COldFormatNoteFile::Init() { CNoteFile::Init(true, true); }

void COldFormatNoteFile::OpenNoteFile(bool)
{
    // The reader must open first, as the three values copied below are worked out during its
    // opening.
    reader.OpenNoteFile(DatabasePath(), GetLayoutDefaults(), GetGlobalFormats());
    GetGeneralPrefs() = reader.GetGeneralPrefs();
    GetPageLayout() = reader.GetPageLayout();
    SetVersion(reader.GetVersion());
}

void COldFormatNoteFile::Close(bool) { reader.Close(); }

Handle COldFormatNoteFile::ReadTree(short kind)
{
    // The reader numbers its only tree 0, whatever the value of kNoteTree.
    if (kind == kNoteTree)
        return reader.ReadTree(0);
    if (kind == kHelpTree)
        return CNoteFile::ReadTree(kind);
    return nullptr;
}

void COldFormatNoteFile::CreateEmptyTree() { FW_CHECK(false, "COldFormatNoteFile"); }

short COldFormatNoteFile::NewTextKey()
{
    FW_CHECK(false, "COldFormatNoteFile");
    return -1;
}

Handle COldFormatNoteFile::ReadText(short key, bool useChain)
{
    return useChain ? CNoteFile::ReadText(key, true) : reader.ReadText(key);
}

long COldFormatNoteFile::GetTextSize(short key, bool useChain)
{
    return useChain ? CNoteFile::GetTextSize(key, true) : reader.GetTextSize(key);
}

Handle COldFormatNoteFile::ReadStyles(short key, bool useChain)
{
    return useChain ? CNoteFile::ReadStyles(key, true) : reader.ReadStyles(key);
}

void COldFormatNoteFile::ReadPageInfo(short key, PageViewState& viewState, bool useChain)
{
    if (useChain)
        CNoteFile::ReadPageInfo(key, viewState, true);
    else
        reader.ReadPageInfo(key, viewState);
}

Handle COldFormatNoteFile::ReadTabs(short key, bool useChain)
{
    return useChain ? CNoteFile::ReadTabs(key, true) : reader.ReadTabs(key);
}

Handle COldFormatNoteFile::ReadExtText(short key, bool useChain)
{
    if (useChain)
        return CNoteFile::ReadExtText(key, true);
    // The tabs handle is held while the styles are read, so an error there must free it before
    // going on to the caller.
    Handle tabs = reader.ReadTabs(key);
    Handle styles = nullptr;
    try {
        styles = reader.ReadStyles(key);
    } catch (...) {
        DisposeHandle(tabs);
        throw;
    }
    return OldPageContainer(tabs, styles);
}

Handle COldFormatNoteFile::ReadPrinterPrefs(bool& isOld)
{
    Handle h = reader.ReadOldPrinterPrefs();
    // Without a printer record the result is null and isOld is false.
    isOld = h != nullptr;
    return h;
}
