// The shell's and its plugins' commands that the page may call (after the permission check).
#include <algorithm>
#include <filesystem>

#include "core/dialog_text.h"
#include "core/json_value_text.h"
#include "permissions/permission_table.h"
#include "shell/shell_impl.h"

namespace lumora::shell {
namespace {

using nlohmann::json;

// Window and web-view commands address a window by label; only `main` exists.
bool known_label(ShellImpl& shell, const json& args, Reply& reply) {
  const std::string label = text_field(args, "label");
  if (label == shell.label() && shell.alive()) return true;
  reply.error("window not found");
  return false;
}

std::optional<GdkRGBA> parse_colour(const json& value) {
  auto channel = [](const json& v) -> std::optional<double> {
    if (!v.is_number_integer() && !v.is_number_unsigned()) return std::nullopt;
    const auto n = v.get<std::int64_t>();
    if (n < 0 || n > 255) return std::nullopt;
    return n / 255.0;
  };
  if (value.is_string()) {
    const std::string s = value.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return std::nullopt;
    if (s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), [](char c) { return g_ascii_isxdigit(c); })) {
      return std::nullopt;
    }
    auto byte = [&](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0; };
    return GdkRGBA{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0};
  }
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    GdkRGBA c{0, 0, 0, 1};
    double* parts[] = {&c.red, &c.green, &c.blue, &c.alpha};
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto v = channel(value[i]);
      if (!v) return std::nullopt;
      *parts[i] = *v;
    }
    return c;
  }
  return std::nullopt;
}

template <class F>
PluginCommand window_query(F query) {
  return [query](ShellImpl& shell, const json& args, Reply reply) {
    if (known_label(shell, args, reply)) reply.value(json(query(shell)).dump());
  };
}

PluginCommand colour_command(bool webview) {
  return [webview](ShellImpl& shell, const json& args, Reply reply) {
    if (!known_label(shell, args, reply)) return;
    const auto colour = args.contains("value") ? parse_colour(args["value"]) : std::nullopt;
    if (!colour) return reply.error("invalid colour: expected \"#rrggbb\" or [r, g, b, a]");
    const bool done = webview ? shell.set_webview_background(*colour) : shell.set_window_background(*colour);
    done ? reply.value("null") : reply.error("could not set the background colour");
  };
}

PluginCommand unsupported(const std::string& key) {
  return [key](ShellImpl&, const json&, Reply reply) { reply.error(key + " is not supported by Lumora's shell"); };
}

// ---- dialogs (the file dialogs live in file_dialogs.cpp) ----

struct PendingMessage {
  Reply reply;
  std::string buttons;
};

void dialog_message(ShellImpl& shell, const json& args, Reply reply) {
  const std::string kind = text_field(args, "kind");
  const std::string buttons = text_field(args, "buttons");
  const GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                              : kind == "error" ? GTK_MESSAGE_ERROR
                                                : GTK_MESSAGE_INFO;
  const GtkButtonsType shown = buttons == "OkCancel" ? GTK_BUTTONS_OK_CANCEL
                               : buttons == "YesNo"  ? GTK_BUTTONS_YES_NO
                                                     : GTK_BUTTONS_OK;
  GtkWidget* dialog = gtk_message_dialog_new(shell.alive() ? shell.gtk_window() : nullptr, GTK_DIALOG_MODAL, type,
                                             shown, "%s", dialog_text(text_field(args, "message")).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_field(args, "title").c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), shown == GTK_BUTTONS_YES_NO ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  auto* pending = new PendingMessage{std::move(reply), buttons};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, PendingMessage* p) {
                     std::unique_ptr<PendingMessage> owned(p);
                     if (p->buttons.empty()) {
                       p->reply.value("null");
                     } else {
                       const bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
                       const char* answer = p->buttons == "YesNo" ? (yes ? "Yes" : "No") : (yes ? "Ok" : "Cancel");
                       p->reply.value(json(answer).dump());
                     }
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  gtk_widget_show(dialog);
}

// ---- opener ----

void open_url(ShellImpl&, const json& args, Reply reply) {
  const std::string url = text_field(args, "url");
  if (auto refusal = permissions::PermissionTable::builtin().check_open_url(url)) return reply.error(*refusal);
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw)) {
    g_error_ptr error(raw);
    return reply.error(error ? error->message : "could not open " + url);
  }
  reply.value("null");
}

