// The view dialog (text or dump and their options) and the analysis dialog (tab width).
#pragma once
#include <cstdint>
#include <string>

namespace kv {

// The standard tab width the dialogs start with (the shell registers the option).
void set_view_tab_default(int (*fn)());
int view_tab_default();

// 1 when a view was chosen (options and tab width filled in), 0 for "Annuler", or the
// failure of the dialog.
int show_dialog(const std::string& header, uint16_t& options, int& tab_width);
int analysis_dialog(const std::string& header, int& tab_width);

// Message n with one %s, %d or %u filled in (ANSI).
std::string msg_fmt_s(int n, const std::string& arg);
std::string msg_fmt_d(int n, long long arg);

}  // namespace kv
