#include "platform/cpu_placement.h"

#ifdef __linux__
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <sched.h>

#include <algorithm>
#include <vector>
#endif

namespace veltrane {

#ifdef __linux__

int currentCpu() {
    return sched_getcpu();
}

void moveOffCpu(int cpu) {
    cpu_set_t allowed;
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(cpu, &allowed) || sched_getcpu() != cpu)
        return;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    // Leaving the core's set moves the thread at once; the set given back does not move it again.
    if (sched_setaffinity(0, sizeof others, &others) == 0)
        sched_setaffinity(0, sizeof allowed, &allowed);
}

int pinRasterThreads() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus.push_back(c);
    if (cpus.size() < 2)
        return 0;

    // llvmpipe names its threads "llvmpipe-0" … "llvmpipe-<n-1>", the same for every context.
    struct Raster {
        pid_t tid;
        int index;
    };
    std::vector<Raster> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(entry) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        bool ok = false;
        const int index = name.startsWith("llvmpipe-") ? name.mid(9).toInt(&ok) : -1;
        const pid_t tid = entry.toInt();
        if (ok && index >= 0 && tid > 0)
            found.push_back({tid, index});
    }
    int perContext = 0;
    for (const Raster& r : found)
        perContext = std::max(perContext, r.index + 1);
    if (found.empty() || std::size_t(perContext) < cpus.size())
        return 0; // cores to spare: the scheduler finds one for each

    int pinned = 0;
    for (const Raster& r : found) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpus[std::size_t(r.index) % cpus.size()], &one);
        if (sched_setaffinity(r.tid, sizeof one, &one) == 0)
            ++pinned;
    }
    return pinned;
}

#else

int currentCpu() {
    return -1;
}
void moveOffCpu(int) {}
int pinRasterThreads() {
    return 0;
}

#endif

} // namespace veltrane
