#pragma once
// libtiff's client procedures for a file held in memory, shared by the reader and the writer. A
// `Memory` has `bytes` (a QByteArray, or a reference to one) and a position `pos`.
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace veltrane::tiff_memory {

template <typename Memory> tmsize_t read(thandle_t h, void* to, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    const toff_t size = toff_t(m->bytes.size());
    const tmsize_t got = m->pos >= size ? 0 : tmsize_t(std::min(toff_t(n), size - m->pos));
    std::memcpy(to, m->bytes.constData() + m->pos, size_t(got));
    m->pos += toff_t(got);
    return got;
}

template <typename Memory> toff_t seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    const toff_t base = whence == SEEK_CUR   ? m->pos
                        : whence == SEEK_END ? toff_t(m->bytes.size())
                                             : 0;
    m->pos = base + off;
    return m->pos;
}

template <typename Memory> toff_t size(thandle_t h) {
    return toff_t(static_cast<Memory*>(h)->bytes.size());
}

inline int close(thandle_t) {
    return 0;
}

inline void unmap(thandle_t, void*, toff_t) {}

} // namespace veltrane::tiff_memory
