#!/usr/bin/env python3
"""Lists the game words and constants of the port's unplaced block.

Reads every `constexpr uint32_t NAME = EXPR` of game/ whose value falls in the
block (from kUnplacedBase), evaluating sums of names and numbers.
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASE, SIZE = 0x91000000, 0x010F0000

DECL = re.compile(r'constexpr\s+(?:uint32_t|std::uint32_t)\s+([^;]*?);', re.S)
TOKEN = re.compile(r'\s*(0[xX][0-9a-fA-F]+|\d+|[A-Za-z_][\w:]*|[-+*/()])[uU]?')


def split_arguments(text):
    """A call's arguments, split at the commas outside brackets and strings."""
    parts, depth, cur, quoted, escaped = [], 0, '', False, False
    for ch in text:
        if quoted:
            if ch == '"' and not escaped:
                quoted = False
            escaped = ch == '\\' and not escaped
        elif ch == '"':
            quoted = True
        elif ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
        elif ch == ',' and depth == 0:
            parts.append(cur)
            cur = ''
            continue
        cur += ch
    parts.append(cur)
    return parts


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    return re.sub(r'//[^\n]*', ' ', text)


def declarations():
    """(name, expression, file, line, trailing comment) of game/."""
    out = []
    for folder, _, files in os.walk(os.path.join(ROOT, 'game')):
        for f in sorted(files):
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, f)
            raw = open(path, encoding='utf-8').read()
            lines = raw.split('\n')
            clean = '\n'.join(re.sub(r'//.*', '', l) for l in lines)
            for m in DECL.finditer(clean):
                line = clean.count('\n', 0, m.start()) + 1
                for part in split_arguments(m.group(1)):
                    if '=' not in part:
                        continue
                    name, expr = part.split('=', 1)
                    name = name.strip()
                    if not re.fullmatch(r'k\w+', name):
                        continue
                    at = line + m.group(0).count('\n', 0, m.group(0).find(name)) - 1
                    comment = ''
                    cm = re.search(r'//\s*(.*)', lines[at] if at < len(lines) else '')
                    if cm:
                        comment = cm.group(1).strip()
                    out.append((name, ' '.join(expr.split()), os.path.relpath(path, ROOT), at + 1, comment))
    return out


def evaluate(expr, values):
    tokens = TOKEN.findall(expr)
    if ''.join(tokens).replace(' ', '') != re.sub(r'(?<=[0-9a-fA-F])[uU]\b', '', expr).replace(' ', ''):
        return None
    py = []
    for t in tokens:
        if re.fullmatch(r'0[xX][0-9a-fA-F]+|\d+|[-+*/()]', t):
            py.append(t.replace('/', '//'))
        else:
            key = t.split('::')[-1]
            if key not in values:
                return None
            py.append(str(values[key]))
    try:
        return eval(''.join(py), {'__builtins__': {}})
    except Exception:
        return None


def unplaced_words():
    decls = declarations()
    # A name resolves to its own file's definition first: two files may use
    # one name for different numbers.
    values, local = {'kUnplacedBase': BASE}, {}
    scope = lambda path: collections.ChainMap(local.setdefault(path, {}), values)
    pending = [d for d in decls if d[0] != 'kUnplacedBase']
    changed = True
    while changed:
        changed = False
        rest = []
        for d in pending:
            v = evaluate(d[1], scope(d[2]))
            if v is None:
                rest.append(d)
                continue
            local[d[2]][d[0]] = v
            if d[0] not in values:
                values[d[0]] = v
            changed = True
        pending = rest
    words, seen = [], set()
    for name, expr, path, line, comment in decls:
        v = evaluate(expr, scope(path))
        if v is None or not BASE <= v < BASE + SIZE or (name, path) in seen:
            continue
        seen.add((name, path))
        words.append({'name': name, 'address': v, 'file': path, 'line': line, 'comment': comment,
                      'folder': path.split('/')[1]})
    words.sort(key=lambda w: (w['address'], w['name']))
    return words



# ---- Kinds -----------------------------------------------------------------

KIND_TEXT = {0: 'run-time', 1: '1 given', 2: '2 chosen', 3: '3 image data'}
STORE = re.compile(r'(?:Store(?:8|16|32|64|S32|F32|F64)?|WriteBytes|FillBytes|ZeroBytes)\(\s*(?:ctx\s*,\s*)?base_?\s*,\s*([\w:]+)')
# Words that name records, lists, class words and state the game keeps at
# run time: zero when the program starts is where they start.
RUN_TIME_NAME = re.compile(r'ClassWord|ClassWords|ClassTables|ClassRecords|ClassNames|ListWord|List$|Head$|Records?$|'
                           r'State$|Slots\w*$|Next$|Scratch$|Count$|Table(?:Word)?$|Spare|Flag$|Enabled$|SubMode$|'
                           r'Word$|Timer$|Index$|Words$')
