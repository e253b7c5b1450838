#pragma once
// The maps a run writes, as --map names them: the words of the map table.
#include "maps/map_table.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace veltrane::cli {

// "normal, height, prep, ...": every map's word in the table's order.
QString mapWords();

// --map's value: one word or a comma list of them, in any case and with spaces around the
// words; each map once, in the order first given. The error is the usage error's sentence.
Result<std::vector<MapId>> parseMapList(const QString& value);

// --help's text of -m: its words wrapped to fit beside the option, in the text column.
QString mapOptionHelp();

} // namespace veltrane::cli
