#!/usr/bin/env python3
"""Writes effect/tables/string_literals.cpp, the program's string-literal table.

Usage: make-string-literals.py [OUTPUT_FILE]   (default: effect/tables/string_literals.cpp)

Row n is the literal with string handle 10000 + n. Each row is {UTF-8 text, byte length}; the
lengths are computed here so multi-byte (Russian) rows always carry their exact byte count.
Rows listed in UNPLACED have no text yet and are written as empty strings.
"""
import sys
from pathlib import Path

ROW_COUNT = 198
BASE = 10000

FACTORY_NAMES = [
    "Default", "Eb Standard", "D Standard", "C# Standard", "C Standard", "B Standard", "A Standard",
    "Octave Down", "Sub Octave", "Octave Up", "Bass", "B Standard Mix", "Twin Lead E Minor",
    "Twin Lead A Minor", "Twin Lead D Drop", "Thirds Up E Major", "Sixths Below G", "Triad E Major",
    "Choir C Major", "Phrygian E", "Neo-Classic A", "Fifths Octave E", "Quartal E Pent", "Blues Fourths A",
    "Wide Octaves", "Wide Octaves Drop", "Wide Fifths", "Wide Thirds", "Wide Sixths A", "Low Wall E",
    "Shimmer G", "Wide Dorian E",
]

# Help lines by hint id, English then Russian; they fill 10033 .. 10082 in this order.
HELP_LINES = [
    (0, "PITCH - the tuning, -15 ... +15 semitones (STEP: whole semitones). Drag or the wheel; double-click - 0.",
        "PITCH - строй, -15 ... +15 полутонов (STEP - целые полутона). Тяните или колесо; двойной клик - 0."),
    (1, "STEP / FREE - PITCH in semitone steps or smoothly, like a pedal.",
        "STEP / FREE - PITCH по полутонам или плавно, как педаль."),
    (2, "TUNE / OCT - a new tuning, or an octaver: the guitar as PITCH sets it plus an octave under (SUB) or over it (UP).",
        "TUNE / OCT - новый строй или октавер: гитара в строе PITCH и октава ниже (SUB) или выше (UP)."),
    (3, "OCTAVE (OCT) - middle: the guitar alone; half way: the guitar and the octave; the ends: the octave alone.",
        "OCTAVE (OCT) - в центре только гитара; на полпути гитара и октава; по краям только октава."),
    (4, "PLAY / MIX - PLAY: 21 ms, to play through; MIX: the cleanest sound, 129 ms reported to the host.",
        "PLAY / MIX - PLAY: 21 мс, играть вживую; MIX: самый чистый звук, 129 мс компенсирует хост."),
    (5, "LOW CUT - removes the lows under this frequency (12 dB/oct). Left end - off; double-click - off.",
        "LOW CUT - убирает низ ниже этой частоты (12 дБ/окт). Левый край - выкл; двойной клик - выкл."),
    (6, "HIGH CUT - removes the highs over this frequency (12 dB/oct). Right end - off; double-click - off.",
        "HIGH CUT - убирает верх выше этой частоты (12 дБ/окт). Правый край - выкл; двойной клик - выкл."),
    (7, "FOOTSWITCH - the effect on or off; off is a true bypass: the guitar as it is, no delay.",
        "ФУТСВИЧ - эффект вкл / выкл; выключен - настоящий обход: гитара как есть, без задержки."),
    (8, "TUNER - the string you play, in brackets the note that sounds; the green mark - in tune.",
        "ТЮНЕР - струна, которую играете, в скобках звучащая нота; зелёная риска - в строю."),
    (9, "TOLVANEK - click the name for the About box: version, help language, window size.",
        "TOLVANEK - клик по названию открывает About: версия, язык подсказок, размер окна."),
    (10, "OPEN, the IN / OUT jacks or a corner screw - a click opens the back cover: MIX and the harmonizer.",
         "OPEN, гнёзда IN / OUT или винт в углу - клик открывает заднюю крышку: MIX и гармонайзер."),
    (11, "CLOSE, a jack or a corner screw - a click closes the back cover.",
         "CLOSE, гнездо или винт в углу - клик закрывает заднюю крышку."),
    (12, "MIX - the processed sound against the guitar as it is; 100 % - only the processed. Double-click - 100 %.",
         "MIX - обработанный звук против гитары как есть; 100 % - только обработанный. Двойной клик - 100 %."),
    (13, "HARMONY - the harmonizer on / off. LOCK lights when it follows the note you play; a chord - the intervals as on the key's root.",
         "HARMONY - гармонайзер вкл / выкл. LOCK горит, когда он ведёт сыгранную ноту; на аккорде - интервалы как от тоники."),
    (14, "KEY - the key of the harmony: the arrows on the display, the KEY button or the wheel.",
         "KEY - тональность гармонии: стрелки на индикаторе, кнопка KEY или колесо."),
    (15, "SCALE - click a mode on the display: major, minor, harmonic minor, dorian, phrygian, mixolydian, minor pentatonic, blues.",
         "SCALE - клик по ладу на индикаторе: мажор, минор, гарм. минор, дорийский, фригийский, миксолидийский, минорная пентатоника, блюз."),
    (16, "V1 V2 V3 - the voices, -12 ... +12 semitones: +3 / +4 a third, +5 a fourth, +7 a fifth, +12 an octave - always in the scale; 0 - off.",
         "V1 V2 V3 - голоса, -12 ... +12 полутонов: +3 / +4 терция, +5 кварта, +7 квинта, +12 октава - всегда в ладу; 0 - выкл."),
    (17, "DRY/WET - main sound on the left, harmony voices alone on the right. Double-click for the centre blend.",
         "DRY/WET - слева основной звук, справа только голоса гармонии. Двойной клик возвращает ручку в центр."),
    (18, "SPREAD - voice 1 to the left, voice 2 to the right (the output in stereo); off - all voices retain the input stereo image.",
         "SPREAD - голос 1 влево, голос 2 вправо (выход в стерео); выкл - голоса сохраняют панораму входа."),
    (19, "The back cover: MIX and the harmonizer. A jack or a corner screw closes it.",
         "Задняя крышка: MIX и гармонайзер. Гнездо или винт в углу закрывают её."),
    (130, "A / B - two settings to compare; a click on the active one switches.",
          "A / B - две настройки для сравнения; клик по активной переключает."),
    (131, "COPY - copies the current settings to the other slot.",
          "COPY - копирует текущие настройки в другую ячейку."),
    (132, "PRESETS - factory tunings and your own (shared by every TOLVANEK); the arrows step through the factory ones.",
          "ПРЕСЕТЫ - заводские строи и свои (общие для всех TOLVANEK); стрелки листают заводские."),
    (133, "SAVE - stores the current settings in a user preset.",
          "SAVE - сохраняет текущие настройки в свой пресет."),
    (135, "? - this help line on or off. Its language is in the About box (click the name).",
          "? - включает и выключает эту строку. Язык выбирается в About (клик по названию)."),
]

