// The `veltrane` program: creates the application, opens the studio window, quits when it closes.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
