#pragma once
// A setting with a few named values, as a drop-down beside its title or as a row of chips under
// it. Made from a plain list of {label, value}, so any table of choices can feed it.
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QComboBox;

namespace veltrane {

class Chip;
class Panel;

struct ChoiceOption {
    QString label;
    int value;
};

struct ChoiceSpec {
    enum class Look { DropDown, Chips };
    QString title;
    Look look = Look::Chips;
    std::vector<ChoiceOption> options;
    QString tip;        // on the drop-down, or on every chip
    QString objectName; // the drop-down's
};

// Adds its title and its control to a panel; `chosen` tells the value a user picked. setValue
// (from a refresh) never emits it.
class ChoiceRow : public QObject {
    Q_OBJECT
public:
    ChoiceRow(const ChoiceSpec& spec, Panel* panel);
    void setValue(int value);

Q_SIGNALS:
    void chosen(int value);

private:
    void buildDropDown(const ChoiceSpec& spec, Panel* panel);
    void buildChips(const ChoiceSpec& spec, Panel* panel);
    QComboBox* box_ = nullptr;
    std::vector<std::pair<Chip*, int>> chips_;
};

} // namespace veltrane
