// The desktop's light or dark preference, with the web engine kept in step with it.
#include <cstdlib>
#include <cstring>

#include "shell/shell_impl.h"

namespace lumora::shell {
namespace {

// The settings portal's colour scheme: 1 prefers dark, 2 prefers light, 0 has no say.
std::optional<app::Theme> portal_theme() {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
  GError* raw = nullptr;
  g_object_ptr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  g_error_ptr error(raw);
  if (!bus) return std::nullopt;
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &raw);
  error.reset(raw);
  if (!reply) return std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // Older portals wrap the value once more.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<app::Theme> theme;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(value);
    if (scheme == 1) theme = app::Theme::Dark;
    if (scheme == 2) theme = app::Theme::Light;
  }
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return theme;
}

bool dark_variant(const char* theme_name) {
  if (!theme_name) return false;
  const std::size_t n = std::strlen(theme_name);
  return std::strstr(theme_name, ":dark") || (n > 5 && std::strcmp(theme_name + n - 5, "-dark") == 0);
}

}  // namespace

std::optional<app::Theme> settle_system_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return std::nullopt;
  // The desktop's preference, where a settings portal says one, becomes GTK's dark
  // preference, which is what the web engine answers prefers-color-scheme from.
  if (const auto preference = portal_theme()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", *preference == app::Theme::Dark, nullptr);
  }
  // The theme is then what the engine will see, so the page's colours and the host's agree.
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  g_char_ptr theme_name(name);
  const bool dark = prefer_dark || dark_variant(theme_name.get()) || dark_variant(g_getenv("GTK_THEME"));
  return dark ? app::Theme::Dark : app::Theme::Light;
}

}  // namespace lumora::shell
