// The files of resources/ compiled into the program (messages, dialog templates, menus,
// accelerators, pictures).
#pragma once
#include <string_view>
#include <vector>

namespace kv::res {

// Bytes of resources/<path>, or an empty view with found=false.
std::string_view get(std::string_view path, bool* found = nullptr);
// Names of every resource under a folder prefix ("dialogs/").
std::vector<std::string_view> list(std::string_view prefix);

}  // namespace kv::res
