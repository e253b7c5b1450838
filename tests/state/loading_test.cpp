// Bringing programs and images into the studio: the start-up load, the one decoding path, example
// assets and picked files, and what each leaves behind when it fails or overlaps another.
#include "main_screen_state.h"
#include "platform/asset_bundle.h"
#include "platform/images/image_codec.h"
#include "support/fake_assets.h"
#include "support/fake_dialogs.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/images.h"
#include "support/png_bytes.h"
#include "support/wait.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>

using namespace veltrane;

// Declared outside the unnamed namespace because gtest finds PrintTo through the argument's own
// namespace, and QString lives in the global one. Without it a failed comparison would print the
// string's elements instead of readable text.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kBrickKey = QStringLiteral("assets/examples/brick_heightmap.png");
// This prefix is looked for in the captured log, while kDecodePrefix below is looked for in the
// notices sent by messageShown. A failed program load belongs in the first and must leave the
// second empty.
const QString kLogPrefix = QStringLiteral("Shader / asset load error: ");
const QString kDecodePrefix = QStringLiteral("Could not decode that image: ");

// Points at the running fixture's log between SetUp and TearDown and is null otherwise. A Qt
// message handler is a plain function that cannot capture the fixture, so it needs this global.
QStringList* gLog = nullptr;

// Keeps messages of every severity and does not pass them on to the previous handler, so a test's
// log output stays off the console. With no fixture active the message is dropped.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (gLog)
        gLog->push_back(message);
}

// One colour compresses to very little even at 10000 pixels wide, which keeps the size cases
// cheap. Used where the dimensions matter and the pixels do not.
QByteArray flatPng(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    return test::encodePng(image);
}

// Noise does not compress, so a cut anywhere lands inside the pixel data.
QByteArray noisyPng(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same bytes on every run, so a cut at a given offset always hits the
    // same place.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        // RGB32 stores one 32-bit word per pixel, so w words fill exactly one row. Each row is
        // addressed through scanLine rather than by running on from the one before.
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        rng.fillRange(row, w);
    }
    return test::encodePng(image);
}

// True as soon as a single program or shader is stored, so its negation proves that a load kept
// nothing at all, not even the part that succeeded.
bool anyProgramField(const StudioFields& f) {
    return f.normalProgram || f.displacementProgram || f.normalShader || f.lightingShader ||
           f.materialShader || f.displacementShader ||
           std::any_of(f.surfacePrograms.begin(), f.surfacePrograms.end(),
                       [](const ProgramRef& p) { return bool(p); });
}

// The busy state as it stood at one rebuildRequested signal. The defaulted comparison lets
// std::find look for an exact flag and message among the recorded rebuilds.
struct Sample {
    bool busy;
    QString message;
    bool operator==(const Sample&) const = default;
};

// What a failed or cancelled load must leave exactly as it was.
struct Snapshot {
    // These are shared references, so comparing them tests for the same object, not for equal
    // pixels. Holding them also keeps the old images alive, so a new image cannot reuse an old
    // address and pass for the same one.
    ImageRef source, height, preview;
    std::optional<QString> name, selected;
    bool photoPrep, stale;
    double bump;

    // The braces fill the members in declaration order. photoPrep and stale are neighbouring
    // bools, so swapping them here would still compile and quietly compare the wrong fields.
    static Snapshot of(const StudioFields& f) {
        return {f.sourceImage,     f.heightImage,       f.normalPreview, f.imageName,
                f.selectedExample, f.photoPrep.enabled, f.normalsStale,  f.generator.bumpStrength};
    }
    // Uses EXPECT rather than ASSERT so that one run reports every field that changed. The busy
    // flag and its message are not part of the snapshot; tests that care check them separately.
    void expectSame(const StudioFields& f) const {
        EXPECT_EQ(f.sourceImage, source);
        EXPECT_EQ(f.heightImage, height);
        EXPECT_EQ(f.normalPreview, preview);
        EXPECT_EQ(f.imageName, name);
        EXPECT_EQ(f.selectedExample, selected);
        EXPECT_EQ(f.photoPrep.enabled, photoPrep);
        EXPECT_EQ(f.normalsStale, stale);
        EXPECT_EQ(f.generator.bumpStrength, bump);
    }
};

