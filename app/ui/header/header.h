#pragma once
// The header: the logo, the studio's name and subtitle, the status pill and the tour button.
#include <QWidget>

class QHBoxLayout;

namespace veltrane {

class StatusPill;
struct StudioFields;

class Header : public QWidget {
    Q_OBJECT
public:
    explicit Header(QWidget* parent = nullptr);
    StatusPill* pill() const { return pill_; }
    void refresh(const StudioFields& f);

Q_SIGNALS:
    void tourRequested();

private:
    void addTitles(QHBoxLayout* row);
    StatusPill* pill_ = nullptr;
};

} // namespace veltrane