void reveal_item_in_dir(ShellImpl&, const json& args, Reply reply) {
  std::vector<std::string> paths;
  if (args.contains("paths") && args["paths"].is_array()) {
    for (const json& p : args["paths"])
      if (p.is_string()) paths.push_back(p.get<std::string>());
  } else if (!text_field(args, "path").empty()) {
    paths.push_back(text_field(args, "path"));
  }
  for (const std::string& p : paths) {
    const std::filesystem::path folder = std::filesystem::path(p).parent_path();
    // Only a folder is handed to the system: the default handler of a file could run it.
    if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return reply.error("not a folder: " + folder.string());
    g_char_ptr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
    GError* raw = nullptr;
    if (!uri || !g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw)) {
      g_error_ptr error(raw);
      return reply.error(error ? error->message : "could not reveal " + p);
    }
  }
  reply.value("null");
}

// ---- events ----

void event_listen(ShellImpl& shell, const json& args, Reply reply) {
  const std::string event = text_field(args, "event");
  if (event.empty() || !args.contains("handler") || !args["handler"].is_number_integer()) {
    return reply.error("invalid args for command listen: expected `event` and `handler`");
  }
  const auto id = args["handler"].get<std::int64_t>();
  shell.add_listener(event, id);
  reply.value(json(id).dump());
}

void event_unlisten(ShellImpl& shell, const json& args, Reply reply) {
  const std::string event = text_field(args, "event");
  if (event.empty() || !args.contains("eventId") || !args["eventId"].is_number_integer()) {
    return reply.error("invalid args for command unlisten: expected `event` and `eventId`");
  }
  shell.remove_listener(event, args["eventId"].get<std::int64_t>());
  reply.value("null");
}

void event_emit(ShellImpl& shell, const json& args, Reply reply) {
  const std::string event = text_field(args, "event");
  if (event.empty()) return reply.error("invalid args for command emit: expected `event`");
  shell.emit_to_page(event, args.is_object() && args.contains("payload") ? args["payload"] : json());
  reply.value("null");
}

// ---- paths ----

std::string path_of(const json& args) { return text_field(args, "path"); }

template <class F>
PluginCommand path_command(F f) {
  return [f](ShellImpl&, const json& args, Reply reply) {
    std::optional<json> answer = f(args);
    answer ? reply.value(answer->dump(-1, ' ', false, json::error_handler_t::replace))
           : reply.error("invalid path arguments");
  };
}

std::optional<json> join_paths(const json& args, bool absolute) {
  if (!args.contains("paths") || !args["paths"].is_array()) return std::nullopt;
  std::filesystem::path joined = absolute ? std::filesystem::current_path() : std::filesystem::path();
  for (const json& p : args["paths"]) {
    if (!p.is_string()) return std::nullopt;
    joined /= p.get<std::string>();
  }
  return json(joined.lexically_normal().string());
}

}  // namespace

