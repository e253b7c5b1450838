// The `veltrane` program: the studio, until its window closes.
#include "veltrane_app.h"

int main(int argc, char** argv) {
    return veltrane::runStudio(argc, argv);
}
