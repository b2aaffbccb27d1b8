// The dialog plugin's file dialogs: open files, open a folder, save.
#include <filesystem>
#include <memory>

#include "core/json_value_text.h"
#include "documents/document_kinds.h"
#include "shell/shell_impl.h"

namespace lumora::shell {
namespace {

using nlohmann::json;

bool bool_option(const json& options, const char* key) {
  const auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

json options_of(const json& args) {
  return args.is_object() && args.contains("options") && args["options"].is_object() ? args["options"]
                                                                                      : json::object();
}

void add_filters(GtkFileChooser* chooser, const json& options) {
  const auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return;
  for (const json& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_field(f, "name").c_str());
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const json& e : f["extensions"]) {
        if (!e.is_string()) continue;
        // GTK matches patterns by case; spell each letter both ways.
        std::string pattern = "*.";
        for (char c : e.get<std::string>()) {
          if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
          } else if (c == '*' && e.get<std::string>() == "*") {
            pattern += '*';
          } else {
            pattern += c;
          }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Where a save dialog with no folder of its own opens, as other GTK programs do: the user's
// documents folder, else the home folder (never the program's working directory).
std::string default_save_folder() {
  std::error_code ec;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents && std::filesystem::is_directory(documents, ec)) return documents;
  return g_get_home_dir();
}

// A line break pasted into a name field would otherwise cut the name at the break, out of
// sight: the field keeps the whole text, breaks at its ends dropped and each one inside shown
// as a blank, so the name saved is the one on screen.
void on_name_insert(GtkEditable* editable, const char* text, int length, int* position, gpointer) {
  const std::string inserted = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
  if (inserted.find_first_of("\r\n") == std::string::npos) return;
  const auto first = inserted.find_first_not_of("\r\n");
  std::string cleaned;
  if (first != std::string::npos) {
    const auto last = inserted.find_last_not_of("\r\n");
    bool in_break = false;
    for (std::size_t i = first; i <= last; ++i) {
      const char c = inserted[i];
      if (c == '\r' || c == '\n') {
        if (!in_break) cleaned += ' ';
        in_break = true;
      } else {
        cleaned += c;
        in_break = false;
      }
    }
  }
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(on_name_insert), nullptr);
  gtk_editable_insert_text(editable, cleaned.c_str(), static_cast<int>(cleaned.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(on_name_insert), nullptr);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

void watch_name_fields(GtkWidget* widget) {
  if (GTK_IS_ENTRY(widget)) {
    g_object_set(widget, "truncate-multiline", FALSE, nullptr);
    g_signal_connect(widget, "insert-text", G_CALLBACK(on_name_insert), nullptr);
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer) { watch_name_fields(child); }, nullptr);
  }
}

struct PendingChooser {
  Reply reply;
  bool multiple;
  bool save;
  GtkLabel* refusal;
};

void on_response(GtkDialog* dialog, int response, PendingChooser* p) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  json paths = json::array();
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  // A name the program cannot save under is refused while it can still be changed: the
  // dialog stays open with the name and says why.
  if (p->save && !paths.empty() && !documents::is_text_document_path(paths[0].get<std::string>())) {
    gtk_label_set_text(p->refusal, documents::kNotADocument);
    gtk_widget_show(GTK_WIDGET(p->refusal));
    return;
  }
  std::unique_ptr<PendingChooser> owned(p);
  if (paths.empty()) {
    p->reply.value("null");
  } else {
    p->reply.value((p->multiple ? paths : paths[0]).dump(-1, ' ', false, json::error_handler_t::replace));
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void run_chooser(ShellImpl& shell, GtkFileChooserAction action, const json& options, Reply reply) {
  const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const bool multiple = bool_option(options, "multiple") && !save;
  const std::string title = text_field(options, "title");
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), shell.alive() ? shell.gtk_window() : nullptr, action, "_Cancel",
                                  GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  GtkWidget* refusal = nullptr;
  if (save) {
    refusal = gtk_label_new("");
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(refusal), TRUE);
    gtk_widget_set_no_show_all(refusal, TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(refusal), GTK_STYLE_CLASS_ERROR);
    gtk_file_chooser_set_extra_widget(chooser, refusal);
    watch_name_fields(dialog);
  }
  add_filters(chooser, options);
  bool folder_set = false;
  const std::string default_path = text_field(options, "defaultPath");
  if (!default_path.empty()) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(default_path);
    if (fs::is_directory(p, ec)) {
      folder_set = gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    } else if (save) {
      if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
        folder_set = gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else if (fs::exists(p, ec)) {
      folder_set = gtk_file_chooser_set_filename(chooser, default_path.c_str());
    }
  }
  if (save && !folder_set) gtk_file_chooser_set_current_folder(chooser, default_save_folder().c_str());
  auto* pending = new PendingChooser{std::move(reply), multiple, save, refusal ? GTK_LABEL(refusal) : nullptr};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show(dialog);
}

}  // namespace

void dialog_open(ShellImpl& shell, const json& args, Reply reply) {
  const json options = options_of(args);
  run_chooser(shell, bool_option(options, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN,
              options, std::move(reply));
}

void dialog_save(ShellImpl& shell, const json& args, Reply reply) {
  run_chooser(shell, GTK_FILE_CHOOSER_ACTION_SAVE, options_of(args), std::move(reply));
}

}  // namespace lumora::shell
