// The dialog BFNAME: a find returned a name with '\' or ':'; the name is shown in the
// second line.
#pragma once
#include <string>

#include "platform/dialog.h"

namespace kv {

constexpr int kBadNameLine = 101;  // BFNAME's second line

class BadNameProc : public ui::DialogProc {
 public:
  explicit BadNameProc(std::string name) : name_(std::move(name)) {}
  void init(ui::DialogHost& host) override { host.set_text(kBadNameLine, name_); }

 private:
  std::string name_;
};

}  // namespace kv
