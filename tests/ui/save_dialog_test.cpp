// The export through the real Qt save dialog, driven as a user drives it: a name typed into its
// line edit, Enter, and the question it asks before replacing a file.
#include "notice_host.h"
#include "platform/images/image_codec.h"
#include "support/files.h"
#include "support/studio_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

using namespace veltrane;

namespace {

template <class T> T* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Steps run from fresh single-shot timers, so that they go on inside the modal loops of the
// dialog and its question. Each step waits until it is ready; past the deadline every dialog is
// closed so the test can never hang.
class Driver {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Driver(std::vector<Step> steps)
        : steps_(std::move(steps)) {
        clock_.start();
        schedule();
    }
    bool finished() const { return next_ == steps_.size(); }
    bool timedOut() const { return timedOut_; }

private:
    // The timers are bound to `alive_`, so none fires into a driver that has gone with its test.
    void schedule() {
        QTimer::singleShot(10, &alive_, [this] { poll(); });
    }
    void poll() {
        if (finished())
            return;
        if (clock_.elapsed() > 15000) {
            timedOut_ = true;
            next_ = steps_.size();
            while (QWidget* modal = QApplication::activeModalWidget())
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    break;
            return;
        }
        schedule(); // before acting: the action may enter a modal loop
        if (steps_[next_].ready()) {
            const std::size_t step = next_++;
            steps_[step].act();
        }
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QElapsedTimer clock_;
    bool timedOut_ = false;
    QObject alive_;
};

class SaveDialog : public test::StudioFixture {
protected:
    // Types `name` into the open dialog's file name box and presses Enter, in the folder `in`.
    static void typeAndEnter(const QString& in, const QString& name) {
        QFileDialog* d = shown<QFileDialog>();
        d->setDirectory(in); // as if browsed there
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static bool dialogOpen() { return shown<QFileDialog>() && !shown<QMessageBox>(); }
    QString notice() const {
        return screen->notices().current() ? screen->notices().current()->text() : QString();
    }
    void exportNormal(Driver& driver) {
        QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("ExportNormal")),
                          Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return driver.finished(); }, 20000));
        EXPECT_FALSE(driver.timedOut());
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state().fields().busy; }));
    }
    QTemporaryDir dir;
};

TEST_F(SaveDialog, ANameTypedWithoutItsSuffixAsksBeforeReplacingTheFile) {
    const QString wall = dir.filePath("wall.png");
    test::put(wall, "old contents");
    QString suggested, question;
    int questions = 0;
    Driver driver({
        {dialogOpen,
         [&] {
             suggested = shown<QFileDialog>()
                             ->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                             ->text();
             typeAndEnter(dir.path(), "wall");
         }},
        {[] { return shown<QMessageBox>() != nullptr; },
         [&] {
             ++questions;
             question = shown<QMessageBox>()->text();
             shown<QMessageBox>()->button(QMessageBox::No)->click();
         }},
        // Declined: the dialog stays open and the file is as it was.
        {dialogOpen,
         [&] {
             EXPECT_EQ(test::readAll(wall), "old contents");
             typeAndEnter(dir.path(), "wall");
         }},
        {[] { return shown<QMessageBox>() != nullptr; },
         [&] {
             ++questions;
             shown<QMessageBox>()->button(QMessageBox::Yes)->click();
         }},
    });
    exportNormal(driver);
    EXPECT_EQ(suggested, "Brick_height_normal.png");
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(question.contains("wall.png")) << question.toStdString();
    EXPECT_TRUE(test::readAll(wall).startsWith("\x89PNG"));
    EXPECT_FALSE(QFile::exists(dir.filePath("wall")));
    EXPECT_EQ(notice(), "Saved wall.png");
}

// Both questions asked before a file is replaced: the dialog's own, for a name it completes with
// the suffix, and the one asked after the dialog, for a name typed with another suffix, which
// gets ".png" after it. Each names the file it would replace, and No is its default: Enter, as a
// slip of the key, keeps the file. Yes, clicked, replaces it.
TEST_F(SaveDialog, EachReplaceQuestionNamesTheFileAndEnterKeepsIt) {
    const struct {
        const char* typed;
        const char* file;
        const char* question;
        bool dialogStaysOpen; // after No: the dialog's own question goes back to the dialog
    } cases[] = {
        {"wall", "wall.png", "wall.png already exists.\nDo you want to replace it?", true},
        {"wall.jpg", "wall.jpg.png", "wall.jpg.png already exists.\nDo you want to replace it?",
         false},
    };
    const auto question = [] { return shown<QMessageBox>() != nullptr; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        test::put(path, "old contents");
        QString asked;
        bool noIsDefault = false;
        std::vector<Driver::Step> steps = {
            {dialogOpen, [&] { typeAndEnter(dir.path(), QString::fromUtf8(c.typed)); }},
            {question,
             [&] {
                 QMessageBox* box = shown<QMessageBox>();
                 asked = box->text();
                 noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                 QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
                 QTest::keyClick(focused, Qt::Key_Return);
             }},
        };
        if (c.dialogStaysOpen)
            steps.push_back({dialogOpen, [&] {
                                 EXPECT_EQ(test::readAll(path), "old contents");
                                 QTest::keyClick(shown<QFileDialog>(), Qt::Key_Escape);
                             }});
        QStringList messages;
        {
            const QMetaObject::Connection said =
                QObject::connect(&screen->state(), &MainScreenState::messageShown,
                                 [&](const QString& m) { messages << m; });
            Driver declined(steps);
            exportNormal(declined);
            QObject::disconnect(said);
        }
        EXPECT_EQ(asked, QString::fromUtf8(c.question));
        EXPECT_TRUE(noIsDefault);
        EXPECT_EQ(test::readAll(path), "old contents");
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString(); // declined: no word
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromUtf8(c.typed))));

        Driver replaced({
            {dialogOpen, [&] { typeAndEnter(dir.path(), QString::fromUtf8(c.typed)); }},
            {question,
             [&] {
                 QMessageBox* box = shown<QMessageBox>();
                 QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
             }},
        });
        exportNormal(replaced);
        EXPECT_TRUE(test::readAll(path).startsWith("\x89PNG"));
        EXPECT_EQ(notice(), QStringLiteral("Saved ") + QString::fromUtf8(c.file));
    }
}

