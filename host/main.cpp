// The `veltrane` program: the studio, until its window closes.
#include "platform/memory_policy.h"
#include "veltrane_app.h"

int main(int argc, char** argv) {
    veltrane::returnLargeBlocksToTheSystem();
    return veltrane::runStudio(argc, argv);
}
