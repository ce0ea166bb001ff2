// The hardware-setup value numbers that the multi-beam job and its advance strategies read.
#pragma once

namespace en8io::multibeam_setup {

inline constexpr int kUMAfterOneBlock = 5;
inline constexpr int kValveDistanceMeasured = 6;
inline constexpr int kValveDistance = 7;
inline constexpr int kValveCount = 8;
inline constexpr int kDistanceHomeStart = 10;
inline constexpr int kValveStartOffset = 25;
inline constexpr int kOutputResXIsFileResX = 30;
inline constexpr int kCalibrateRepCount = 34;
inline constexpr int kMinimumVerticalResolution = 38;

}  // namespace en8io::multibeam_setup
