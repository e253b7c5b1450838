#pragma once
// TIFF out through libtiff: Deflate-compressed strips with the horizontal predictor.
#include "platform/images/map_samples.h"

#include <QByteArray>

namespace veltrane {

// Grey (black is zero), grey and alpha, RGB or RGBA at the samples' 8 or 16 bits; alpha is
// unassociated (straight), as the map's pixels are. Safe to call from any thread.
Result<QByteArray> encodeTiff(const MapSamples& samples);

} // namespace veltrane
