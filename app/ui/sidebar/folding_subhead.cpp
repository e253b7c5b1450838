#include "sidebar/folding_subhead.h"

#include "focus_ring.h"
#include "palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace veltrane {

FoldingSubhead::FoldingSubhead(const QString& title, const QString& note, QWidget* parent)
    : QAbstractButton(parent)
    , note_(note) {
    setText(title);
    setCheckable(true);
    setChecked(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Show or hide these examples"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // the note gives way, not the list
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    setFont(f);
}

QSize FoldingSubhead::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 100, fontMetrics().height() + 10};
}

QSize FoldingSubhead::minimumSizeHint() const {
    return {60, sizeHint().height()};
}

void FoldingSubhead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    // The chevron points down while the content shows, right while it is folded away.
    QPainterPath chevron;
    if (isChecked()) {
        chevron.moveTo(1, cy - 1.5);
        chevron.lineTo(4, cy + 1.5);
        chevron.lineTo(7, cy - 1.5);
    } else {
        chevron.moveTo(2.5, cy - 3);
        chevron.lineTo(5.5, cy);
        chevron.lineTo(2.5, cy + 3);
    }
    p.setPen(QPen(palette::mutedText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
    QFont noteFont = font();
    noteFont.setPixelSize(11);
    noteFont.setWeight(QFont::Normal);
    // When space is short the note gives way before the title does.
    constexpr int kTitleX = 12, kGap = 6;
    const int titleWidth = fontMetrics().horizontalAdvance(text());
    if (QFontMetrics(noteFont).horizontalAdvance(note_) > width() - kTitleX - titleWidth - kGap)
        noteFont.setPixelSize(10);
    const QFontMetrics noteMetrics(noteFont);
    const QString note = noteMetrics.elidedText(note_, Qt::ElideRight,
                                                std::max(0, width() - kTitleX - titleWidth - kGap));
    const int noteWidth = noteMetrics.horizontalAdvance(note);
    const QRect titleRect(kTitleX, 0, std::max(0, width() - kTitleX - noteWidth - kGap), height());
    p.setPen(palette::mutedText);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, titleRect.width()));
    p.setFont(noteFont);
    p.setPen(palette::faintText);
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, note);
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), 5);
}

} // namespace veltrane
