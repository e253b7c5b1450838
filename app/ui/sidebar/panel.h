#pragma once
// One of the sidebar's framed sections.
#include <QFrame>
#include <QString>

class QVBoxLayout;

namespace veltrane {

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

} // namespace veltrane