// Runs a real MainScreenState over fake timers, GPU, assets and dialogs, but with the real decoder
// and Qt's global thread pool. Signals and log messages are recorded in the members below. The
// screen is built but not started, so that a test can first arrange failures, hooks or fields.
class Loading : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the handler goes in, so messages logged while the screen is being built are
        // captured too.
        gLog = &log;
        previousHandler = qInstallMessageHandler(&captureLog);
        assets->addPrograms();
        Platform p;
        p.timers = timers;
        p.gpu = gpu;
        p.assets = assets;
        p.dialogs = dialogs;
        // The real decoder, except that a decode of `held` waits at the gate.
        p.decode = [this](const QByteArray& bytes) {
            // An empty `held` switches the gate off, so other tests decode freely. The match is by
            // content, so a test that holds one load must give the others different bytes.
            if (!held.isEmpty() && bytes == held) {
                // Counted before blocking, so a test can wait until the decode has really reached
                // the gate instead of guessing with a delay.
                ++heldDecodes;
                gate.acquire();
            }
            return decodeImage(bytes);
        };
        state = std::make_unique<MainScreenState>(p);
        // No context object is given, so the slot runs directly inside the signal and samples the
        // fields as they are at that moment. The connection lasts until the screen is destroyed,
        // which TearDown does while the fixture's vectors still exist.
        QObject::connect(state.get(), &MainScreenState::rebuildRequested, [this] {
            rebuilds.push_back({f().busy, f().busyMessage});
        });
        QObject::connect(state.get(), &MainScreenState::messageShown,
                         [this](const QString& m) { messages.push_back(m); });
        QObject::connect(state.get(), &MainScreenState::referenceRequested,
                         [this](const ExampleAsset& e) { references.push_back(e.pathText()); });
    }

    void TearDown() override {
        gate.release(100); // a decode still held must not outlive the test
        // The decode function reaches `held`, `gate` and the counter through the fixture, so the
        // workers have to finish before those members go. This works only after the release above;
        // a decode still at the gate would use up the whole ten seconds.
        QThreadPool::globalInstance()->waitForDone(10000);
        // Destroyed while the capturing handler is still installed, so anything logged on the way
        // out goes to this test's log.
        state.reset();
        // The pool is shared by the whole test process, so a size changed by one test would
        // otherwise carry over into the next.
        QThreadPool::globalInstance()->setMaxThreadCount(poolSize);
        qInstallMessageHandler(previousHandler);
        gLog = nullptr;
    }

    // Reads through the live screen on each call, so lambdas that use it see current values. It
    // must not be called once a test has reset `state`.
    const StudioFields& f() const { return state->fields(); }

    // Starts the screen and waits until the default example is in.
    void startStudio() {
        // Waiting for the name as well as for busy to clear matters: busy alone may be false
        // before the load has begun. The rebuilds and messages of the start are then cleared, but
        // the asset reads and the log are not, so the brick already counts as read once. A failed
        // ASSERT in here leaves this helper, not the calling test.
        state->start();
        ASSERT_TRUE(test::waitUntil([&] { return f().imageName && !f().busy; }));
        test::settle();
        rebuilds.clear();
        messages.clear();
    }

    // Spins the event loop until the coroutine has completed, then lets queued follow-up work run.
    // The task is borrowed, so the caller keeps it in a local variable for as long as the load
    // runs.
    void finish(const QCoro::Task<>& task) {
        ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }));
        test::settle();
    }

    // Filters by substring, so unrelated Qt messages do not count as errors. Since a match may lie
    // anywhere in the message, a test that cares about the start checks it with startsWith.
    QStringList loadErrors() const { return log.filter(kLogPrefix); }

    std::shared_ptr<test::FakeTimerService> timers = std::make_shared<test::FakeTimerService>();
    std::shared_ptr<test::FakeGpu> gpu = std::make_shared<test::FakeGpu>();
    std::shared_ptr<test::FakeAssetBundle> assets = std::make_shared<test::FakeAssetBundle>();
    std::shared_ptr<test::FakeFileDialogs> dialogs = std::make_shared<test::FakeFileDialogs>();
    std::unique_ptr<MainScreenState> state;
    std::vector<Sample> rebuilds;
    std::vector<QString> messages;
    std::vector<QString> references;
    QStringList log;
    QByteArray held;
    // Starts with no permits, so a held decode blocks until a test or TearDown releases one.
    QSemaphore gate;
    // Atomic because it is raised on a pool thread and polled from the test's thread.
    std::atomic<int> heldDecodes = 0;
    QtMessageHandler previousHandler = nullptr;
    // Read when the fixture is constructed, before any SetUp can change the pool, so it is the
    // size TearDown has to restore.
    const int poolSize = QThreadPool::globalInstance()->maxThreadCount();
};

// ---- Programs at start-up -------------------------------------------------------------------

bool allSurfacePrograms(const StudioFields& f) {
    // Asks for every program and every shader built from them, so waiting on it covers the whole
    // second stage. A half-filled set counts as not loaded.
    return std::all_of(f.surfacePrograms.begin(), f.surfacePrograms.end(),
                       [](const ProgramRef& p) { return bool(p); }) &&
           std::all_of(f.surfaceShaders.begin(), f.surfaceShaders.end(),
                       [](const ShaderRef& s) { return bool(s); });
}

// The first view's four programs, then the example, then (the view drawn) the surface maps' four.
TEST_F(Loading, StartLoadsTheViewProgramsThenTheBrickExampleThenTheSurfacePrograms) {
    // The state of the screen at the moment an asset is asked for. Looking from inside the read
    // shows the order of the stages, which the final fields no longer reveal.
    struct AtRead {
        bool programsSet, viewPrograms, surfacePrograms, busy;
        QString message;
    };
    std::map<QString, AtRead> atRead;
    assets->onRead = [&](const QString& key) {
        atRead[key] = {anyProgramField(f()),
                       f().shadersReady() && f().normalProgram && f().displacementProgram,
                       allSurfacePrograms(f()), f().busy, f().busyMessage};
    };
    state->start();
    ASSERT_TRUE(test::waitUntil([&] { return f().imageName && !f().busy; }));
    // The example being shown is not the end of the start-up: the surface programs come in
    // afterwards and need their own wait.
    ASSERT_TRUE(test::waitUntil([&] { return allSurfacePrograms(f()); }));
    test::settle();

    std::vector<QString> expectedReads;
    for (const char* key : test::kProgramKeys)
        expectedReads.push_back(QString::fromUtf8(key));
    // The brick goes in at index 4, after keys 0 to 3 of the view programs and before keys 4
    // onwards of the surface programs. The whole list is compared, so an extra, repeated or
    // reordered read fails.
    expectedReads.insert(expectedReads.begin() + 4, kBrickKey);
    EXPECT_EQ(assets->reads, expectedReads);
    EXPECT_EQ(gpu->loads, int(std::size(test::kProgramKeys)));
    // Nothing is stored while the first four come in; they are all there before the example,
    // and the surface programs only after it has been shown.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(atRead[QString::fromUtf8(test::kProgramKeys[i])].programsSet) << i;
    EXPECT_TRUE(atRead[kBrickKey].viewPrograms);
    EXPECT_FALSE(atRead[kBrickKey].surfacePrograms);
    EXPECT_TRUE(atRead[kBrickKey].busy);
    EXPECT_EQ(atRead[kBrickKey].message, "Loading Brick height…");
    // Key 4 is the first surface program. By the time it is read the view programs are stored and
    // the example has finished loading.
    const AtRead& firstSurface = atRead[QString::fromUtf8(test::kProgramKeys[4])];
    EXPECT_TRUE(firstSurface.viewPrograms);
    EXPECT_FALSE(firstSurface.busy);
    // Surface program i must come from key 4 + i, so slot 0 holds kProgramKeys[4]. Each shader
    // must refer to the very program in its slot, which catches two slots being mixed up.
    for (std::size_t i = 0; i < f().surfacePrograms.size(); ++i) {
        EXPECT_EQ(f().surfacePrograms[i]->key(), QString::fromUtf8(test::kProgramKeys[4 + i]));
        EXPECT_EQ(f().surfaceShaders[i]->program(), f().surfacePrograms[i]);
    }

    // Checked with ASSERT because the lines below dereference both.
    ASSERT_TRUE(f().normalProgram && f().displacementProgram);
    EXPECT_EQ(f().normalProgram->key(), "shaders/normal_map.frag");
    EXPECT_EQ(f().displacementProgram->key(), "shaders/displacement_map.frag");
    EXPECT_EQ(f().normalShader->program(), f().normalProgram);
    EXPECT_EQ(f().displacementShader->program(), f().displacementProgram);
    EXPECT_EQ(f().lightingShader->program()->key(), "shaders/lighting_preview.frag");
    EXPECT_EQ(f().materialShader->program()->key(), "shaders/material_preview.frag");

    EXPECT_EQ(f().imageName, "Brick height");
    EXPECT_EQ(f().selectedExample, kBrickKey);
    EXPECT_FALSE(f().photoPrep.enabled);
    ASSERT_TRUE(f().sourceImage);
    EXPECT_EQ(f().sourceImage->size(), QSize(1024, 1024));
    // A plain texture serves as its own height map: both fields share one object.
    EXPECT_EQ(f().heightImage, f().sourceImage);
    EXPECT_FALSE(f().busy);
    // The status pill sees both steps, in order.
    const auto loading =
        std::find(rebuilds.begin(), rebuilds.end(), Sample{true, "Loading Brick height…"});
    EXPECT_NE(loading, rebuilds.end());
    // The search starts from the loading sample, not from the beginning, so a decoding message
    // that came before it would not be accepted.
    EXPECT_NE(std::find(loading, rebuilds.end(), Sample{true, "Decoding Brick height…"}),
              rebuilds.end());
    ASSERT_FALSE(rebuilds.empty());
    EXPECT_FALSE(rebuilds.back().busy);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(loadErrors().isEmpty());
}

