// What the database model asks of its note file: the page text records, identifiers, the
// password and cipher, and the modification dates. The note file implements it; tests use a
// stand-in kept in memory.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

class CDBPage;
class CObjectStoreRecords;
struct PageViewState;

class CNoteFileRecords {
public:
    virtual ~CNoteFileRecords() = default;

    // Page text records under a text key: the text record ('ZTXT', with the page's name) and
    // the flavour container ('ZEXT'). Readers return a new handle the caller owns, or null
    // when the record is missing; `useChain` also searches the application's resources
    // (help pages). Writers keep a copy; failures raise.
    virtual short NewTextKey() = 0;
    virtual Handle ReadText(short key, bool useChain) = 0;
    virtual void WriteText(short key, Handle text, ConstStr255Param name) = 0;
    virtual Handle ReadExtText(short key, bool useChain) = 0;
    virtual void WriteExtText(short key, Handle container) = 0;
    virtual void DeleteText(short key) = 0;
    // The plain length of the stored text, -1 when missing.
    virtual long GetTextSize(short key, bool useChain) = 0;
    // A tab record ('ZTAB'), null when missing.
    virtual Handle ReadTabs(short id, bool useChain) = 0;
    // The key a page read from an index record keeps: `key` itself, or, when another page of
    // the file uses it already and `copyWhenUsed`, a new key under which its texts were copied.
    virtual short UseTextKey(short key, bool copyWhenUsed) = 0;
    // The view state in the page's old page-information record ('ZPIF'); the default view
    // state when there is none.
    virtual void ReadPageInfo(short key, PageViewState& viewState, bool useChain) = 0;

    // Page identifiers unique in the file.
    virtual uint32_t NewUniqueID(CDBPage* page) = 0;
    virtual bool KnowsID(uint32_t id) const = 0;
    virtual void RegisterID(uint32_t id, CDBPage* page) = 0;
    virtual void RemoveID(uint32_t id) = 0;
    // The page registered under an identifier, null when none.
    virtual CDBPage* GetIDEntry(uint32_t id) const = 0;

    // The file's store of embedded objects (see ObjectStoreRecords.h); null when it has none.
    virtual CObjectStoreRecords* GetObjectStore() = 0;

    // Marks the file modified (its modification dates become now).
    virtual void TouchDates() = 0;

    // The password: whether a password may be set, whether its cipher is loaded, its check
    // value, and asking for it (false when the user refuses).
    virtual bool CanEncrypt() const = 0;
    virtual bool IsKeyAvailable() const = 0;
    virtual uint32_t GetKeyID() const = 0;
    virtual bool RequireKey() = 0;
    // Enciphered blocks (see EncryptedBlock.h). EncryptBlock: the buffer holds n plain bytes
    // and has room for the block; false without a cipher. DecryptBlock: the plain bytes end
    // up at the start; false when the block is not one or there is no cipher.
    virtual bool EncryptBlock(Ptr buffer, long n) = 0;
    virtual bool DecryptBlock(Ptr buffer, long length) = 0;
};
