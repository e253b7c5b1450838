#pragma once
// Transient notices at the bottom of the window. A new notice replaces the one shown at once, so
// a message never waits behind an old one.
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace veltrane {

class NoticeHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kDisplayMs = 4000;
    explicit NoticeHost(QWidget* window);
    void show(const QString& message);
    // The notice on screen, or null.
    QLabel* current() const { return current_; }
    // A widget the notice must leave visible (the render badge): the notice rises above it.
    void keepClearOf(QWidget* widget) { clearOf_ = widget; }
    // Room for a line of about this many characters before the text wraps.
    static constexpr int kLineChars = 60;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void dismiss();
    QWidget* window_;
    QPointer<QLabel> current_;
    QPointer<QWidget> clearOf_;
    QTimer timer_;
};

} // namespace veltrane
