// Counts the criticals GLib logs while it lives: GLib says so when one of its functions is called
// with bad arguments (and goes on), so a test can check that outside data never gets that far.
#pragma once

#include <glib.h>

namespace qb::test {

class GLibCriticals {
public:
    GLibCriticals()
        : id_(g_log_set_handler("GLib",
            GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), &Count, &count_))
    {
    }
    ~GLibCriticals() { g_log_remove_handler("GLib", id_); }
    GLibCriticals(const GLibCriticals&) = delete;
    GLibCriticals& operator=(const GLibCriticals&) = delete;

    int count() const { return count_; }

private:
    static void Count(const gchar*, GLogLevelFlags, const gchar*, gpointer counter)
    {
        ++*static_cast<int*>(counter);
    }

    int count_ = 0;
    guint id_;
};

} // namespace qb::test
