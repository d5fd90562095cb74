// The checksum command and the SHA-256 list of the files it checked.
#pragma once
#include <string>

namespace kv {

// 9025: CHECKSUM.KV2 of every directory of the Source pane's tree.
void checksum_command(int id);

// The files the last checksum run handled, kept until its report window closes, so that the
// list can be saved in the form sha256sum checks.
void forget_checked_files();
void remember_checked_file(const std::string& dos_path, const std::string& relative);
void checked_files_complete();
bool checked_files_ready();
// Writes "<64 hex digits>  <path>" lines, the paths relative to the checked tree's top (host
// names with "/" on a host drive), into a new file. 0, or the message shown: 2029 (exists),
// 2022, 2017, 2018, 2023, 2020.
int save_sha256_list(const char* path);
// 9260 in the view menu of a finished checksum run: asks for the file, then saves the list.
void sha256_list_command(int id);

}  // namespace kv
