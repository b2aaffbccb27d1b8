#include "app/spell_languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora::app {
namespace {

struct Case {
  std::vector<std::string> locale;
  std::vector<std::string> languages;
};

TEST(SpellLanguages, FollowTheLocaleWithEnglishLast) {
  const Case cases[] = {
      {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de", "en_US"}},
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US", "en"}},
      {{"en_GB", "en", "C"}, {"en_GB", "en", "en_US"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}, {"sr_RS", "sr", "en_US"}},
      {{"fr_FR", "pt_BR", "C"}, {"fr_FR", "pt_BR", "en_US"}},
      // No language of its own: the C locale, or nothing at all.
      {{"C"}, {"en_US"}},
      {{"POSIX", "C.UTF-8"}, {"en_US"}},
      {{}, {"en_US"}},
  };
  for (const Case& c : cases) EXPECT_EQ(spell_languages(c.locale), c.languages) << c.locale.size();
}

}  // namespace
}  // namespace lumora::app