TEST_F(SaveDialog, ANewNameIsSavedWithItsSuffixWithoutAQuestion) {
    bool asked = false;
    Driver driver({
        {dialogOpen, [&] { typeAndEnter(dir.path(), "floor"); }},
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { asked = asked || shown<QMessageBox>(); });
    watch.start(5);
    exportNormal(driver);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(test::readAll(dir.filePath("floor.png")).startsWith("\x89PNG"));
    EXPECT_EQ(notice(), "Saved floor.png");
}

// The dialog lists every map type, PNG first, and the type comes from the name typed: .tif, .tga
// and .exr give those files, reading back as the PNG of the same export (at 8 bits); a name with
// none of those extensions is PNG, as before.
TEST_F(SaveDialog, TheTypedExtensionGivesTheFileType) {
    screen->state().setState([](StudioFields& f) { f.export16Bit = false; });
    QStringList filters;
    Driver png({
        {dialogOpen,
         [&] {
             filters = shown<QFileDialog>()->nameFilters();
             typeAndEnter(dir.path(), "plain");
         }},
    });
    exportNormal(png);
    EXPECT_EQ(filters, QStringList({"PNG image (*.png)", "TGA image (*.tga)",
                                    "TIFF image (*.tif *.tiff)", "OpenEXR image (*.exr)",
                                    "All map types (*.png *.tga *.tif *.tiff *.exr)"}));
    const QByteArray plain = test::readAll(dir.filePath("plain.png"));
    ASSERT_TRUE(plain.startsWith("\x89PNG"));
    const QImage want =
        (*decodeImage(plain, kMaxDecodeSide))->pixels().convertToFormat(QImage::Format_RGBA8888);
    const struct {
        const char* typed;
        QByteArray starts;
    } cases[] = {
        {"wall.tif", QByteArray("II*\0", 4)},
        {"a long name, with spaces.TGA", QByteArray("\0\0\x0a", 3)},
        {"wall.exr", QByteArray("\x76\x2f\x31\x01", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Driver driver({
            {dialogOpen, [&] { typeAndEnter(dir.path(), QString::fromUtf8(c.typed)); }},
        });
        exportNormal(driver);
        EXPECT_EQ(notice(), QStringLiteral("Saved ") + QString::fromUtf8(c.typed));
        const QByteArray bytes = test::readAll(dir.filePath(QString::fromUtf8(c.typed)));
        EXPECT_TRUE(bytes.startsWith(c.starts));
        Result<ImageRef> read = decodeImage(bytes, kMaxDecodeSide);
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ((*read)->pixels().convertToFormat(QImage::Format_RGBA8888), want);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("wall.tif.png")));
}

// A type picked in the dialog's list (with the keys, on its type box) is what a name typed without
// an extension gets; "All map types" leaves it PNG.
TEST_F(SaveDialog, ATypePickedInTheListNamesABareName) {
    const struct {
        int downs;
        const char* typed; // a name of its own, so no question about an existing file comes
        const char* file;
        QByteArray starts;
    } cases[] = {
        {2, "one", "one.tif", QByteArray("II*\0", 4)},
        {1, "two", "two.tga", QByteArray("\0\0\x0a", 3)},
        {4, "three", "three.png", QByteArray("\x89PNG", 4)},
    };
    screen->state().setState([](StudioFields& f) { f.export16Bit = false; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Driver driver({
            {dialogOpen,
             [&] {
                 QFileDialog* d = shown<QFileDialog>();
                 auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                 ASSERT_NE(types, nullptr);
                 types->setFocus();
                 for (int i = 0; i < c.downs; ++i)
                     QTest::keyClick(types, Qt::Key_Down);
                 typeAndEnter(dir.path(), QString::fromLatin1(c.typed));
             }},
        });
        exportNormal(driver);
        EXPECT_EQ(notice(), QStringLiteral("Saved ") + QString::fromLatin1(c.file));
        EXPECT_TRUE(test::readAll(dir.filePath(QString::fromLatin1(c.file))).startsWith(c.starts));
    }
}

} // namespace