# Offsets below this stand for the image's constants, above it for its game
# words (the stretches of docs/architecture.md).
GAME_WORDS_FROM = 0x700000
# Reviewed exceptions to the name rule: image data despite a run-time name.
IMAGE_DATA_NAMES = {
    'kWindowedDoorHeaderWord', 'kDoubleLeafHeaderWord', 'kShutterHeaderWord', 'kOverlayPixelShaderWord',
    'kObjectAnimTable', 'kHitTintTable', 'kHitDisplayTable', 'kViewCellTable', 'kIntroBodyAnimTable',
    'kBuiltinSequenceTable', 'kHitKindEffectTable', 'kRandomAnimRecords', 'kPresentationTable',
    'kModelDisplaySettings', 'kEarlyStopAnimations', 'kBodyPartNameList', 'kGameTypeTable',
    'kMultiplayerStageTable', 'kButtonPictureTable', 'kTargetTimeTable', 'kLayoutNameTable', 'kInfoPagesTable',
    'kWalkAnimationRecord', 'kTurnAnimationRecord',
}

# Reviewed image words the port leaves at 0, with why: a 0 does no harm the
# player sees, or no value can be told from the game's own numbers.
REVIEWED_ZERO = {}

# Reviewed game words that the game keeps although nothing in the translated
# code stores them by name (a record built through its view or by a routine
# handed its address, a word whose writer is not translated): 0 is where
# they start, as in the image.
_WRITER_NOT_TRANSLATED = 'reviewed: a game word whose writer is not translated; 0 is its start'
_CLASSES = ('reviewed: message class names and tables, which the network start-up\'s class registrations write '
            'before any message uses them')
_PACING = 'reviewed: a connection\'s pacing figures, kept for one clock update and worked out anew at 0'
RUN_TIME_REVIEWED = {
    'kFrontEndLatch': _WRITER_NOT_TRANSLATED, 'kCollisionHitThing': _WRITER_NOT_TRANSLATED,
    'kFloorTriangleBase': _WRITER_NOT_TRANSLATED, 'kHudMessageParam': _WRITER_NOT_TRANSLATED,
    'kAltControlPlacement': _WRITER_NOT_TRANSLATED, 'kMenuTimeStep': _WRITER_NOT_TRANSLATED,
    'kInGameCounter': _WRITER_NOT_TRANSLATED,
    'kMissionEndHold': _WRITER_NOT_TRANSLATED, 'kAiGameFloatA': _WRITER_NOT_TRANSLATED,
    'kAiGameFloatB': _WRITER_NOT_TRANSLATED,
    'kAiLatchWordC': 'reviewed: a latch word AI command 0xF9 raises',
    'kDoorLinkListB': 'reviewed: the blocker links\' list head, which the set-up\'s link pass fills and the stage reset clears',
    'kAnimDecodeBuffer': 'reviewed: the scratch buffer the animations\' channel reader decodes into',
    'kOrderHistory': 'reviewed: the ordered stream\'s history list, which the game builds',
    'kBandwidthProbe': 'reviewed: the bandwidth probe\'s record, which the network start-up constructs',
    'kNames': _CLASSES, 'kTables': _CLASSES, 'kLobbyLinkBlock': _CLASSES, 'kSystemLinkBlock': _CLASSES,
    'kPeerReadyClassName': _CLASSES, 'kExplosionClassName': _CLASSES, 'kFillerClass': _CLASSES,
    'kPacingSendInterval': _PACING, 'kPacingSendIntervalStamp': _PACING, 'kPacingRoundTrip': _PACING,
    'kPacingRoundTripStamp': _PACING,
}

# Kind-3 words a player never sees go without (with why), and those a
# screen of another piece of work reads, whose fallback is that work's.
_ALT_STEERING = ('the driven object\'s steering (sub-mode 2) and the scaled copies of its angles, which nothing in '
                 'the port sets or reads')
