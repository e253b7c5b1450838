#pragma once
// A setting with a few named values, as a drop-down beside its title or as a row of chips under
// it, as its row in the settings table says.
#include "settings/settings_table.h"

#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QComboBox;

namespace veltrane {

class Chip;

// Hands its title and its control to `add`, in order; `chosen` tells the value a user picked.
// setValue (from a refresh) never emits it.
class ChoiceRow : public QObject {
    Q_OBJECT
public:
    ChoiceRow(const ChoiceSetting& setting, QWidget* parent,
              const std::function<void(QWidget*)>& add);
    void setValue(int value);

Q_SIGNALS:
    void chosen(int value);

private:
    void buildDropDown(const ChoiceSetting& setting, QWidget* parent,
                       const std::function<void(QWidget*)>& add);
    void buildChips(const ChoiceSetting& setting, QWidget* parent,
                    const std::function<void(QWidget*)>& add);
    QComboBox* box_ = nullptr;
    std::vector<std::pair<Chip*, int>> chips_;
};

} // namespace veltrane
