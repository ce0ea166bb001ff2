// The creation info of a colourway header (IOmbraCreate::Create of ColorwayHeader): its pattern,
// its colour info and its colourway number. An in-memory record; its size is not kept.
#pragma once

#include <cstdint>

struct IPattern;
struct IColorInfo;

struct ColorwayHeaderCreateInfo { IPattern* pattern; IColorInfo* colorInfo; uint16_t colorwayNumber; };
