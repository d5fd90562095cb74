// The table of commands. How to add a command: write its handler (void handler(int id)) in
// the folder that serves it and add one row below, in number order. The menus and the
// accelerators (resources/menus/) send the number; the dispatcher, the toolbox, the help
// line, the pane update and the grey items all read this row. A row without a handler is a
// command not built yet: grey everywhere, and it does nothing.
//
// Columns: number, name, main view or work window, the Target pane takes the Source listing
// afterwards (when both show one directory), toolbox slot (-1: none), face text, help line
// message, handler (nullptr: not built yet).
#include "shell/command_table.h"

#include <algorithm>
#include <cstring>

#include "disk/binary_editor.h"
#include "disk/disk_copy.h"
#include "disk/disk_search.h"
#include "disk/disk_tools.h"
#include "disk/floppy_commands.h"
#include "disk/hex_window.h"
#include "disk/sector_editor.h"
#include "fileops/copy_commands.h"
#include "fileops/fileops_commands.h"
#include "packer/pack_command.h"
#include "programs/ini_editor.h"
#include "programs/program_menu.h"
#include "recovery/recovery_commands.h"
#include "search/checksum_command.h"
#include "search/group_editor.h"
#include "search/locate_commands.h"
#include "search/search_commands.h"
#include "shell/dispatcher_shell.h"
#include "shell/main_view_commands.h"
#include "programs/programs_commands.h"
#include "shell/user_level.h"
#include "viewing/font_info.h"
#include "viewing/print_command.h"
#include "viewing/text_editor.h"
#include "viewing/viewing_commands.h"

