// GTK drags.
#include "platform/drag/drag_internal.h"

namespace qb::drag {

bool GtkAvailable() { return false; }
OSErr TrackGtk(DragRef d) { return TrackHeadless(d); }
void AttachWindow(WindowRecord*) {}

} // namespace qb::drag
