#pragma once
#include <QAbstractButton>

namespace veltrane {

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

} // namespace veltrane
