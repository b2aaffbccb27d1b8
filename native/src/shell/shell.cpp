#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "app/painting.h"
#include "channel/channel_key.h"
#include "channel/channel_message.h"
#include "shell/page_scripts.h"
#include "shell/shell_impl.h"

// Last: Xlib's headers define macros (Status, None, ...) that clash with names above.
#include <gdk/gdkx.h>

namespace lumora::shell {

void fatal(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {

// Runs `work` on the main thread and waits for its result; at once when already there.
template <class F>
auto on_main(F work) -> decltype(work()) {
  using R = decltype(work());
  if (g_main_context_is_owner(g_main_context_default())) return work();
  auto task = new std::packaged_task<R()>(std::move(work));
  auto result = task->get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::packaged_task<R()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer p) { delete static_cast<std::packaged_task<R()>*>(p); });
  return result.get();
}

GdkRGBA to_gdk(app::Rgba c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// The setup hook's view of the window; usable from the reveal thread.
class MainWindowHandle final : public app::WindowHandle {
 public:
  explicit MainWindowHandle(ShellImpl* shell) : shell_(shell) {}
  std::optional<app::Theme> theme() override {
    return on_main([this] { return shell_->alive() ? shell_->window_theme() : std::nullopt; });
  }
  bool set_background_color(app::Rgba colour) override {
    return on_main([this, colour] {
      const GdkRGBA c = to_gdk(colour);
      return shell_->set_window_background(c) && shell_->set_webview_background(c);
    });
  }
  bool set_icon(const app::IconImage& icon) override {
    return on_main([this, &icon] { return shell_->set_icon_rgba(icon); });
  }
  std::optional<bool> is_visible() override {
    return on_main([this]() -> std::optional<bool> {
      if (!shell_->alive()) return std::nullopt;
      return gtk_widget_get_visible(GTK_WIDGET(shell_->gtk_window())) != FALSE;
    });
  }
  bool show() override {
    return on_main([this] {
      if (!shell_->alive()) return false;
      shell_->show_window();
      return true;
    });
  }
  bool set_focus() override {
    return on_main([this] {
      if (!shell_->alive()) return false;
      shell_->focus_window();
      return true;
    });
  }

 private:
  ShellImpl* shell_;
};

std::string data_folder(const char* base) {
  g_char_ptr path(g_build_filename(base, "app.ondel.desktop", nullptr));
  return path.get();
}

}  // namespace

struct SignalThunks {
  static gboolean message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          ShellImpl* self) {
    self->handle_message(value, reply);
    return TRUE;
  }
  static void scheme(WebKitURISchemeRequest* request, gpointer self) { static_cast<ShellImpl*>(self)->serve(request); }
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, ShellImpl* self) { self->on_load_changed(event); }
  static gboolean delete_event(GtkWidget*, GdkEvent*, ShellImpl* self) { return self->on_delete_event(); }
  static gboolean mapped(GtkWidget*, GdkEvent*, ShellImpl* self) {
    if (self->observer_) self->observer_("shown", "");
    return FALSE;
  }
  static void titled(GObject* window, GParamSpec*, ShellImpl* self) {
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    if (self->observer_) self->observer_("title", title ? title : "");
  }
  static void destroyed(GtkWidget*, ShellImpl* self) {
    self->window_ = nullptr;
    self->view_ = nullptr;
    gtk_main_quit();
  }
};

// ---- Builder ----

Builder Builder::with_defaults() { return Builder(); }
Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(plugin);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::automation(AutomationHooks hooks) {
  automation_ = std::move(hooks);
  return *this;
}

