// Spell checking for the page's text fields.

#include <string>
#include <vector>

#include "app/spell_languages.h"
#include "shell/shell_impl.h"

namespace lumora::shell {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> locale;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) locale.emplace_back(*name);
  const std::vector<std::string> languages = app::spell_languages(locale);
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, list.data());
}

}  // namespace lumora::shell
