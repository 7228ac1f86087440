// Finding and replacing: the find sheet and the find options pop-up.

// ---- Find sheet ---------------------------------------------------------------------------------
// Item 4 is the find text and 16 the replacement; check boxes 8 to 11 the options (case, whole
// words, any word, collect found pages); radio buttons 12 to 15 the scope 0 to 3. Each of them
// carries the command 5000 + its item number. Find (100)
// stores and searches, Done (5030) stores only, Cancel (101) keeps the old state.
DLOG 5000 purgeable { rect (0, 0, 224, 420); proc 5; items 5000; title "Find and Replace"; }
DITL 5000 purgeable {
    button (188, 332, 208, 404) "Find#100";
    button (188, 248, 208, 320) "Cancel#101";
    button (188, 164, 208, 236) "Done#5030";
    edit (16, 112, 32, 404) "";
    text (16, 16, 32, 106) disabled "Find:";
    text (44, 16, 60, 106) disabled "Replace with:";
    text (76, 220, 92, 404) disabled "Search in:";
    checkbox (80, 16, 96, 204) "Case sensitive#5008";
    checkbox (100, 16, 116, 204) "Whole words#5009";
    checkbox (120, 16, 136, 204) "Any of the words#5010";
    checkbox (140, 16, 156, 204) "Collect found pages#5011";
    radio (96, 220, 112, 404) "Current page#5012";
    radio (114, 220, 130, 404) "Current topic#5013";
    radio (132, 220, 148, 404) "Whole note file#5014";
    radio (150, 220, 166, 404) "Page names only#5015";
    edit (44, 112, 60, 404) "";
}

// ---- Find options pop-up ------------------------------------------------------------------------
// Items 1 to 4 choose the scope, 6 and 7 toggle the case and whole-word options, 9 opens the
// find sheet and 10 finds the next hit.
MENU 5000 {
    title "Find";
    item "Current Page";
    item "Current Topic";
    item "Whole Note File";
    item "Page Names Only";
    separator;
    item "Case Sensitive";
    item "Whole Words";
    separator;
    item "Find\xC9";
    item "Find Next";
}
