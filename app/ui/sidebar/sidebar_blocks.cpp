#include "sidebar/sidebar_blocks.h"

#include "elided_label.h"
#include "palette.h"
#include "sidebar/flow_layout.h"

namespace veltrane {
namespace {

void colourText(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

void styleLabel(QLabel* l, const QColor& colour, int pixelSize, QFont::Weight weight) {
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    colourText(l, colour);
}

} // namespace

QWidget* flowRow(QWidget* parent, FlowLayout** layout, int spacing) {
    auto* row = new QWidget(parent);
    *layout = new FlowLayout(row, spacing);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    row->setSizePolicy(p);
    return row;
}

QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight,
                  QWidget* parent) {
    auto* l = new QLabel(text, parent);
    styleLabel(l, colour, pixelSize, weight);
    return l;
}

ElidedLabel* elidedLabel(const QString& text, const QColor& colour, int pixelSize,
                         QFont::Weight weight, QWidget* parent) {
    auto* l = new ElidedLabel(parent);
    styleLabel(l, colour, pixelSize, weight);
    l->setText(text);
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

} // namespace veltrane
