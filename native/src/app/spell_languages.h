#pragma once

// The spell checker's languages for the user's locale.

#include <string>
#include <vector>

namespace lumora::app {

// From the locale's language names, most preferred first (as GLib lists them, e.g.
// "de_DE.UTF-8", "de_DE", "de", "C"): the dictionary names, without codeset or modifier, each
// once, with "en_US" last. The engine skips a language it has no dictionary for, so "en_US"
// is what checks when none of the locale's languages can.
std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names);

}  // namespace lumora::app
