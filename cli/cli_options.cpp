#include "cli_options.h"

#include "platform/files/native_path.h"
#include "platform/images/image_codec.h"
#include "settings/presets.h"
#include "settings/settings_table.h"

#include <cmath>
#include <functional>

namespace veltrane::cli {

QString mapChoiceWord(MapChoice map) {
    switch (map) {
    case MapChoice::Normal:
        return QStringLiteral("normal");
    case MapChoice::Height:
        return QStringLiteral("height");
    case MapChoice::Prep:
        return QStringLiteral("prep");
    default:
        return surfaceMapWord(*surfaceMapOf(map));
    }
}

std::optional<SurfaceMap> surfaceMapOf(MapChoice map) {
    switch (map) {
    case MapChoice::Ao:
        return SurfaceMap::Ao;
    case MapChoice::Curvature:
        return SurfaceMap::Curvature;
    case MapChoice::Roughness:
        return SurfaceMap::Roughness;
    case MapChoice::Orm:
        return SurfaceMap::Orm;
    default:
        return std::nullopt;
    }
}

namespace {

using Setter = std::function<void(Settings&)>;

struct Parse {
    Options out;
    const QuickPreset* preset = nullptr;
    const PhotoPreset* photoPreset = nullptr;
    const MapsPreset* mapsLook = nullptr;
    std::vector<Setter> setters;
    QString photoOptionGiven; // the first photo prep setting named, for the error
    bool outputGiven = false;
};

Error usage(const QString& text) {
    return Error{text};
}

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> whole(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The names quoted and comma-separated; with `indent` (the column they start at), broken into
// lines that fit 80 columns for --help.
template <typename Table> QString presetNames(const Table& table, int indent = 0) {
    QString text;
    int column = indent;
    for (const auto& row : table) {
        const QString name = QStringLiteral("\"%1\"").arg(QLatin1String(row.name));
        if (!text.isEmpty()) {
            text += QLatin1Char(',');
            ++column;
            if (indent > 0 && column + 1 + name.size() > 79) {
                text += QLatin1Char('\n');
                column = indent;
            } else {
                text += QLatin1Char(' ');
                ++column;
            }
        }
        text += name;
        column += int(name.size());
    }
    return text;
}

const NumberSetting* cliNumber(const QString& name) {
    const NumberSetting* row = findNumberSetting(name);
    return row && row->cli ? row : nullptr;
}

const SwitchSetting* cliSwitch(const QString& name) {
    for (const SwitchSetting& row : switchSettings())
        if (row.cliHelp && (name == QLatin1String(row.key) ||
                            (row.cliAlias && name == QLatin1String(row.cliAlias))))
            return &row;
    return nullptr;
}

const ChoiceSetting* cliChoice(const QString& name) {
    for (const ChoiceSetting& row : choiceSettings())
        if (row.cliName && name == QLatin1String(row.cliName))
            return &row;
    return nullptr;
}

// "a, b or c" of a choice's command-line words.
QString orList(const ChoiceSetting& row) {
    QStringList words;
    for (const ChoiceOption& o : row.options)
        words << QLatin1String(o.word);
    const QString last = words.takeLast();
    return words.isEmpty() ? last
                           : words.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// Options that take a value. Returns an error text, or nothing when the value was taken.
std::optional<QString> applyValue(Parse& p, const QString& name, const QString& value) {
    const QString spelled = QStringLiteral("--") + name;
    if (const NumberSetting* row = cliNumber(name)) {
        const std::optional<double> v = number(value);
        if (!v || !row->inRange(*v))
            return QStringLiteral("%1 takes a number from %2 to %3, not \"%4\"")
                .arg(spelled)
                .arg(row->min)
                .arg(row->max)
                .arg(value);
        if (row->group == SettingGroup::PhotoPrep && p.photoOptionGiven.isEmpty())
            p.photoOptionGiven = spelled;
        p.setters.push_back([row, x = *v](Settings& s) { row->ref(s) = x; });
        return std::nullopt;
    }
    if (const ChoiceSetting* row = cliChoice(name)) {
        const ChoiceOption* option = row->optionOfWord(value.trimmed(), /*anyCase=*/true);
        if (!option)
            return QStringLiteral("%1 takes %2, not \"%3\"").arg(spelled, orList(*row), value);
        if (row->group == SettingGroup::PhotoPrep && p.photoOptionGiven.isEmpty())
            p.photoOptionGiven = spelled;
        p.setters.push_back([row, v = option->value](Settings& s) { row->set(s, v); });
        return std::nullopt;
    }
    if (name == QLatin1String("map")) {
        std::vector<MapChoice> maps;
        for (const QString& item : value.split(QLatin1Char(','))) {
            const QString word = item.trimmed().toLower();
            std::optional<MapChoice> map;
            for (MapChoice m : kMapChoices)
                if (word == mapChoiceWord(m))
                    map = m;
            if (!map)
                return QStringLiteral("--map takes normal, height, prep, ao, curvature, "
                                      "roughness, orm or a comma list of them, not \"%1\"")
                    .arg(value);
            if (std::find(maps.begin(), maps.end(), *map) == maps.end())
                maps.push_back(*map);
        }
        p.out.maps = std::move(maps);
        return std::nullopt;
    }
    if (name == QLatin1String("output")) {
        if (value.isEmpty())
            return QStringLiteral("--output needs a file name");
        p.out.output = value;
        return std::nullopt;
    }
    if (name == QLatin1String("out-dir")) {
        if (value.isEmpty())
            return QStringLiteral("--out-dir needs a folder");
        p.out.outDir = value;
        return std::nullopt;
    }
    if (name == QLatin1String("bits")) {
        const std::optional<int> v = whole(value);
        if (!v || (*v != 8 && *v != 16))
            return QStringLiteral("--bits takes 8 or 16, not \"%1\"").arg(value);
        p.out.bits = *v;
        return std::nullopt;
    }
    if (name == QLatin1String("max-size")) {
        const std::optional<int> v = whole(value);
        if (!v || *v < 1 || *v > kMaxDecodeSide)
            return QStringLiteral("--max-size takes a whole number from 1 to %1, not \"%2\"")
                .arg(kMaxDecodeSide)
                .arg(value);
        p.out.maxSize = *v;
        return std::nullopt;
    }
    if (name == QLatin1String("preset")) {
        p.preset = findQuickPreset(value, /*anyCase=*/true);
        if (!p.preset)
            return QStringLiteral("--preset takes one of %1, not \"%2\"")
                .arg(presetNames(kQuickPresets), value);
        return std::nullopt;
    }
    if (name == QLatin1String("photo-preset")) {
        p.photoPreset = findPhotoPreset(value, /*anyCase=*/true);
        if (!p.photoPreset)
            return QStringLiteral("--photo-preset takes one of %1, not \"%2\"")
                .arg(presetNames(kPhotoPresets), value);
        return std::nullopt;
    }
    if (name == QLatin1String("maps-look")) {
        p.mapsLook = findMapsPreset(value, /*anyCase=*/true);
        if (!p.mapsLook)
            return QStringLiteral("--maps-look takes one of %1, not \"%2\"")
                .arg(presetNames(kMapsPresets), value);
        return std::nullopt;
    }
    return QStringLiteral("unknown option %1").arg(spelled);
}

bool takesValue(const QString& name) {
    static const char* const others[] = {"map",      "output", "out-dir",      "bits",
                                         "max-size", "preset", "photo-preset", "maps-look"};
    if (cliNumber(name) || cliChoice(name))
        return true;
    for (const char* o : others)
        if (name == QLatin1String(o))
            return true;
    return false;
}

// Options without a value. False when the name is none of them.
bool applyFlag(Parse& p, const QString& name) {
    if (name == QLatin1String("overwrite"))
        return p.out.overwrite = true;
    if (name == QLatin1String("quiet"))
        return p.out.quiet = true;
    if (name == QLatin1String("help"))
        return p.out.help = true;
    if (name == QLatin1String("version"))
        return p.out.version = true;
    const bool negated = name.startsWith(QLatin1String("no-"));
    const QString base = negated ? name.mid(3) : name;
    const SwitchSetting* row = cliSwitch(base);
    if (!row)
        return false;
    const bool photoSetting = row->group == SettingGroup::PhotoPrep && row != &photoPrepSwitch();
    if (photoSetting && !negated && p.photoOptionGiven.isEmpty())
        p.photoOptionGiven = QStringLiteral("--") + name;
    p.setters.push_back([row, on = !negated](Settings& s) { row->ref(s) = on; });
    return true;
}

QString longNameOf(QChar c) {
    switch (c.unicode()) {
    case 'm':
        return QStringLiteral("map");
    case 'o':
        return QStringLiteral("output");
    case 'd':
        return QStringLiteral("out-dir");
    case 'q':
        return QStringLiteral("quiet");
    case 'h':
        return QStringLiteral("help");
    default:
        return {};
    }
}

// "-dash.png" is -d with the value "ash.png" by the usual rule, which is rarely what was meant:
// a folder is seldom named like an image, and an output file is seldom the name of an existing
// file typed with its "-o" glued on.
bool looksLikeAFileName(const QString& arg, QChar letter) {
    if (letter != QLatin1Char('d') && letter != QLatin1Char('o'))
        return false;
    if (pathExists(arg))
        return true;
    if (letter == QLatin1Char('o'))
        return false;
    for (const char* ext : kOpenImageExtensions)
        if (arg.endsWith(QLatin1Char('.') + QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

Result<Options> parseArguments(const QStringList& arguments) {
    Parse p;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            p.out.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name;
        std::optional<QString> inlineValue;
        if (arg.startsWith(QLatin1String("--"))) {
            name = arg.mid(2);
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
                inlineValue = name.mid(eq + 1);
                name.truncate(eq);
            }
        } else {
            name = longNameOf(arg.at(1));
            if (name.isEmpty())
                return usage(QStringLiteral("unknown option %1").arg(arg.left(2)));
            if (arg.size() > 2)
                inlineValue = arg.mid(arg.at(2) == QLatin1Char('=') ? 3 : 2);
            if (inlineValue && looksLikeAFileName(arg, arg.at(1)))
                return usage(QStringLiteral("%1 reads as %2 %3; a file whose name starts with '-' "
                                            "is written ./%1 or after --")
                                 .arg(arg, arg.left(2), *inlineValue));
        }
        const QString spelled = QStringLiteral("--") + name;
        if (takesValue(name)) {
            QString value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return usage(QStringLiteral("%1 needs a value").arg(spelled));
            }
            if (std::optional<QString> error = applyValue(p, name, value))
                return usage(*error);
            continue;
        }
        if (inlineValue) {
            if (!applyFlag(p, name)) // known or not decides the message; the parse ends here
                return usage(QStringLiteral("unknown option %1").arg(spelled));
            // Single-letter flags do not bundle: "-qh" is a mistake, not -q -h.
            return usage(QStringLiteral("%1 takes no value")
                             .arg(arg.startsWith(QLatin1String("--")) ? spelled : arg.left(2)));
        }
        if (!applyFlag(p, name))
            return usage(QStringLiteral("unknown option %1").arg(spelled));
    }

    Options& out = p.out;
    if (out.help || out.version)
        return out;

    // Presets first, the way a click on a chip sets its group; then each setting named.
    Settings& f = out.settings;
    if (p.preset)
        applyPreset(f, *p.preset);
    if (p.photoPreset)
        applyPhotoPreset(f, *p.photoPreset);
    if (p.mapsLook)
        applyPreset(f, *p.mapsLook);
    for (const Setter& set : p.setters)
        set(f);

    if (out.inputs.isEmpty())
        return usage(QStringLiteral("no input files"));
    if (!f.photoPrep.enabled && !p.photoOptionGiven.isEmpty())
        return usage(QStringLiteral("%1 is a photo prep setting; add --photo-prep or "
                                    "--photo-preset")
                         .arg(p.photoOptionGiven));
    const bool wantsPrep =
        std::find(out.maps.begin(), out.maps.end(), MapChoice::Prep) != out.maps.end();
    if (wantsPrep && !f.photoPrep.enabled)
        return usage(QStringLiteral("the prep map is photo prep's output; add --photo-prep or "
                                    "--photo-preset"));
    if (out.output && out.outDir)
        return usage(QStringLiteral("--output and --out-dir exclude each other"));
    if (out.output && *out.output == QLatin1String("-") &&
        (out.inputs.size() != 1 || out.maps.size() != 1))
        return usage(QStringLiteral("--output - writes one map of one input to standard output; "
                                    "use --out-dir for more"));
    if (out.output && (out.inputs.size() != 1 || out.maps.size() != 1))
        return usage(QStringLiteral("--output is for one input and one map; use --out-dir for "
                                    "more"));
    return out;
}

QString usageText() {
    return QStringLiteral("Usage: veltrane-cli [options] INPUT...\n"
                          "Try 'veltrane-cli --help' for more information.\n");
}

QString versionText() {
    return QStringLiteral("veltrane-cli %1\n").arg(QLatin1String(VELTRANE_VERSION));
}

namespace {

// "      --name ARG         text": the text at column 25 (further when the option is longer),
// each further line of it indented as far.
QString optionLine(const QString& option, const QString& text) {
    QString line = QStringLiteral("      ") + option;
    line += line.size() < 24 ? QString(25 - line.size(), QLatin1Char(' ')) : QStringLiteral("  ");
    const qsizetype indent = line.size();
    line += QString(text).replace(QLatin1Char('\n'),
                                  QLatin1Char('\n') + QString(indent, QLatin1Char(' ')));
    return line + QLatin1Char('\n');
}

// The lines of a group's table-driven settings: its numbers, its choices, then its switches (the
// one that turns photo prep on has a line of its own, first in its group).
QString settingLines(SettingGroup group) {
    QString text;
    for (const NumberSetting& row : numberSettings())
        if (row.cli && row.group == group)
            text += optionLine(QStringLiteral("--%1 X").arg(QLatin1String(row.key)),
                               QStringLiteral("%1, %2 to %3 (default %4)")
                                   .arg(QString::fromUtf8(row.label).toLower())
                                   .arg(row.min)
                                   .arg(row.max)
                                   .arg(row.defaultValue()));
    for (const ChoiceSetting& row : choiceSettings()) {
        if (!row.cliName || row.group != group)
            continue;
        QStringList words;
        for (const ChoiceOption& o : row.options)
            words << QLatin1String(o.word);
        const QString value =
            row.cliValue ? QLatin1String(row.cliValue) : words.join(QLatin1Char('|'));
        text += optionLine(QStringLiteral("--%1 %2").arg(QLatin1String(row.cliName), value),
                           QString::fromUtf8(row.cliHelp)
                               .replace(QLatin1String("{words}"), orList(row))
                               .replace(QLatin1String("{default}"),
                                        QLatin1String(row.option(row.defaultValue())->word)));
    }
    for (const SwitchSetting& row : switchSettings())
        if (row.cliHelp && row.group == group && &row != &photoPrepSwitch())
            text += optionLine(QStringLiteral("--%1").arg(QLatin1String(row.key)),
                               QString::fromUtf8(row.cliHelp));
    return text;
}

// The four maps made from the height plane of the normal map's channel, with its seamless setting.
QString surfaceMapLines() {
    QString text = QStringLiteral(
        "\nAmbient occlusion, curvature, roughness and ORM (from the normal map's channel,\n"
        "seamless as it is; roughness is an estimate to tune; ORM packs occlusion,\n"
        "roughness and metallic in red, green and blue):\n");
    text += optionLine(QStringLiteral("--maps-look NAME"),
                       QStringLiteral("occlusion, curvature and roughness of\n") +
                           presetNames(kMapsPresets, 27));
    for (SettingGroup g : {SettingGroup::AmbientOcclusion, SettingGroup::Curvature,
                           SettingGroup::Roughness, SettingGroup::Orm})
        text += settingLines(g);
    return text;
}

} // namespace

QString helpText() {
    return QStringLiteral(
               "Usage: veltrane-cli [options] INPUT...\n"
               "Makes the normal, height, ambient occlusion, curvature, roughness or ORM map or\n"
               "the photo prep output of each INPUT (PNG, JPEG, GIF or BMP) with the same\n"
               "programs and PNG encoder as the Veltrane studio, with no window and no display.\n"
               "\n"
               "Output:\n"
               "  -m, --map LIST         normal, height, prep, ao, curvature, roughness, orm,\n"
               "                         or a comma list (default: normal)\n"
               "  -o, --output FILE      the output file, for one input and one map; '-o -'\n"
               "                         writes the PNG to standard output (not a terminal)\n"
               "  -d, --out-dir DIR      write DIR/{base}_{map}.png (default: current folder);\n"
               "                         {base} is the studio's proposed name: the file name\n"
               "                         without its extension, other characters than letters,\n"
               "                         digits, '_' and '-' made '_', and a leading '-' too, so\n"
               "                         that no output name reads as an option\n"
               "      --overwrite        replace existing outputs (default: leave them, report,\n"
               "                         go on)\n"
               "      --bits 8|16        bits per channel of the PNG (default 8); at 16 a 16-bit\n"
               "                         source keeps its precision; prep is 8-bit data, written\n"
               "                         as 16-bit samples that hold the same values\n"
               "      --max-size N       cap of the longer side, 1 to %1 (default %2, as the\n"
               "                         studio); larger is allowed up to what the GPU takes. At\n"
               "                         any size, a file whose decode needs more than %3 MB\n"
               "                         besides its pixels is refused (GIF, BMP, interlaced\n"
               "                         PNG, progressive JPEG)\n"
               "\n"
               "Generator:\n")
               .arg(kMaxDecodeSide)
               .arg(kDefaultMaxSide)
               .arg(kDecodeWorkBytes >> 20) +
           optionLine(QStringLiteral("--preset NAME"), presetNames(kQuickPresets, 25)) +
           settingLines(SettingGroup::Generator) +
           QStringLiteral("\nPhoto prep (strips broad lighting from a colour photo first):\n") +
           optionLine(QStringLiteral("--%1").arg(QLatin1String(photoPrepSwitch().key)),
                      QString::fromUtf8(photoPrepSwitch().cliHelp)) +
           optionLine(QStringLiteral("--photo-preset NAME"),
                      QStringLiteral("turns photo prep on with the settings of\n") +
                          presetNames(kPhotoPresets, 27)) +
           settingLines(SettingGroup::PhotoPrep) + QStringLiteral("\nHeight map:\n") +
           settingLines(SettingGroup::HeightView) + surfaceMapLines() +
           QStringLiteral(
               "\n"
               "Every on/off setting also has a --no-NAME form (--no-seamless, --no-directx).\n"
               "Presets are applied first, then every other setting given, whatever their order:\n"
               "'--preset DirectX --strength 4' and '--strength 4 --preset DirectX' both give\n"
               "strength 4 with the DirectX convention.\n"
               "\n"
               "  -q, --quiet            no progress, no summary and no note of outputs left in\n"
               "                         place; errors are still printed\n"
               "  -h, --help             this text\n"
               "      --version          the version\n"
               "\n"
               "An input whose name starts with '-' is written ./-name.png or after '--'.\n"
               "Names with newlines, other control characters or bytes that are not UTF-8 are\n"
               "printed quoted as a shell reads them back: $'new\\nline.png'.\n"
               "\n"
               "Exit status: 0 when every input succeeded (outputs left in place count as done),\n"
               "1 when any failed or no OpenGL 3.3 context could be made, 2 for a usage error.\n");
}

} // namespace veltrane::cli
