#pragma once
// A setting with a few named values, as a drop-down beside its title or as a row of chips under
// it, as its row in the settings table says.
#include "settings/settings_table.h"

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QComboBox;

namespace veltrane {

class Chip;
class Panel;

// Adds its title and its control to a panel; `chosen` tells the value a user picked. setValue
// (from a refresh) never emits it.
class ChoiceRow : public QObject {
    Q_OBJECT
public:
    ChoiceRow(const ChoiceSetting& setting, Panel* panel);
    void setValue(int value);

Q_SIGNALS:
    void chosen(int value);

private:
    void buildDropDown(const ChoiceSetting& setting, Panel* panel);
    void buildChips(const ChoiceSetting& setting, Panel* panel);
    QComboBox* box_ = nullptr;
    std::vector<std::pair<Chip*, int>> chips_;
};

} // namespace veltrane
