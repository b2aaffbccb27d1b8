// Test helper: another program's clipboard. `lumora-clipboard-owner KIND TEXT [HTML]` owns
// CLIPBOARD with TEXT offered as a program of that kind offers a copied selection:
//   terminal  only X's own text targets (UTF8_STRING, STRING, TEXT, COMPOUND_TEXT), as xterm or
//             vim do;
//   editor    GTK's text targets, text/plain ones included, as a GTK text editor does;
//   browser   those and HTML as text/html.
// Prints "ready" once it owns the clipboard; ends when another program takes it over.
#include <gtk/gtk.h>

#include <cstring>
#include <string>

static const char* g_text = "";
static const char* g_html = nullptr;

enum Target : guint { kText, kHtml };

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string kind = argc > 2 ? argv[1] : "";
  if ((kind != "terminal" && kind != "editor" && kind != "browser") || (kind == "browser") != (argc == 4)) {
    g_printerr("usage: lumora-clipboard-owner terminal|editor TEXT, or browser TEXT HTML\n");
    return 2;
  }
  g_text = argv[2];
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (kind == "terminal") {
    for (const char* name : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT"}) {
      gtk_target_list_add(list, gdk_atom_intern_static_string(name), 0, kText);
    }
  } else {
    gtk_target_list_add_text_targets(list, kText);
  }
  if (kind == "browser") {
    g_html = argv[3];
    gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
  }
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  const bool owned = gtk_clipboard_set_with_data(
      clipboard, targets, count,
      +[](GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
        if (info == kHtml) {
          gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                                 reinterpret_cast<const guchar*>(g_html), static_cast<gint>(std::strlen(g_html)));
        } else {
          gtk_selection_data_set_text(data, g_text, -1);
        }
      },
      +[](GtkClipboard*, gpointer) { gtk_main_quit(); }, nullptr);
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  if (!owned) {
    g_printerr("lumora-clipboard-owner: could not take the clipboard\n");
    return 1;
  }
  g_print("ready\n");
  gtk_main();
  return 0;
}
