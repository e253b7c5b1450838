#pragma once
// The studio's small text blocks: section titles and labels in the palette's colours. The
// sidebar's widgets (panel, chip, folding subhead, slider row, switch row) have files of their own.
#include <QLabel>

namespace veltrane {

class ElidedLabel;
class FlowLayout;

// A row whose children wrap onto more lines as a paragraph does; `layout` receives its layout.
QWidget* flowRow(QWidget* parent, FlowLayout** layout, int spacing = 8);

// "Quick presets" reads QUICK PRESETS, bold, muted, slightly spaced.
QLabel* sectionTitle(const QString& title, QWidget* parent = nullptr);

QLabel* smallText(const QString& text, const QColor& colour, QWidget* parent = nullptr);

// A label in one of the palette's colours at a pixel size and weight.
QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight,
                  QWidget* parent = nullptr);

// The same for a text from the user, cut to the label's width.
ElidedLabel* elidedLabel(const QString& text, const QColor& colour, int pixelSize,
                         QFont::Weight weight, QWidget* parent = nullptr);

} // namespace veltrane