namespace kv {
namespace {

const CommandRow kCommands[] = {
    {9001, "about", kMain, false, -1, nullptr, 9001, about_command},  // A propos de KV...
    {9002, "select_files", kMain, false, 7, "Fic", 9002, cmd_selection},  // Fichiers
    {9003, "select_all", kMain, false, 6, "Tout", 9003, cmd_selection},  // Tout
    {9004, "select_dirs", kMain, false, -1, nullptr, 9004, cmd_selection},  // Répertoires
    {9005, "hex_font_ansi", kWork, false, -1, nullptr, 0, hex_command},  // ANSI (Windows)
    {9006, "hex_quit", kWork, false, -1, nullptr, 0, hex_command},  // Quitter
    {9007, "hex_info", kWork, false, -1, nullptr, 0, hex_command},  // Informations
    {9008, "hex_ascii_hex", kWork, false, -1, nullptr, 0, hex_command},  // ASCII / HEX
    {9009, "hex_font_oem", kWork, false, -1, nullptr, 0, hex_command},  // OEM (System)
    {9010, "hex_words", kWork, false, -1, nullptr, 0, hex_command},  // Mot (16 Bits)
    {9011, "hex_longs", kWork, false, -1, nullptr, 0, hex_command},  // Long (32 Bits)
    {9012, "hex_bytes", kWork, false, -1, nullptr, 0, hex_command},  // Octet (8 Bits)
    {9013, "hex_save", kWork, false, -1, nullptr, 0, hex_command},  // Enregistrer
    {9014, "hex_load", kWork, false, -1, nullptr, 0, hex_command},  // Charger...
    {9015, "hex_next_sector", kWork, false, -1, nullptr, 0, hex_command},  // key Ctrl+PageDown
    {9016, "hex_previous_sector", kWork, false, -1, nullptr, 0, hex_command},  // key Ctrl+PageUp
    {9017, "hex_save_as", kWork, false, -1, nullptr, 0, hex_command},  // Enregistrer...
    {9018, "hex_undo_char", kWork, false, -1, nullptr, 0, hex_command},  // Annuler l'édition du caractère
    {9019, "hex_undo_file", kWork, false, -1, nullptr, 0, hex_command},  // Annuler l'édition du fichier
    {9020, "hex_undo_sector", kWork, false, -1, nullptr, 0, hex_command},  // Annuler l'édition du secteur
    {9021, "dir_info", kMain, false, 32, "Info", 9021, dirinfo_command},  // Informations
    {9022, "sort_switch", kMain, false, 10, "Ext", 9022, cmd_pane_paths},  // toolbox only
    {9023, "char_table", kMain, false, -1, nullptr, 9023, character_table_command},  // Table ASCII/ANSI
    {9024, "char_table_32", kMain, false, -1, nullptr, 9024, character_table_command},  // Table ASCII/ANSI > 32
    {9025, "checksums", kMain, false, -1, nullptr, 9025, checksum_command},  // Checksum...
    {9026, "close_panes", kMain, false, -1, nullptr, 9026, cmd_pane_paths},  // Fermer
    {9027, "work_cancel", kWork, false, -1, nullptr, 0, work_command},  // Annuler
    {9028, "view_font_fixed", kWork, false, -1, nullptr, 0, work_command},  // ANSI Non Proportionnel
    {9029, "view_font_prop", kWork, false, -1, nullptr, 0, work_command},  // ANSI Proportionnel
    {9030, "view_copy", kWork, false, -1, nullptr, 0, work_command},  // Copier...
    {9031, "view_delete", kWork, false, -1, nullptr, 0, work_command},  // Supprimer...
    {9032, "edit_font_ansi", kWork, false, -1, nullptr, 0, editor_command},  // ANSI (Windows)
    {9033, "edit_copy", kWork, false, -1, nullptr, 0, editor_command},  // Copier
    {9034, "edit_cut", kWork, false, -1, nullptr, 0, editor_command},  // Couper
    {9035, "edit_quit", kWork, false, -1, nullptr, 0, editor_command},  // Quitter
    {9036, "edit_find", kWork, false, -1, nullptr, 0, editor_command},  // Rechercher...
    {9037, "edit_find_next", kWork, false, -1, nullptr, 0, editor_command},  // Poursuivre la recherche
    {9038, "edit_ignore_case", kWork, false, -1, nullptr, 0, editor_command},  // Maj. = Min.
    {9039, "edit_select_all", kWork, false, -1, nullptr, 0, editor_command},  // Tout sélectionner
    {9040, "edit_select_none", kWork, false, -1, nullptr, 0, editor_command},  // Annuler sélection
    {9041, "edit_font_oem", kWork, false, -1, nullptr, 0, editor_command},  // OEM (System)
    {9042, "edit_paste", kWork, false, -1, nullptr, 0, editor_command},  // Coller
    {9043, "edit_save", kWork, false, -1, nullptr, 0, editor_command},  // Enregistrer
    {9044, "edit_save_as", kWork, false, -1, nullptr, 0, editor_command},  // Enregistrer sous...
    {9045, "edit_undo", kWork, false, -1, nullptr, 0, editor_command},  // Annuler
    {9046, "view_next_file", kWork, false, -1, nullptr, 0, work_command},  // Fichier suivant
    {9047, "view_font_oem", kWork, false, -1, nullptr, 0, work_command},  // OEM (System)
    {9048, "view_print", kWork, false, -1, nullptr, 0, work_command},  // Imprimer...
    {9049, "view_save_as", kWork, false, -1, nullptr, 0, work_command},  // Enregistrer sous...
    {9050, "view_select_all", kWork, false, -1, nullptr, 0, work_command},  // Tout
    {9051, "view_select_first", kWork, false, -1, nullptr, 0, work_command},  // Première ligne
    {9052, "view_select_none", kWork, false, -1, nullptr, 0, work_command},  // Rien
    {9053, "confirm_options", kMain, false, -1, nullptr, 9053, shell_options_dialog},  // Confirmation...
    {9054, "to_target", kMain, false, 5, "C>", 9054, cmd_pane_paths},  // Vers cible
    {9055, "to_source", kMain, false, 3, "<S", 9055, cmd_pane_paths},  // Vers source
    {9056, "partial_recovery", kMain, true, -1, nullptr, 9056, partial_recovery_command},  // Partielle...
    {9058, "floppy_verify", kMain, true, 39, "DVér", 9058, surface_test_command},  // Vérifier
    {9059, "purge", kMain, false, -1, nullptr, 9059, purge_command},  // Purger
    {9060, "floppy_compare", kMain, true, -1, nullptr, 9060, disk_compare_command},  // Comparer
    {9061, "floppy_copy", kMain, true, 36, "DCop", 9061, disk_copy_command},  // Copier
    {9062, "floppy_erase", kMain, true, 38, "DEff", 9062, erase_command},  // Effacer
    {9063, "sector_editor", kMain, false, 41, "Sect", 9063, sector_editor_command},  // Editer un secteur
    {9064, "cluster_map", kMain, true, -1, nullptr, 9064, cluster_map_command},  // Topographie
    {9065, "floppy_search_zones", kMain, true, -1, nullptr, 9065, disk_text_zone_command},  // Chercher zone texte
    {9066, "floppy_format", kMain, true, 37, "Form", 9066, format_command},  // Formater
    {9067, "disk_info", kMain, false, -1, nullptr, 9067, disk_info_command},  // Informations disque
    {9068, "disk_options", kMain, false, -1, nullptr, 9068, shell_options_dialog},  // Fonctions disquettes...
    {9069, "floppy_to_image", kMain, true, 51, "Arch", 9069, disk_to_image_command},  // Archiver
    {9070, "floppy_image_compare", kMain, true, 53, "CArc", 9070, image_compare_command},  // Comparer l'archivage
    {9071, "volume_label", kMain, true, 40, "Lab", 9071, label_command},  // Renommer
    {9072, "bad_clusters", kMain, false, -1, nullptr, 9072, bad_cluster_command},  // Clusters défectueux
    {9073, "floppy_replace", kMain, true, -1, nullptr, 9073, disk_replace_command},  // Remplacer texte
    {9074, "floppy_search", kMain, true, -1, nullptr, 9074, disk_search_command},  // Chercher texte
    {9075, "system_floppy", kMain, false, -1, nullptr, 9075, system_disk_command},  // Disquette système
    {9076, "image_to_floppy", kMain, true, 52, "Dés", 9076, image_to_disk_command},  // Désarchiver
    {9077, "view_options", kMain, false, -1, nullptr, 9077, shell_options_dialog},  // Affichage des sélections...
    {9078, "dos_environment", kMain, false, -1, nullptr, 9078, dos_environment_command},  // Environnement DOS...
    {9079, "attributes", kMain, true, 19, "Attr", 9079, attributes_command},  // Attributs
    {9080, "verify", kMain, true, -1, nullptr, 9080, verify_command},  // Vérifier
    {9081, "compare", kMain, true, -1, nullptr, 9081, compare_command},  // Comparer
    {9082, "copy", kMain, true, 15, "Cop", 9082, copy_command},  // Copier
    {9083, "date", kMain, true, 20, "Date", 9083, date_command},  // Date
    {9084, "delete", kMain, true, 16, "Eff", 9084, delete_command},  // Effacer
    {9085, "move", kMain, true, 17, "Dép", 9085, move_command},  // Déplacer
    {9086, "rename", kMain, true, 18, "Ren", 9086, rename_command},  // Renommer
    {9087, "pack", kMain, true, 48, "Cpk", 9087, packer::pack_menu_command},  // Compacter
    {9088, "list_archive", kMain, true, 50, "KVC", 9088, packer::list_menu_command},  // Informations
    {9089, "unpack", kMain, true, 49, "Dpk", 9089, packer::unpack_menu_command},  // Décompacter
    {9090, "toggle_entry", kMain, false, -1, nullptr, 0, cmd_keys},  // key Space
    {9091, "locate_duplicates", kMain, false, -1, nullptr, 9091, find_duplicates},  // Localiser les doublons
    {9092, "swap_panes", kMain, false, 4, "<>", 9092, cmd_pane_paths},  // Permuter
    {9093, "quit", kMain, false, 0, "Fin", 9093, shell_quit},  // Quitter
    {9094, "standard_lock", kMain, false, -1, nullptr, 9094, shell_lock},  // Verrouillage standard...
    {9095, "binary_edit", kMain, true, 25, "Bin", 9095, binary_edit_command},  // Editer en binaire
    {9096, "edit", kMain, true, 24, "Edit", 9096, edit_file_command},  // Editer
    {9098, "new_file", kMain, true, 26, "Nouv", 9098, new_text_command},  // Nouveau fichier
    {9099, "print", kMain, true, 22, "Imp", 9099, print_menu_command},  // Imprimer
    {9100, "replace_text", kMain, true, -1, nullptr, 9100, replace_menu_command},  // Remplacer texte
    {9101, "search_text", kMain, true, -1, nullptr, 9101, search_menu_command},  // Chercher texte
    {9102, "view", kMain, true, 21, "Aff", 9102, view_menu_command},  // Afficher
    {9103, "search_zones", kMain, true, -1, nullptr, 9103, text_zone_menu_command},  // Chercher zone texte
    {9104, "analyse", kMain, true, 23, "Ana", 9104, analyse_menu_command},  // Analyser
    {9105, "font_info", kMain, false, -1, nullptr, 9105, font_info_command},  // Police...
    {9106, "display_filter", kMain, true, 9, "Filt", 9106, cmd_display},  // Afficher
    {9107, "help_on_help", kMain, false, -1, nullptr, 9107, help_command},  // Utiliser l'aide
    {9108, "help_commands", kMain, false, -1, nullptr, 9108, help_command},  // Commandes
    {9109, "help_index", kMain, false, 33, "?", 9109, help_command},  // Index
    {9110, "help_keyboard", kMain, false, -1, nullptr, 9110, help_command},  // Clavier
    {9111, "help_mouse", kMain, false, -1, nullptr, 9111, help_command},  // Boutons de souris
    {9112, "ini_manager", kMain, false, -1, nullptr, 9112, edit_any_ini},  // Gestionnaire INI...
    {9113, "level_intermediate", kMain, false, -1, nullptr, 9113, cmd_user_level},  // Intermédiaire
    {9114, "groups", kMain, false, -1, nullptr, 9114, edit_groups},  // Grouper
    {9115, "reload_options", kMain, false, -1, nullptr, 9115, shell_reload_options},  // Charger les anciennes options...
    {9116, "locate_filter", kMain, true, 30, "Loc", 9116, locate_by_filter},  // Localiser par filtre
    {9117, "new_dir", kMain, true, 31, "Rép", 9117, new_directory_command},  // Créer un répertoire
    {9118, "level_beginner", kMain, false, -1, nullptr, 9118, cmd_user_level},  // Débutant
    {9119, "mouse_buttons", kMain, false, -1, nullptr, 9119, shell_options_dialog},  // Boutons de souris...
    {9122, "toggle_toolbox_help", kMain, false, -1, nullptr, 9122, shell_toggle_option},  // Aide de la boîte à outils
    {9123, "toggle_toolbox", kMain, false, -1, nullptr, 9123, shell_toggle_option},  // Boîte à outils
    {9124, "toggle_minimise", kMain, false, -1, nullptr, 9124, shell_toggle_option},  // Réduire en cours d'utilisation
    {9125, "toggle_sort_ext", kMain, false, -1, nullptr, 9125, shell_toggle_option},  // Tri selon l'extension
    {9126, "toggle_clock", kMain, false, -1, nullptr, 9126, shell_toggle_option},  // Date et heure
    {9127, "toggle_recovery", kMain, false, -1, nullptr, 9127, shell_toggle_option},  // Récupération KV
    {9128, "toggle_reduced_window", kMain, false, -1, nullptr, 9128, shell_toggle_option},  // Fenêtre réduite
    {9131, "standard_password", kMain, false, -1, nullptr, 9131, shell_options_dialog},  // Mot de passe standard...
    {9132, "select_pattern", kMain, true, 11, "Sél", 9132, cmd_selection},  // Dialogue...
    {9133, "catalogue", kMain, true, 45, "Cat", 9133, show_catalogue},  // Catalogue
    {9134, "dir_tree", kMain, true, 46, "Arb", 9134, show_directory_tree},  // Arbre des répertoires
    {9135, "file_tree", kMain, true, 47, "ArbF", 9135, show_file_tree},  // Arbre des fichiers
    {9136, "printer_setup", kMain, false, -1, nullptr, 9136, printer_setup_command},  // Configurer l'imprimante...
    {9137, "level_expert", kMain, false, -1, nullptr, 9137, cmd_user_level},  // Expert
    {9138, "source_disk_changed", kMain, true, -1, nullptr, 9138, cmd_pane_paths},  // Changement de disque
    {9139, "source_drive", kMain, true, -1, nullptr, 9139, cmd_pane_paths},  // Lecteur...
    {9140, "source_parent", kMain, true, -1, nullptr, 9140, cmd_pane_paths},  // Répertoire parent
    {9141, "source_reread", kMain, true, -1, nullptr, 9141, cmd_pane_paths},  // Actualiser
    {9142, "source_root", kMain, true, -1, nullptr, 9142, cmd_pane_paths},  // Répertoire principal
    {9143, "source_tree", kMain, true, -1, nullptr, 9143, cmd_pane_paths},  // Arborescence...
    {9146, "reset_options", kMain, false, -1, nullptr, 9146, shell_reset_options},  // Initialiser les options...
    {9149, "program_1", kMain, false, -1, nullptr, 9149, run_program_entry},  // program menu entry
    {9150, "program_2", kMain, false, -1, nullptr, 9150, run_program_entry},  // program menu entry
    {9151, "program_3", kMain, false, -1, nullptr, 9151, run_program_entry},  // program menu entry
    {9152, "program_4", kMain, false, -1, nullptr, 9152, run_program_entry},  // program menu entry
    {9153, "program_5", kMain, false, -1, nullptr, 9153, run_program_entry},  // program menu entry
    {9154, "program_6", kMain, false, -1, nullptr, 9154, run_program_entry},  // program menu entry
    {9155, "program_7", kMain, false, -1, nullptr, 9155, run_program_entry},  // program menu entry
    {9156, "program_8", kMain, false, -1, nullptr, 9156, run_program_entry},  // program menu entry
    {9157, "program_9", kMain, false, -1, nullptr, 9157, run_program_entry},  // program menu entry
    {9158, "program_10", kMain, false, -1, nullptr, 9158, run_program_entry},  // program menu entry
    {9159, "run_calculator", kMain, false, -1, nullptr, 9159, launch_accessory},  // Calculatrice
    {9160, "run_clipboard", kMain, false, -1, nullptr, 9160, launch_accessory},  // Presse-papiers
    {9161, "run_command", kMain, false, 35, "Exé", 9161, exec_command_line},  // Exécuter...
    {9162, "run_control_panel", kMain, false, -1, nullptr, 9162, launch_accessory},  // Panneau de configuration
    {9163, "run_dos", kMain, false, 34, "DOS", 9163, launch_accessory},  // MS-DOS
    {9164, "run_pif_editor", kMain, false, -1, nullptr, 9164, launch_accessory},  // Editeur PIF
    {9165, "run_paintbrush", kMain, false, -1, nullptr, 9165, launch_accessory},  // Paintbrush
    {9166, "launch", kMain, false, -1, nullptr, 9166, launch_selected_file},  // Lancer...
    {9167, "keyboard_lock", kMain, false, -1, nullptr, 9167, shell_lock},  // Verrouillage...
    {9170, "locate_group", kMain, false, -1, nullptr, 9170, locate_by_group},  // Localiser par groupe
    {9171, "window_size1", kMain, false, 1, "1", 9171, cmd_window_size},  // Taille de fenêtre 1
    {9172, "window_size2", kMain, false, 2, "2", 9172, cmd_window_size},  // Taille de fenêtre 2
    {9173, "start_path", kMain, false, -1, nullptr, 9173, shell_options_dialog},  // Répertoire de départ...
    {9174, "enter_dir", kMain, false, -1, nullptr, 0, cmd_keys},  // key Enter
    {9175, "system_info", kMain, false, -1, nullptr, 9175, system_info_command},  // Système...
    {9176, "edit_system_ini", kMain, false, -1, nullptr, 9176, edit_system_ini},  // SYSTEM.INI...
    {9177, "tab_width", kMain, false, -1, nullptr, 9177, shell_options_dialog},  // Tabulation...
    {9179, "undelete_journal", kMain, true, -1, nullptr, 9179, journal_undelete_command},  // Kestrelvane...
    {9180, "undelete_dos", kMain, true, -1, nullptr, 9180, entry_undelete_command},  // DOS...
    {9181, "select_none", kMain, true, 8, "Aucun", 9181, cmd_selection},  // Annuler
    {9182, "edit_program_menu", kMain, false, -1, nullptr, 9182, edit_program_menu},  // Modifier le menu...
    {9183, "edit_win_ini", kMain, false, -1, nullptr, 9183, edit_win_ini},  // WIN.INI...
    {9184, "target_disk_changed", kMain, false, -1, nullptr, 9184, cmd_pane_paths},  // Changement de disque
    {9185, "target_drive", kMain, false, -1, nullptr, 9185, cmd_pane_paths},  // Lecteur...
    {9186, "target_parent", kMain, false, -1, nullptr, 9186, cmd_pane_paths},  // Répertoire parent
    {9187, "target_reread", kMain, false, -1, nullptr, 9187, cmd_pane_paths},  // Actualiser
    {9188, "target_root", kMain, false, -1, nullptr, 9188, cmd_pane_paths},  // Répertoire principal
    {9189, "target_tree", kMain, false, -1, nullptr, 9189, cmd_pane_paths},  // Arborescence...
    {9190, "associations", kMain, false, -1, nullptr, 9190, edit_associations},  // Associer...
    {9192, "work_bottom", kWork, false, -1, nullptr, 0, work_command},  // key Ctrl+PageDown
    {9193, "work_top", kWork, false, -1, nullptr, 0, work_command},  // key Ctrl+PageUp
    {9194, "work_line_down", kWork, false, -1, nullptr, 0, work_command},  // key Down
    {9195, "work_left", kWork, false, -1, nullptr, 0, work_command},  // key Left
    {9196, "work_right", kWork, false, -1, nullptr, 0, work_command},  // key Right
    {9197, "work_line_up", kWork, false, -1, nullptr, 0, work_command},  // key Up
    {9198, "work_end", kWork, false, -1, nullptr, 0, work_command},  // key End
    {9199, "work_home", kWork, false, -1, nullptr, 0, work_command},  // key Home
    {9200, "work_page_down", kWork, false, -1, nullptr, 0, work_command},  // key PageDown
    {9201, "work_page_up", kWork, false, -1, nullptr, 0, work_command},  // key PageUp
    {9202, "cursor_down", kMain, false, -1, nullptr, 0, cmd_cursor},  // key Down
    {9203, "cursor_up", kMain, false, -1, nullptr, 0, cmd_cursor},  // key Up
    {9204, "cursor_last", kMain, false, -1, nullptr, 0, cmd_cursor},  // key End
    {9205, "cursor_first", kMain, false, -1, nullptr, 0, cmd_cursor},  // key Home
    {9206, "cursor_page_down", kMain, false, -1, nullptr, 0, cmd_cursor},  // key PageDown
    {9207, "cursor_page_up", kMain, false, -1, nullptr, 0, cmd_cursor},  // key PageUp
    {9208, "other_pane", kMain, false, -1, nullptr, 0, cmd_keys},  // key Tab
    // Beyond the numbers of the original menus.
    {9260, "checksum_sha256_list", kWork, false, -1, nullptr, 0, sha256_list_command},  // Enregistrer la liste SHA-256...
};

std::span<const CommandRow>& in_force() {
  static std::span<const CommandRow> rows{kCommands};
  return rows;
}

}  // namespace

std::span<const CommandRow> program_command_rows() { return kCommands; }

std::span<const CommandRow> command_rows() { return in_force(); }

void use_command_table(std::span<const CommandRow> rows) {
  in_force() = rows.empty() ? std::span<const CommandRow>{kCommands} : rows;
}

const CommandRow* command_row(int id) {
  for (const CommandRow& r : in_force())
    if (r.id == id) return &r;
  return nullptr;
}

const CommandRow* command_row_named(const char* name) {
  if (!name) return nullptr;
  for (const CommandRow& r : in_force())
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

int command_number_named(const std::string& name) {
  const CommandRow* r = command_row_named(name.c_str());
  return r ? r->id : 0;
}

CommandFn command_handler(int id) {
  if (CommandFn fn = registered_command(id)) return fn;
  const CommandRow* r = command_row(id);
  return r ? r->run : nullptr;
}

bool command_built(int id) { return command_handler(id) != nullptr; }

bool work_window_command_number(int id) {
  const CommandRow* r = command_row(id);
  return r && r->scope == kWork;
}

}  // namespace kv
