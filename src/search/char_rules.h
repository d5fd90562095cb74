// The character rules of the system's text for the pattern compiler: Windows upper and
// lower case of code page 1252 and the conversion to the OEM character set.
#pragma once
#include "search/search_pattern.h"

namespace kv {

const CharRules& windows_char_rules();

}  // namespace kv
