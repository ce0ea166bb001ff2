// The unit models of the simulated board: one factory per unit, each reading its own further
// values from the board's configuration. A factory returns null when its unit is not fitted (or
// has no model yet). UnitModels.cpp is the table of the nine factories; each lives in its own
// file models/<Unit>Model.cpp.
#pragma once

#include <memory>
#include <vector>

#include "platform/kernel/board/BoardConfig.h"
#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

std::unique_ptr<BusUnit> MakePzjModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeIpgModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeQdxModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeGvlModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeRxaModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeTqdModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakePzeModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeYkfModel(const BoardConfig& config);
std::unique_ptr<BusUnit> MakeComModel(const BoardConfig& config);

// The models of every unit the configuration fits, in the table's order.
std::vector<std::shared_ptr<BusUnit>> MakeUnitModels(const BoardConfig& config);

}  // namespace kernel::board
