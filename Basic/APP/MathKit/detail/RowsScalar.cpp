// The scalar path's table of row operations.
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"

namespace mathkit::detail {

// Entries are matched to the RowOps members by position alone, so the order here must follow that
// struct. A swap of entries with equal signatures, such as ScalarTwoLevel8 and ScalarLutL08, would
// still compile and run the wrong operation.
constinit const RowOps kScalarRows = {
    &ScalarFill32,      &ScalarKeyCopy,      &ScalarTo24,         &ScalarShift12To8,
    &ScalarTwoLevel8,   &ScalarTwoLevel16To8, &ScalarTwoLevel16,  &ScalarLutL08,      &ScalarLutL12,      &ScalarBlendL08,
    &ScalarBlendL12,    &ScalarBlendTRC,     &ScalarSelectL08,    &ScalarSelectL12,
    &ScalarApplyAlphaL08, &ScalarApplyAlphaL12, &ScalarPostAlphaL08, &ScalarPostAlphaL12,
    &ScalarToneL08,     &ScalarToneL12,      &ScalarToneTRC,      &ScalarTransferL08,
    &ScalarTransferL08ToTRC, &ScalarTransferTRCToL08,
};

}  // namespace mathkit::detail
