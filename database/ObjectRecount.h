// The retain counts of a note file's object store, rebuilt when the file opens. The counts
// stored in files written so far do not hold what the object lists of pages' texts refer to,
// so they are never trusted: they are reset, then every reference in the stored object list of
// each note page counts once and each media page's object once. Pages' own revalidation
// counts nothing, so this is the one place the counts are rebuilt.
//
// Lists are read from the pages' flavour containers, where an enciphered page keeps its list
// plain: no password is asked. When a page's list cannot be read, the objects it names would
// look unused, so the store purges nothing for the rest of the session; otherwise it purges
// as the note file closes (CObjectDB::PurgeTiming).
#pragma once

#include <initializer_list>

class CDBTopic;
class CNoteFile;

// Counts the references of the pages under the given roots (the tree, the trash, the search
// results); a read-only file or one without counting page services is left as it is and
// purges nothing. Returns whether every page's list was counted.
bool RecountObjectRetains(CNoteFile& file, std::initializer_list<CDBTopic*> roots);
