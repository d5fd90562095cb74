// The small dialogs the INI editors share.
#pragma once
#include <string>

namespace kv {

// The value of section/key in the file at `path`, edited in dialog `dialog` (EDITINI3 of the
// guided editors: caption given, "Rubrique"/"Entrée" lines; EDITINI4 of the free editor: also
// the file line). The field is preset with the value in the file, sized to it when it is
// longer than the field, and written only when "Ok" finds it changed. 1 when a value was
// written, 0 otherwise (a refused write shows 2117).
int edit_ini_value(const char* dialog, const std::string& caption, const std::string& path,
                   const std::string& section, const std::string& key, bool broadcast);

// Announces a changed section of WIN.INI to the other programs (nothing to tell on this
// system beyond the transcript of a scripted run).
void announce_win_ini_change(const std::string& section);

}  // namespace kv