Result<std::unique_ptr<Application>> Builder::build(app::AppContext context) {
  // The window's class names the identifier, as the desktop entry does.
  g_set_prgname(context.identifier.c_str());
  g_set_application_name(context.package.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display for the window (is DISPLAY set?)");
  return std::unique_ptr<Application>(
      new ShellImpl(std::move(context), plugins_, handler_, setup_, std::move(automation_)));
}

// ---- ShellImpl ----

ShellImpl::ShellImpl(app::AppContext context, std::vector<Plugin> plugins, CommandHandler handler, SetupHook setup,
                     AutomationHooks automation)
    : context_(std::move(context)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      setup_(std::move(setup)),
      automation_(std::move(automation)),
      channel_key_(channel::process_channel_key()) {}

ShellImpl::~ShellImpl() = default;

bool ShellImpl::has_plugin(Plugin p) const {
  for (Plugin q : plugins_)
    if (q == p) return true;
  return false;
}

int ShellImpl::run() {
  create_window();
  if (setup_) setup_(*this);
  if (automation_.attach) automation_.attach(*this, channel_key_);
  gtk_main();
  return 0;
}

void ShellImpl::create_window() {
  const app::MainWindowSettings& settings = context_.windows.front();
  label_ = settings.label;
  theme_ = settle_system_theme();

  // A lasting profile under the user's data folder, so local storage survives restarts.
  const std::string data_dir = data_folder(g_get_user_data_dir());
  const std::string cache_dir = data_folder(g_get_user_cache_dir());
  g_object_ptr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_register_uri_scheme(web_context_.get(), kAppScheme, SignalThunks::scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);

  content_manager_.reset(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(), kChannelName,
                                                                         kChannelWorld);
  g_signal_connect(content_manager_.get(), "script-message-with-reply-received::lumora",
                   G_CALLBACK(SignalThunks::message), this);
  // Only the app origin's top frame gets the scripts; each script checks again itself.
  const std::string app_pattern = std::string(kAppOrigin) + "/*";
  const gchar* allow[] = {app_pattern.c_str(), nullptr};
  WebKitUserScript* channel =
      webkit_user_script_new_for_world(channel_script(channel_key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kChannelWorld, allow, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), channel);
  webkit_user_script_unref(channel);
  WebKitUserScript* bridge = webkit_user_script_new(page_scripts().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), bridge);
  webkit_user_script_unref(bridge);

  WebKitSettings* web_settings = webkit_settings_new();
  webkit_settings_set_enable_html5_local_storage(web_settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  if (!app::paints_on_gpu("/dev", g_getenv("LIBGL_ALWAYS_SOFTWARE")))
    webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager",
                                       content_manager_.get(), "settings", web_settings, nullptr));
  g_object_unref(web_settings);
  g_signal_connect(view_, "load-changed", G_CALLBACK(SignalThunks::load_changed), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(settings.width), static_cast<int>(settings.height));
  GdkGeometry geometry{};
  geometry.min_width = static_cast<int>(settings.min_width);
  geometry.min_height = static_cast<int>(settings.min_height);
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  if (settings.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (context_.default_window_icon) set_icon_rgba(*context_.default_window_icon);
  set_window_background(to_gdk(settings.background_color));
  set_webview_background(to_gdk(settings.background_color));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_realize(window_);
  set_webview_background(to_gdk(settings.background_color));
  g_signal_connect(window_, "delete-event", G_CALLBACK(SignalThunks::delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(SignalThunks::destroyed), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(SignalThunks::mapped), this);
  g_signal_connect(window_, "notify::title", G_CALLBACK(SignalThunks::titled), this);
  if (settings.drag_drop_enabled) install_drag_and_drop();
  caret_blink_ =
      std::make_unique<CaretBlinkFollower>(content_manager_.get(), app_pattern, window, [this](const std::string& js) {
        if (view_ && is_app_uri(committed_uri_.c_str())) eval_script(js);
      });

  const std::string start = std::string(kAppOrigin) + "/" + settings.url;
  webkit_web_view_load_uri(view_, start.c_str());
  // Loading the dictionaries takes the main thread a tenth of a second; done here, it overlaps
  // the start of the engine's processes instead of delaying it. They take the setting on its way.
  enable_spell_checking(web_context_.get());
  if (settings.visible) show_window();
}

void ShellImpl::handle_message(JSCValue* value, WebKitScriptMessageReply* raw_reply) {
  MessageContextScope scope(jsc_value_get_context(value));
  Reply reply(raw_reply, *this);
  if (!jsc_value_is_string(value)) return reply.error(std::string(channel::kMalformedCall));
  g_char_ptr text(jsc_value_to_string(value));
  auto parsed = channel::parse_channel_message(text ? text.get() : "", channel_key_);
  if (!parsed) return reply.error(parsed.error().message);
  channel::ChannelCall& call = parsed.value();

  // The calling page must be the app origin's, now and since its last commit.
  const bool app_page = view_ && is_app_uri(webkit_web_view_get_uri(view_)) && is_app_uri(committed_uri_.c_str());
  if (auto refusal = context_.permissions->check(call.cmd, {label_, app_page})) return reply.error(*refusal);

  // Page input never ends the process: a command that throws is answered with its reason.
  try {
    route(call, std::move(reply));
  } catch (const std::exception&) {
  }
}

void ShellImpl::route(channel::ChannelCall& call, Reply reply) {
  if (call.cmd.starts_with("plugin:")) {
    const auto& table = plugin_commands();
    const auto it = table.find(call.cmd);
    const bool dialog = call.cmd.starts_with("plugin:dialog|"), opener = call.cmd.starts_with("plugin:opener|");
    if (it == table.end() || (dialog && !has_plugin(Plugin::Dialog)) || (opener && !has_plugin(Plugin::Opener))) {
      return reply.error("Command " + call.cmd + " not found");
    }
    // Should it throw, the reply it was handed answers on its way out (see ~Reply).
    it->second(*this, call.args, std::move(reply));
    return;
  }
  if (!handler_) return reply.error("Command " + call.cmd + " not found");
  const commands::CommandCall command{call.cmd, call.bytes_payload ? nullptr : &call.args, this};
  std::optional<commands::CommandAnswer> answer;
  try {
    answer = handler_(command);
  } catch (const std::exception& e) {
    return reply.error(std::string("The command failed: ") + e.what());
  }
  if (!answer) return reply.error("Command " + call.cmd + " not found");
  if (answer->ok) {
    reply.value(answer->payload);
  } else {
    reply.error(answer->payload);
  }
}

void ShellImpl::on_load_changed(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_FINISHED && observer_) {
    const char* uri = webkit_web_view_get_uri(view_);
    observer_("loaded", uri ? uri : "");
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view_);
  committed_uri_ = uri ? uri : "";
  listeners_.clear();
}

void ShellImpl::add_listener(const std::string& event, std::int64_t id) { listeners_[event].insert(id); }
void ShellImpl::remove_listener(const std::string& event, std::int64_t id) {
  if (auto it = listeners_.find(event); it != listeners_.end()) it->second.erase(id);
}

void ShellImpl::emit_to_page(const std::string& event, const nlohmann::json& payload) {
  if (!view_ || !is_app_uri(committed_uri_.c_str())) return;
  const std::string script = "window.__LUMORA_EMIT__ && window.__LUMORA_EMIT__(" + nlohmann::json(event).dump() + ", " +
                             payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
  eval_script(script);
}

bool ShellImpl::set_window_background(const GdkRGBA& colour) {
  if (!window_) return false;
  g_char_ptr rgba(gdk_rgba_to_string(&colour));
  const std::string css = std::string("window, window.background { background-color: ") + rgba.get() + "; }";
  if (!window_css_) {
    window_css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(window_css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  return gtk_css_provider_load_from_data(window_css_, css.c_str(), -1, nullptr) != FALSE;
}

bool ShellImpl::set_webview_background(const GdkRGBA& colour) {
  if (!view_) return false;
  webkit_web_view_set_background_color(view_, &colour);
  // Until the page's first frame has been painted, the server fills the window with this.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  for (GdkWindow* surface :
       {gtk_widget_get_window(GTK_WIDGET(view_)), window_ ? gtk_widget_get_window(window_) : nullptr})
    if (surface) gdk_window_set_background_rgba(surface, &colour);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return true;
}

bool ShellImpl::set_icon_rgba(const app::IconImage& icon) {
  if (!window_ || icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return false;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  g_object_ptr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  g_bytes_unref(bytes);
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf.get());
  return true;
}

std::optional<app::IconImage> ShellImpl::decode_png(std::span<const unsigned char> data) {
  g_object_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  const bool written = gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), nullptr);
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr) || !written) return std::nullopt;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded || gdk_pixbuf_get_bits_per_sample(decoded) != 8) return std::nullopt;
  g_object_ptr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  app::IconImage image;
  image.width = gdk_pixbuf_get_width(rgba.get());
  image.height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  for (int y = 0; y < image.height; ++y)
    image.rgba.insert(image.rgba.end(), pixels + y * stride, pixels + y * stride + image.width * 4);
  return image;
}