// One program that cannot be had, and which of the two services, asset bundle or GPU, refuses it.
struct ProgramFailure {
    const char* key;
    bool missing; // else the GPU refuses to compile it
};

class ProgramLoadFailure : public Loading, public ::testing::WithParamInterface<ProgramFailure> {};

TEST_P(ProgramLoadFailure, LogsOnceStoresNothingAndSkipsTheExample) {
    const ProgramFailure c = GetParam();
    const QString key = QString::fromUtf8(c.key);
    QString serviceError;
    if (c.missing) {
        assets->missing.insert(key);
        serviceError = test::FakeAssetBundle::missingError(key);
    } else {
        gpu->failLoadOf = key;
        serviceError = QStringLiteral("0:12(3): error: syntax error");
    }
    // Busy is set beforehand so that finding it false at the end proves the failure path cleared
    // it, rather than that it was never set.
    state->setState([](StudioFields& s) { s.busy = true; });
    state->start();
    ASSERT_TRUE(test::waitUntil([&] { return !loadErrors().isEmpty(); }));
    // The checks below are about things that must not happen, such as a second error or a further
    // read. The extra wait gives them time to show up.
    QTest::qWait(20);

    const QStringList errors = loadErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(kLogPrefix)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(serviceError)) << errors[0].toStdString();
    // One after the other: nothing is asked for after the failing program.
    ASSERT_FALSE(assets->reads.empty());
    // Holds for both kinds of failure: a program the GPU refuses has been read first, so its key
    // is still the last one asked for.
    EXPECT_EQ(assets->reads.back(), key);
    EXPECT_EQ(assets->readsOf(kBrickKey), 0);
    EXPECT_FALSE(anyProgramField(f()));
    EXPECT_FALSE(f().busy);
    EXPECT_FALSE(f().sourceImage || f().imageName || f().selectedExample);
    EXPECT_TRUE(messages.empty());
}

// Each kind of failure is tried on three different programs. At most one of them can be the first
// to load, so the others fail after earlier programs have already succeeded, and those must not be
// stored either.
INSTANTIATE_TEST_SUITE_P(Startup, ProgramLoadFailure,
                         ::testing::Values(ProgramFailure{"shaders/normal_map.frag", true},
                                           ProgramFailure{"shaders/material_preview.frag", true},
                                           ProgramFailure{"shaders/displacement_map.frag", true},
                                           ProgramFailure{"shaders/normal_map.frag", false},
                                           ProgramFailure{"shaders/lighting_preview.frag", false},
                                           ProgramFailure{"shaders/displacement_map.frag", false}));

// A surface map's program that fails is logged once; the views, the example and the other maps'
// exports are untouched, and the Maps view draws nothing rather than crash.
class SurfaceProgramFailure : public Loading,
                              public ::testing::WithParamInterface<ProgramFailure> {};

// Unlike a view program's failure, this one happens after the example has a place to be shown, so
// the screen must end up usable: view shaders ready, brick loaded, not busy.
TEST_P(SurfaceProgramFailure, LogsOnceAndLeavesTheViewsAndTheExample) {
    const ProgramFailure c = GetParam();
    const QString key = QString::fromUtf8(c.key);
    if (c.missing)
        assets->missing.insert(key);
    else
        gpu->failLoadOf = key;
    state->start();
    ASSERT_TRUE(test::waitUntil([&] { return !loadErrors().isEmpty(); }));
    QTest::qWait(20);
    ASSERT_EQ(loadErrors().size(), 1);
    EXPECT_TRUE(loadErrors()[0].contains(key)) << loadErrors()[0].toStdString();
    EXPECT_TRUE(f().shadersReady());
    EXPECT_EQ(f().imageName, "Brick height");
    // The surface programs are stored all together or not at all. The ones that load without
    // trouble are not kept when another of them fails.
    EXPECT_FALSE(std::any_of(f().surfacePrograms.begin(), f().surfacePrograms.end(),
                             [](const ProgramRef& p) { return bool(p); }));
    EXPECT_FALSE(f().busy);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Startup, SurfaceProgramFailure,
                         ::testing::Values(ProgramFailure{"shaders/orm_map.frag", true},
                                           ProgramFailure{"shaders/ao_map.frag", false}));