# Two-language texts are stored Russian row first, English row second.
ROWS = {
    10000: "v1.6.0",
    10083: "TOLVANEK",
    10084: "",
    10085: "%c",
    10086: "User %d",
    10087: "Arial",
    # preset-name dialog
    10088: "Имя пресета", 10089: "Preset name",
    10090: "Введите имя...", 10091: "Enter a name...",
    10092: "Отмена", 10093: "Cancel",
    10094: "Сохранить", 10095: "Save",
    10096: "Futura",
    10097: "TOLVANEK: TOLVANEK Plate.png / Parts.png not found next to the JSFX",
    # pedal face and back cover, in the order the texts first appear; the dial's "0" and the lone spread
    # mark "S" are cut at run time from the "+%d" label and the "%d%% S" line, and have no row
    10106: "IN", 10107: "OUT", 10108: "OPEN",
    10109: "+%d", 10110: "\u2212%d",
    10111: "STEP", 10112: "FREE", 10113: "TUNE", 10114: "OCT", 10115: "PLAY", 10116: "MIX",
    10117: "DRY", 10118: "SUB", 10119: "UP",
    10120: "%.1f kHz", 10121: "%d Hz", 10122: "OFF",
    10123: "V%d(+%d)", 10124: "V%d(%d)", 10125: "%d%% S", 10126: "%d%%",
    10127: "C", 10128: "D", 10129: "F", 10130: "G", 10131: "B", 10132: "#",
    10133: "MAJOR", 10134: "MINOR", 10135: "H.MIN", 10136: "DORIA",
    10137: "PHRYG", 10138: "MIXO", 10139: "PENTA", 10140: "BLUES",
    10141: "MIX %d", 10142: "WET %d%%", 10143: "V%d OFF", 10144: "V%d +%d", 10145: "V%d %d",
    10146: "KEY", 10147: "V1", 10148: "SCALE", 10149: "V2", 10150: "V3", 10151: "DRY/WET",
    10152: "ON", 10153: "LOCK", 10154: "HARMONY",
    10155: "SPREAD", 10156: "TOLVANEK  REV B", 10157: "CLOSE",
    10158: "(by Quorvel) %s",
    # top bar
    10159: "Copy to B", 10160: "Copy to A", 10161: "\u2039", 10162: "\u203a", 10163: "No preset", 10164: "?",
    # preset menu and save menu
    10165: "Factory", 10166: "Harmonizer", 10167: "Split", 10168: "User", 10169: ">",
    10170: "%d presets: delete one first", 10171: "+  Save current as new...",
    10172: 'Replace "%s"', 10173: "+  Save as new...",
    # delete confirmation
    10174: 'Удалить пресет "%s"?', 10175: 'Delete preset "%s"?',
    10176: "Он исчезнет из всех TOLVANEK. Отменить нельзя.",
    10177: "It goes from every TOLVANEK. This can't be undone.",
    10178: "Удалить", 10179: "Delete",
    # About box
    10180: "T O L V A N E K",
    10181: "Строи и октавы для гитары: -15 ... +15 полутонов, аккорды тоже.",
    10182: "Guitar tunings and octaves: -15 ... +15 semitones, chords too.",
    10183: "A guitar pitch pedal by Quorvel.",
    10184: "Design, sound and code: Quorvel.",
    10185: "Quorvel web page",
    10186: "Questions and bug reports:",
    10187: "please write to us through the web page.",
    10188: "Язык подсказок", 10189: "Help language",
    10190: "English", 10191: "Русский",
    10192: "Размер окна", 10193: "Window size",
    10194: "Окно JSFX задаёт хост. В VST3 - 50...150 %.",
    10195: "The host sizes a JSFX window. The VST3 offers 50...150 %.",
    10196: "Клик в другом месте закрывает окно.",
    10197: "Click anywhere else to close.",
}

