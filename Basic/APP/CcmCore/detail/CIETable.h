// The CIE table: 18 blocks in the order illuminant x 2 + observer, each of 72 values:
//   [0..2]    the white point X, Y, Z (Y about 100)
//   [3..68]   22 rows of weights X, Y, Z for 360, 380, ..., 780 nm (20 nm intervals)
//   [69..71]  the column sums of the weights
// The weights are checked against the sums when a pair is first used. Writable, as the module
// always exported it; nothing but a test of the checksum writes it.
#pragma once

constexpr int kCIEIlluminants = 9;
constexpr int kCIEObservers = 2;
constexpr int kCIEBlockSize = 72;
constexpr int kCIERows = 22;
constexpr int kCIEFirstRowNm = 360;
constexpr int kCIERowStepNm = 20;
constexpr int kCIEWhiteOffset = 0;
constexpr int kCIEWeightsOffset = 3;
constexpr int kCIESumsOffset = 69;

extern double CIETable[kCIEIlluminants][kCIEObservers][kCIEBlockSize];
