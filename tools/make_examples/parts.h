// The eight photographed figure parts: geometry, moulded relief and print of each.
#pragma once

#include <QImage>

namespace gen {

QImage torsoFrontPhoto();
QImage torsoBackPhoto();
QImage torsoSidePhoto();
QImage legPhoto();
QImage beltPhoto();
QImage crotchPhoto();
QImage footPhoto(bool right);

} // namespace gen
