// The text pane that takes inline input: the application's text-services forwarder sends the
// input method's events to it. A pane sets it as it becomes active and clears it as it goes
// inactive or away; the application only reads it.
#pragma once

class CSteText;

inline CSteText* gActiveTextPane = nullptr;
