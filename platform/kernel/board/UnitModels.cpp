/*
 * Builds a board's units by running a table of factories and keeping each non-null result; the
 * table's order matters because the board's lookups take the first unit that matches.
 */
#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

using Factory = std::unique_ptr<BusUnit> (*)(const BoardConfig&);

constexpr Factory kFactories[] = {
    MakePzjModel, MakeIpgModel, MakeQdxModel, MakeGvlModel, MakeRxaModel,
    MakeTqdModel, MakePzeModel, MakeYkfModel, MakeComModel,
};

}  // namespace

std::vector<std::shared_ptr<BusUnit>> MakeUnitModels(const BoardConfig& config)
{
    std::vector<std::shared_ptr<BusUnit>> units;
    for (Factory factory : kFactories)
        if (auto unit = factory(config))
            units.push_back(std::move(unit));
    return units;
}

}  // namespace kernel::board
