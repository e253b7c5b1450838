#pragma once
// The sidebar's building blocks: panels with a section title, subheads, chips with a ripple,
// labelled sliders and switch rows. Each is made once and refreshed; a refresh never fires its
// handler, since values are set under a signal blocker.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QVariantAnimation>
#include <functional>

class QVBoxLayout;

namespace veltrane {

class ElidedLabel;
class StudioSlider;
class ToggleSwitch;

// "Quick presets" reads QUICK PRESETS, bold, muted, slightly spaced.
QLabel* sectionTitle(const QString& title, QWidget* parent = nullptr);

// A subhead (a semi-bold muted title, a small faint note at its right) that folds away what
// follows it, behind a chevron; checked while the content shows. Clicks and space toggle it.
class FoldingSubhead : public QAbstractButton {
    Q_OBJECT
public:
    FoldingSubhead(const QString& title, const QString& note, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString note_;
};

QLabel* smallText(const QString& text, const QColor& colour, QWidget* parent = nullptr);

// A label in one of the palette's colours at a pixel size and weight.
QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight,
                  QWidget* parent = nullptr);

// The same for a text from the user, cut to the label's width.
ElidedLabel* elidedLabel(const QString& text, const QColor& colour, int pixelSize,
                         QFont::Weight weight, QWidget* parent = nullptr);

// A framed box with rounded corners: a header row (title, optional trailing note), then the
// children, each stretched to the panel's width.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(const QString& title, const QString& trailing = {}, QWidget* parent = nullptr);
    void add(QWidget* child);
    void addSpacing(int pixels);
    QString title() const { return title_; }

private:
    QString title_;
    QVBoxLayout* column_;
};

class Chip : public QAbstractButton {
    Q_OBJECT
public:
    Chip(const QString& label, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    bool selected_ = false;
    QPointF rippleCentre_;
    double ripple_ = 0; // 0..1 while the ink spreads
    QVariantAnimation rippleAnim_;
};

// "{label}: {value text}" over a slider of `divisions` equal steps from min to max. The handler
// receives step values only: min + k·(max − min)/divisions.
class SliderRow : public QWidget {
    Q_OBJECT
public:
    SliderRow(const QString& label, double min, double max, int divisions,
              QWidget* parent = nullptr);
    // The text shows the field's own value, the thumb the value limited to the range.
    void setValue(double value, const QString& valueText);
    QString text() const;
    StudioSlider* slider() const { return slider_; }
    double stepValue(int k) const { return min_ + k * (max_ - min_) / divisions_; }
    std::function<void(double)> onChanged;

private:
    QString label_;
    double min_, max_;
    int divisions_;
    QLabel* text_;
    StudioSlider* slider_;
};

// A compact row: title, a smaller faint subtitle under it, an on/off switch at its end.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    SwitchRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setValue(bool on);
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    ToggleSwitch* toggle() const { return switch_; }
    std::function<void(bool)> onToggled;

protected:
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QLabel* subtitle_;
    ToggleSwitch* switch_;
};

} // namespace veltrane
