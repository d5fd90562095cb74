// The list commands of the Source pane's tree: locate by filter (9116) and by group (9170),
// duplicates (9091), the catalogue (9133) and the two trees (9134, 9135).
#pragma once

namespace kv {

void locate_by_filter(int id);
void locate_by_group(int id);
void find_duplicates(int id);
void show_catalogue(int id);
void show_directory_tree(int id);
void show_file_tree(int id);

}  // namespace kv
