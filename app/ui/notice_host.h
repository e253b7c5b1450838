#pragma once
// Transient notices at the bottom of the window. A new notice replaces the one shown at once, so
// a message never waits behind an old one.
#include <QLabel>
#include <QPointer>
#include <QTimer>

class QTextLayout;

namespace veltrane {

// The notice's box: it lays its text out itself, wrapping at word boundaries and, for a word
// longer than a line (a path), anywhere; its height is always that of all its lines and the
// padding. (A styled QLabel measures before its style applies and cannot break a long word.)
class NoticeLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 18;
    static constexpr int kPaddingY = 12;
    static constexpr int kBorder = 1;
    NoticeLabel(const QString& text, QWidget* parent);
    // The width the box needs, its text wrapped to no more than `textRoom`.
    int widthFor(int textRoom) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Lays the text out in lines of `textWidth` from the top left; returns the widest line.
    double layOut(QTextLayout& layout, double textWidth) const;
};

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
    QPointer<NoticeLabel> current_;
    QPointer<QWidget> clearOf_;
    QTimer timer_;
};

} // namespace veltrane