_SOURCE = 'the source-file text a sound keeps for the game\'s diagnostics, which nothing shows'
_FLY = 'the debug menu\'s free camera, which a player\'s game does not reach'
_SCREEN_6 = 'screen 6\'s, which no screen of the front end leads to'
_ONLINE = 'an online screen\'s (38 to 45), which the program never reaches: it plays no online games'
NOT_SEEN = {
    'kLogoFloatStartA': 'screen 2\'s start floats, which nothing of screen 2 reads',
    'kLogoFloatStartB': 'as kLogoFloatStartA',
    'kMainMenuLaunchPath': 'the port\'s title launcher ends the program whatever path the last item hands it',
    'kModelScreenDeadZone': _SCREEN_6, 'kModelScreenStickLimits': _SCREEN_6, 'kModelScreenCamera': _SCREEN_6,
    'kModelScreenScale': _SCREEN_6, 'kMenuModelPosition': _SCREEN_6,
    'kAnyTypeRowBottom': 'read only on the online search\'s set-up (screen 39), which the program never reaches',
    'kNetSetupNote': 'the note of an online session joined (screen 29 in online play), which the program never plays',
    'kQuickSearchPanelPlace': _ONLINE, 'kLeaderboardIconPlace': _ONLINE, 'kLeaderboardFormats': _ONLINE,
    'kLobbyStatusMeasureY': 'only the status\'s measured height is read, which its y does not change',
    'kAltPitchScale': _ALT_STEERING, 'kAltYawScale': _ALT_STEERING, 'kAltRightTurnGain': _ALT_STEERING,
    'kAltLeftTurnGain': _ALT_STEERING, 'kAltAccelerationBase': _ALT_STEERING, 'kAltCountdownFactor': _ALT_STEERING,
    'kAltRiseRate': _ALT_STEERING, 'kAltFallRate': _ALT_STEERING, 'kAltTurnTransfer': _ALT_STEERING,
    'kAltRelaxFactor': _ALT_STEERING, 'kAltOutputFactor': _ALT_STEERING, 'kLowerPitchLimit': _ALT_STEERING,
    'kMenuSoundSource': _SOURCE, 'kImageObjectSource': _SOURCE, 'kImageMachineSource': _SOURCE,
    'kDeadLow': _FLY, 'kDeadHigh': _FLY, 'kFlyUnit': _FLY, 'kBoost': _FLY, 'kSpeedUp': _FLY, 'kSlowDown': _FLY,
    'kStrafe': _FLY, 'kTurn': _FLY, 'kPeriod': _FLY, 'kAngleFactor': _FLY, 'kFlyViewFactor': _FLY,
    'kSceneRangeLimit': 'its one caller sets the scene range to 0, which the limit leaves 0, and nothing reads the '
                        'range',
    'kRecordDefaultD3': 'the net record\'s word +764, which nothing reads',
    'kNetFixedRateSwitch': 'a network debug switch, as the two read beside it: at 0 the link\'s rate stays as it '
                           'measures it',
    'kLaunchSoundSource': _SOURCE, 'kNoGroundFormat': 'the text of a diagnostic print, which nothing shows', 'kPieceSourceTag': _SOURCE, 'kWornObjectSource': _SOURCE,
}
_DIFFICULTY = 'on the difficulty screen (screen 9) and the stage panels it draws; its fallback is that screen\'s work'
_CONTROLS = 'on the controls screen (screen 34); its fallback is that screen\'s work'
OTHER_SCREENS = {
    'kDifficultyRowTops': _DIFFICULTY, 'kDifficultyNextCursor': _DIFFICULTY, 'kCompletionMarkX': _DIFFICULTY,
    'kCompletionMarkScale': _DIFFICULTY, 'kPanelSeparatorA': _DIFFICULTY, 'kPanelSeparatorB': _DIFFICULTY,
    'kCompletionPicture': _DIFFICULTY,
    'kControlsRows': _CONTROLS, 'kControlsLabelX': _CONTROLS, 'kControlsValueX': _CONTROLS,
    'kDiagramPlacement': _CONTROLS,
}

NOTE_CALL = re.compile(r'\b(?:NoteUnplacedZero|UnplacedDataMissing|UnplacedFloatOr|UnplacedFloat)\(')
LITERAL = re.compile(r'"((?:\\.|[^"\\])*)"')
NAMES = re.compile(r'k\w+(?:, k\w+)*')


