// The case commands of a text pane: upper case, lower case and capitalised words of the
// selection, character for character, so the text keeps its length and its style runs.
#pragma once

class CSteText;

enum : long { cmdUpperCase = 1047, cmdLowerCase = 1048, cmdCapitalise = 1049 };

// Changes the case of the pane's selection for one of the three commands: each character
// takes its other case when the page's encoding has it as one character, else it stays.
// The changed stretches are replaced as one undoable step with their own styles, and the
// selection stays where it was. Nothing happens for an empty selection.
void ChangeCaseOfSelection(CSteText& pane, long command);
