// The GTK file chooser dialog on screen now, for the tests that answer or look at it.
#pragma once

#include <gtk/gtk.h>

namespace qb::test {

// The mapped file chooser dialog among the top-level windows, or null.
inline GtkWidget* MappedFileChooser()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* chooser = nullptr;
    for (GList* l = windows; l; l = l->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            chooser = GTK_WIDGET(l->data);
    g_list_free(windows);
    return chooser;
}

} // namespace qb::test
