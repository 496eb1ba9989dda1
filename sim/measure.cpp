/*
 * Formats one process snapshot as a single "measure" line of space-separated name=value pairs, in
 * the table's fixed order.
 */
#include "sim/measure.h"

namespace sim {

std::string measure_line(const std::string& label, const ProcessMeasures& measures, u32 game_heap) {
  std::string line = "measure ";
  line += label;
  const struct {
    const char* name;
    u64 value;
  } fields[] = {{"heap", measures.heap},       {"system_heaps", measures.system_heaps},
                {"memory", measures.memory},   {"handles", measures.handles},
                {"threads", measures.threads}, {"sockets", measures.sockets}, {"user", measures.user},
                {"gdi", measures.gdi},         {"game_heap", game_heap}};
  for (const auto& field : fields) {
    line += ' ';
    line += field.name;
    line += '=';
    // The u32 counts widen to u64 unchanged, so a count holding unmeasured (4294967295) still
    // matches here and prints "-".
    line += field.value == unmeasured ? "-" : std::to_string(field.value);
  }
  return line;
}

}  // namespace sim
