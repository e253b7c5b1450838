#include "batch_plan.h"

#include "maps/map_table.h"
#include "platform/files/native_path.h"
#include "shown_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <map>
#include <sys/stat.h>

namespace veltrane::cli {

std::vector<PlannedOutput> plannedOutputs(const Options& options, const QString& input) {
    std::vector<PlannedOutput> planned;
    // Escaped bytes of a name that is not UTF-8 become '_' like any other unsafe character.
    const QString name = displayName(QFileInfo(input).fileName());
    for (MapId map : options.maps) {
        QString file = withMapFormat(proposedMapFile(name, map), options.format);
        if (file.startsWith(QLatin1Char('-')))
            file[0] = QLatin1Char('_');
        QString path = options.output   ? *options.output
                       : options.outDir ? QDir(*options.outDir).filePath(file)
                                        : file;
        planned.push_back({map, std::move(path)});
    }
    return planned;
}

namespace {

// The same file reached by two spellings is one output.
QString identity(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

using FileId = std::pair<dev_t, ino_t>;

// The file at `path`, following links; nothing when there is none.
std::optional<FileId> fileId(const QString& path) {
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

} // namespace

Plan planRun(const Options& options) {
    Plan plan;
    std::map<FileId, QString> inputFiles; // what every input is on disk
    for (const QString& input : options.inputs)
        if (const std::optional<FileId> id = fileId(input))
            inputFiles.emplace(*id, input);
    QHash<QString, QString> claimedBy; // output → the input that writes it
    for (const QString& input : options.inputs) {
        Job job{input, {}, {}};
        for (PlannedOutput& out : plannedOutputs(options, input)) {
            if (isStandardOutput(out.path)) {
                job.outputs.push_back(std::move(out));
                continue;
            }
            const QString id = identity(out.path);
            if (const auto it = claimedBy.constFind(id); it != claimedBy.constEnd()) {
                // Two inputs of one run with the same base name: the second would replace the
                // first's file, so it is refused instead.
                job.problems << QStringLiteral("%1: %2 is already the output of %3")
                                    .arg(shownName(input), shownName(out.path), shownName(*it));
                continue;
            }
            claimedBy.insert(id, input);
            // Replacing an input would destroy the source (through a link) or change it under a
            // later read: refused, --overwrite or not.
            if (const std::optional<FileId> file = fileId(out.path)) {
                if (const auto it = inputFiles.find(*file); it != inputFiles.end()) {
                    job.problems << QStringLiteral("%1: the output %2 is the input file %3; it is "
                                                   "not replaced")
                                        .arg(shownName(input), shownName(out.path),
                                             shownName(it->second));
                    continue;
                }
            }
            if (!options.overwrite && pathExists(out.path)) {
                plan.kept << QStringLiteral("%1 exists; left as it is (--overwrite replaces it)")
                                 .arg(shownName(out.path));
                continue;
            }
            job.outputs.push_back(std::move(out));
        }
        plan.jobs.push_back(std::move(job));
    }
    return plan;
}

} // namespace veltrane::cli
