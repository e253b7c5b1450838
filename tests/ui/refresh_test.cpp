// A refresh only reads the state: rebuilding the window on every tab, with photo prep on and off
// and an example grid folded, changes no field and so asks for no further rebuild.
#include "remembered_work.h"
#include "support/studio_fixture.h"

#include <QSignalSpy>

using namespace veltrane;

namespace {

class Refresh : public test::StudioFixture {
protected:
    bool tabReady() const {
        const StudioFields& f = fields();
        if (f.busy || f.buildingNormals || (isLitTab(f.activeTab) && !f.normalPreview))
            return false;
        return f.activeTab != Tab::Maps || (f.heightPlane && f.heightPlaneCurrent() &&
                                            f.surfaceShaders[std::size_t(f.shownMap)]);
    }
};

TEST_F(Refresh, ARebuildWritesNoState) {
    for (const bool prep : {false, true}) {
        screen->state().setState([prep](StudioFields& f) {
            f.photoPrep.enabled = prep;
            f.examplesFolded[0] = prep;
            f.lighting.autoRotate = false; // a turning light is a change of its own every frame
        });
        for (int tab = 0; tab < kTabCount; ++tab) {
            selectTab(Tab(tab));
            // The tab's own work (the lit views' normal preview, the Maps tab's plane and
            // programs) finishes first.
            ASSERT_TRUE(test::waitUntil([&] { return tabReady(); })) << "tab " << tab;
            refresh();
            QSignalSpy rebuilds(&screen->state(), &MainScreenState::rebuildRequested);
            const RememberedWork before = rememberedWorkOf(fields());
            screen->rebuild();
            EXPECT_TRUE(rememberedWorkOf(fields()) == before) << "tab " << tab;
            refresh();
            EXPECT_EQ(rebuilds.count(), 0) << "tab " << tab << ", photo prep " << prep;
        }
    }
}

} // namespace