const std::map<std::string, PluginCommand, std::less<>>& plugin_commands() {
  static const auto table = [] {
    std::map<std::string, PluginCommand, std::less<>> t;
    // Every granted key has an entry; the ones this shell has no use for refuse clearly.
    for (const auto& allowed : permissions::PermissionTable::builtin().allowed())
      if (allowed.key.starts_with("plugin:")) t[allowed.key] = unsupported(allowed.key);

    t["plugin:window|set_title"] = [](ShellImpl& s, const json& a, Reply r) {
      if (!known_label(s, a, r)) return;
      if (!a.contains("value") || !a["value"].is_string())
        return r.error("invalid args for set_title: expected `value`");
      gtk_window_set_title(s.gtk_window(), a["value"].get<std::string>().c_str());
      r.value("null");
    };
    t["plugin:window|show"] = [](ShellImpl& s, const json& a, Reply r) {
      if (!known_label(s, a, r)) return;
      s.show_window();
      r.value("null");
    };
    t["plugin:window|set_focus"] = [](ShellImpl& s, const json& a, Reply r) {
      if (!known_label(s, a, r)) return;
      s.focus_window();
      r.value("null");
    };
    t["plugin:window|destroy"] = [](ShellImpl& s, const json& a, Reply r) {
      if (!known_label(s, a, r)) return;
      r.value("null");
      // Answer first: destroying the last window ends the process.
      g_idle_add(
          +[](gpointer p) -> gboolean {
            static_cast<ShellImpl*>(p)->destroy_window();
            return G_SOURCE_REMOVE;
          },
          &s);
    };
    t["plugin:window|set_background_color"] = colour_command(false);
    t["plugin:webview|set_webview_background_color"] = colour_command(true);
    t["plugin:window|is_visible"] =
        window_query([](ShellImpl& s) { return gtk_widget_get_visible(GTK_WIDGET(s.gtk_window())) != FALSE; });
    t["plugin:window|is_focused"] =
        window_query([](ShellImpl& s) { return gtk_window_is_active(s.gtk_window()) != FALSE; });
    t["plugin:window|is_maximized"] =
        window_query([](ShellImpl& s) { return gtk_window_is_maximized(s.gtk_window()) != FALSE; });
    t["plugin:window|is_minimized"] = window_query([](ShellImpl& s) {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(s.gtk_window()));
      return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
    t["plugin:window|is_fullscreen"] = window_query([](ShellImpl& s) {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(s.gtk_window()));
      return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
    t["plugin:window|is_resizable"] =
        window_query([](ShellImpl& s) { return gtk_window_get_resizable(s.gtk_window()) != FALSE; });
    t["plugin:window|is_decorated"] =
        window_query([](ShellImpl& s) { return gtk_window_get_decorated(s.gtk_window()) != FALSE; });
    t["plugin:window|is_closable"] =
        window_query([](ShellImpl& s) { return gtk_window_get_deletable(s.gtk_window()) != FALSE; });
    t["plugin:window|is_enabled"] =
        window_query([](ShellImpl& s) { return gtk_widget_get_sensitive(GTK_WIDGET(s.gtk_window())) != FALSE; });
    t["plugin:window|is_maximizable"] =
        window_query([](ShellImpl& s) { return gtk_window_get_resizable(s.gtk_window()) != FALSE; });
    t["plugin:window|is_minimizable"] = window_query([](ShellImpl&) { return true; });
    t["plugin:window|is_always_on_top"] = window_query([](ShellImpl&) { return false; });
    t["plugin:window|title"] = window_query([](ShellImpl& s) {
      const char* title = gtk_window_get_title(s.gtk_window());
      return std::string(title ? title : "");
    });
    t["plugin:window|theme"] =
        window_query([](ShellImpl& s) { return std::string(s.window_theme() == app::Theme::Dark ? "dark" : "light"); });
    t["plugin:window|scale_factor"] =
        window_query([](ShellImpl& s) { return gtk_widget_get_scale_factor(GTK_WIDGET(s.gtk_window())); });
    auto size = [](ShellImpl& s) {
      int w = 0, h = 0, scale = gtk_widget_get_scale_factor(GTK_WIDGET(s.gtk_window()));
      gtk_window_get_size(s.gtk_window(), &w, &h);
      return json{{"width", w * scale}, {"height", h * scale}};
    };
    auto position = [](ShellImpl& s) {
      int x = 0, y = 0, scale = gtk_widget_get_scale_factor(GTK_WIDGET(s.gtk_window()));
      gtk_window_get_position(s.gtk_window(), &x, &y);
      return json{{"x", x * scale}, {"y", y * scale}};
    };
    t["plugin:window|inner_size"] = window_query(size);
    t["plugin:window|outer_size"] = window_query(size);
    t["plugin:window|inner_position"] = window_query(position);
    t["plugin:window|outer_position"] = window_query(position);
    t["plugin:window|internal_toggle_maximize"] = [](ShellImpl& s, const json& a, Reply r) {
      if (!known_label(s, a, r)) return;
      gtk_window_is_maximized(s.gtk_window()) ? gtk_window_unmaximize(s.gtk_window())
                                              : gtk_window_maximize(s.gtk_window());
      r.value("null");
    };
    auto monitor_json = [](GdkMonitor* m) -> json {
      if (!m) return nullptr;
      GdkRectangle area{};
      gdk_monitor_get_geometry(m, &area);
      const int scale = gdk_monitor_get_scale_factor(m);
      const char* model = gdk_monitor_get_model(m);
      return {{"name", model ? json(model) : json(nullptr)},
              {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
              {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
              {"scaleFactor", scale}};
    };
    t["plugin:window|current_monitor"] = window_query([monitor_json](ShellImpl& s) {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(s.gtk_window()));
      return monitor_json(w ? gdk_display_get_monitor_at_window(gdk_window_get_display(w), w) : nullptr);
    });
    t["plugin:window|primary_monitor"] = window_query([monitor_json](ShellImpl&) {
      return monitor_json(gdk_display_get_primary_monitor(gdk_display_get_default()));
    });
    t["plugin:window|available_monitors"] = window_query([monitor_json](ShellImpl&) {
      json all = json::array();
      GdkDisplay* display = gdk_display_get_default();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      return all;
    });
    t["plugin:window|cursor_position"] = window_query([](ShellImpl& s) {
      int x = 0, y = 0;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
        gdk_device_get_position(pointer, nullptr, &x, &y);
      const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(s.gtk_window()));
      return json{{"x", x * scale}, {"y", y * scale}};
    });
    t["plugin:window|get_all_windows"] = [](ShellImpl& s, const json&, Reply r) {
      r.value(s.alive() ? json::array({s.label()}).dump() : "[]");
    };
    t["plugin:webview|get_all_webviews"] = [](ShellImpl& s, const json&, Reply r) {
      r.value(s.alive() ? json::array({{{"label", s.label()}, {"windowLabel", s.label()}}}).dump() : "[]");
    };
    t["plugin:webview|webview_size"] = window_query(size);
    t["plugin:webview|webview_position"] = window_query([](ShellImpl&) { return json{{"x", 0}, {"y", 0}}; });

    t["plugin:dialog|open"] = dialog_open;
    t["plugin:dialog|save"] = dialog_save;
    t["plugin:dialog|message"] = dialog_message;
    t["plugin:opener|open_url"] = open_url;
    t["plugin:opener|reveal_item_in_dir"] = reveal_item_in_dir;
    t["plugin:event|listen"] = event_listen;
    t["plugin:event|unlisten"] = event_unlisten;
    t["plugin:event|emit"] = event_emit;
    t["plugin:event|emit_to"] = event_emit;

    auto fixed = [](json value) { return [value](ShellImpl&, const json&, Reply r) { r.value(value.dump()); }; };
    t["plugin:app|name"] = [](ShellImpl& s, const json&, Reply r) {
      r.value(json(s.context().package.product_name).dump());
    };
    t["plugin:app|identifier"] = [](ShellImpl& s, const json&, Reply r) {
      r.value(json(s.context().identifier).dump());
    };
    t["plugin:app|version"] = [](ShellImpl& s, const json&, Reply r) {
      const auto& v = s.context().package.version;
      r.value(json(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch)).dump());
    };
    t["plugin:app|shell_version"] = fixed("0.1.0");
    t["plugin:app|bundle_type"] = fixed(nullptr);
    t["plugin:app|supports_multiple_windows"] = fixed(false);

    t["plugin:path|basename"] = path_command([](const json& a) -> std::optional<json> {
      std::string name = std::filesystem::path(path_of(a)).filename().string();
      const std::string ext = text_field(a, "ext");
      if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
      return json(name);
    });
    t["plugin:path|dirname"] = path_command([](const json& a) -> std::optional<json> {
      return json(std::filesystem::path(path_of(a)).parent_path().string());
    });
    t["plugin:path|extname"] = path_command([](const json& a) -> std::optional<json> {
      const std::string ext = std::filesystem::path(path_of(a)).extension().string();
      if (ext.empty()) return std::nullopt;
      return json(ext.substr(1));
    });
    t["plugin:path|is_absolute"] = path_command(
        [](const json& a) -> std::optional<json> { return json(std::filesystem::path(path_of(a)).is_absolute()); });
    t["plugin:path|normalize"] = path_command([](const json& a) -> std::optional<json> {
      return json(std::filesystem::path(path_of(a)).lexically_normal().string());
    });
    t["plugin:path|join"] = path_command([](const json& a) { return join_paths(a, false); });
    t["plugin:path|resolve"] = path_command([](const json& a) { return join_paths(a, true); });
    return t;
  }();
  return table;
}

}  // namespace lumora::shell