def notes():
    """{word: [what the player gets]} from the TBUNPLACED notes in game/."""
    out = {}
    for folder, _, files in os.walk(os.path.join(ROOT, 'game')):
        for f in sorted(files):
            if not f.endswith(('.h', '.cpp')) or f.startswith('unplaced_zero'):
                continue
            text = strip_comments(open(os.path.join(folder, f), encoding='utf-8').read())
            for m in NOTE_CALL.finditer(text):
                depth, i = 1, m.end()
                while i < len(text) and depth:
                    depth += {'(': 1, ')': -1}.get(text[i], 0)
                    i += 1
                args = split_arguments(text[m.end():i - 1])
                literal = [''.join(LITERAL.findall(a)) for a in args]
                at = next((k for k, a in enumerate(args) if a.strip().startswith('"')), None)
                if at is None or not NAMES.fullmatch(literal[at]):
                    continue
                fallback = ' '.join(l for l in literal[at + 1:] if l)
                for name in literal[at].split(', '):
                    out.setdefault(name, [])
                    if fallback not in out[name]:
                        out[name].append(fallback)
    return out


ENTRY = re.compile(r'\b([FW])\((.*?),\s*([^,()]+(?:\([^()]*\))?[^,()]*?)(?:,\s*(kGiven|kChosen))?\),?\s*$')


def built_in_values():
    """(address expression, value text, kind, reason) of the built-in block."""
    path = os.path.join(ROOT, 'game/unplaced_values/built_in_block.cpp')
    text = open(path, encoding='utf-8').read()
    body = text[text.index('kValues[] = {'):text.index('constexpr UnplacedWord')]
    out, reason, in_comment = [], '', False
    for line in body.split('\n')[1:]:
        stripped = line.strip()
        if stripped.startswith('//'):
            reason = (reason + ' ' if in_comment else '') + stripped[2:].strip()
            in_comment = True
            continue
        in_comment = False
        m = ENTRY.search(stripped)
        if not m:
            continue
        kind = 1 if m.group(4) == 'kGiven' else 2
        out.append((' '.join(m.group(2).split()), m.group(3).strip(), kind, reason))
    return out


def base_name(expr):
    m = re.match(r'Setting\(offsetof\(ModelDisplaySettings,\s*(\w+)\)\)(.*)', expr)
    if m:
        return 'kModelDisplaySettings', m.group(1) + m.group(2).replace(' ', '')
    m = re.match(r'([\w:]+)(.*)', expr)
    return m.group(1).split('::')[-1], m.group(2).replace(' ', '')


def classify(words):
    sources = ''
    for folder, _, files in os.walk(os.path.join(ROOT, 'game')):
        for f in files:
            if f.endswith(('.h', '.cpp')):
                sources += open(os.path.join(folder, f), encoding='utf-8').read()
    written = {m.group(1).split('::')[-1] for m in STORE.finditer(sources)}
    values = {}
    for expr, value, kind, reason in built_in_values():
        name, rest = base_name(expr)
        values.setdefault(name, []).append((rest, value, kind, reason))
    for w in words:
        given = values.get(w['name'])
        if given:
            w['kind'] = max(k for _, _, k, _ in given)
            w['value'] = ', '.join((f'{rest}: ' if rest else '') + v for rest, v, _, _ in given)
            w['reason'] = ' '.join(dict.fromkeys(r for _, _, _, r in given))
        elif w['name'] in RUN_TIME_REVIEWED:
            w['kind'], w['value'], w['reason'] = 0, '0 at start', RUN_TIME_REVIEWED[w['name']]
        elif w['name'] in REVIEWED_ZERO:
            w['kind'], w['value'], w['reason'] = 3, '0', REVIEWED_ZERO[w['name']]
        elif w['name'] in IMAGE_DATA_NAMES:
            w['kind'], w['value'], w['reason'] = 3, '', 'game data the image holds (reviewed)'
        elif w['name'] in written:
            w['kind'], w['value'], w['reason'] = 0, '0 at start', 'by rule: the game writes it'
        elif w['address'] - BASE >= GAME_WORDS_FROM and RUN_TIME_NAME.search(w['name']):
            w['kind'], w['value'], w['reason'] = 0, '0 at start', 'by rule (its name): a record, list or word the game keeps'
        else:
            w['kind'], w['value'], w['reason'] = 3, '', 'by rule: an image constant or table the port has no value for'
    # Two names of one address are one word: a name without a value of its
    # own takes the other's kind.
    by_address = {}
    for w in words:
        by_address.setdefault(w['address'], []).append(w)
    for same in by_address.values():
        valued = [w for w in same if w['kind'] in (1, 2)]
        for w in same:
            if valued and w['kind'] not in (1, 2):
                w['kind'], w['value'] = valued[0]['kind'], f"as `{valued[0]['name']}`"
                w['reason'] = 'the same word'
    noted = notes()
    for w in words:
        if w['kind'] in (1, 2):
            w['player'] = 'the built-in value'
        elif w['kind'] == 0:
            w['player'] = ''
        elif w['name'] in noted:
            w['player'] = 'seen, logged: ' + '; '.join(noted[w['name']])
        elif w['name'] in NOT_SEEN:
            w['player'] = 'not seen: ' + NOT_SEEN[w['name']]
        elif w['name'] in OTHER_SCREENS:
            w['player'] = 'seen: ' + OTHER_SCREENS[w['name']]
        else:
            w['player'] = ''
    return words, values


