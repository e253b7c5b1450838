#pragma once
// Truevision TGA out: run-length encoded, 8 bits a channel, rows from the top.
#include "platform/images/map_samples.h"

#include <QByteArray>

namespace veltrane {

// Grey as image type 11 (8 bits a pixel); RGB and RGBA as type 10 (24 and 32 bits, stored BGR
// and BGRA, 8 alpha bits named in the descriptor); grey and alpha, which TGA readers seldom take,
// as RGBA. The descriptor's top-left origin bit is set, so rows are stored from the top. Packets
// never run past a row's end. An error for 16-bit samples or a side above 65535.
Result<QByteArray> encodeTga(const MapSamples& samples);

} // namespace veltrane
