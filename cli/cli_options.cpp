#include "cli_options.h"

#include "map_list.h"
#include "platform/files/native_path.h"
#include "platform/images/image_codec.h"
#include "settings/presets.h"
#include "settings/settings_table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace veltrane::cli {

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

// "a, b or c" of the choices' command-line words.
template <typename Choices> QString orList(const Choices& choices) {
    QStringList words;
    for (const auto& c : choices)
        words << QLatin1String(c.word);
    const QString last = words.takeLast();
    return words.isEmpty() ? last
                           : words.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}
QString kernelWords() {
    return orList(kernelChoices());
}
QString channelWords() {
    return orList(channelChoices());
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
    if (name == QLatin1String("map")) {
        Result<std::vector<MapId>> maps = parseMapList(value);
        if (!maps)
            return maps.error();
        p.out.maps = std::move(*maps);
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
    if (name == QLatin1String("kernel")) {
        const QString word = value.trimmed();
        for (const KernelChoice& k : kernelChoices()) {
            if (word == QLatin1String(k.word)) {
                p.setters.push_back([k = k.kernel](Settings& s) { s.generator.kernel = k; });
                return std::nullopt;
            }
        }
        return QStringLiteral("--kernel takes %1, not \"%2\"").arg(kernelWords(), value);
    }
    if (name == QLatin1String("channel")) {
        const QString word = value.trimmed().toLower();
        for (const ChannelChoice& c : channelChoices()) {
            if (word == QLatin1String(c.word)) {
                p.setters.push_back([c = c.channel](Settings& s) { s.generator.heightSource = c; });
                return std::nullopt;
            }
        }
        return QStringLiteral("--channel takes %1, not \"%2\"").arg(channelWords(), value);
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
    static const char* const others[] = {"map",          "output",   "out-dir", "bits",
                                         "max-size",     "kernel",   "channel", "preset",
                                         "photo-preset", "maps-look"};
    if (cliNumber(name))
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
        std::find(out.maps.begin(), out.maps.end(), MapId::Prep) != out.maps.end();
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

// The lines of a group's table-driven settings: its numbers, then its switches.
QString settingLines(SettingGroup group, bool numbers) {
    QString text;
    if (numbers) {
        for (const NumberSetting& row : numberSettings())
            if (row.cli && row.group == group)
                text += optionLine(QStringLiteral("--%1 X").arg(QLatin1String(row.key)),
                                   QStringLiteral("%1, %2 to %3 (default %4)")
                                       .arg(QString::fromUtf8(row.label).toLower())
                                       .arg(row.min)
                                       .arg(row.max)
                                       .arg(row.defaultValue()));
        return text;
    }
    for (const SwitchSetting& row : switchSettings())
        if (row.cliHelp && row.group == group && &row != &photoPrepSwitch())
            text += optionLine(QStringLiteral("--%1").arg(QLatin1String(row.key)),
                               QString::fromUtf8(row.cliHelp));
    return text;
}

// Words filled into lines of at most 79 columns.
QString wrapped(const QString& text) {
    QString out, line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > 79) {
            out += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return line.isEmpty() ? out : out + line + QLatin1Char('\n');
}

QString introLines() {
    return wrapped(QStringLiteral("Makes the %1 map or the photo prep output of each INPUT (%2) "
                                  "with the same programs and PNG encoder as the Veltrane studio, "
                                  "with no window and no display.")
                       .arg(mapList([](const MapRow& row) { return row.programKey != nullptr; },
                                    &MapRow::title, QStringLiteral(" or ")),
                            imageFormatList()));
}

// The maps made from the height plane of the normal map's channel, with its seamless setting.
QString surfaceMapLines() {
    QString titles = mapList([](const MapRow& row) { return row.readsPlane; }, &MapRow::title,
                             QStringLiteral(" and "));
    if (!titles.isEmpty())
        titles[0] = titles[0].toUpper();
    QStringList notes{QStringLiteral("from the normal map's channel, seamless as it is")};
    for (const MapRow& row : mapTable())
        if (row.readsPlane && row.helpNote)
            notes << QLatin1String(row.helpNote);
    QString text =
        QLatin1Char('\n') +
        wrapped(QStringLiteral("%1 (%2):").arg(titles, notes.join(QStringLiteral("; "))));
    text += optionLine(QStringLiteral("--maps-look NAME"),
                       QStringLiteral("occlusion, curvature and roughness of\n") +
                           presetNames(kMapsPresets, 27));
    std::vector<SettingGroup> listed; // a group two maps are tuned with is listed once
    for (const MapRow& row : mapTable()) {
        if (!row.readsPlane || std::find(listed.begin(), listed.end(), row.group) != listed.end())
            continue;
        listed.push_back(row.group);
        text += settingLines(row.group, true) + settingLines(row.group, false);
    }
    return text;
}

template <typename Choices, typename Pred> QString wordWhere(const Choices& choices, Pred pred) {
    for (const auto& c : choices)
        if (pred(c))
            return QLatin1String(c.word);
    return {};
}

} // namespace

QString helpText() {
    const Settings defaults;
    const QString kernelDefault = wordWhere(kernelChoices(), [&](const KernelChoice& k) {
        return k.kernel == defaults.generator.kernel;
    });
    const QString channelDefault = wordWhere(channelChoices(), [&](const ChannelChoice& c) {
        return c.channel == defaults.generator.heightSource;
    });
    QStringList kernelWordList;
    for (const KernelChoice& k : kernelChoices())
        kernelWordList << QLatin1String(k.word);
    return QStringLiteral("Usage: veltrane-cli [options] INPUT...\n") + introLines() +
           QStringLiteral("\nOutput:\n") + mapOptionLines() +
           QStringLiteral(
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
           settingLines(SettingGroup::Generator, true) +
           optionLine(QStringLiteral("--kernel %1").arg(kernelWordList.join(QLatin1Char('|'))),
                      QStringLiteral("Sobel kernel size (default %1)").arg(kernelDefault)) +
           optionLine(QStringLiteral("--channel C"),
                      QStringLiteral("%1 (default\n%2); with photo prep, the one the filter reads")
                          .arg(channelWords(), channelDefault)) +
           settingLines(SettingGroup::Generator, false) +
           QStringLiteral("\nPhoto prep (strips broad lighting from a colour photo first):\n") +
           optionLine(QStringLiteral("--%1").arg(QLatin1String(photoPrepSwitch().key)),
                      QString::fromUtf8(photoPrepSwitch().cliHelp)) +
           optionLine(QStringLiteral("--photo-preset NAME"),
                      QStringLiteral("turns photo prep on with the settings of\n") +
                          presetNames(kPhotoPresets, 27)) +
           settingLines(SettingGroup::PhotoPrep, true) +
           settingLines(SettingGroup::PhotoPrep, false) + QStringLiteral("\nHeight map:\n") +
           settingLines(SettingGroup::HeightView, true) +
           settingLines(SettingGroup::HeightView, false) + surfaceMapLines() +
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
