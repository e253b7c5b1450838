#pragma once
// The strip of the stage's tabs over the viewport.
#include "settings/settings.h"
#include "stage/tab_button.h"

#include <QWidget>

namespace veltrane {

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    void setActive(int index);
    TabButton* button(int index) const { return buttons_[index]; }
Q_SIGNALS:
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TabButton* buttons_[kTabCount] = {};
};

} // namespace veltrane
