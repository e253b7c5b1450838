#pragma once

// Where threads run, on a machine of few cores. The scheduler starts a thread on its parent's
// core and wakes a sleeping one beside the thread that woke it; on two cores that can leave one
// core idle while two threads share the other for tens of milliseconds. These helpers place the
// threads that matter; they do nothing where the platform gives no say.

namespace veltrane {

// The core the calling thread is on, or -1 where that is unknown.
int currentCpu();

// Moves the calling thread off `cpu` when it is there and may run elsewhere, keeping the cores
// it may run on as they were. For a thread that starts beside one that stays busy.
void moveOffCpu(int cpu);

// Gives each of llvmpipe's rasterising threads a core of its own when the process may run on no
// more cores than a context has such threads: the threads of a draw all work until it ends, and
// two of them sharing a core while another sits idle made a draw take up to twice as long. The
// count of threads pinned.
int pinRasterThreads();

} // namespace veltrane
