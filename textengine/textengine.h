// The styled text engine: one editable text with character styles, paragraph rulers and
// embedded objects, laid out and drawn in views, with selection, keys and undo. Every
// operation is a plain function whose last argument is the instance (or a view).
#pragma once

#include "textengine/callbacks.h"
#include "textengine/continuous.h"
#include "textengine/drawing.h"
#include "textengine/editing.h"
#include "textengine/encodings.h"
#include "textengine/finding.h"
#include "textengine/hittest.h"
#include "textengine/instance.h"
#include "textengine/keys.h"
#include "textengine/layout.h"
#include "textengine/lookups.h"
#include "textengine/memory.h"
#include "textengine/objects.h"
#include "textengine/rawtext.h"
#include "textengine/runs.h"
#include "textengine/scrap.h"
#include "textengine/scrolling.h"
#include "textengine/selection.h"
#include "textengine/selectors.h"
#include "textengine/ste_types.h"
#include "textengine/tables.h"
#include "textengine/undo.h"
#include "textengine/unicode.h"
#include "textengine/words.h"
