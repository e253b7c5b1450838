// The `veltrane` program: the studio, until its window closes.
#include "platform/files/file_writer.h"
#include "platform/images/image_formats.h"
#include "platform/memory_policy.h"
#include "veltrane_app.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelp =
    "Usage: veltrane [options] [FILE]\n"
    "Opens the Veltrane studio: turns a grey height map or a colour photo of a surface into a\n"
    "tangent-space normal map and the rest of a PBR set, and shows them live: the normal map, the\n"
    "lit material, a lit sphere and the height map, and on the Maps tab ambient occlusion,\n"
    "curvature, roughness and ORM. Every map is exported as an 8- or 16-bit PNG, one at a time\n"
    "or all at once with \"Export all\". veltrane-cli makes the same maps from the command line.\n"
    "\n";

// After the sentence naming the formats FILE may be in.
constexpr const char* kHelpOptions = "\n"
                                     "Options:\n"
                                     "  -h, --help     print this help and exit\n"
                                     "      --version  print the version and exit\n"
                                     "\n"
                                     "Qt's own options apply as well, such as -platform NAME.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before the studio reaches for a display, so that both work without one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("veltrane %s\n", VELTRANE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            std::printf("FILE is an image (%s) to open instead of the\nbrick example.\n",
                        qPrintable(veltrane::imageFormatList()));
            std::fputs(kHelpOptions, stdout);
            return 0;
        }
    }
    veltrane::returnLargeBlocksToTheSystem();
    // An export past a file size limit says "File too large" instead of closing the studio.
    veltrane::failWritesPastFileSizeLimits();
    return veltrane::runStudio(argc, argv);
}
