#include "header/status_pill.h"

#include "palette.h"
#include "studio_fields.h"

#include <QFontMetrics>
#include <QPainter>

namespace veltrane {
namespace {
constexpr int kPadLeft = 12, kDot = 6, kGap = 8, kPadRight = 14, kHeight = 30;
}

PillLook statusPillLook(const StudioFields& f) {
    PillLook look;
    look.active = f.busy || f.buildingNormals;
    if (f.buildingNormals)
        look.text = QStringLiteral("Building normal map…");
    else if (f.busy)
        look.text = f.busyMessage;
    else
        look.text = f.imageName.value_or(QStringLiteral("No image loaded"));
    if (look.active) {
        look.dot = palette::accentLight;
        look.textColour = palette::text;
        look.fill = palette::accentFill;
        look.border = palette::accentBorder;
    } else {
        look.dot = palette::readyGreen;
        look.textColour = palette::mutedText;
        look.fill = palette::surface;
        look.border = palette::border;
    }
    return look;
}

StatusPill::StatusPill(QWidget* parent)
    : QWidget(parent) {
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    setFont(f);
}

void StatusPill::setLook(const PillLook& look) {
    const bool resized = look.text != look_.text;
    look_ = look;
    setToolTip(look_.text);
    if (resized)
        updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(look_.text);
    // A little slack: elision measures glyph by glyph and may disagree by a pixel.
    return {std::min(kMaxWidth, kPadLeft + kDot + kGap + textWidth + kPadRight + 4), kHeight};
}

QString StatusPill::displayedText() const {
    const int room = width() - (kPadLeft + kDot + kGap + kPadRight);
    return QFontMetrics(font()).elidedText(look_.text, Qt::ElideRight, std::max(0, room));
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(look_.border, 1));
    p.setBrush(look_.fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(look_.dot);
    p.drawEllipse(QRectF(kPadLeft, (height() - kDot) / 2.0, kDot, kDot));
    p.setPen(look_.textColour);
    const QRect textRect(kPadLeft + kDot + kGap, 0, width() - (kPadLeft + kDot + kGap + kPadRight),
                         height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, displayedText());
}

} // namespace veltrane
