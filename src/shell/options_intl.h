// The [intl] settings of WIN.INI that the date texts of the panes use, read once at start-up.
#pragma once

namespace kv {

// Reads iTime, iDate, sDate and sTime from WIN.INI's [intl] section and hands them to the
// listing's date texts.
void load_intl_format();

}  // namespace kv
