// The process's priority class as both sides print it ("priority <class>").
#include "platform/gui.h"
#include "sim/config_ui.h"

namespace sim {

std::string priority_name(u32 priority_class) {
  switch (priority_class) {
    case plat::IDLE_PRIORITY_CLASS_: return "IDLE_PRIORITY_CLASS";
    case plat::BELOW_NORMAL_PRIORITY_CLASS_: return "BELOW_NORMAL_PRIORITY_CLASS";
    case plat::NORMAL_PRIORITY_CLASS_: return "NORMAL_PRIORITY_CLASS";
    case plat::ABOVE_NORMAL_PRIORITY_CLASS_: return "ABOVE_NORMAL_PRIORITY_CLASS";
    case plat::HIGH_PRIORITY_CLASS_: return "HIGH_PRIORITY_CLASS";
    default: return std::to_string(priority_class);
  }
}

}  // namespace sim
