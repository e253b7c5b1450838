#include "cli_options.h"

#include "platform/file_dialogs.h"
#include "platform/image_codec.h"
#include "platform/native_path.h"
#include "presets.h"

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
    }
    return {};
}

namespace {

using Setter = std::function<void(StudioFields&)>;

// Settings of the photo prep filter mean nothing while it is off; naming one then is a mistake
// worth stopping for rather than a silent no-op.
enum class Family { Generator, Photo, Height };

// Real-valued settings with the studio's slider ranges.
struct NumberSetting {
    const char* name;
    Family family;
    double StudioFields::*field;
    double min, max;
};
constexpr NumberSetting kNumbers[] = {
    {"strength", Family::Generator, &StudioFields::bumpStrength, 0.5, 10},
    {"detail-radius", Family::Photo, &StudioFields::detailRadius, 1, 32},
    {"detail-amount", Family::Photo, &StudioFields::detailAmount, 0, 1},
    {"smoothing", Family::Photo, &StudioFields::smoothing, 0, 1},
    {"contrast", Family::Photo, &StudioFields::photoContrast, 0.5, 3},
    {"depth-exponent", Family::Height, &StudioFields::depthExponent, 0.2, 3},
    {"contrast-boost", Family::Height, &StudioFields::contrastBoost, 0.5, 2.5},
};

// On/off settings; each also has a --no-NAME form, so a preset's switch can be turned off.
struct SwitchSetting {
    const char* name;
    const char* alias; // null: none
    Family family;
    bool StudioFields::*field;
};
constexpr SwitchSetting kSwitches[] = {
    {"invert-red", nullptr, Family::Generator, &StudioFields::invertRed},
    {"invert-green", "directx", Family::Generator, &StudioFields::invertGreen},
    {"seamless", nullptr, Family::Generator, &StudioFields::seamless},
    {"photo-prep", nullptr, Family::Generator, &StudioFields::photoPrepEnabled},
    {"photo-invert", nullptr, Family::Photo, &StudioFields::photoInvert},
    {"invert-height", nullptr, Family::Height, &StudioFields::invertHeightMap},
};

constexpr const char* kChannels[] = {"luminance", "red", "green", "blue", "alpha"};

struct Parse {
    Options out;
    const QuickPreset* preset = nullptr;
    const PhotoPreset* photoPreset = nullptr;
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

// Presets are matched like the studio's chips, but without regard to case: names are typed here.
template <typename Table> auto findPreset(const Table& table, const QString& name) {
    for (const auto& row : table)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    return static_cast<decltype(&table[0])>(nullptr);
}

// The names quoted and comma-separated; with `indent`, wrapped at 80 columns for --help, each
// new line indented that far.
template <typename Table> QString presetNames(const Table& table, int indent = 0) {
    QString text;
    int column = indent;
    for (const auto& row : table) {
        const QString name = QStringLiteral("\"%1\"").arg(QLatin1String(row.name));
        if (!text.isEmpty()) {
            text += QLatin1Char(',');
            ++column;
            if (indent > 0 && column + 1 + name.size() > 79) {
                text += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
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

// Options that take a value. Returns an error text, or nothing when the value was taken.
std::optional<QString> applyValue(Parse& p, const QString& name, const QString& value) {
    const QString spelled = QStringLiteral("--") + name;
    for (const NumberSetting& s : kNumbers) {
        if (name != QLatin1String(s.name))
            continue;
        const std::optional<double> v = number(value);
        if (!v || *v < s.min || *v > s.max)
            return QStringLiteral("%1 takes a number from %2 to %3, not \"%4\"")
                .arg(spelled)
                .arg(s.min)
                .arg(s.max)
                .arg(value);
        if (s.family == Family::Photo && p.photoOptionGiven.isEmpty())
            p.photoOptionGiven = spelled;
        p.setters.push_back([field = s.field, x = *v](StudioFields& f) { f.*field = x; });
        return std::nullopt;
    }
    if (name == QLatin1String("map")) {
        std::vector<MapChoice> maps;
        for (const QString& item : value.split(QLatin1Char(','))) {
            const QString word = item.trimmed().toLower();
            std::optional<MapChoice> map;
            for (MapChoice m : {MapChoice::Normal, MapChoice::Height, MapChoice::Prep})
                if (word == mapChoiceWord(m))
                    map = m;
            if (!map)
                return QStringLiteral("--map takes normal, height, prep or a comma list of "
                                      "them, not \"%1\"")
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
    if (name == QLatin1String("kernel")) {
        const std::optional<int> v = whole(value);
        if (!v || (*v != 3 && *v != 5 && *v != 7))
            return QStringLiteral("--kernel takes 3, 5 or 7, not \"%1\"").arg(value);
        const double scale = (*v - 1) / 2; // 3×3: 1, 5×5: 2, 7×7: 3
        p.setters.push_back([scale](StudioFields& f) { f.filterScale = scale; });
        return std::nullopt;
    }
    if (name == QLatin1String("channel")) {
        const QString word = value.trimmed().toLower();
        for (int i = 0; i < int(std::size(kChannels)); ++i) {
            if (word == QLatin1String(kChannels[i])) {
                p.setters.push_back([i](StudioFields& f) { f.heightSource = i; });
                return std::nullopt;
            }
        }
        return QStringLiteral("--channel takes luminance, red, green, blue or alpha, not \"%1\"")
            .arg(value);
    }
    if (name == QLatin1String("preset")) {
        p.preset = findPreset(kQuickPresets, value);
        if (!p.preset)
            return QStringLiteral("--preset takes one of %1, not \"%2\"")
                .arg(presetNames(kQuickPresets), value);
        return std::nullopt;
    }
    if (name == QLatin1String("photo-preset")) {
        p.photoPreset = findPreset(kPhotoPresets, value);
        if (!p.photoPreset)
            return QStringLiteral("--photo-preset takes one of %1, not \"%2\"")
                .arg(presetNames(kPhotoPresets), value);
        return std::nullopt;
    }
    return QStringLiteral("unknown option %1").arg(spelled);
}

bool takesValue(const QString& name) {
    static const char* const others[] = {"map",    "output",  "out-dir", "bits",        "max-size",
                                         "kernel", "channel", "preset",  "photo-preset"};
    for (const NumberSetting& s : kNumbers)
        if (name == QLatin1String(s.name))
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
    for (const SwitchSetting& s : kSwitches) {
        if (base != QLatin1String(s.name) && !(s.alias && base == QLatin1String(s.alias)))
            continue;
        if (s.family == Family::Photo && !negated && p.photoOptionGiven.isEmpty())
            p.photoOptionGiven = QStringLiteral("--") + name;
        p.setters.push_back([field = s.field, on = !negated](StudioFields& f) { f.*field = on; });
        return true;
    }
    return false;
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
    StudioFields& f = out.settings;
    if (p.preset) {
        f.bumpStrength = p.preset->bumpStrength;
        f.invertRed = p.preset->invertRed;
        f.invertGreen = p.preset->invertGreen;
        f.heightSource = p.preset->heightSource;
        f.filterScale = p.preset->filterScale;
        f.seamless = p.preset->seamless;
    }
    if (p.photoPreset) {
        f.photoPrepEnabled = true;
        f.detailRadius = p.photoPreset->detailRadius;
        f.detailAmount = p.photoPreset->detailAmount;
        f.smoothing = p.photoPreset->smoothing;
        f.photoContrast = p.photoPreset->photoContrast;
        f.photoInvert = p.photoPreset->photoInvert;
    }
    for (const Setter& set : p.setters)
        set(f);

    if (out.inputs.isEmpty())
        return usage(QStringLiteral("no input files"));
    if (!f.photoPrepEnabled && !p.photoOptionGiven.isEmpty())
        return usage(QStringLiteral("%1 is a photo prep setting; add --photo-prep or "
                                    "--photo-preset")
                         .arg(p.photoOptionGiven));
    const bool wantsPrep =
        std::find(out.maps.begin(), out.maps.end(), MapChoice::Prep) != out.maps.end();
    if (wantsPrep && !f.photoPrepEnabled)
        return usage(QStringLiteral("the prep map is photo prep's output; add --photo-prep or "
                                    "--photo-preset"));
    if (out.output && out.outDir)
        return usage(QStringLiteral("--output and --out-dir exclude each other"));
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

QString helpText() {
    return QStringLiteral(
               "Usage: veltrane-cli [options] INPUT...\n"
               "Makes the normal map, height map or photo prep output of each INPUT (PNG, JPEG,\n"
               "GIF or BMP) with the same programs and PNG encoder as the Veltrane studio, with\n"
               "no window and no display.\n"
               "\n"
               "Output:\n"
               "  -m, --map LIST         normal, height, prep, or a comma list (default: normal)\n"
               "  -o, --output FILE      the output file, for one input and one map\n"
               "  -d, --out-dir DIR      write DIR/{base}_{map}.png (default: current folder);\n"
               "                         {base} is the studio's proposed name: the file name\n"
               "                         without its extension, other characters than letters,\n"
               "                         digits, '_' and '-' made '_'\n"
               "      --overwrite        replace existing outputs (default: leave them, report,\n"
               "                         go on)\n"
               "      --bits 8|16        bits per channel of the PNG (default 8); at 16 a 16-bit\n"
               "                         source keeps its precision; prep is 8-bit data, written\n"
               "                         as 16-bit samples that hold the same values\n"
               "      --max-size N       cap of the longer side (default 2048, as the studio);\n"
               "                         larger is allowed up to what the GPU takes\n"
               "\n"
               "Generator:\n"
               "      --preset NAME      %1\n"
               "      --strength X       bump strength, 0.5 to 10 (default 2.5)\n"
               "      --kernel 3|5|7     Sobel kernel size (default 3)\n"
               "      --channel C        luminance, red, green, blue or alpha (default\n"
               "                         luminance); with photo prep, the one the filter reads\n"
               "      --invert-red       flip the horizontal gradient\n"
               "      --invert-green     DirectX convention, Y- (alias --directx)\n"
               "      --seamless         wrap edge gradients for tiling textures\n"
               "\n"
               "Photo prep (strips broad lighting from a colour photo first):\n"
               "      --photo-prep       turn photo prep on; normal and height are then made\n"
               "                         from its result, read as luminance\n"
               "      --photo-preset NAME  turns photo prep on with the settings of\n"
               "                           %2\n"
               "      --detail-radius X  1 to 32 (default 6)\n"
               "      --detail-amount X  0 to 1 (default 0.8)\n"
               "      --smoothing X      0 to 1 (default 0.1)\n"
               "      --contrast X       0.5 to 3 (default 1.1)\n"
               "      --photo-invert     swap peaks and valleys\n"
               "\n"
               "Height map:\n"
               "      --depth-exponent X   0.2 to 3 (default 1)\n"
               "      --contrast-boost X   0.5 to 2.5 (default 1)\n"
               "      --invert-height      swap peaks and valleys\n"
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
               "\n"
               "Exit status: 0 when every input succeeded (outputs left in place count as done),\n"
               "1 when any failed or no OpenGL 3.3 context could be made, 2 for a usage error.\n")
        .arg(presetNames(kQuickPresets, 25), presetNames(kPhotoPresets, 27));
}

} // namespace veltrane::cli
