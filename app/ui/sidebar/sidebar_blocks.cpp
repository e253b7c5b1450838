#include "sidebar_blocks.h"

#include "palette.h"
#include "studio_slider.h"
#include "toggle_switch.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace veltrane {
namespace {

void colourText(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight,
                  QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    colourText(l, colour);
    return l;
}

QLabel* smallText(const QString& text, const QColor& colour, QWidget* parent) {
    return textLabel(text, colour, 11, QFont::Normal, parent);
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    auto* l = new QLabel(title.toUpper(), parent);
    QFont f = l->font();
    f.setPixelSize(11);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    l->setFont(f);
    colourText(l, palette::mutedText);
    return l;
}

QWidget* subhead(const QString& title, const QString& note, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* t = new QLabel(title, row);
    QFont f = t->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    t->setFont(f);
    colourText(t, palette::mutedText);
    layout->addWidget(t, 1);
    layout->addWidget(smallText(note, palette::faintText, row));
    return row;
}

} // namespace veltrane
