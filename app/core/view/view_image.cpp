#include "view/view_image.h"

#include "platform/images/box_average.h"
#include "platform/images/image_codec.h"

namespace veltrane {

ImageRef viewImageOf(const ImageRef& image) {
    if (!image || std::max(image->width(), image->height()) <= kViewSideLimit)
        return image;
    const QSize target = cappedSize(image->size(), kViewSideLimit);
    QImage small = boxAveraged(image->pixels(), target);
    // Float images (never a decode's) are not boxed: smooth scaling stands in.
    if (small.isNull() && !image->pixels().isNull())
        small = image->pixels().scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        return nullptr;
    return Image::create(std::move(small));
}

} // namespace veltrane
