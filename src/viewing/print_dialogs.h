// The print dialogs: the text or dump options, the page layout with the printer and its
// fonts, the title; and the listing of fonts they share with the font information.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/printing.h"
#include "viewing/print_engine.h"

namespace kv {

// Sorted as the lists show them: device fonts first, then face (ignoring case), height,
// average width, weight, maximum width.
void sort_fonts(std::vector<ui::PrintFont>& fonts);
// The PRINT2 line of a font; dpi_y: the printer's vertical pixels per inch.
std::string font_list_text(const ui::PrintFont& f, int dpi_y);

// 1 with the options and tab width filled in, 0 for "Annuler".
int print_options_dialog(const std::string& header, uint32_t& options, int& tab_width);
// Layout and printer: 1 with req.options (layout bits added), req.printer and req.font.
// `from_view`: the file-name choice is "Aucun" and disabled; `common`: "Commun" allowed.
int print_layout_dialog(PrintRequest& req, bool from_view, bool common);
// The title: 1 with the text (at most 60 characters), 0 for "Annuler".
int headline_dialog(const std::string& prompt, std::string& title);

}  // namespace kv