// A first view that needs them (the Maps tab kept from the last run, or the shaded material)
// does not wait for the example to show before the surface programs load.
enum class Wanting { MapsTab, ShadedMaterial };
// Each case sets just one of the two reasons for needing the surface programs early, so neither
// can hide a failure in the other.
class SurfaceProgramsWanted : public Loading, public ::testing::WithParamInterface<Wanting> {};

TEST_P(SurfaceProgramsWanted, ByTheFirstViewLoadWithoutWaitingForIt) {
    // Set before start, because the choice of when to load them depends on the view that is wanted
    // first.
    state->setState([c = GetParam()](StudioFields& s) {
        s.activeTab = c == Wanting::MapsTab ? Tab::Maps : Tab::Material;
        s.lighting.useSurfaceMaps = c == Wanting::ShadedMaterial;
    });
    // An optional tells a read that never happened from one that happened before the image was
    // shown. A plain false would pass in both cases.
    std::optional<bool> imageShownAtFirstSurfaceRead;
    assets->onRead = [&](const QString& key) {
        if (key == QString::fromUtf8(test::kProgramKeys[4]))
            imageShownAtFirstSurfaceRead = f().sourceImage && !f().busy;
    };
    state->start();
    ASSERT_TRUE(test::waitUntil([&] { return allSurfacePrograms(f()) && f().imageName; }));
    ASSERT_TRUE(imageShownAtFirstSurfaceRead.has_value());
    EXPECT_FALSE(*imageShownAtFirstSurfaceRead);
}

INSTANTIATE_TEST_SUITE_P(Startup, SurfaceProgramsWanted,
                         ::testing::Values(Wanting::MapsTab, Wanting::ShadedMaterial));

// Builds its own screens and leaves the fixture's one unstarted, so the reads counted here come
// from the screen being stopped. Their platform has no decoder or dialogs, as neither is reached.
TEST_F(Loading, AScreenGoneWhileProgramsLoadGetsNothing) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "ended");
        // The bundle is shared by both rounds, so the first round's reads are cleared before the
        // second.
        assets->reads.clear();
        Platform p;
        p.timers = timers;
        p.gpu = gpu;
        p.assets = assets;
        auto screen = std::make_unique<MainScreenState>(p);
        screen->start();
        // Stopped straight after start returns, before the event loop has had a turn, so the load
        // is still pending.
        if (destroy)
            screen.reset();
        else
            screen->end();
        QTest::qWait(30);
        EXPECT_EQ(assets->readsOf(kBrickKey), 0);
        // An ended screen still has fields to inspect. For a destroyed one, the test is that the
        // pending load does not touch it and does not go on to the example.
        if (screen) {
            EXPECT_FALSE(anyProgramField(screen->fields()));
            EXPECT_FALSE(screen->fields().sourceImage);
        }
    }
}

// ---- The decoding path ----------------------------------------------------------------------

struct SizeCase {
    int w, h;
    int expectedW, expectedH; // the maps' size
    int viewW, viewH;         // what the views draw from
};

class DecodedSize : public Loading, public ::testing::WithParamInterface<SizeCase> {};

// Checks two limits at once: the maps keep the image's size until its longer side passes 8192, and
// the views take a copy whose longer side is at most 2048.
TEST_P(DecodedSize, FullSizeUpTo8192WithViewsFromAtMost2048) {
    const SizeCase c = GetParam();
    startStudio();
    QCoro::Task<> loading = state->loadBytes(flatPng(c.w, c.h), "sized");
    finish(loading);
    ASSERT_TRUE(f().sourceImage && f().viewImage);
    EXPECT_EQ(f().sourceImage->size(), QSize(c.expectedW, c.expectedH));
    EXPECT_EQ(f().heightImage, f().sourceImage); // one object, not a copy
    EXPECT_EQ(f().viewImage->size(), QSize(c.viewW, c.viewH));
    EXPECT_EQ(f().sourceView, f().viewImage);
    // A copy only where the image is larger than the views take.
    EXPECT_EQ(f().viewImage == f().sourceImage, QSize(c.viewW, c.viewH) == QSize(c.w, c.h));
    EXPECT_EQ(f().imageName, "sized");
    EXPECT_TRUE(messages.empty());
}

// For 4096 × 1024 the maps keep the full size, and the views halve it to 2048 × 512. The 2048
// square sits exactly on the limit and is shared without a copy; 2049 × 1 is one pixel over, so it
// is scaled, and its height of 0.9995 rounds to 1.
INSTANTIATE_TEST_SUITE_P(
    Load, DecodedSize,
    ::testing::Values(SizeCase{4096, 1024, 4096, 1024, 2048, 512},
                      SizeCase{3000, 2001, 3000, 2001, 2048, 1366}, // 1366.02
                      SizeCase{2048, 2048, 2048, 2048, 2048, 2048},
                      SizeCase{2049, 1, 2049, 1, 2048, 1},
                      SizeCase{8193, 10, 8192, 10, 2048, 3},       // 9.9988, then 2.5 of 8192 × 10
                      SizeCase{10000, 2, 8192, 2, 2048, 1},        // 1.64; 0.41 raised to 1
                      SizeCase{1000, 3000, 1000, 3000, 683, 2048}, // 682.67
                      SizeCase{640, 480, 640, 480, 640, 480}));

class PhotoFlag : public Loading, public ::testing::WithParamInterface<bool> {};

