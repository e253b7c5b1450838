#include "map_writing.h"

#include "messages.h"
#include "platform/file_writer.h"
#include "platform/native_path.h"

namespace veltrane::cli {

void RowGate::advance(int rows) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_ = rows;
    }
    changed_.notify_all();
}

void RowGate::fail() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
    }
    changed_.notify_all();
}

bool RowGate::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool RowGate::waitFor(int rows) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ready_ >= rows || failed_; });
    return ready_ >= rows;
}

Written encodeAndWrite(MapFile map, int bits, bool overwrite) {
    Written w{map.path, {}, false, false};
    try {
        bool encodingFailed = false; // rather than the writing
        const auto encode = [&](const ByteSink& sink) -> Result<bool> {
            bool written = true;
            Result<bool> done = encodeMapTo(
                map.image, bits, map.kind,
                [&](const char* data, std::size_t size) { return written = sink(data, size); },
                map.gate ? [gate = map.gate](int rows) { return gate->waitFor(rows); }
                         : std::function<bool(int)>());
            encodingFailed = !done && written;
            return done;
        };
        if (!overwrite && pathExists(map.path)) {
            w.kept = true; // appeared since the run looked: still not ours to replace
        } else if (Result<bool> ok = writeFileAtomicallyFrom(map.path, encode); !ok) {
            if (map.gate && map.gate->failed())
                w.abandoned = true;
            else
                w.error = messages::exportFailed(encodingFailed ? messages::encodingFailed()
                                                                : ok.error());
        }
    } catch (const std::bad_alloc&) {
        w.error = messages::exportFailed(messages::notEnoughMemory());
    }
    return w;
}

} // namespace veltrane::cli
