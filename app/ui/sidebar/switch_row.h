#pragma once
// A labelled on/off switch of the sidebar; a refresh never fires its handler.
#include <QLabel>
#include <QWidget>
#include <functional>

namespace veltrane {

class ToggleSwitch;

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
