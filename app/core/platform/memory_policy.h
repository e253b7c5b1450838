#pragma once
// How the process hands freed memory back to the system.
namespace veltrane {

// Every image, texture upload and encoded file is a large block. glibc's allocator by default
// raises its threshold for serving blocks from the operating system each time such a block is
// freed, after which later images come from the worker threads' heaps and stay there once
// released: a studio that had opened every example held ~110 MB more than it used. A fixed
// threshold sends large blocks straight back to the system when they are freed. Call once, early
// in main. Does nothing where the C library is not glibc.
void returnLargeBlocksToTheSystem();

} // namespace veltrane