// Every field the load should write is first set to the opposite of its expected result, and every
// field it should leave alone gets a value that a reset to defaults could disturb.
TEST_P(PhotoFlag, SetsPhotoPrepAndKeepsEveryOtherSetting) {
    const bool photo = GetParam();
    startStudio();
    state->setState([&](StudioFields& s) {
        s.photoPrep.enabled = !photo;
        s.normalsStale = false;
        // Stands for a build of the old image's normals still in progress. The new image must
        // cancel it and mark the normals stale.
        s.buildingNormals = true;
        s.generator.bumpStrength = 7;
        s.generator.heightSource = Channel::Green;
        s.generator.invertGreen = true;
        s.photoPrep.detailRadius = 12;
        s.lighting.shininess = 64;
        s.heightView.depthExponent = 2;
        s.activeTab = Tab::Height;
    });
    QCoro::Task<> loading = state->loadBytes(flatPng(40, 30), "flagged", photo);
    finish(loading);
    ASSERT_TRUE(test::waitUntil([&] { return !f().busy; }));
    EXPECT_EQ(f().photoPrep.enabled, photo);
    EXPECT_TRUE(f().normalsStale);
    EXPECT_FALSE(f().buildingNormals);
    EXPECT_EQ(f().generator.bumpStrength, 7);
    EXPECT_EQ(f().generator.heightSource, Channel::Green);
    EXPECT_TRUE(f().generator.invertGreen);
    EXPECT_EQ(f().photoPrep.detailRadius, 12);
    EXPECT_EQ(f().lighting.shininess, 64);
    EXPECT_EQ(f().heightView.depthExponent, 2);
    EXPECT_EQ(f().activeTab, Tab::Height);
    // The status text carries the name handed to loadBytes, so a load that bypassed the example
    // list still says what it is decoding.
    const Sample decoding{true, QStringLiteral("Decoding flagged…")};
    EXPECT_NE(std::find(rebuilds.begin(), rebuilds.end(), decoding), rebuilds.end());
}

INSTANTIATE_TEST_SUITE_P(Load, PhotoFlag, ::testing::Bool());

// The switch of tab must not draw a preview by itself: exactly one GPU call is expected in total,
// and it has to sample the newly loaded height image rather than the brick.
TEST_F(Loading, ATextureOnALitTabStartsItsPreviewAtOnce) {
    startStudio();
    state->setState([](StudioFields& s) { s.activeTab = Tab::Material; });
    QCoro::Task<> loading = state->loadBytes(flatPng(64, 32), "lit");
    finish(loading);
    ASSERT_TRUE(test::waitUntil([&] { return !gpu->calls.empty() && f().normalPreview; }));
    EXPECT_EQ(timers->started(), 0); // no debounce
    EXPECT_EQ(gpu->calls.size(), 1u);
    EXPECT_EQ(gpu->calls[0].samplers[0], f().heightImage);
}

struct BadBytes {
    // Doubles as the test's name suffix, where gtest accepts letters, digits and underscores.
    const char* what;
    // A function rather than the bytes themselves, so the images are encoded when the test runs
    // and not while the parameter list is being built. The lambdas capture nothing and so convert
    // to this pointer.
    QByteArray (*bytes)();
};

class UndecodableBytes : public Loading, public ::testing::WithParamInterface<BadBytes> {};

TEST_P(UndecodableBytes, SayWhyAndLeaveEverythingAsItWas) {
    startStudio();
    // A photo with its own height image and a preview: the fullest state a failure must keep.
    state->setState([](StudioFields& s) {
        s.heightImage = s.viewImage = test::solidImage(8, 8);
        s.normalPreview = test::solidImage(4, 4);
        s.photoPrep.enabled = true;
        s.normalsStale = false;
        s.generator.bumpStrength = 4.5;
    });
    // Lets any work started by the changes above finish first, so it cannot be mistaken for an
    // effect of the failed load.
    test::settle();
    const Snapshot before = Snapshot::of(f());
    // Catches an image created during the failed decode and not released. The snapshot's
    // references do not affect the number, as they point at images that exist already.
    const int live = Image::liveCount();
    QCoro::Task<> loading = state->loadBytes(GetParam().bytes(), "broken.png");
    finish(loading);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(kDecodePrefix)) << messages[0].toStdString();
    EXPECT_GT(messages[0].size(), kDecodePrefix.size()); // the codec's own reason follows
    EXPECT_FALSE(f().busy);
    before.expectSame(f());
    // A failure replaces nothing, so no image may be waiting for the next frame to be released.
    EXPECT_EQ(state->pendingDisposals(), 0);
    EXPECT_EQ(Image::liveCount(), live);
}

// The truncated case keeps 2000 bytes of about 12 KB, since 64 × 64 pixels carry three bytes of
// noise each. The header case keeps 33: the 8-byte PNG signature and the 25-byte IHDR chunk, so
// the size is readable but no pixels follow.
INSTANTIATE_TEST_SUITE_P(
    Load, UndecodableBytes,
    ::testing::Values(BadBytes{"text",
                               [] { return QByteArray("Just some notes, saved as stone.png\n"); }},
                      BadBytes{"empty", [] { return QByteArray(); }},
                      BadBytes{"truncated", [] { return noisyPng(64, 64).left(2000); }},
                      BadBytes{"header_only", [] { return flatPng(64, 64).left(33); }}),
    [](const auto& info) { return std::string(info.param.what); });

// Which separate images the old state holds. Without a height of its own, the brick is one object
// serving as source and height.
struct Replaced {
    const char* what;
    bool separateHeight;
    bool preview;
};

class ReplacedImages : public Loading, public ::testing::WithParamInterface<Replaced> {};

