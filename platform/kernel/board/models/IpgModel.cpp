#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {

// No model of this unit yet: the board carries none, so its addresses float.
std::unique_ptr<BusUnit> MakeIpgModel(const BoardConfig&) { return nullptr; }

}  // namespace kernel::board
