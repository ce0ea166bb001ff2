// A plain model of the screening rules, for comparing the engine with: every value computed the
// long way, one pixel at a time, and nothing shared with the engine's code.
#pragma once

#include <cstdint>
#include <vector>

namespace trvrst_reference {

struct Block {
    uint32_t n = 0;  // grey pixels of a row
    uint32_t L = 0;  // wanted output length
    int kind = 5;
    int level = 128;
    double resX = 20.0;
    double resY = 20.0;
    double angle = 15.0;
    double ruling = 20.0;
    int dotWidth = 0;
    int dotHeight = 0;
    std::vector<uint8_t> dotCells;
};

struct Model {
    long long ux = 0, uy = 0, vx = 0, vy = 0;
    long long D = 1;
    long long P = 1;  // tile rows
    long long Q = 1;  // tile columns
    uint32_t n = 0;
    uint32_t length = 0;  // L'
    std::vector<std::vector<int>> tile;  // P rows of Q thresholds
};

Model Build(const Block& block);

// Output row k of a grey row: one byte a pixel, 1 set and 0 unset.
std::vector<uint8_t> Screen(const Model& model, const uint8_t* grey, uint32_t k);
// The same pixels in PX order (pixel i in bit 7 - i mod 8 of byte i / 8), zero padded.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& pixels);

}  // namespace trvrst_reference
