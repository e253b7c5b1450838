#include "veltrane_app.h"

#include "main_screen.h"
#include "theme.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QScreen>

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

int runStudio(int argc, char** argv) {
    QApplication app(argc, argv);
    configureApplication(app);
    MainScreen window;
    window.setWindowTitle(QStringLiteral("Veltrane & PBR Exporter"));
    window.setMinimumSize(960, 600);
    // Fits a 1366×768 screen with its panels; larger screens get a roomier start.
    QSize size(1320, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize();
        size = size.boundedTo(avail - QSize(40, 40)).expandedTo(window.minimumSize());
        if (avail.width() >= 1600 && avail.height() >= 1000)
            size = QSize(1480, 920);
    }
    window.resize(size);
    window.show();
    return app.exec();
}

} // namespace veltrane
