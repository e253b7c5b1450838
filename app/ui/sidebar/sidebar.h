#pragma once
// The sidebar: a scrolling list of the section panels that follow the active tab, with the
// list kept still while panels come and go.
#include <QWidget>
#include <map>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace veltrane {

class MainScreenState;
class Panel;
class PhotoPrepPanel;
class SectionPanel;
class SidebarPlace;
class SourcePanel;
struct StudioFields;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(MainScreenState& state, QWidget* parent);
    ~Sidebar() override;
    QScrollArea* scroll() const { return scroll_; }
    // The panels shown for the current tab, top to bottom.
    std::vector<Panel*> visiblePanels() const;
    // Refreshes every panel from the state; changes no state.
    void refresh(const StudioFields& f);

private:
    QWidget* buildList();
    void addPanels(MainScreenState& state, QWidget* host);
    void showPanels(const StudioFields& f);
    int contentHeight() const;

    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::vector<SectionPanel*> panels_;
    SourcePanel* source_ = nullptr;
    PhotoPrepPanel* photo_ = nullptr;
    SidebarPlace* place_ = nullptr;
    std::map<int, int> places_; // scroll place of each set of panels, when last left
};

} // namespace veltrane
