#include "app/spell_languages.h"

#include <algorithm>

namespace lumora::app {

std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  auto add = [&](const std::string& name) {
    if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.push_back(name);
  };
  for (const std::string& name : locale_names) {
    const std::string language = name.substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    add(language);
  }
  add("en_US");
  return languages;
}

}  // namespace lumora::app
