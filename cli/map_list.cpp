#include "map_list.h"

#include <QStringList>
#include <algorithm>

namespace veltrane::cli {

QString mapWords() {
    QStringList words;
    for (const MapRow& row : mapTable())
        words << QLatin1String(row.word);
    return words.join(QStringLiteral(", "));
}

Result<std::vector<MapId>> parseMapList(const QString& value) {
    std::vector<MapId> maps;
    for (const QString& item : value.split(QLatin1Char(','))) {
        const MapRow* row = findMap(item.trimmed().toLower());
        if (!row)
            return Error{QStringLiteral("--map takes %1 or a comma list of them, not \"%2\"")
                             .arg(mapWords(), value)};
        if (std::find(maps.begin(), maps.end(), row->id) == maps.end())
            maps.push_back(row->id);
    }
    return maps;
}

QString mapOptionLines() {
    const QString head = QStringLiteral("  -m, --map LIST         ");
    const QString indent(head.size(), QLatin1Char(' '));
    QString text = head, line = head;
    for (const MapRow& row : mapTable()) {
        const QString word = QLatin1String(row.word) + QLatin1Char(',');
        if (line != head && line.size() + 1 + word.size() > 79) {
            text += QLatin1Char('\n') + indent;
            line = indent;
        } else if (line != head) {
            text += QLatin1Char(' ');
            line += QLatin1Char(' ');
        }
        text += word;
        line += word;
    }
    return text + QLatin1Char('\n') + indent +
           QStringLiteral("or a comma list (default: normal)\n");
}

} // namespace veltrane::cli
