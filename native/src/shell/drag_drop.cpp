// Files dragged onto the web view from outside become the page's "drag-drop" events; the
// web view itself never sees them, so a dropped file never replaces the page. Drags that
// start inside the page (text, links) stay the web view's own.
#include "shell/shell_impl.h"

namespace lumora::shell {

struct DragState {
  GdkDragContext* context = nullptr;  // the external file drag in progress, if any
  bool dropping = false;
  bool leave_pending = false;
  std::vector<std::string> paths;
  int x = 0, y = 0;
};

namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool is_external_file_drag(GtkWidget* widget, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context)) return false;
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  const bool offered = gtk_drag_dest_find_target(widget, context, targets) != GDK_NONE;
  gtk_target_list_unref(targets);
  return offered;
}

nlohmann::json payload(const char* type, const DragState& s, bool with_paths) {
  return {{"type", type},
          {"paths", with_paths ? nlohmann::json(s.paths) : nlohmann::json::array()},
          {"position", {{"x", s.x}, {"y", s.y}}}};
}

}  // namespace

struct DragThunks {
  static gboolean motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, ShellImpl* self) {
    DragState& s = *self->drag_;
    if (s.context != context) {
      if (!is_external_file_drag(widget, context)) return FALSE;
      s = DragState{context, false, false, {}, x, y};
      gtk_drag_get_data(widget, context, uri_list(), time);  // "enter" once the paths arrive
    } else {
      s.leave_pending = false;
      const bool moved = s.x != x || s.y != y;
      s.x = x;
      s.y = y;
      if (moved) self->emit_to_page("drag-drop", payload("over", s, true));
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  }

  static void received(GtkWidget* widget, GdkDragContext* context, int x, int y, GtkSelectionData* data, guint,
                       guint time, ShellImpl* self) {
    DragState& s = *self->drag_;
    if (s.context != context) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    s.paths.clear();
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
      for (gchar** uri = uris; *uri; ++uri) {
        if (g_char_ptr path{g_filename_from_uri(*uri, nullptr, nullptr)}) s.paths.emplace_back(path.get());
      }
      g_strfreev(uris);
    }
    if (s.dropping) {
      s.x = x;
      s.y = y;
      self->emit_to_page("drag-drop", payload("drop", s, true));
      gtk_drag_finish(context, !s.paths.empty(), FALSE, time);
      s = DragState{};
    } else {
      self->emit_to_page("drag-drop", payload("enter", s, true));
    }
  }

  static void leave(GtkWidget* widget, GdkDragContext* context, guint, ShellImpl* self) {
    DragState& s = *self->drag_;
    if (s.context != context) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave just before every drop; only a leave with no drop after it counts.
    s.leave_pending = true;
    g_idle_add(
        +[](gpointer p) -> gboolean {
          auto* shell = static_cast<ShellImpl*>(p);
          DragState& state = *shell->drag_;
          if (state.leave_pending && !state.dropping) {
            shell->emit_to_page("drag-drop", payload("leave", state, false));
            state = DragState{};
          }
          return G_SOURCE_REMOVE;
        },
        self);
  }

  static gboolean drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, ShellImpl* self) {
    DragState& s = *self->drag_;
    if (s.context != context) return FALSE;
    s.dropping = true;
    s.leave_pending = false;
    s.x = x;
    s.y = y;
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
  }
};

void ShellImpl::install_drag_and_drop() {
  drag_ = new DragState();
  GtkWidget* view = GTK_WIDGET(view_);
  g_signal_connect(view, "drag-motion", G_CALLBACK(DragThunks::motion), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(DragThunks::received), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(DragThunks::leave), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(DragThunks::drop), this);
}

}  // namespace lumora::shell