void ShellImpl::show_window() {
  if (window_) gtk_widget_show(window_);
}

void ShellImpl::focus_window() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

void ShellImpl::destroy_window() {
  if (window_) gtk_widget_destroy(window_);
}

std::shared_ptr<app::WindowHandle> ShellImpl::find_webview_window(std::string_view label) {
  if (label != label_ || !window_) return nullptr;
  return std::make_shared<MainWindowHandle>(this);
}

void ShellImpl::run_on_main_thread(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void ShellImpl::eval_script(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// ---- the test build's operations ----

void ShellImpl::evaluate(const std::string& body, const std::string& world,
                         std::function<void(bool, std::string)> done) {
  if (!view_) return done(false, "the window is gone");
  auto* callback = new std::function<void(bool, std::string)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), nullptr, world.empty() ? nullptr : world.c_str(), nullptr,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool, std::string)>> cb(
            static_cast<std::function<void(bool, std::string)>*>(data));
        GError* raw = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw);
        g_error_ptr error(raw);
        if (!value) return (*cb)(false, error ? error->message : "script failed");
        g_object_ptr<JSCValue> owned(value);
        g_char_ptr json(jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0));
        (*cb)(true, json ? json.get() : "null");
      },
      callback);
}

void ShellImpl::navigate(const std::string& uri) {
  if (view_) webkit_web_view_load_uri(view_, uri.c_str());
}

void ShellImpl::request_close() {
  if (window_) gtk_window_close(GTK_WINDOW(window_));
}

std::string ShellImpl::window_state_json() {
  nlohmann::json state = {{"alive", window_ != nullptr}};
  if (window_) {
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    const char* title = gtk_window_get_title(GTK_WINDOW(window_));
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    state.update({{"title", title ? title : ""},
                  {"visible", gtk_widget_get_visible(window_) != FALSE},
                  {"active", gtk_window_is_active(GTK_WINDOW(window_)) != FALSE},
                  {"xid", gdk && GDK_IS_X11_WINDOW(gdk) ? static_cast<std::uint64_t>(gdk_x11_window_get_xid(gdk)) : 0},
                  {"x", x},
                  {"y", y},
                  {"width", w},
                  {"height", h},
                  {"uri", uri ? uri : ""}});
  }
  return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lumora::shell
