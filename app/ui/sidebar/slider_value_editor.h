#pragma once
// Typing a slider's value and putting it back to its default. A double-click on the row's value
// opens a field over it: Enter takes a number in range at the slider's decimals, Escape or
// leaving the field keeps the value as it was. A double-click on the row's name, or "Reset to
// default" in its context menu, sets the default.
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

namespace veltrane {

class SliderRow;

class SliderValueEditor : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The value as shown, for the field to start from.
        std::function<QString()> valueText;
        // Takes a typed value; false when it is not one the setting takes.
        std::function<bool(double)> enter;
        std::function<void()> reset;
        QString defaultText; // the default as shown, for the menu entry
        QString rangeText;   // what a refused value is told, as "A number from 0.5 to 10"
    };
    SliderValueEditor(SliderRow* row, Hooks hooks);

    // Opens the field; tests and the double-click use it alike.
    void openField();
    QLineEdit* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit();
    void close();
    bool onValue(double x) const;
    void showMenu(const QPoint& globalPos);

    SliderRow* row_;
    // Kept apart from the row: while the row is being destroyed its children still send events
    // here, and the row's own members may no longer be called.
    QObject* label_;
    Hooks hooks_;
    QLineEdit* field_ = nullptr;
};

// A number as a user types it: a point or a comma before the decimals, spaces around it.
bool parseTypedNumber(const QString& text, double* value);

} // namespace veltrane
