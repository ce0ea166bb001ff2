// ImageMagick inside the kit: its one start (resource limits from the picture limit, no disk,
// sizes up to 1,000,000) shared by every reader over it.
#pragma once

namespace imagingkit::detail {

void InitMagick();

}  // namespace imagingkit::detail