// Follows the old images across the two steps of their release: the load takes them out of the
// fields, and framePresented lets them go.
TEST_P(ReplacedImages, AreReleasedOnlyAfterTheNextFrame) {
    const Replaced c = GetParam();
    startStudio();
    if (c.separateHeight)
        state->setState(
            [](StudioFields& s) { s.heightImage = s.viewImage = test::solidImage(8, 8); });
    if (c.preview)
        state->setState([](StudioFields& s) { s.normalPreview = test::solidImage(4, 4); });
    // Weak references watch the images without keeping them alive, which strong ones would do. If
    // there was no preview, oldPreview is expired from the start, which is why its check below
    // depends on the case.
    std::weak_ptr<const Image> oldSource = f().sourceImage, oldHeight = f().heightImage,
                               oldPreview = f().normalPreview;
    // Counts distinct images, not fields: a shared source and height count once, and the separate
    // height also serves as the view image. The last case gives 1 + 1 + 1 = 3.
    const int replaced = 1 + int(c.separateHeight) + int(c.preview);
    const int live = Image::liveCount();

    QCoro::Task<> loading = state->loadBytes(flatPng(16, 16), "next");
    finish(loading);
    EXPECT_FALSE(f().normalPreview);
    EXPECT_FALSE(oldSource.expired()); // the frame on screen may still paint them
    EXPECT_FALSE(oldHeight.expired());
    EXPECT_EQ(oldPreview.expired(), !c.preview);
    // The new image is small enough to be its own view image, so it adds one. The old ones are
    // still counted.
    EXPECT_EQ(Image::liveCount(), live + 1);
    state->framePresented();
    EXPECT_TRUE(oldSource.expired());
    EXPECT_TRUE(oldHeight.expired());
    EXPECT_TRUE(oldPreview.expired());
    // With three images live and three replaced, the count goes 3, then 4 after the load, then 3 -
    // 3 + 1 = 1 after the frame.
    EXPECT_EQ(Image::liveCount(), live - replaced + 1);
}