def unaccounted(words):
    """The kind-3 words without a line on what a player's copy does without them."""
    return [w['name'] for w in words if w['kind'] == 3 and not w['player']]


def cell(text):
    return text.replace('|', '\\|')


def markdown(words):
    counts = {}
    for w in words:
        counts[w['kind']] = counts.get(w['kind'], 0) + 1
    lines = [
        '# The words of the port\'s unplaced block',
        '',
        'Generated by `scripts/unplaced_words.py` from the declarations in `game/` and the built-in',
        'values in `game/unplaced_values/built_in_block.cpp`; do not edit by hand. See',
        '[docs/layers/foundations.md](layers/foundations.md) ("Guest memory", from "Game words and image',
        'constants whose guest addresses are not known yet ...") for the block itself.',
        '',
        'Kinds: **1 given**, the game\'s description gives or fixes the value; **2 chosen**, it leaves the',
        'value open but the feature needs one, chosen here (the reason says why that value); both are',
        'built into the program and copied into the block before the title entry runs. **3 image data**,',
        'only the player\'s image holds it: the block keeps 0 unless a block file fills it, as on a',
        'player\'s copy. **run-time**, a record, list or word the game itself writes, which starts at 0',
        'as in the image.',
        '',
        'The column "on a player\'s copy" says how the program goes without each image-data word:',
        '"seen, logged" gives the `TBUNPLACED` line (one per feature, logged the first time it reads the',
        'word as 0) with what the player gets instead, the routine taking a fallback where a 0 would stall',
        'it or read wrong data; "not seen" says why no player sees the word; "seen" names the other',
        'screen\'s work that reads it. Built-in words read their built-in value. `--check` fails while an',
        'image-data word has none of these.',
        '',
        'Kinds 1 and 2 are the reviewed words; run-time and 3 are assigned by rule (a store to the word',
        'in the game\'s code, or its name) unless the reason says reviewed.',
        '',
        '| kind | words |',
        '|---|---|',
    ]
    for k in sorted(counts):
        lines.append(f'| {KIND_TEXT[k]} | {counts[k]} |')
    lines += ['', '| name | owner folder | kind | value | on a player\'s copy | address | source / reason |',
              '|---|---|---|---|---|---|---|']
    for w in words:
        lines.append(f"| `{w['name']}` | {w['folder']} | {KIND_TEXT[w['kind']]} | {cell(w['value'])} | "
                     f"{cell(w['player'])} | 0x{w['address']:08X} (`{w['file']}`) | {cell(w['reason'])} |")
    return '\n'.join(lines) + '\n'


def word_list(words):
    lines = ['// Generated by scripts/unplaced_words.py: every declared word of the port\'s',
             '// unplaced block, its owner folder and kind. Do not edit by hand.']
    names = {0: 'kRunTime', 1: 'kGiven', 2: 'kChosen', 3: 'kImageData'}
    for w in words:
        lines.append(f"{{0x{w['address']:08X}, \"{w['folder']}\", \"{w['name']}\", UnplacedKind::{names[w['kind']]}}},")
    return '\n'.join(lines) + '\n'


def outputs():
    """The generated files' texts, and the image-data words the doc cannot account for."""
    words = [w for w in unplaced_words() if w['name'] != 'kUnplacedBase']
    words, _ = classify(words)
    missing = unaccounted(words)
    if missing:
        print('image data without a line on what a player\'s copy does without it:', ', '.join(missing))
    return missing, {os.path.join(ROOT, 'docs/unplaced_words.md'): markdown(words),
            os.path.join(ROOT, 'game/unplaced_values/unplaced_word_list.inc'): word_list(words)}


if __name__ == '__main__':
    check = '--check' in sys.argv
    stale = []
    missing, texts = outputs()
    for path, text in texts.items():
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if old != text:
            if check:
                stale.append(os.path.relpath(path, ROOT))
            else:
                open(path, 'w', encoding='utf-8').write(text)
    if stale:
        print('out of date (run scripts/unplaced_words.py):', ', '.join(stale))
    if stale or (check and missing):
        sys.exit(1)
