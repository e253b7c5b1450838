#pragma once
// An indeterminate progress ring, animated while visible.
#include <QTimer>
#include <QWidget>

namespace veltrane {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int diameter = 36);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int diameter_;
    int angle_ = 0;
    QTimer timer_;
};

} // namespace veltrane