INSTANTIATE_TEST_SUITE_P(Load, ReplacedImages,
                         ::testing::Values(Replaced{"shared", false, false},
                                           Replaced{"shared_with_preview", false, true},
                                           Replaced{"separate_with_preview", true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

class GoneDuringDecode : public Loading, public ::testing::WithParamInterface<bool> {};

// Covers a screen that goes away while a pool thread is still working on its image. The task must
// still run to completion, with the result discarded.
TEST_P(GoneDuringDecode, InstallsNothingAndReleasesTheDecodedImage) {
    const bool destroy = GetParam();
    // Taken before the start, so the final comparison requires both the late image and the brick
    // to be gone.
    const int live = Image::liveCount();
    startStudio(); // holds the brick image
    const QByteArray big = flatPng(2048, 2048);
    QCoro::Task<> loading = state->loadBytes(big, "late");
    ASSERT_FALSE(loading.isReady()); // the decode is under way
    if (destroy)
        state.reset();
    else
        state->end();
    ASSERT_TRUE(test::waitUntil([&] { return loading.isReady(); }));
    test::settle();
    EXPECT_EQ(Image::liveCount(), live);
    EXPECT_TRUE(messages.empty());
    // Ending the screen drops its images but leaves the other fields, so the old name can still
    // show that "late" was not installed.
    if (state) {
        EXPECT_FALSE(f().sourceImage || f().heightImage);
        EXPECT_EQ(f().imageName, "Brick height");
    }
}

INSTANTIATE_TEST_SUITE_P(Load, GoneDuringDecode, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "destroyed" : "ended"; });

// ---- Example assets -------------------------------------------------------------------------

TEST_F(Loading, AMissingAssetSaysSoAndKeepsTheImageAndTheMark) {
    startStudio();
    const ExampleAsset& belt = kPhotoExamples[4];
    assets->missing.insert(belt.pathText());
    const QString unknown = QStringLiteral("assets/examples/gone.png");
    // The real bundle supplies the expected text, so this case also holds the fake to the same
    // wording for an unknown asset.
    const QString realError = makeResourceAssetBundle()->read(unknown).error();
    ASSERT_FALSE(realError.isEmpty());

    // The two ways into an asset load: through an example entry, which carries its own title, and
    // by a bare key with a title beside it.
    struct Case {
        std::function<void()> start;
        QString key, message;
    };
    const Case cases[] = {
        {[&] { state->openExample(belt); }, belt.pathText(),
         "Could not load Minifig belt: " + test::FakeAssetBundle::missingError(belt.pathText())},
        {[&] { state->loadAsset(unknown, "Gone"); }, unknown, "Could not load Gone: " + realError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        messages.clear();
        // Taken afresh in each round, then compared by identity, so even a reload of the same
        // picture would be noticed.
        const ImageRef source = f().sourceImage;
        c.start();
        test::settle();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_FALSE(f().busy);
        // The mark moves to the asset that was asked for and stays there although its load failed.
        // The image and its name still belong to the brick.
        EXPECT_EQ(f().selectedExample, c.key);
        EXPECT_EQ(f().sourceImage, source);
        EXPECT_EQ(f().imageName, "Brick height");
        EXPECT_FALSE(f().photoPrep.enabled);
    }
}

class GoneBeforeRead : public Loading, public ::testing::WithParamInterface<bool> {};

// Relies on openExample returning before it reads the asset. The screen goes in that gap, and the
// pending load has to notice before it touches the bundle.
TEST_P(GoneBeforeRead, TheAssetIsNeverRead) {
    startStudio();
    const ExampleAsset& example = kTextureExamples[2];
    state->openExample(example);
    if (GetParam())
        state.reset();
    else
        state->end();
    QTest::qWait(20);
    EXPECT_EQ(assets->readsOf(example.pathText()), 0);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, GoneBeforeRead, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "destroyed" : "ended"; });

// ---- Picked files ---------------------------------------------------------------------------

class PickedFileName : public Loading, public ::testing::WithParamInterface<const char*> {};

TEST_P(PickedFileName, IsTheImageNameAndUnmarksTheExamples) {
    const QString name = QString::fromUtf8(GetParam());
    startStudio();
    // Switched on first so that the check below shows a picked file turns it off.
    state->setState([](StudioFields& s) { s.photoPrep.enabled = true; });
    // Starts as true, so the test also fails if the dialog hook never runs. Busy must stay off
    // while the dialog is open, as nothing is loading yet.
    bool busyWhileOpen = true;
    dialogs->onOpen = [&] { busyWhileOpen = f().busy; };
    dialogs->openAnswer = std::optional(PickedFile{name, flatPng(24, 12), {}});
    QCoro::Task<> picking = state->pickImage();
    finish(picking);
    EXPECT_EQ(dialogs->opens, 1);
    EXPECT_FALSE(busyWhileOpen);
    EXPECT_EQ(f().imageName, name);
    EXPECT_FALSE(f().selectedExample);
    EXPECT_FALSE(f().photoPrep.enabled);
    ASSERT_TRUE(f().sourceImage);
    EXPECT_EQ(f().sourceImage->size(), QSize(24, 12));
    EXPECT_FALSE(f().busy);
    EXPECT_TRUE(messages.empty());
}

// The names have a plain extension, two dots, and accented letters with a space and an upper-case
// extension. Each must come through unchanged, with nothing trimmed.
INSTANTIATE_TEST_SUITE_P(Pick, PickedFileName,
                         ::testing::Values("stone.png", "brick.tile.jpeg", "Grès ancien.PNG"));

// An empty optional means the user cancelled; an Error means the file could not be read. The first
// passes in silence, the second is reported.
struct DialogOutcome {
    const char* what;
    test::FakeFileDialogs::OpenAnswer answer;
    const char* message; // empty: nothing is said
};

class DialogWithoutAFile : public Loading, public ::testing::WithParamInterface<DialogOutcome> {};

TEST_P(DialogWithoutAFile, ChangesNothing) {
    const DialogOutcome& c = GetParam();
    startStudio();
    const Snapshot before = Snapshot::of(f());
    // Kept apart because the snapshot does not include it. A cancelled dialog must not even change
    // the text behind a hidden status.
    const QString busyMessage = f().busyMessage;
    dialogs->openAnswer = c.answer;
    QCoro::Task<> picking = state->pickImage();
    finish(picking);
    before.expectSame(f());
    EXPECT_EQ(f().busyMessage, busyMessage);
    EXPECT_FALSE(f().busy);
    // Looks at every rebuild, not just the last, so a brief flash of the busy state is caught too.
    for (const Sample& s : rebuilds)
        EXPECT_FALSE(s.busy);
    // Tests the first character, which is the terminating zero for an empty message.
    if (*c.message) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], QString::fromUtf8(c.message));
    } else {
        EXPECT_TRUE(messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pick, DialogWithoutAFile,
    ::testing::Values(
        DialogOutcome{"cancelled", std::optional<PickedFile>(), ""},
        DialogOutcome{"failed", Error{QStringLiteral("cannot read stone.png: Permission denied")},
                      "Could not open the image: cannot read stone.png: Permission denied"}),
    [](const auto& info) { return std::string(info.param.what); });

// Here the dialog succeeds and the content is at fault, so the failure has to come from the same
// decoding path that loadBytes uses.
TEST_F(Loading, APickedFileThatIsNotAnImageKeepsTheCurrentOne) {
    startStudio();
    const ImageRef source = f().sourceImage;
    dialogs->openAnswer = std::optional(PickedFile{"notes.png", "plain text, not pixels", {}});
    QCoro::Task<> picking = state->pickImage();
    finish(picking);
    ASSERT_EQ(messages.size(), 1u); // the decoder's notice only
    EXPECT_TRUE(messages[0].startsWith(kDecodePrefix));
    EXPECT_EQ(f().sourceImage, source);
    EXPECT_EQ(f().imageName, "Brick height");
    EXPECT_FALSE(f().busy);
}

// ---- Opening examples -----------------------------------------------------------------------

class ReferenceExample : public Loading, public ::testing::WithParamInterface<ExampleAsset> {};

// A reference example is announced through referenceRequested and goes no further: its asset is
// not read and no field of the snapshot moves.
TEST_P(ReferenceExample, OpensTheViewerAndLoadsNothing) {
    const ExampleAsset example = GetParam();
    startStudio();
    const Snapshot before = Snapshot::of(f());
    state->openExample(example);
    test::settle();
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0], example.pathText());
    EXPECT_EQ(assets->readsOf(example.pathText()), 0);
    before.expectSame(f()); // the brick tile stays marked, the reference is never marked
    // A rebuild is allowed but not required; if there was one, the last must not show the screen
    // as busy.
    EXPECT_TRUE(rebuilds.empty() || !rebuilds.back().busy);
    EXPECT_TRUE(messages.empty());
}

// The names are picked by position, index 0 being "brick" and index 1 "noise", so they must be
// kept in step with the order of the values.
INSTANTIATE_TEST_SUITE_P(Examples, ReferenceExample,
                         ::testing::Values(kTextureExamples[6], kTextureExamples[7]),
                         [](const auto& info) { return info.index ? "noise" : "brick"; });

TEST_F(Loading, APhotoLoadsWithPhotoPrepAndATextureSwitchesItOff) {
    startStudio();
    struct AtRead {
        bool busy;
        QString message;
        std::optional<QString> selected;
    };
    std::map<QString, AtRead> atRead;
    // Installed after startStudio, so the map holds the reads of the two examples opened below and
    // not those of the start-up.
    assets->onRead = [&](const QString& key) {
        atRead[key] = {f().busy, f().busyMessage, f().selectedExample};
    };
    const ExampleAsset& photo = kPhotoExamples[2];
    const ExampleAsset& texture = kTextureExamples[3];

    // The mark and the loading message are checked with no wait in between, so openExample must
    // set them before it returns.
    state->openExample(photo);
    EXPECT_EQ(f().selectedExample, photo.pathText()); // marked at once
    EXPECT_TRUE(f().busy);
    EXPECT_EQ(f().busyMessage, "Loading Minifig side…");
    ASSERT_TRUE(test::waitUntil([&] { return f().imageName == "Minifig side" && !f().busy; }));
    EXPECT_EQ(atRead[photo.pathText()].message, "Loading Minifig side…");
    EXPECT_TRUE(atRead[photo.pathText()].busy);
    EXPECT_TRUE(f().photoPrep.enabled);
    EXPECT_EQ(f().sourceImage->size(), QSize(1024, 768));

    state->openExample(texture);
    ASSERT_TRUE(test::waitUntil([&] { return f().imageName == "Noise height" && !f().busy; }));
    // The mark is already on the new example when its asset is read, so it does not wait for the
    // load to succeed.
    EXPECT_EQ(atRead[texture.pathText()].selected, texture.pathText());
    EXPECT_FALSE(f().photoPrep.enabled);
    EXPECT_EQ(f().selectedExample, texture.pathText());
    EXPECT_TRUE(messages.empty());
}