for r, name in enumerate(FACTORY_NAMES):
    ROWS[10001 + r] = name
for k, (_, english, russian) in enumerate(HELP_LINES):
    ROWS[10033 + 2 * k] = english
    ROWS[10034 + 2 * k] = russian
for k, letter in enumerate("TOLVANEK"):
    ROWS[10098 + k] = letter

# Rows with no text yet.
UNPLACED = set()


def c_literal(text: str) -> str:
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 32:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main() -> int:
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "effect/tables/string_literals.cpp"
    assert len(FACTORY_NAMES) == 32 and len(HELP_LINES) == 25
    assert not (UNPLACED & ROWS.keys()), sorted(UNPLACED & ROWS.keys())
    missing = [h for h in range(BASE, BASE + ROW_COUNT) if h not in ROWS and h not in UNPLACED]
    assert not missing, missing
    lines = [
        "// The program's string literals: row n is the string with handle 10000 + n. Lengths are byte counts of",
        "// the UTF-8 text (Russian rows are multi-byte). Written by tools/make-string-literals.py; edit the",
        "// texts there and run it again.",
        '#include "effect/tolvanek_program.h"',
        "",
        "// clang-format off",
        "const jsfx::StringLiteral TOLVANEK_Program::string_literals[TOLVANEK_Program::literal_count] = {",
    ]
    for handle in range(BASE, BASE + ROW_COUNT):
        text = ROWS.get(handle, "")
        assert "\0" not in text
        lines.append("    /* %d */ {%s, %d}," % (handle, c_literal(text), len(text.encode("utf-8"))))
    lines += ["};", "// clang-format on", ""]
    target.write_text("\n".join(lines), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
