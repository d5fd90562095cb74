/*
 * Reads the time and date settings of the [intl] section, with slash and colon as default
 * separators, and passes them on as one format.
 */
#include "shell/options_intl.h"

#include "panes/listing_text.h"
#include "services/profile.h"

namespace kv {

void load_intl_format() {
  char sdate[8] = "", stime[8] = "";
  int itime = get_profile_int("intl", "iTime", 0);
  int idate = get_profile_int("intl", "iDate", 0);
  get_profile_string("intl", "sDate", "/", sdate, sizeof sdate);
  get_profile_string("intl", "sTime", ":", stime, sizeof stime);
  set_intl_format(intl_format_from(itime, idate, sdate, stime));
}

}  // namespace kv
