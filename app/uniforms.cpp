#include "uniforms.h"

#include "main_screen_state.h"

#include <algorithm>

namespace veltrane {

void applyNormalUniforms(ShaderInstance& s, const StudioFields& f, const ImageRef& image,
                         QSizeF size) {
    s.setFloat(0, float(size.width()));
    s.setFloat(1, float(size.height()));
    s.setFloat(2, float(f.bumpStrength));
    s.setFloat(3, f.invertRed ? -1.0f : 1.0f);
    s.setFloat(4, f.invertGreen ? -1.0f : 1.0f);
    s.setFloat(5, float(f.normalChannel()));
    s.setFloat(6, float(f.filterScale));
    s.setFloat(7, f.seamless ? 1.0f : 0.0f);
    s.setImageSampler(0, image);
}

void applyHeightUniforms(ShaderInstance& s, const StudioFields& f, const ImageRef& image,
                         QSizeF size) {
    s.setFloat(0, float(size.width()));
    s.setFloat(1, float(size.height()));
    s.setFloat(2, float(f.depthExponent));
    s.setFloat(3, float(f.contrastBoost));
    s.setFloat(4, f.invertHeightMap ? 1.0f : 0.0f);
    s.setImageSampler(0, image);
}

QSizeF fitSize(QSize image) {
    const double longer = std::max(image.width(), image.height());
    const double scale = longer > 768 ? 768 / longer : 1.0;
    return {double(std::max(1LL, roundHalfAway(image.width() * scale))),
            double(std::max(1LL, roundHalfAway(image.height() * scale)))};
}

} // namespace veltrane
