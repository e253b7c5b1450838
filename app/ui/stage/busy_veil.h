#pragma once
// The veil over the viewport while work is under way: a spinner and what is being done.
#include <QLabel>
#include <QWidget>

namespace veltrane {

class Spinner;

class BusyVeil : public QWidget {
    Q_OBJECT
public:
    explicit BusyVeil(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Spinner* spinner_;
    QLabel* label_;
};

} // namespace veltrane
