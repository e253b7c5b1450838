#pragma once
// The painter of the active tab's view, or none while what it draws is still to come.
#include "painters/view_painter.h"

#include <memory>

namespace veltrane {

struct MapView;
struct NormalViewCache;
struct StudioFields;

PainterRef painterForTab(const StudioFields& f, const std::shared_ptr<NormalViewCache>& cache,
                         const MapView& view);

} // namespace veltrane
