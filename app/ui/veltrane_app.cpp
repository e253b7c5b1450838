#include "veltrane_app.h"

#include "main_screen.h"
#include "platform/native_path.h"
#include "theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <algorithm>

namespace veltrane {

void configureApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrane & PBR Exporter"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Veltrane"));
    QApplication::setDesktopFileName(QStringLiteral("veltrane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/favicon.svg")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyTheme(app);
}

QString startFileArgument(const QStringList& arguments) {
    // --help and --version were answered before the studio started; Qt took its own options.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QString());
    parser.parse(arguments); // unknown options are ignored: a launcher may add its own
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty() || files.front().isEmpty())
        return {};
    const QString given = files.front();
    const QString path = given.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)
                             ? localPathOf(QUrl(given))
                             : given;
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QStringList nativeArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << pathFromNative(argv[i]);
    return arguments;
}

namespace {
const QString kGeometryKey = QStringLiteral("window/geometry");
} // namespace

void placeWindow(QWidget& window, const QSettings* remembered) {
    // Fits a 1366×768 screen with its panels; larger screens get a roomier start.
    QSize size(1320, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize();
        size = size.boundedTo(avail - QSize(40, 40)).expandedTo(window.minimumSize());
        if (avail.width() >= 1600 && avail.height() >= 1000)
            size = QSize(1480, 920);
    }
    window.resize(size);
    if (!remembered)
        return;
    const QVariant kept = remembered->value(kGeometryKey);
    if (kept.metaType().id() != QMetaType::QByteArray ||
        !window.restoreGeometry(kept.toByteArray()))
        return;
    // A screen that got smaller, or went, since: the window comes back whole onto this one.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen || window.isMaximized() || window.isFullScreen())
        return;
    const QRect avail = screen->availableGeometry();
    QRect placed = window.geometry();
    placed.setSize(placed.size().boundedTo(avail.size()).expandedTo(window.minimumSize()));
    placed.moveLeft(std::clamp(placed.left(), avail.left(),
                               std::max(avail.left(), avail.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), avail.top(),
                              std::max(avail.top(), avail.bottom() + 1 - placed.height())));
    window.setGeometry(placed);
}

void rememberWindowPlace(const QWidget& window, QSettings& remembered) {
    remembered.setValue(kGeometryKey, window.saveGeometry());
    remembered.sync();
}

int runStudio(int argc, char** argv) {
    QApplication app(argc, argv);
    configureApplication(app);
    Platform platform = Platform::makeDefault();
    platform.remembered = std::make_shared<QSettings>(); // beside the recent files
    MainScreen window(platform);
    // From argv itself, which QApplication left without its own options: its arguments() would
    // have turned the bytes of a name that is not UTF-8 into U+FFFD.
    if (const QString file = startFileArgument(nativeArguments(argc, argv)); !file.isEmpty())
        window.state().openAtStart(file);
    window.setWindowTitle(QStringLiteral("Veltrane & PBR Exporter"));
    window.setMinimumSize(960, 600);
    placeWindow(window, platform.remembered.get());
    window.show();
    return app.exec();
}

} // namespace veltrane
