// Starting programs from a command line of the program menu, "Exécuter..." and "Lancer...".
// A command line is a list of words; each word becomes exactly one argument of the host
// program, so a substituted file name or value stays one argument whatever it holds
// (blanks, quotes, "$(...)", a leading dash, a line break). No shell ever sees it.
#pragma once
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace kv {

struct CallWord {
  std::string text;      // ANSI
  bool dos_path = false; // a DOS path handed over as the host path of its file
};

// Splits a typed command line at its blanks (every word a plain one).
std::vector<CallWord> split_command_line(const std::string& text);
// The command line as the user would read it: the words joined by single blanks.
std::string command_line_text(const std::vector<CallWord>& words);

// What a command line starts: the host program, its arguments and the child's working
// directory. A first word with a drive and/or a directory ("C:\WINDOWS\NOTEPAD.EXE") names
// the program's file and makes its directory the child's; a bare name is looked up in the
// current DOS directory, then on the host PATH (lower-cased, with and without its ".EXE",
// ".COM", ".BAT"). Words that are DOS paths of the machine's drives become host paths. 0, or
// a message number: 2090 (nothing to start), 3800 (a DOS path on an image drive: there is
// no host file to hand over).
int resolve_command_line(const std::vector<CallWord>& words, ui::LaunchRequest* out);

// Starts it (minimising the main window first when the option asks for it). 0, or the
// message already shown (2090, 3800).
int launch_words(const std::vector<CallWord>& words, int show);
// Starts a resolved request the same way (minimising, 2090 on failure).
int launch_request(const ui::LaunchRequest& req);
// The host program standing in for a Windows accessory ("calc.exe", "command.com", ...):
// the first of its stand-ins found on PATH, or "" (the accessory is then not available).
std::string accessory_host_program(const std::string& dos_name);
// The typed form.
int launch_command_line(const std::string& text, int show);

// Whether a start minimises the main window (the option "Réduire en cours d'utilisation");
// the shell registers it.
void set_minimise_on_launch(bool (*ask)());

}  // namespace kv