TEST_F(Loading, TheSelectedExampleLoadsAgain) {
    startStudio();
    std::weak_ptr<const Image> first = f().sourceImage;
    state->openExample(kBrickExample);
    // While the old image is installed both sides are the same object, so this waits for a
    // different one. The name cannot serve here, as it is the same before and after.
    ASSERT_TRUE(test::waitUntil([&] { return f().sourceImage != first.lock() && !f().busy; }));
    // One read at start-up and one now: choosing the example that is already shown goes back to
    // the bundle.
    EXPECT_EQ(assets->readsOf(kBrickKey), 2);
    EXPECT_EQ(f().imageName, "Brick height");
    EXPECT_EQ(f().selectedExample, kBrickKey);
    state->framePresented();
    EXPECT_TRUE(first.expired());
}

// Two loads overlap; one decoding thread makes the order in which their decodes finish certain.
class OverlappingLoads : public Loading {
protected:
    // The base SetUp builds the screen first, then the pool shrinks to one thread. The size to
    // restore was stored at construction, so the order does not affect it.
    void SetUp() override {
        Loading::SetUp();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }

    // Both decodes are queued once both assets have been read.
    void waitForBoth(const ExampleAsset& a, const ExampleAsset& b) {
        ASSERT_TRUE(test::waitUntil([&] {
            return assets->readsOf(a.pathText()) == 1 && assets->readsOf(b.pathText()) == 1;
        }));
        // An idle pool means the decodes are finished, but their results still have to reach the
        // screen. The settle that follows delivers them, and the last wait covers any remaining
        // busy time.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        test::settle();
        ASSERT_TRUE(test::waitUntil([&] { return !f().busy; }));
    }
};

TEST_F(OverlappingLoads, TheOneStartedLastAndDecodedLastStays) {
    startStudio();
    // The brick is a single object that both loads will displace, so it is taken off the baseline.
    // One image on top of that is all that may remain at the end.
    const int live = Image::liveCount() - 1; // without the brick
    state->openExample(kTextureExamples[1]);
    state->openExample(kTextureExamples[2]);
    // The mark follows the latest choice at once, before either of the two has been read.
    EXPECT_EQ(f().selectedExample, kTextureExamples[2].pathText());
    waitForBoth(kTextureExamples[1], kTextureExamples[2]);
    EXPECT_EQ(f().imageName, "Brick AO");
    EXPECT_EQ(f().selectedExample, kTextureExamples[2].pathText());
    state->framePresented();
    EXPECT_EQ(Image::liveCount(), live + 1);
}

// The first load's decode is held until the second's image is in; when it finishes, the user has
// asked for another image since, so its image (or its failure) is dropped.
class LateDecode : public Loading, public ::testing::WithParamInterface<bool> {};

TEST_P(LateDecode, OfALoadOverTakenByANewerOneIsDropped) {
    const bool slowDecodes = GetParam();
    startStudio();
    const int live = Image::liveCount() - 1;
    // The held decode occupies a thread for as long as it waits. With a pool of one the quick
    // image could not be decoded, and the test would stall.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(2, poolSize));
    // The slow example is the photo and the quick one the texture, so a late install would also
    // show up as photo prep switched on.
    const ExampleAsset slow{"assets/examples/slow.png", "Slow photo", "Painted", false, true};
    const ExampleAsset quick{"assets/examples/quick.png", "Quick height", "Height", false, false};
    // Set before the load begins, because a pool thread reads it. Neither variant equals the quick
    // image's bytes, so the quick decode passes the gate.
    held = slowDecodes ? noisyPng(64, 64) : QByteArray("not pixels");
    assets->files.insert(slow.pathText(), held);
    assets->files.insert(quick.pathText(), flatPng(8, 8));
    state->openExample(slow);
    // Waits until the slow decode is at the gate. Opening the quick example sooner would not
    // guarantee that the two overlap in the intended order.
    ASSERT_TRUE(test::waitUntil([&] { return heldDecodes == 1; }));
    state->openExample(quick);
    ASSERT_TRUE(test::waitUntil([&] { return f().imageName == "Quick height" && !f().busy; }));
    const ImageRef shown = f().sourceImage;
    // One permit for the one waiting decode, which now finishes after the newer image is already
    // shown.
    gate.release();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    // Gives the late result its chance to reach the screen; without this the checks below could
    // pass simply because it had not arrived.
    test::settle();
    EXPECT_EQ(f().sourceImage, shown);
    EXPECT_EQ(f().heightImage, shown);
    EXPECT_EQ(f().imageName, "Quick height");
    EXPECT_EQ(f().sourceImage->size(), QSize(8, 8));
    EXPECT_FALSE(f().photoPrep.enabled); // the quick one's, a texture
    EXPECT_EQ(f().selectedExample, quick.pathText());
    EXPECT_FALSE(f().busy);
    // In the failing variant this matters most: the user has moved on, so the old image's decoding
    // error is not reported.
    EXPECT_TRUE(messages.empty());
    state->framePresented();
    // The late image must be released as well as ignored, leaving the quick one as the only
    // addition to the baseline.
    EXPECT_EQ(Image::liveCount(), live + 1);
}

INSTANTIATE_TEST_SUITE_P(DecodedOrFailed, LateDecode, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Decoded" : "Failed");
});

} // namespace
