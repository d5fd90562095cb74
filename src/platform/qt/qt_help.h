// The help window of the Qt backend: a text browser over our pages in the resources.
#pragma once
#include <memory>

#include "platform/help.h"

class QWidget;

namespace kv::qtb {

class QtHelp : public ui::HelpService {
 public:
  QtHelp();
  ~QtHelp() override;
  bool show_topic(int context) override;

 private:
  struct Window;
  std::unique_ptr<Window> w_;
};

}  // namespace kv::qtb
