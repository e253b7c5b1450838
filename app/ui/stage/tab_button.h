#pragma once
// One tab of the stage's strip: a pill that fills and glows when selected.
#include <QAbstractButton>
#include <QVariantAnimation>

namespace veltrane {

class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const QString& label, QWidget* parent = nullptr);
    void setSelected(bool selected); // fill and glow fade over 140 ms, the text switches at once
    bool selected() const { return selected_; }
    double selectedness() const { return selectedness_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_ = false;
    double selectedness_ = 0;
    QVariantAnimation fade_;
};

} // namespace veltrane
