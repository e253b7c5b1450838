#pragma once
// OpenEXR out through the OpenEXR library: one part, scan lines, ZIP compression (lossless).
#include "platform/images/map_samples.h"

#include <QByteArray>

namespace veltrane {

enum class ExrSample { Half, Float };

// Each sample v becomes v / 255 or v / 65535 (0..1). Grey is the one channel Y; RGB and RGBA are
// R, G, B (and A; colour premultiplied by it, the format's own convention); grey and alpha is
// written as RGBA, since a lone Y with A is read as a height elsewhere and its alpha lost. Half
// holds 8-bit samples exactly but not 16-bit ones (its 11 significant bits put up to 16 of 65535's
// steps between neighbours near 1), float holds both. Safe to call from any thread.
Result<QByteArray> encodeExr(const MapSamples& samples, ExrSample type);

} // namespace veltrane
