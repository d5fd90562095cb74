// The dialogs of search, replace and text zones, and the found dialogs with the context
// rows of a find.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "search/pattern_scan.h"
#include "search/search_pattern.h"

namespace kv {

// SEARCH: 1 Ok (the pattern may be empty: the text was invalid), 0 Annuler, -1 no dialog.
int search_dialog(const std::string& header, SearchPattern& out, bool& manual);
// REPLACE: the same; an invalid pair leaves `out` empty.
int replace_dialog(const std::string& header, ReplacePattern& out);
// TEXTPOS: 1 with the zone size and threshold, 0, -1.
int text_zone_dialog(const std::string& header, int& zone, int& threshold);

// The procedures of the two pattern dialogs, which recompile on every change.
std::unique_ptr<ui::DialogProc> search_dialog_proc(std::string header, SearchPattern& out, bool& manual);
std::unique_ptr<ui::DialogProc> replace_dialog_proc(std::string header, ReplacePattern& out);

// The pattern fields every search dialog shares, compiled with their display: the text 544,
// the options 545 (ignore case) and 547 (OEM), the length and cells 549..551.
void compile_search_fields(ui::DialogHost& h, SearchPattern& out);
// The same of a replace dialog: texts 529 and 530, option 531, display 533..536.
void compile_replace_fields(ui::DialogHost& h, ReplacePattern& out);
// A change after which a pattern dialog compiles again: a text of `fields` edited or an
// option of `boxes` clicked.
bool pattern_field_changed(int id, int notify, std::initializer_list<int> fields, std::initializer_list<int> boxes);

// FOUNDS (search) or FOUNDR (replace): 393 (Oui / Remplacer), 408 (Suivant), 394 (Fichier
// suivant), 0 (Annuler), -1 (no dialog).
int found_dialog(bool replace, const std::string& file_name, uint64_t offset, const MatchContext& c);

}  // namespace kv
