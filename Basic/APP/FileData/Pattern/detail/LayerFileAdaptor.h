// The layer-file reader over the pattern document: TRVOmbraWrp's layer-file objects, as the
// design file library reads a .LYR file, answered from a pattern that opens the design
// read-only.
//
// Each object opens its design in an apartment of its own: a thread of the object enters a
// single-threaded apartment, creates a PatternInAnySTA there, names the file (SetName) and opens
// it with PatternAccess_Read, and serves the object's calls until Close. The design's files are
// never written: WriteHeader keeps the record it is given for that screen and kind, and a later
// ReadHeader of the same screen and kind gives it back. The calling thread needs no apartment.
//
// Screens are the pattern's screens that have a model in its first package (backgrounds
// without a model are left out), numbered from 1 in the screen info's order. A row is a line of
// the design (rows = width in pixels, pixels per row = height), one byte of ink (0 none, 255
// full) a pixel: 12-bit tones of 16-bit models by their top eight bits, colour pixels of 32-bit
// models as 255 less the mean of their three colour bytes. The record of a screen holds the
// design's sizes and resolutions, the screen's output parameters of the kind asked for
// (plotter, engraver or exposer, valid flag 0 when the screen has none of that kind) and the
// design's remarks as its layer text (cut to 1023 bytes); its raster text stays empty, as the
// design names no raster definition. Reading a header also puts the design's overview (drawn
// when the design holds none) into the caller's overview buffer: n x n pixels of four bytes
// (n at most 150), from the top line down, the rest of the buffer zero.
//
// The provider is installed when DesignDocUnit is loaded, unless another one is installed
// already, and taken back when it is unloaded; every live layer-file object holds a lock on the
// module.
#pragma once

#include <memory>

#include "platform/ombrawrp/LayerFile.h"

namespace designdoc {

class LayerFileProvider final : public ombrawrp::LayerFileProvider {
public:
    ILayerFile* CreateLayerFile() override;
};

// The module's provider (the one installed at load).
LayerFileProvider& ModuleLayerFileProvider();

}  // namespace designdoc
