#!/usr/bin/env python3
"""Gives routines of game/ a typed signature where that is mechanical and exact.

  sign_calls.py --folders core_matrix,scene [--every] [--dry] [--report FILE]
  sign_calls.py --fix-log build.log      casts arguments the build rejected

For each routine X whose body is in one of the folders (and, without --every,
that another folder calls), the body's prologue (locals loaded from the argument
registers) becomes named parameters, its result stores become `return E;`, the
declaration becomes TB_DECLARE_GUEST_SIGNED, and every caller in game/, tests/,
bench/, fuzz/, src/ passes the arguments through the slot.  A routine where any
step is not exact is left alone and listed with the reason.  Re-runnable: signed
routines are left as they are.
"""
import argparse
import json
import re
import sys
from collections import defaultdict, Counter
from pathlib import Path

ROOT = Path.cwd()
CALLER_DIRS = ["game", "tests", "bench", "fuzz", "src"]

ARG_INT = {f"r{n}" for n in range(3, 11)}
ARG_FLT = {f"f{n}" for n in range(1, 9)}


# ---------------------------------------------------------------- text helpers
MASKED = re.compile(r"//[^\n]*|/\*.*?(?:\*/|\Z)|\"(?:\\.|[^\"\\])*(?:\"|\Z)|(?<![^\W_])'(?:\\.|[^'\\])*(?:'|\Z)", re.S)


def mask(text):
    """Comments and string/char literal contents blanked, same length."""
    def blank(m):
        g = m.group(0)
        if g.startswith("//"):
            return " " * len(g)
        if g.startswith("/*"):
            return re.sub(r"[^\n]", " ", g)
        q = g[0]
        closed = len(g) > 1 and g.endswith(q) and not _escaped_end(g)
        inner = len(g) - 1 - (1 if closed else 0)
        return q + " " * inner + (q if closed else "")
    return MASKED.sub(blank, text)


def _escaped_end(g):
    """Whether the literal's last quote is an escaped one (the literal ran to the end of the text)."""
    k = len(g) - 2
    n = 0
    while k >= 1 and g[k] == "\\":
        n += 1
        k -= 1
    return n % 2 == 1


def match_close(m, i):
    """Index of the bracket closing the one at m[i]."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = []
    for j in range(i, len(m)):
        c = m[j]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ")}]":
            if not stack or stack.pop() != c:
                return -1
            if not stack:
                return j
    return -1


def split_top(s, sep=","):
    parts, depth, cur = [], 0, []
    for c in s:
        if c in "([{<" and c != "<":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    if "".join(cur).strip():
        parts.append("".join(cur))
    return [p.strip() for p in parts]


def prev_char(m, i):
    j = i - 1
    while j >= 0 and m[j].isspace():
        j -= 1
    return (m[j], j) if j >= 0 else ("", -1)


def next_char(m, i):
    j = i
    while j < len(m) and m[j].isspace():
        j += 1
    return (m[j], j) if j < len(m) else ("", len(m))


def line_of(text, i):
    return text.count("\n", 0, i) + 1


# ---------------------------------------------------------------- the tree
class Tree:
    def __init__(self, root):
        self.root = root
        self.text = {}
        self.masked = {}
        for d in CALLER_DIRS:
            for p in sorted((root / d).rglob("*")):
                if p.suffix in (".h", ".cpp", ".hpp", ".cc") and p.is_file():
                    t = p.read_text(errors="replace")
                    self.text[p] = t
                    self.masked[p] = mask(t)
        self.edits = defaultdict(list)  # path -> [(start, end, new)]
        g = self.root / "game"
        self._game = [p for p in self.text if g in p.parents]
        self._words = defaultdict(set)  # word -> files that hold it outside comments and strings
        for p, m in self.masked.items():
            for w in set(re.findall(r"\w+", m)):
                self._words[w].add(p)
        self._decls = defaultdict(list)  # name -> [(file, plain declaration match)]
        for p in self._game:
            for d in DECL.finditer(self.masked[p]):
                self._decls[d.group(1)].append((p, d))

    def game_files(self):
        return self._game

    def files_naming(self, word):
        """The files whose code names `word`, in the tree's order."""
        holders = self._words.get(word, ())
        return [p for p in self.text if p in holders] if len(holders) > 50 else sorted(holders, key=self._order)

    def _order(self, p):
        if not hasattr(self, "_rank"):
            self._rank = {q: i for i, q in enumerate(self.text)}
        return self._rank[p]

    def plain_declarations(self, name):
        return self._decls.get(name, [])

    def folder(self, p):
        try:
            return p.relative_to(self.root / "game").parts[0]
        except ValueError:
            return None

    def add(self, p, s, e, new):
        self.edits[p].append((s, e, new))

    def apply(self, dry):
        for p, es in self.edits.items():
            es = sorted(set(es), key=lambda x: (x[0], x[1]))
            for a, b in zip(es, es[1:]):
                if b[0] < a[1]:
                    raise SystemExit(f"overlapping edits in {p}: {a} {b}")
            t = self.text[p]
            for s, e, new in reversed(es):
                t = t[:s] + new + t[e:]
            t = wrap_calls(t)
            if not dry:
                p.write_text(t)


def wrap_calls(t, limit=120):
    """Breaks a typed call's line past the limit after an argument, aligned to its parenthesis."""
    out = []
    for line in t.split("\n"):
        while len(line) > limit:
            m = None
            for m_ in re.finditer(r"slots::\w+\.Call\(|^TB_GUEST_SIGNED_FUNCTION\(", line):
                m = m_
                break
            if not m:
                break
            col = m.end()
            d = 0
            cut = -1
            for j in range(col, len(line)):
                c = line[j]
                if c in "([{":
                    d += 1
                elif c in ")]}":
                    d -= 1
                    if d < 0:
                        break
                elif c == "," and d == 0 and j + 1 < limit:
                    cut = j
            if cut < 0 or cut <= col:
                break
            out.append(line[:cut + 1])
            line = " " * col + line[cut + 1:].lstrip()
            if len(line) <= limit:
                break
        out.append(line)
    return "\n".join(out)


# A port routine without a guest address (0) is signed as any other: its entry still reads
# the same registers, and the class tables that reach it go through that entry.
DECL = re.compile(r"\bTB_DECLARE_GUEST\(\s*(\w+)\s*,\s*(0x[0-9A-Fa-f]+|0)\s*\)")
DECL_SIGNED = re.compile(r"\bTB_DECLARE_GUEST_SIGNED\(\s*(\w+)\s*,")
BODY = re.compile(r"\bTB_GUEST_FUNCTION\(\s*(\w+)\s*\)\s*\{")

PROLOGUE_TYPES = {"uint32_t": "u32", "int32_t": "s32", "uint64_t": "u64", "double": "f64", "float": "f32",
                  "uint8_t": "u8", "uint16_t": "u16", "int16_t": "s16"}
# one declarator: name = source
SRC = (r"(?:ctx\.(?P<reg>[rf]\d+)\.(?P<kind>u32|s32|u64|f64|u8|u16|s16)"
       r"|static_cast<float>\(\s*ctx\.(?P<freg>f\d+)\.f64\s*\)"
       r"|FloatArg\(\s*ctx\s*,\s*(?P<farg>\d)\s*\))")
DECLARATOR = re.compile(r"\s*(?P<name>[a-z_]\w*)\s*=\s*" + SRC + r"\s*")
PROLOGUE_HEAD = re.compile(r"\s*(?P<const>const\s+)?(?P<type>uint32_t|int32_t|uint64_t|double|float|uint8_t|uint16_t|int16_t)\s+")

# a call that hands the registers on as they stand: a bare slot call, a routine or shared helper
# called with ctx and base alone, an upper place's call, an indirect call
BARE = re.compile(r"\bTB_CALL(?P<orig>_ORIGINAL)?\(\s*(?P<tb>\w+)\s*\)|\bTB_CALL_INDIRECT\("
                  r"|(?P<slot>(?:(?:::)?tb::)?slots::\w+)\s*\.\s*Call\s*\(\s*ctx\s*,\s*base\s*\)"
                  r"|\.\s*(?P<upper>\w+)\s*\.\s*Call\s*\(\s*ctx\s*,\s*base\s*\)"
                  r"|\.\s*(Call|CallOriginal|CallPlaced)\s*\(\s*ctx\s*,\s*base\s*\)"
                  r"|(?<![\w.:>])(?:(?:::)?tb::)?(?P<direct>[A-Z]\w*)\(\s*ctx\s*,\s*base\s*\)|CallIndirect\(")
SIGNED_SIGS = {}  # routine -> (result, [argument types]) as declared
UPPER_SIGS = {}  # an upper interface's place -> (result, [argument types]); None where two places differ
SHARED_HELPERS = {}  # name -> the headers that define a function of that name taking ctx


def parse_sig(sig):
    sm = re.fullmatch(r"\s*([\w:]+)\s*\((.*)\)\s*", sig)
    if not sm:
        return None
    args = [a.strip() for a in split_top(sm.group(2))] if sm.group(2).strip() else []
    known = set(PROLOGUE_TYPES) | {"void"}
    if sm.group(1) not in known or any(a not in PROLOGUE_TYPES for a in args):
        return None
    return sm.group(1), args


def index_signatures(tree):
    for p in tree.game_files():
        m = tree.masked[p]
        for d in re.finditer(r"\bTB_DECLARE_GUEST_SIGNED\(\s*(\w+)\s*,\s*\w+\s*,", m):
            close = match_close(m, m.index("(", d.start()))
            SIGNED_SIGS[d.group(1)] = parse_sig(m[d.end():close])
        for u in re.finditer(r"\bUpperRoutine<", m):
            j = u.end() - 1
            depth = 0
            for k in range(j, len(m)):
                depth += {"<": 1, ">": -1}.get(m[k], 0)
                if depth == 0:
                    break
            fm = re.match(r">\s*(\w+)\s*;", m[k:])
            if not fm:
                continue
            sig = parse_sig(m[j + 1:k])
            nm = fm.group(1)
            if nm in UPPER_SIGS and UPPER_SIGS[nm] != sig:
                UPPER_SIGS[nm] = None
            else:
                UPPER_SIGS.setdefault(nm, sig)
        if p.suffix == ".h":
            for d in re.finditer(r"\b([A-Za-z_]\w*)\s*\(([^;{}]*?)\)\s*(?:const\s*)?\{", m):
                if "PPCContext" in d.group(2):
                    SHARED_HELPERS.setdefault(d.group(1), set()).add(p)


def shared_helper(tree, path, name):
    """The headers that define the ctx-taking function `name` that `path` calls, when the file itself does not."""
    if re.search(HELPER_DEF.format(re.escape(name)), tree.masked[path]):
        return None
    hs = SHARED_HELPERS.get(name, set())
    return sorted(hs) if hs else None


SHARED_SEEN = {}


def shared_takes_no_registers(tree, hps, name):
    """Whether every header's helper of the name reads no argument register before it calls."""
    key = (tuple(hps), name)
    if key not in SHARED_SEEN:
        SHARED_SEEN[key] = False  # while it is followed
        SHARED_SEEN[key] = all(_follow_helper(tree, hp, name, shared=True) == "reads no argument register before a call"
                               for hp in hps)
    return SHARED_SEEN[key]


def bare_callee(tree, path, rest, bare):
    """What a bare call hands the registers on to: "no registers" when it takes none, (name, result,
    [argument types]) for a signed slot call that takes them, or a reason."""
    if bare.group("tb") or bare.group("slot"):
        name = bare.group("tb") or bare.group("slot").split("::")[-1]
        sig = SIGNED_SIGS.get(name)
        if not sig:
            return f"{name} is not signed"
        if bare.group("orig"):
            return "calls an original" if sig[1] else "no registers"
        return "no registers" if not sig[1] else (name,) + sig
    if bare.group("upper"):
        sig = UPPER_SIGS.get(bare.group("upper"))
        return "no registers" if sig and not sig[1] else "an upper place that takes registers"
    if bare.group("direct"):
        name = bare.group("direct")
        sig = SIGNED_SIGS.get(name)
        if sig is not None:
            return "no registers" if not sig[1] else f"{name} called directly"
        hps = shared_helper(tree, path, name)
        if hps and shared_takes_no_registers(tree, hps, name):
            return "no registers"
        return f"{name} not followed"
    return None


def helper_clobbers_at(tree, path, rest, bare):
    """Whether a call that takes no registers may change them (every routine does; a shared helper when it calls)."""
    name = bare.group("direct")
    if name and name not in SIGNED_SIGS:
        hps = shared_helper(tree, path, name)
        return not hps or any(helper_clobbers(tree, hp, name) for hp in hps)
    return True


REG_USE = re.compile(r"\bctx\.(?P<reg>[rf]\d+)\.(?P<kind>\w+)")
FLOATARG = re.compile(r"\b(?:\w+::)*FloatArg\(\s*ctx\s*,\s*(\d)\s*\)")
GUEST_CALL = re.compile(r"\b(?:CallGuest\w*|CallWithFloats|CallRoutine|CallIndirect|TB_CALL\w*|SetArguments)\s*\(|"
                        r"\.\s*(?:Call|CallOriginal|CallPlaced)\s*\(")
CTX_PASS = re.compile(r"\b(\w+)\s*\(\s*ctx\s*[,)]")
KNOWN_CTX = {"CallGuest", "CallGuestAddress", "CallWithFloats", "CallRoutine", "CallIndirect", "Call",
             "CallOriginal", "CallPlaced", "FloatArg", "ReturnFloat", "ReturnInt", "SetArguments"}
FRAME = re.compile(r"\bGuestFrame\s+\w+\s*[({]\s*ctx\b")


def assigns(m, end):
    """Whether the register use ending at `end` is written (=, op=, ++)."""
    c, j = next_char(m, end)
    if c == "=" and not m.startswith("==", j):
        return "store"
    if m.startswith(("+=", "-=", "*=", "/=", "|=", "&=", "^=", "<<=", ">>=", "++", "--"), j):
        return "compound"
    return None


class Routine:
    def __init__(self, name):
        self.name = name
        self.skip = None
        self.params = []  # [(type, name or None, reg)]
        self.helpers = []  # [(file, Helper, call start)] the helper calls its edits give values
        self.result = "void"


TYPE_KIND = {"uint32_t": "u", "uint16_t": "u", "uint8_t": "u", "bool": "u", "unsigned": "u",
             "int32_t": "s", "int16_t": "s", "int8_t": "s", "int": "s",
             "uint64_t": "64", "int64_t": "64", "size_t": "64"}
CURRENT_FILE = [""]


def same_file_kind(nm):
    """The kind of the function `nm` as the current file defines it, when every definition there agrees."""
    kinds = {TYPE_KIND.get(m.group(1)) for m in re.finditer(r"(?:^|[\s;{}])([A-Za-z_][\w:]*)\s+" + nm + r"\s*\(",
                                                             CURRENT_FILE[0])
             if m.group(1) not in ("return", "else", "new", "case")}
    return kinds.pop() if len(kinds) == 1 else None


NAMED_TYPES = {}  # name -> kind, from constants and functions of game/ (a name with two kinds: None)


def index_names(tree):
    pat = re.compile(r"^\s*(?:inline\s+|static\s+|constexpr\s+|const\s+)*(" + "|".join(TYPE_KIND) +
                     r")\s+(\w+)\s*(\(|=|\{|\[)", re.M)
    for p in tree.game_files():
        for m in pat.finditer(tree.masked[p]):
            k = TYPE_KIND[m.group(1)]
            if m.group(3) == "[":
                continue
            name = m.group(2)
            if name in NAMED_TYPES and NAMED_TYPES[name] != k:
                NAMED_TYPES[name] = None
            else:
                NAMED_TYPES[name] = k


def kind_of_expr(expr, body_masked, params):
    """'u', 's', '64', 'lit' (non-negative literal) or None when unknown."""
    e = expr.strip()
    if re.fullmatch(r"-\s*(0x[0-9A-Fa-f]+|\d+)", e):
        return "s"
    if re.fullmatch(r"static_cast<u?int64_t>\(.*\)", e, re.S) and match_close(e, e.index("(")) == len(e) - 1:
        return "64"
    if re.fullmatch(r"k[A-Z]\w*", e) and NAMED_TYPES.get(e):
        return NAMED_TYPES[e]
    fm = re.fullmatch(r"(?:tb::)?([a-zA-Z_]\w*)\(.*\)", e, re.S)
    if fm and match_close(e, e.index("(")) == len(e) - 1 and NAMED_TYPES.get(fm.group(1)):
        nm = fm.group(1)
        if not re.search(r"\bauto\s+" + nm + r"\b|\b" + nm + r"\s*=\s*\[|\b[A-Za-z_][\w:<>]*\s+" + nm + r"\s*\(",
                         CURRENT_FILE[0].replace(f"{'x'}", "")) or same_file_kind(nm) == NAMED_TYPES[nm]:
            return NAMED_TYPES[nm]
        return None
    while e.startswith("(") and match_close(e, 0) == len(e) - 1:
        e = e[1:-1].strip()
    if re.fullmatch(r"(0x[0-9A-Fa-f]+|\d+)", e):
        return "lit"
    if re.fullmatch(r"(0x[0-9A-Fa-f]+|\d+)[uU]", e):
        return "u"
    m = re.fullmatch(r"[^?]+\?\s*(.+?)\s*:\s*(.+)", e)
    if m and "?" not in m.group(2):
        a = kind_of_expr(m.group(1), body_masked, params)
        b = kind_of_expr(m.group(2), body_masked, params)
        if a and b:
            if a == "lit":
                return b
            if b == "lit" or a == b:
                return a
        return None
    if re.fullmatch(r"static_cast<(uint32_t|uint16_t|uint8_t|bool|unsigned)>\(.*\)", e, re.S):
        return "u"
    if re.fullmatch(r"static_cast<(int32_t|int16_t|int8_t|int)>\(.*\)", e, re.S):
        return "s"
    if re.fullmatch(r"(?:tb::|rex::)?(Load32|Load16|Load8|CallGuest|CallRoutine|CallGuestAddress|CallWithFloats)\(.*\)",
                    e, re.S) and match_close(e, e.index("(")) == len(e) - 1:
        return "u"
    if re.fullmatch(r"(?:tb::|rex::)?(LoadS32|LoadS16|LoadS8)\(.*\)", e, re.S) and match_close(e, e.index("(")) == len(e) - 1:
        return "s"
    if re.fullmatch(r"[^=!<>]+(==|!=|<=|>=|<|>)[^=!<>]+", e) and "<<" not in e and ">>" not in e and "->" not in e:
        return "u"  # bool
    if e.startswith("!"):
        return "u"
    if re.fullmatch(r"[a-z_]\w*", e):
        for t, n, _ in params:
            if n == e:
                return {"uint32_t": "u", "int32_t": "s", "uint64_t": "64"}.get(t)
        decl = re.findall(r"\b(?:const\s+)?(uint32_t|int32_t|uint16_t|int16_t|uint8_t|int8_t|bool|int|unsigned|"
                          r"uint64_t|int64_t|size_t)\s+" + re.escape(e) + r"\s*[=;{(]", body_masked)
        if len(set(decl)) == 1:
            t = decl[0]
            if t in ("uint64_t", "int64_t", "size_t"):
                return "64"
            return "u" if t in ("uint32_t", "uint16_t", "uint8_t", "bool", "unsigned") else "s"
    return None


# ---------------------------------------------------------------- the type of a result expression
# C++'s own rules for an integer expression's type, over the names the tree declares: the kind a
# register store of it gives (u8..u32 and bool zero-extend, s8..s32 sign-extend, 64-bit whole).
FINE = {"uint8_t": "u8", "uint16_t": "u16", "uint32_t": "u32", "unsigned": "u32", "unsigned int": "u32",
        "int8_t": "s8", "int16_t": "s16", "int32_t": "s32", "int": "s32", "bool": "bool",
        "uint64_t": "u64", "size_t": "u64", "int64_t": "s64", "float": "f", "double": "f"}
FIELD_TYPES = {}  # field name -> its fine type when every struct that declares one agrees, else None
FINE_NAMES = {}  # constant or function name -> its fine type (None when two declarations differ)
STRUCT_FIELDS = {}  # (struct, field, an array) -> its fine type
STRUCT_OF_FUNCTION = {}  # function -> the struct it answers a reference or pointer to (None when two differ)


def _agree(table, key, value):
    if key in table and table[key] != value:
        table[key] = None
    else:
        table[key] = value
RANK = {"s32": 1, "u32": 2, "s64": 3, "u64": 4}


def fine_of_type(ty):
    ty = re.sub(r"\b(const|constexpr|static|inline|volatile|std::|::)\b", " ", ty).replace("std::", "")
    ty = " ".join(ty.split())
    bm = re.fullmatch(r"(?:tb::)?be\s*<\s*(\w+)\s*>", ty)
    if bm:
        ty = bm.group(1)
    return FINE.get(ty)


def index_fine(tree):
    field = re.compile(r"^[ \t]*((?:const\s+)?[\w:]+(?:\s*<[\w:\s,]*>)?)\s+(\w+)\s*(\[[^\]\n]*\])?\s*(:\s*\d+)?\s*(?:=[^;]*|\{[^;]*\})?;",
                       re.M)
    named = re.compile(r"^\s*(?:(?:inline|static|constexpr|const|extern)\s+)*((?:tb::)?be\s*<\s*\w+\s*>|unsigned int|"
                       r"[\w:]+)\s+(?:tb::)?(\w+)\s*(\(|=|\{|\[)", re.M)
    # every struct the game's code may reach: the tree's and the runtime's
    texts = [tree.masked[p] for p in tree.text]
    texts += [mask(h.read_text(errors="replace")) for h in sorted((tree.root / "rexruntime").rglob("*.h"))]
    for m in texts:
        for s in re.finditer(r"\b(?:struct|union|class)\s+(?:alignas\s*\(\s*\w+\s*\)\s*)?(\w+)[^;{()]*\{", m):
            close = match_close(m, s.end() - 1)
            if close < 0:
                continue
            body = m[s.end():close]
            # the members at the struct's own level
            flat = []
            depth = 0
            for ch in body:
                if ch == "{":
                    depth += 1
                elif ch == "}":
                    depth -= 1
                    flat.append(" ")
                    continue
                flat.append(ch if depth == 0 else " ")
            for f in field.finditer("".join(flat)):
                ty = fine_of_type(f.group(1))
                if f.group(4):
                    ty = None  # a bit-field promotes by its width
                key = (f.group(2), bool(f.group(3)))
                _agree(FIELD_TYPES, key, ty)
                _agree(STRUCT_FIELDS, (s.group(1),) + key, ty)
    for p in tree.game_files():
        m = tree.masked[p]
        for f in re.finditer(r"^\s*(?:(?:inline|static|constexpr)\s+)*(?:const\s+)?(?:\w+::)*(\w+)\s*[&*]\s*(\w+)\s*\(",
                             m, re.M):
            if f.group(1) not in ("return", "else", "auto", "void", "char", "uint8_t"):
                _agree(STRUCT_OF_FUNCTION, f.group(2), f.group(1))
        # the names after the first of a declaration that declares several
        for d in re.finditer(r"^\s*(?:(?:inline|static|constexpr|const)\s+)+(u?int(?:8|16|32|64)_t|bool|int|unsigned)\s+"
                             r"(\w+\s*=[^;{}]*);", m, re.M):
            for part in split_top(d.group(2))[1:]:
                nm_ = re.match(r"(\w+)\s*=", part)
                if nm_:
                    _agree(FINE_NAMES, nm_.group(1), fine_of_type(d.group(1)))
        for n in named.finditer(m):
            if n.group(1) in ("return", "else", "case", "new", "delete", "using", "namespace", "struct", "class"):
                continue
            if n.group(3) == "[":
                continue
            ty = fine_of_type(n.group(1))
            nm = n.group(2)
            if nm in FINE_NAMES and FINE_NAMES[nm] != ty:
                FINE_NAMES[nm] = None
            else:
                FINE_NAMES[nm] = ty


def promote(ty):
    return "s32" if ty in ("u8", "u16", "s8", "s16", "bool") else ty


def arith(a, b):
    """The usual arithmetic conversions."""
    if a is None or b is None:
        return None
    if "f" in (a, b):
        return "f"
    a, b = promote(a), promote(b)
    if a == b:
        return a
    hi, lo = (a, b) if RANK[a] >= RANK[b] else (b, a)
    if hi == "s64" and lo == "u32":
        return "s64"
    return hi


def literal_type(e):
    lm = re.fullmatch(r"(0[xX][0-9A-Fa-f]+|\d+)([uU]?)([lL]{0,2})([uU]?)", e)
    if not lm:
        return None
    v = int(lm.group(1), 16) if lm.group(1)[:2] in ("0x", "0X") else int(lm.group(1), 8 if lm.group(1).startswith("0") and len(lm.group(1)) > 1 else 10)
    unsigned = bool(lm.group(2) or lm.group(4))
    wide = bool(lm.group(3))
    hexa = lm.group(1)[:2] in ("0x", "0X") or (lm.group(1).startswith("0") and len(lm.group(1)) > 1)
    if not wide:
        if not unsigned and v < 2 ** 31:
            return "s32"
        if (unsigned or hexa) and v < 2 ** 32:
            return "u32"
    if not unsigned and v < 2 ** 63:
        return "s64"
    return "u64"


BINARY_LEVELS = [("||",), ("&&",), ("|",), ("^",), ("&",), ("==", "!="), ("<=", ">=", "<", ">"), ("<<", ">>"),
                 ("+", "-"), ("*", "/", "%")]


def split_binary(e, ops):
    """The position of the last top-level binary operator of the level in e (they group left to right)."""
    depth = 0
    found = None
    i = 0
    n = len(e)
    while i < n:
        c = e[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0:
            tok = re.match(r"<<=|>>=|->|&&|\|\||==|!=|<=|>=|<<|>>|\+\+|--|[-+*/%&|^<>=!~?:]", e[i:])
            if tok:
                op = tok.group(0)
                k = i - 1
                while k >= 0 and e[k] == " ":
                    k -= 1
                unary = k < 0 or e[k] in "+-*/%&|^!~<>=?:(,"
                if op in ops and not unary:
                    found = (i, op)
                i += len(op)
                continue
        i += 1
    return found


def ternary_split(e):
    """The positions of the top-level `?` and its `:`."""
    depth = 0
    q = -1
    nest = 0
    for i, c in enumerate(e):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c == "?":
            if q < 0:
                q = i
            else:
                nest += 1
        elif depth == 0 and c == ":" and q >= 0 and e[i - 1:i] != ":" and e[i + 1:i + 2] != ":":
            if nest == 0:
                return q, i
            nest -= 1
    return None


TEMPLATE_ID = re.compile(r"\b(static_cast|View|be|Load\w*|std::\w+)\s*<[\w:\s,*&]*>")


def expr_type(e, body, params, depth=0):
    """The fine type of an expression (or None)."""
    e = e.strip()
    if depth > 12 or not e:
        return None
    while e.startswith("(") and match_close(e, 0) == len(e) - 1:
        e = e[1:-1].strip()
    lt = literal_type(e)
    if lt:
        return lt
    if e in ("true", "false"):
        return "bool"
    masked_e = TEMPLATE_ID.sub(lambda x: x.group(0)[0] + "#" * (len(x.group(0)) - 1), e)
    t3 = ternary_split(masked_e)
    if t3:
        q, colon = t3
        ta = expr_type(e[q + 1:colon], body, params, depth + 1)
        tb = expr_type(e[colon + 1:], body, params, depth + 1)
        if ta == "bool" and tb == "bool":
            return "bool"
        if expr_type(e[:q], body, params, depth + 1) is None:
            return None
        return arith(ta, tb)
    for ops in BINARY_LEVELS:
        sp = split_binary(masked_e, ops)
        if sp:
            oi, op = sp
            left, right = e[:oi], e[oi + len(op):]
            tl, tr = expr_type(left, body, params, depth + 1), expr_type(right, body, params, depth + 1)
            if tl is None or tr is None:
                return None
            if op in ("||", "&&", "==", "!=", "<", ">", "<=", ">="):
                return "bool"
            if op in ("<<", ">>"):
                return promote(tl) if "f" not in (tl, tr) else None
            return arith(tl, tr)
    if e.startswith("!"):
        return "bool" if expr_type(e[1:], body, params, depth + 1) else None
    if e.startswith(("~", "-", "+")) and not e.startswith(("--", "++")):
        t_ = expr_type(e[1:], body, params, depth + 1)
        return promote(t_) if t_ else None
    cm = re.fullmatch(r"static_cast<\s*([\w:]+(?:\s+int)?)\s*>\s*\((.*)\)", e, re.S)
    if cm and match_close(e, e.index("(")) == len(e) - 1:
        return fine_of_type(cm.group(1))
    fm = re.fullmatch(r"(u?int(?:8|16|32|64)_t|bool|unsigned|int)\s*[({](.*)[)}]", e, re.S)
    if fm and match_close(e, len(fm.group(1))) == len(e) - 1:
        return fine_of_type(fm.group(1))
    lm = re.fullmatch(r"(?:tb::|rex::)?(Load(?:S)?(?:8|16|32|64)|LoadF32|LoadF64)\s*\(.*\)", e, re.S)
    if lm and match_close(e, e.index("(")) == len(e) - 1:
        return {"Load8": "u8", "Load16": "u16", "Load32": "u32", "Load64": "u64", "LoadS8": "s8", "LoadS16": "s16",
                "LoadS32": "s32", "LoadS64": "s64", "LoadF32": "f", "LoadF64": "f"}[lm.group(1)]
    sm = re.fullmatch(r"(?:(?:::)?tb::)?slots::(\w+)\s*\.\s*Call\s*\(.*\)", e, re.S)
    if sm and match_close(e, e.index("(")) == len(e) - 1:
        sig = SIGNED_SIGS.get(sm.group(1))
        return FINE.get(sig[0]) if sig else None
    if re.fullmatch(r"(?:(?:::)?tb::)?(CallGuest|CallGuestAddress|CallWithFloats)\s*\(.*\)", e, re.S) and \
            match_close(e, e.index("(")) == len(e) - 1:
        return "u32"
    if re.fullmatch(r"sizeof\s*\(.*\)|offsetof\s*\(.*\)", e, re.S) and match_close(e, e.index("(")) == len(e) - 1:
        return "u64"
    rm = re.fullmatch(r"ctx\.[rf]\d+\.(u8|u16|u32|u64|s8|s16|s32|s64|f32|f64)", e)
    if rm:
        return "f" if rm.group(1)[0] == "f" else rm.group(1)
    # a member: a field (an element of an array field), a big-endian field's value
    mm = re.fullmatch(r"(.+?)\s*(?:\.|->)\s*([a-z_]\w*)\s*(\[.*\])?\s*(\.\s*get\s*\(\s*\))?", masked_e, re.S)
    if mm:
        base_ = mm.group(1)
        if base_.count("(") == base_.count(")") and base_.count("[") == base_.count("]"):
            idx = mm.group(3)
            if idx and match_close(masked_e, mm.start(3)) != mm.end(3) - 1:
                return None
            s_ = struct_of(e[:mm.end(1)], body)
            if s_ is not None:
                return STRUCT_FIELDS.get((s_, mm.group(2), bool(idx)))
            if mm.group(2) in ("first", "second"):
                return None
            return FIELD_TYPES.get((mm.group(2), bool(idx)))
    if re.fullmatch(r"(?:tb::)?[A-Za-z_]\w*", e):
        nm = e.split("::")[-1]
        for ty, n_, _ in params:
            if n_ == nm:
                return fine_of_type(ty)
        decl = set(re.findall(r"\b(?:const\s+)?(u?int(?:8|16|32|64)_t|bool|int|unsigned|size_t|float|double)\s+" +
                              re.escape(nm) + r"\s*[=;{(]", body))
        if decl:
            return fine_of_type(decl.pop()) if len(decl) == 1 else None
        if re.search(r"\bauto\b[^;]*\b" + re.escape(nm) + r"\b", body):
            return None
        return FINE_NAMES.get(nm) if nm.startswith("k") else None
    fn = re.fullmatch(r"(?:\w+::)*([A-Za-z_]\w*)\s*\(.*\)", e, re.S)
    if fn and match_close(e, e.index("(")) == len(e) - 1:
        nm = fn.group(1)
        own = [fine_of_type(x.group(1)) for x in re.finditer(
            r"(?:^|[\s;{}])((?:tb::)?be\s*<\s*\w+\s*>|[A-Za-z_][\w:]*)\s+" + re.escape(nm) + r"\s*\([^;{}]*\)\s*(?:const\s*)?\{",
            CURRENT_FILE[0]) if x.group(1) not in ("return", "else", "new", "case")]
        if own:
            return own[0] if len(set(own)) == 1 else None
        if re.search(r"\b" + re.escape(nm) + r"\s*=\s*\[|\bauto\s+" + re.escape(nm) + r"\b", CURRENT_FILE[0]):
            return None
        return FINE_NAMES.get(nm)
    return None


def struct_of(e, body, depth=0):
    """The struct an expression names a record of: View<S>(...), a function answering S&, a local bound to one."""
    e = e.strip()
    while e.startswith("(") and match_close(e, 0) == len(e) - 1:
        e = e[1:-1].strip()
    if depth > 4:
        return None
    vm = re.fullmatch(r"(?:\w+::)*(?:View|ReadRecord)\s*<\s*(?:const\s+)?(?:\w+::)*(\w+)\s*>\s*\(.*\)", e, re.S)
    if vm and match_close(e, e.index("(")) == len(e) - 1:
        return vm.group(1)
    fm = re.fullmatch(r"(?:\w+::)*(\w+)\s*\(.*\)", e, re.S)
    if fm and match_close(e, e.index("(")) == len(e) - 1:
        return STRUCT_OF_FUNCTION.get(fm.group(1))
    if re.fullmatch(r"[a-z_]\w*", e):
        ds = re.findall(r"(?:const\s+)?((?:\w+::)*\w+)\s*[&*]\s*" + e + r"\s*=\s*([^;]*);", body)
        if len(ds) == 1:
            ty, rhs = ds[0]
            if ty == "auto":
                return struct_of(rhs.lstrip("*&"), body, depth + 1) if not rhs.startswith("&") else None
            return ty.split("::")[-1]
    return None


def nonneg(e, body, params, depth=0):
    """Whether a signed int expression's value is never negative (a promoted byte or half-word, a mask of
    one, a comparison): its register then reads the same zero- or sign-extended."""
    e = e.strip()
    while e.startswith("(") and match_close(e, 0) == len(e) - 1:
        e = e[1:-1].strip()
    if depth > 12:
        return False
    if literal_type(e) or re.fullmatch(r"(sizeof|offsetof)\s*\(.*\)", e, re.S) and match_close(e, e.index("(")) == len(e) - 1:
        return True
    me = TEMPLATE_ID.sub(lambda x: x.group(0)[0] + "#" * (len(x.group(0)) - 1), e)
    t3 = ternary_split(me)
    if t3:
        q, colon = t3
        return nonneg(e[q + 1:colon], body, params, depth + 1) and nonneg(e[colon + 1:], body, params, depth + 1)
    for ops in BINARY_LEVELS:
        sp = split_binary(me, ops)
        if sp:
            oi, op = sp
            left, right = e[:oi], e[oi + len(op):]
            if op in ("||", "&&", "==", "!=", "<", ">", "<=", ">="):
                return True
            if op == "&":
                return nonneg(left, body, params, depth + 1) or nonneg(right, body, params, depth + 1)
            if op in ("|", "^", "/", "%"):
                return nonneg(left, body, params, depth + 1) and nonneg(right, body, params, depth + 1)
            if op == ">>":
                return nonneg(left, body, params, depth + 1)
            return False
    if e.startswith("!"):
        return True
    return expr_type(e, body, params) in ("u8", "u16", "bool")


def kind_by_type(e, body, params):
    """kind_of_expr's answer from the expression's C++ type."""
    ty = expr_type(e, body, params)
    if ty is None or ty == "f":
        return None
    s = e.strip()
    while s.startswith("(") and match_close(s, 0) == len(s) - 1:
        s = s[1:-1].strip()
    if literal_type(s) == "s32" or re.fullmatch(r"(sizeof|offsetof)\s*\(.*\)", s, re.S) and \
            match_close(s, s.index("(")) == len(s) - 1:
        return "lit"
    if ty in ("s8", "s16", "s32") and nonneg(e, body, params):
        return "u"
    return {"u8": "u", "u16": "u", "u32": "u", "bool": "u", "s8": "s", "s16": "s", "s32": "s", "u64": "64",
            "s64": "64"}[ty]


def helper_reads_args(tree, path, name, seen=None):
    """Whether a helper taking ctx, defined in the same file, touches argument or result registers, itself or
    through the helpers of the file it passes ctx to."""
    m = tree.masked[path]
    seen = set() if seen is None else seen
    seen.add(name)
    for d in re.finditer(r"\b" + re.escape(name) + r"\s*\(([^;{]*?)\)\s*(?:const\s*)?\{", m):
        if "PPCContext" not in d.group(1):
            continue
        close = match_close(m, d.end() - 1)
        inner = m[d.end():close]
        if re.search(r"\bctx\.(r([3-9]|10)|f[1-8])\.|\bFloatArg|\bReturnInt|\bReturnFloat|\bStack(Float)?Argument|ctx\.gpr|ctx\.fpr",
                     inner) or late_ctx_calls(inner):
            return True
        for b in BARE.finditer(inner):
            # a call that takes the registers as they came in reads them, unless the helper placed them
            if re.search(r"\bctx\.[rf]\d+\.\w+\s*=(?!=)", inner[:b.start()]):
                break
            if (path, b.group("direct")) in seen or b.group("direct") in seen:
                continue
            seen.add(b.group("direct"))
            if bare_callee(tree, path, inner, b) != "no registers":
                return True
        for c in CTX_PASS.finditer(inner):
            nm = c.group(1)
            if re.match(r"[A-Z]", nm) and nm not in seen and nm not in SIGNED_SIGS and nm not in KNOWN_CTX:
                hps = shared_helper(tree, path, nm)
                if hps:
                    seen.add(nm)
                    if not shared_takes_no_registers(tree, hps, nm):
                        return True
                    continue
            if nm in KNOWN_CTX or re.match(r"[A-Z]", nm) or nm in seen:
                continue
            if FRAME.search(inner, max(0, c.start() - 40), c.end() + 1):
                continue
            if len(seen) > 8 or helper_reads_args(tree, path, nm, seen) is not False:
                return True
        return False
    return None  # not found


# ---------------------------------------------------------------- helpers that read the argument registers
ARG_READ_KINDS = {"u32": "uint32_t", "s32": "int32_t", "u64": "uint64_t", "f64": "double", "f32": "float",
                  "u8": "uint8_t", "u16": "uint16_t", "s16": "int16_t"}
# the kinds a register is read as: whole or low words, and the low byte or half-word that the
# signature reads the same way
READ_KINDS = ("u32", "s32", "u64", "f64", "u8", "u16", "s16")
HELPER_DEF = r"\b{}\s*\(([^;{{]*?)\)\s*(?:const\s*)?\{{"


FOLLOWED = {}  # (file, helper name) -> Helper or the reason it is not followed


class Helper:
    """An anonymous-namespace function of the file that takes ctx and reads argument registers before it
    calls or writes one: its reads become parameters that each caller passes."""

    def __init__(self, name):
        self.name = name
        self.regs = []  # [(reg, kind, parameter name)] in register order
        self.edits = []  # the head and the reads, in file coordinates
        self.after = 0  # the arguments of a call to insert the values after (ctx, or ctx and base)
        self.calls = []  # [(start of the name, insertion point)] every call in the file
        self.used = False
        self.result = None  # the type it returns in place of its store to r3 or f1
        self.forms = {}  # call start -> ("stmt" | "return", statement start, call end)


def anonymous_ranges(m):
    out = []
    for a in re.finditer(r"\bnamespace\s*\{", m):
        out.append((a.end() - 1, match_close(m, a.end() - 1)))
    return out


def first_clobber(tree, path, inner, name):
    """Where the helper's body first calls or passes ctx on to something that may read or change registers, and
    the helper it passes ctx to there when that one reads them."""
    events = []  # (start, end of its arguments, the helper there when it reads registers)
    for g in GUEST_CALL.finditer(inner):
        events.append((g.start(), match_close(inner, g.end() - 1), None))
    w = re.search(r"\bReturn(Int|Float)\s*\(", inner)
    if w:
        events.append((w.start(), w.start(), None))
    for c in CTX_PASS.finditer(inner):
        nm = c.group(1)
        if nm == "FloatArg" or FRAME.search(inner, max(0, c.start() - 40), c.end() + 1):
            continue
        close = match_close(inner, inner.index("(", c.start()))
        if nm in KNOWN_CTX or re.match(r"[A-Z]", nm) or nm == name:
            events.append((c.start(), close, None))
            continue
        h = helper_reads_args(tree, path, nm)
        if h and follow_helper(tree, path, nm, FOLLOWED) == "reads no argument register before a call":
            events.append((c.start(), close, None))
        elif h is None or h:
            events.append((c.start(), c.start(), nm))
        elif helper_clobbers(tree, path, nm):
            events.append((c.start(), close, None))
    if not events:
        return len(inner), None
    events.sort()
    first = events[0]
    # the arguments of the first call are read before it, unless they call too
    if first[2] is None and not any(first[0] < e[0] < first[1] for e in events[1:]):
        return first[1], None
    if first[2] is None:
        # a register read among those arguments may come before or after the inner call
        args = inner[first[0]:first[1]]
        if any(u.group("reg") in ARG_INT | ARG_FLT and not assigns(args, u.end()) for u in REG_USE.finditer(args)) \
                or FLOATARG.search(args):
            return first[0], "(a call's arguments)"
    return first[0], first[2]


def follow_helper(tree, path, name, cache):
    """The Helper for `name` in the file, or a reason it cannot be followed."""
    key = (path, name)
    if key in cache:
        return cache[key]
    cache[key] = res = _follow_helper(tree, path, name)
    return res


def _follow_helper(tree, path, name, shared=False):
    """shared: a helper of a header, asked only whether it reads an argument register before it calls."""
    m = tree.masked[path]
    t = tree.text[path]
    defs = [d for d in re.finditer(HELPER_DEF.format(re.escape(name)), m) if "PPCContext" in d.group(1)]
    if len(defs) != 1:
        return "defined more than once"
    d = defs[0]
    if not shared and not any(a < d.start() < b for a, b in anonymous_ranges(m)):
        return "not of the file alone"
    head_params = split_top(m[d.start(1):d.end(1)])
    if not head_params or not re.fullmatch(r"(?:const\s+)?(?:(?:tb|rex)::)?PPCContext\s*&\s*ctx", head_params[0]):
        return "ctx is not its first parameter"
    after = 1
    if len(head_params) > 1 and re.fullmatch(r"(?:const\s+)?uint8_t\s*\*\s*base", head_params[1]):
        after = 2
    bopen = d.end() - 1
    bclose = match_close(m, bopen)
    inner = m[bopen + 1:bclose]
    stop, nested = first_clobber(tree, path, inner, name)
    for b in BARE.finditer(inner[:stop + 1]):
        if re.search(r"\bctx\.[rf]\d+\.\w+\s*=(?!=)", inner[:b.start()]):
            break
        if b.group("direct") != name and bare_callee(tree, path, inner, b) != "no registers":
            return "passes its registers on to a call"
    reads = []  # (start, end, reg, kind) in file coordinates
    for u in REG_USE.finditer(inner, 0, stop):
        reg, kind = u.group("reg"), u.group("kind")
        if reg not in ARG_INT | ARG_FLT or u.end() > stop or assigns(inner, u.end()):
            continue
        if re.search(r"\bctx\." + reg + r"\.\w+\s*(=(?!=)|[-+*/|&^]=|<<=|>>=|\+\+|--)", inner[:u.start()]):
            continue  # the helper's own value
        if kind not in READ_KINDS or (kind in ("u8", "u16", "s16") and reg[0] != "r"):
            return f"reads {reg}.{kind}"
        reads.append((bopen + 1 + u.start(), bopen + 1 + u.end(), reg, kind))
    for u in FLOATARG.finditer(inner, 0, stop):
        if re.search(r"\bctx\.f" + u.group(1) + r"\.\w+\s*(=(?!=)|[-+*/|&^]=)", inner[:u.start()]):
            continue
        reads.append((bopen + 1 + u.start(), bopen + 1 + u.end(), f"f{u.group(1)}", "f32"))
    if re.search(r"\bctx\.(gpr|fpr)\(|Stack(Float)?Argument", inner[:stop]):
        return "reads indexed registers"
    if any(at < stop for _, at in late_ctx_calls(inner)):
        return "passes ctx on after other arguments"
    if shared:
        if nested is not None:
            return f"passes ctx on to {nested}, which reads registers"
        return "reads registers" if reads else "reads no argument register before a call"
    staying = []
    for w in re.finditer(r"\bctx\.(r3|f1)\.\w+\s*=(?!=)|\bReturn(Int|Float)\s*\(", inner):
        # a store that a call after it reads places an argument; one that stays is the result
        later = inner[w.end():]
        nxt = GUEST_CALL.search(later)
        if not nxt or re.search(r"\breturn\b", later[:nxt.start()]):
            staying.append(w)
    if nested == "(a call's arguments)":
        return "reads registers among the arguments of a call that calls"
    if nested is not None:
        return f"passes ctx on to {nested}, which reads registers"
    result = None
    if staying:
        result = helper_result(m, d, bopen, bclose, head_params)
        if isinstance(result, str):
            return f"gives the result, {result}"
    if not reads and not result:
        return "reads no argument register before a call"
    if stop < len(inner) and any(in_loop_with(inner, r_[0] - bopen - 1, stop) for r_ in reads):
        return "reads in a loop that calls"
    kinds = {}
    for _, _, reg, kind in reads:
        if kinds.setdefault(reg, kind) != kind:
            return f"reads {reg} as two kinds"
    h = Helper(name)
    h.after = after
    if result:
        h.result, result_edits = result
        h.edits.extend(result_edits)
    # a local taken whole from a register names its parameter
    local = {}
    for reg, kind in kinds.items():
        lm = None
        for x in re.finditer(r"(?m)^[ \t]*(?:const\s+)?(uint32_t|int32_t|uint64_t|double|float|uint8_t|uint16_t|int16_t)\s+([a-z_]\w*)\s*=\s*"
                             + (rf"ctx\.{reg}\.{kind}" if kind != "f32" else rf"FloatArg\(\s*ctx\s*,\s*{reg[1:]}\s*\)")
                             + r"\s*;[ \t]*\n", m[bopen + 1:bclose]):
            if ARG_READ_KINDS[kind] == x.group(1) and x.start() < stop:
                lm = x
        if lm and sum(1 for r_ in reads if r_[2] == reg) == 1:
            nm = lm.group(2)
            if len(re.findall(r"\b" + nm + r"\b", inner)) >= 1 and not re.search(
                    r"\b" + nm + r"\s*(=(?!=)|[-+*/|&^]=|<<=|>>=|\+\+|--)|(\+\+|--)\s*" + nm + r"\b|&\s*" + nm + r"\b",
                    inner[lm.end():]):
                local[reg] = (nm, bopen + 1 + lm.start(), bopen + 1 + lm.end())
    order = sorted(kinds, key=lambda x: (x[0] != "r", int(x[1:])))
    for reg in order:
        if reg in local:
            nm = local[reg][0]
        else:
            nm = f"arg{int(reg[1:]) - 2}" if reg[0] == "r" else f"float{reg[1:]}"
            if re.search(r"\b" + nm + r"\b", m[d.start():bclose]):
                return f"name {nm} taken"
        h.regs.append((reg, kinds[reg], nm))
    # the head: the values after ctx (and base)
    ps = d.start(1)
    pieces = []
    j = ps
    depth = 0
    cut = None
    seen = 0
    for k in range(ps, d.end(1) + 1):
        c = m[k] if k < d.end(1) else ","
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        if c == "," and depth == 0:
            seen += 1
            if seen == after:
                cut = k
                break
    if h.regs:
        params = ", ".join(f"{ARG_READ_KINDS[k_]} {n_}" for _, k_, n_ in h.regs)
        h.edits.append((cut, cut, ", " + params))
    for s, e, reg, kind in reads:
        if reg in local:
            continue
        h.edits.append((s, e, dict((r_, n_) for r_, _, n_ in h.regs)[reg]))
    for reg, (nm, s, e) in local.items():
        h.edits.append((s, e, ""))
    # every use of the name is a call with ctx (or the definition)
    for u in re.finditer(r"\b" + re.escape(name) + r"\b", m):
        if u.start() == d.start():
            continue
        c = re.match(re.escape(name) + r"\s*\(\s*ctx\s*[,)]", m[u.start():])
        if not c:
            return "named other than in a call with ctx"
        op = m.index("(", u.start())
        cl = match_close(m, op)
        args = split_top(m[op + 1:cl])
        if len(args) < after:
            return "a call with fewer arguments"
        if any(CALLISH.search(a) for a in args[1:]):
            return "a call whose arguments read ctx"
        # the insertion point: after the after-th argument
        depth = 0
        seen = 0
        at = None
        for k in range(op + 1, cl + 1):
            c_ = m[k]
            if c_ in "([{":
                depth += 1
            elif c_ in ")]}":
                depth -= 1
            if (c_ == "," and depth == 0) or k == cl:
                seen += 1
                if seen == after:
                    at = k
                    break
        h.calls.append((u.start(), at))
        if h.result:
            c_, j_ = prev_char(m, u.start())
            n_, _ = next_char(m, cl + 1)
            if n_ != ";":
                return "its result is used in an expression"
            if m[max(0, j_ - 5):j_ + 1] == "return" and not re.match(r"\w", m[j_ - 6:j_ - 5] or " "):
                h.forms[u.start()] = ("return", j_ - 5, cl + 1)
            elif is_statement(m, u.start(), cl + 1):
                h.forms[u.start()] = ("stmt", u.start(), cl + 1)
            else:
                return "called where a statement cannot take its result"
    return h


def follow_every_helper(tree):
    """Follows every helper of game/ that reads argument registers: {file: [(call start, insertion)]}."""
    sites = defaultdict(list)
    for p in tree.game_files():
        m = tree.masked[p]
        if "namespace {" not in m and not re.search(r"\bnamespace\s*\{", m):
            continue
        for d in re.finditer(r"\b([a-z_]\w*)\s*\(([^;{]*?)\)\s*(?:const\s*)?\{", m):
            if "PPCContext" not in d.group(2) or d.group(1) in ("if", "for", "while", "switch", "return"):
                continue
            nm = d.group(1)
            if (p, nm) in FOLLOWED or not helper_reads_args(tree, p, nm):
                continue
            fh = follow_helper(tree, p, nm, FOLLOWED)
            if isinstance(fh, Helper):
                sites[p].extend(fh.calls)
    return sites


RESULT_KIND = {"uint32_t": "uint32_t", "int32_t": "s", "uint64_t": "64", "double": "double", "float": "float"}


def helper_result(m, d, bopen, bclose, head_params):
    """(type, edits) when the helper's one store to r3 or f1 ends its body, for it to return the value."""
    inner = m[bopen + 1:bclose]
    if re.search(r"\breturn\b|\bReturn(Int|Float)\s*\(", inner):
        return "more than one way out"
    stores = list(re.finditer(r"\bctx\.(r3|f1)\.(\w+)\s*=(?!=)", inner))
    if len(stores) != 1:
        return "stores the result more than once"
    w = stores[0]
    reg, kind = w.group(1), w.group(2)
    c, _ = prev_char(inner, w.start())
    if c not in ("{", ";", "}", "") or depth_at(inner, w.start()) != 0:
        return "stores the result inside a statement"
    semi = find_stmt_end(inner, w.end())
    if inner[semi + 1:].strip():
        return "goes on after its result"
    head = m[:d.start()]
    vm = re.search(r"\bvoid\s+$", head)
    if not vm:
        return "returns a value already"
    expr = inner[w.end():semi]
    if reg == "f1":
        if kind != "f64":
            return f"stores f1.{kind}"
        ty = "double"
    else:
        if kind not in ("u64", "s64"):
            return f"stores r3.{kind}"
        params = []
        for hp in head_params[1:]:
            pm = re.fullmatch(r"(?:const\s+)?(uint32_t|int32_t|uint64_t)\s+(\w+)", hp.strip())
            if pm:
                params.append((pm.group(1), pm.group(2), None))
        k = kind_of_expr(expr, inner, params) or kind_by_type(expr, inner, params)
        ty = {"u": "uint32_t", "lit": "uint32_t", "s": "int32_t", "64": "uint64_t"}.get(k)
        if ty is None:
            return "result kind unknown"
    eq = inner.index("=", w.end() - 1)
    j = eq + 1
    while inner[j] in " \t":
        j += 1
    edits = [(vm.start(), vm.start() + 4, ty), (bopen + 1 + w.start(), bopen + 1 + j, "return ")]
    return ty, edits


def result_store(h):
    """How a caller that keeps its registers stores a result helper's value."""
    return {"uint32_t": "ctx.r3.u64 = ", "uint64_t": "ctx.r3.u64 = ", "int32_t": "ctx.r3.s64 = ",
            "double": "ctx.f1.f64 = ", "float": "ctx.f1.f64 = "}[h.result]


def hand_reads(h):
    """The values a caller that keeps its registers passes."""
    out = []
    for reg, kind, _ in h.regs:
        out.append(f"FloatArg(ctx, {reg[1:]})" if kind == "f32" else f"ctx.{reg}.{kind}")
    return ", " + ", ".join(out)


SIGNED_HEAD = re.compile(r"\bTB_GUEST_SIGNED_FUNCTION\s*\(")


def name_taken(tree, path, nm, bopen, bclose):
    """Whether a parameter `nm` would meet another use of the name: in the body, or anywhere in the file but
    the heads and bodies of other signed routines (whose parameters are their own)."""
    m = tree.masked[path]
    if re.search(r"\b" + nm + r"\b", m[bopen:bclose]):
        return True
    own = []
    for h in SIGNED_HEAD.finditer(m):
        close = match_close(m, h.end() - 1)
        c, j = next_char(m, close + 1)
        end = match_close(m, j) if c == "{" else close
        own.append((h.start(), end))
    # a function that takes a parameter of the name has its own
    for f in re.finditer(r"\b[a-z_]\w*\s*\(([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*)\)\s*(?:const\s*)?\{", m):
        if re.search(r"\b" + nm + r"\s*(?:,|$|=)", f.group(1).strip()):
            own.append((f.start(), match_close(m, f.end() - 1)))
    for u in re.finditer(r"\b" + nm + r"\b", m):
        if not any(a <= u.start() <= b for a, b in own):
            return True
    return False


def name_free(tree, path, nm, bopen, bclose):
    """Whether a parameter `nm` meets no other name its body could see: the body does not name it, and
    the file declares no type, constant or function of that name (other functions' locals and
    parameters are their own)."""
    m = tree.masked[path]
    if re.search(r"\b" + nm + r"\b", m[bopen:bclose]):
        return False
    if re.search(r"\b(?:struct|class|using|enum|union|namespace|typedef)\s+(?:\w+\s+)?" + nm + r"\b|#\s*define\s+" + nm +
                 r"\b", m):
        return False
    return not re.search(r"^(?:static\s+|inline\s+|constexpr\s+|const\s+)*[\w:<>]+[\s*&]+" + nm + r"\s*[=({;\[]",
                         m, re.M)


def helper_clobbers(tree, path, name, seen=None):
    """Whether a helper of the file (or one it passes ctx to) calls the guest or writes a register."""
    m = tree.masked[path]
    seen = set() if seen is None else seen
    seen.add(name)
    found = False
    for d in re.finditer(r"\b" + re.escape(name) + r"\s*\(([^;{]*?)\)\s*(?:const\s*)?\{", m):
        if "PPCContext" not in d.group(1):
            continue
        found = True
        inner = m[d.end():match_close(m, d.end() - 1)]
        if GUEST_CALL.search(inner) or re.search(r"\bctx\.[rf]\d+\.\w+\s*(=(?!=)|[-+*/|&^]=|<<=|>>=|\+\+|--)", inner):
            return True
        for c in CTX_PASS.finditer(inner):
            nm = c.group(1)
            if nm in KNOWN_CTX or nm in seen or FRAME.search(inner, max(0, c.start() - 40), c.end() + 1):
                continue
            if re.match(r"[A-Z]", nm) or helper_clobbers(tree, path, nm, seen):
                return True
    return not found


def analyse(tree, r, path, bstart, bopen, bclose, known_routines):
    m = tree.masked[path]
    CURRENT_FILE[0] = m
    t = tree.text[path]
    body = m[bopen + 1:bclose]
    pos = 0
    prologue = []  # (type, name, reg, const)
    prologue_end = 0
    while True:
        h = PROLOGUE_HEAD.match(body, pos)
        if not h:
            break
        ty = h.group("type")
        p = h.end()
        decls = []
        ok = True
        while True:
            d = DECLARATOR.match(body, p)
            if not d:
                ok = False
                break
            if d.group("reg"):
                reg, kind = d.group("reg"), d.group("kind")
            elif d.group("freg"):
                reg, kind = d.group("freg"), "f32"
            else:
                reg, kind = f"f{d.group('farg')}", "f32"
            decls.append((d.group("name"), reg, kind))
            p = d.end()
            if body[p:p + 1] == ",":
                p += 1
                continue
            break
        if not ok or body[p:p + 1] != ";":
            break
        narrow = ("uint8_t", "uint16_t", "int16_t", "u8", "u16", "s16")
        if any(kind != PROLOGUE_TYPES[ty] and (kind in narrow or ty in narrow) for _, _, kind in decls):
            break  # a narrowed word: read in the body, as the statement reads it
        for name, reg, kind in decls:
            want = PROLOGUE_TYPES[ty]
            if not ((want == kind) or (want == "f64" and kind == "f64" and reg[0] == "f")):
                return f"prologue kind ({ty} from {reg}.{kind})"
            if reg not in ARG_INT | ARG_FLT:
                return "prologue reads a non-argument register"
            if (reg[0] == "f") != (ty in ("float", "double")):
                return "prologue kind"
            prologue.append((ty, name, reg, bool(h.group("const"))))
        pos = p + 1
        prologue_end = pos
    rest = body[prologue_end:]
    roff = bopen + 1 + prologue_end

    regs_seen = [p[2] for p in prologue]
    if len(set(regs_seen)) != len(regs_seen):
        return "prologue reads a register twice"

    if re.search(r"\bStack(?:Float)?Argument\w*\s*\(|ctx\.gpr\(|ctx\.fpr\(|\bSetArguments\b", rest):
        return "reads stack or indexed registers"
    late = late_ctx_calls(rest)
    if re.search(r"\bva_|\bVariadic", rest):
        return "variadic"

    first_call = GUEST_CALL.search(rest)
    fc = len(rest)
    if first_call:
        fc = match_close(rest, first_call.end() - 1)
    wrapped = None  # the signed call the body hands its registers on to: (start, end, name, signature)
    if first_call or fc < len(rest):
        head = rest[:fc + 1]
        for bare in BARE.finditer(head):
            what = bare_callee(tree, path, rest, bare)
            if what == "no registers":
                # a call that takes no argument register: the first call, or a helper that makes none
                if helper_clobbers_at(tree, path, rest, bare):
                    fc = min(fc, bare.end() - 1)
                    break
                continue
            if isinstance(what, tuple):
                wrapped = (bare.start(), bare.end()) + what
                fc = min(fc, bare.end() - 1)
                break
            return "passes its registers on to a call" + (f" ({what})" if what else "")
    for nm, at in late:
        if at < fc:
            return f"passes ctx to {nm} after other arguments"
    helper_sites = []  # (start in rest, Helper, whether it reads the arguments)
    for c in CTX_PASS.finditer(rest):
        nm = c.group(1)
        if nm in KNOWN_CTX or nm in known_routines or nm == "TB_CALL":
            if nm in known_routines and c.start() < fc:
                fc = min(fc, match_close(rest, rest.index("(", c.start())))
            continue
        if FRAME.search(rest, max(0, c.start() - 40), c.end() + 1) and nm not in ("GuestFrame",):
            # `GuestFrame frame(ctx` : the name is the variable's
            continue
        if c.start() >= fc:
            fh = follow_helper(tree, path, nm, FOLLOWED) if helper_reads_args(tree, path, nm) else None
            if isinstance(fh, Helper):
                helper_sites.append((c.start(), fh, False))
            continue
        h = helper_reads_args(tree, path, nm)
        hps = shared_helper(tree, path, nm) if h is None else None
        if hps:
            # a helper of a header: followed for what it reads, not turned into parameters
            if not shared_takes_no_registers(tree, hps, nm):
                return f"passes ctx to {nm}, a shared helper that reads registers"
            if any(helper_clobbers(tree, hp, nm) for hp in hps):
                fc = min(fc, match_close(rest, rest.index("(", c.start())))
            continue
        if h is None:
            return f"passes ctx to {nm} (not followed)"
        if h:
            fh = follow_helper(tree, path, nm, FOLLOWED)
            if fh == "reads no argument register before a call":
                fc = min(fc, match_close(rest, rest.index("(", c.start())))
                continue
            if isinstance(fh, str):
                return f"passes ctx to {nm}, which reads registers ({fh})"
            helper_sites.append((c.start(), fh, True))
        if helper_clobbers(tree, path, nm):
            # the registers after it are the calls' it makes, not the arguments
            fc = min(fc, match_close(rest, rest.index("(", c.start())))

    # inline reads (simple one-statement bodies) and later reads
    params = {p[2]: p for p in prologue}
    inline = []  # (start, end, reg, kind) in rest coordinates
    for u in REG_USE.finditer(rest):
        reg, kind = u.group("reg"), u.group("kind")
        if reg not in ARG_INT | ARG_FLT:
            continue
        a = assigns(rest, u.end())
        if a:
            continue
        if u.start() >= fc:
            continue
        # a read before the first call: earlier written in this body?
        if written_before(rest, reg, u.start()):
            return f"reads {reg} after writing it, before a call"
        if reg in params:
            ty, name, _, const = params[reg]
            if not const or PROLOGUE_TYPES[ty] != kind:
                return f"reads {reg} again"
            inline.append((u.start(), u.end(), name))
            continue
        inline.append((u.start(), u.end(), (reg, kind)))
    for u in FLOATARG.finditer(rest):
        if u.start() < fc:
            reg = f"f{u.group(1)}"
            if reg in params:
                return f"reads {reg} again"
            inline.append((u.start(), u.end(), (reg, "f32")))

    inline_regs = {}
    for s, e, what in inline:
        if isinstance(what, tuple):
            reg, kind = what
            if reg in inline_regs and inline_regs[reg] != kind:
                return f"reads {reg} as two kinds"
            inline_regs[reg] = kind
    for site, fh, early in helper_sites:
        if not early:
            continue
        if fc < len(rest) and in_loop_with(rest, site, fc):
            return "reads an argument in a loop that calls"
        before = rest[:site]
        for reg, kind, _ in fh.regs:
            if written_before(rest, reg, site):
                return f"reads {reg} after writing it, before a call"
            if reg in params:
                ty, name, _, const = params[reg]
                if not const or PROLOGUE_TYPES[ty] != kind:
                    return f"reads {reg} again"
                continue
            if reg in inline_regs and inline_regs[reg] != kind:
                return f"reads {reg} as two kinds"
            inline_regs[reg] = kind
    wrap_args = []  # the wrapped call's arguments: ("text", E) placed right before it, ("reg", r) as it came in
    wrap_stores = []  # (start, end) in file coordinates of the stores the call's arguments take over
    if wrapped is not None:
        ws, we, wname, wres, wtypes = wrapped
        where = f"{rel(tree, path)}:{line_of(t, roff + ws)}"
        if not is_statement(m, roff + ws, roff + we):
            return f"hands its registers on inside an expression ({where})"
        if in_loop_with(rest, ws, ws):
            return "hands its registers on in a loop"
        stored = {reg: (kind, s_, e_, expr) for reg, kind, s_, e_, expr in gather_stores(m, t, roff + ws, "ctx")}
        layout = []
        floats = 0
        for k, ty in enumerate(wtypes, 1):
            if ty in ("float", "double"):
                floats += 1
                layout.append((f"f{floats}", ty))
            else:
                layout.append((f"r{2 + k}", ty))
        extra = set(stored) - {reg for reg, _ in layout}
        if extra:
            return (f"a caller places {sorted(stored)} right before, the body reads "
                    f"{sorted(reg for reg, _ in layout)} ({where})")
        for reg, ty in layout:
            if reg in stored:
                kind, s_, e_, expr = stored[reg]
                if (reg[0] == "r" and kind not in ("u64", "s64", "u32")) or (reg[0] == "f" and kind != "f64"):
                    return f"stores {reg}.{kind} for a signed call"
                if re.search(r"//|/\*", t[s_:e_]) or re.search(r"//|/\*", line_rest(t, e_)):
                    return "comments beside the stores of a call it makes"
                wrap_args.append(("text", literal_for(expr, ty)))
                wrap_stores.append((s_, e_))
                continue
            if written_before(rest, reg, ws):
                return f"hands on {reg} after writing it"
            kind = PROLOGUE_TYPES[ty]
            if reg in params:
                pty, pname, _, const = params[reg]
                if not const or PROLOGUE_TYPES[pty] != kind:
                    return f"reads {reg} again"
                wrap_args.append(("text", pname))
                continue
            if reg in inline_regs and inline_regs[reg] != kind:
                return f"reads {reg} as two kinds"
            inline_regs[reg] = kind
            wrap_args.append(("reg", reg))
        if not order_safe([a for w_, a in wrap_args if w_ == "text"]):
            return "arguments whose order of evaluation matters"
    for s_, e_, what in inline:
        if fc < len(rest) and in_loop_with(rest, s_, fc):
            return "reads an argument in a loop that calls"
    for reg, kind in inline_regs.items():
        if kind not in READ_KINDS + ("f32",) or (kind in ("u8", "u16", "s16") and reg[0] != "r"):
            return f"reads {reg}.{kind}"

    # the parameter list
    ty_of = ARG_READ_KINDS
    named = {}
    for ty, name, reg, const in prologue:
        named[reg] = (ty, name)
    order = sorted(inline_regs, key=lambda x: (x[0] != "r", int(x[1:])))
    inline_names = {}
    for i, reg in enumerate(order):
        position = int(reg[1:]) - 2 if reg[0] == "r" else None
        nm = f"arg{position}" if position else f"float{reg[1:]}"
        for s_, e_, what in inline:
            if isinstance(what, tuple) and what[0] == reg:
                ls = rest.rfind("\n", 0, s_) + 1
                le = rest.find(";", e_)
                vm = re.fullmatch(r"\s*(?:const\s+)?auto&\s*(\w+)\s*=\s*\w+(?:<[\w:]+>)?\(\s*base\s*,\s*", rest[ls:s_])
                if vm and rest[e_:le].strip() == ")":
                    cand = vm.group(1) + "_address"
                    if not re.search(r"\b" + cand + r"\b", tree.masked[path]):
                        nm = cand
                break
        generic = nm == (f"arg{position}" if position else f"float{reg[1:]}")
        if generic:
            # the field it fills whole, or the helper parameter it becomes
            cands = []
            for s_, e_, what in inline:
                if isinstance(what, tuple) and what[0] == reg:
                    fm = re.search(r"(?:\.|->)\s*([a-z_][a-z0-9_]*)\s*=\s*$", rest[:s_])
                    if fm and next_char(rest, e_)[0] == ";":
                        cands.append(fm.group(1))
            for site, fh, early in helper_sites:
                if early:
                    cands += [n_ for r_, _, n_ in fh.regs if r_ == reg and not re.fullmatch(r"arg\d+|float\d+", n_)]
            if len(set(cands)) == 1 and name_free(tree, path, cands[0], bopen, bclose) and \
                    cands[0] not in {n_ for _, n_ in named.values()}:
                nm = cands[0]
                generic = None
        if generic is not None and name_taken(tree, path, nm, bopen, bclose):
            return f"name {nm} taken"
        named[reg] = (ty_of[inline_regs[reg]], nm)
        inline_names[reg] = nm
    ints = sorted((int(k[1:]) for k in named if k[0] == "r"))
    flts = sorted((int(k[1:]) for k in named if k[0] == "f"))
    top = max(ints) if ints else 2
    fmax = max(flts) if flts else 0
    if top - 2 + fmax > 8:
        return "more than eight positions"
    plist = []
    for n in range(3, top + 1):
        if f"r{n}" in named:
            plist.append((named[f"r{n}"][0], named[f"r{n}"][1], f"r{n}"))
        else:
            plist.append(("uint32_t", None, f"r{n}"))
    for n in range(1, fmax + 1):
        if f"f{n}" in named:
            plist.append((named[f"f{n}"][0], named[f"f{n}"][1], f"f{n}"))
        else:
            plist.append(("double", None, f"f{n}"))
    # a float position zeroes its integer register: the body must not read that one
    nint = top - 2
    for k, n in enumerate(range(1, fmax + 1)):
        zr = f"r{2 + nint + n}"
        if zr in named:
            return "float position over a read register"

    inline_repl = [(roff + s_, roff + e_, what if isinstance(what, str) else inline_names[what[0]])
                   for s_, e_, what in inline]
    if wrapped is not None:
        call = f"slots::{wname}.Call(ctx, base" + "".join(
            ", " + (a if w_ == "text" else named[a][1]) for w_, a in wrap_args) + ")"
        inline_repl.append((roff + ws, roff + we, call))
    r.helpers = []
    for site, fh, early in helper_sites:
        at = dict(fh.calls).get(roff + site)
        if at is None:
            return "a helper call not found"
        if fh.regs:
            text = ", " + ", ".join(named[reg][1] for reg, _, _ in fh.regs) if early else hand_reads(fh)
            inline_repl.append((at, at, text))
        r.helpers.append((path, fh, roff + site))
    consumed = set()

    def subst(a, b, shift=0):
        out = t[a:b]
        for s_, e_, nm in sorted(inline_repl, reverse=True):
            if a <= s_ and e_ <= b and (s_ < b or s_ < e_):
                out = out[:s_ - a] + nm + out[e_ - a:]
                consumed.add((s_, e_))
        out = out.strip()
        if shift > 0 and "\n" in out:
            out = re.sub(r"\n" + " " * shift, "\n", out)
        return out

    # the result
    edits = []  # (start, end, new) in file coordinates
    stores = []
    for u in re.finditer(r"\bctx\.(r3|f1)\.(\w+)", rest):
        a = assigns(rest, u.end())
        if not a:
            continue
        if a == "compound":
            return f"changes {u.group(1)} in place"
        if any(s_ == roff + u.start() for s_, _ in wrap_stores):
            continue  # an argument of the call it makes
        stores.append((u.start(), u.group(1), u.group(2), "reg"))
    for u in re.finditer(r"\b(ReturnInt|ReturnFloat)\s*\(\s*ctx\s*,", rest):
        stores.append((u.start(), "r3" if u.group(1) == "ReturnInt" else "f1", u.group(1), "helper"))
    returned = []  # `return H(...)` of a result helper: a way out with the result, as written
    for site, fh, early in helper_sites:
        if not fh.result:
            continue
        form, s_, _ = fh.forms[roff + site]
        reg = "f1" if fh.result in ("double", "float") else "r3"
        if form == "return":
            returned.append((s_ - roff, reg, fh.result))
        else:
            stores.append((site, reg, fh.result, "rhelper"))
    # a store that the next call takes as its argument is no result
    stores = [s_ for s_ in stores if not (s_[3] == "reg" and feeds_call(rest, s_[0]))]
    if wrapped is not None and wres != "void":
        # a call that ends the body gives its result
        nc, nj = next_char(rest, find_stmt_end(rest, we) + 1)
        if nj >= len(rest.rstrip()) and depth_at(rest, ws) == 0:
            stores.append((ws, "f1" if wres in ("float", "double") else "r3", wres, "tail"))
    stores.sort()
    result = "void"
    if stores or returned:
        # a lambda's own `return`s are not the body's; one that touches the result registers is not followed
        outside = rest
        for lm in re.finditer(r"\[[&=\w, ]*\]\s*(\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*(mutable\s*)?(->\s*[\w:<>]+\s*)?\{", rest):
            lclose = match_close(rest, lm.end() - 1)
            if lclose < 0:
                return "result with a lambda in the body"
            inner_l = rest[lm.end():lclose]
            if re.search(r"\bctx\.(r3|f1)\b|\bReturn(Int|Float)\b", inner_l):
                return "result with a lambda in the body that touches the result registers"
            outside = outside[:lm.end()] + re.sub(r"\S", " ", inner_l) + outside[lclose:]
        if len({s[1] for s in stores} | {x[1] for x in returned}) > 1:
            return "stores both r3 and f1"
        kinds = {RESULT_KIND[x[2]] for x in returned}
        returns = [x.start() for x in re.finditer(r"\breturn\s*;", outside)]
        plain = outside
        for x in returned:
            plain = plain[:x[0]] + " " * 6 + plain[x[0] + 6:]
        if re.search(r"\breturn\s+[^;]", plain):
            return "returns a value inside the body"
        covered = set()
        held = None  # (start, end) of the store whose value a local `result` holds to the end
        last_stmt_end = len(rest.rstrip())
        for st, reg, kind, how in stores:
            c, j = prev_char(rest, st)
            if c not in ("{", ";", "}", ""):
                return "result stored inside a statement"
            if c == "}" or c == "":
                pass
            # statement end
            if how == "reg":
                eq = rest.index("=", st + len(f"ctx.{reg}.{kind}"))
                semi = find_stmt_end(rest, eq + 1)
                expr_s, expr_e = eq + 1, semi
                if kind not in ("u64", "s64", "f64"):
                    return f"stores {reg}.{kind}"
                if reg == "f1":
                    k = "double"
                else:
                    k = kind_of_expr(rest[expr_s:expr_e], body, [(a, b, c_) for a, b, c_ in plist])
                    if k is None:
                        k = kind_by_type(rest[expr_s:expr_e], body, plist)
                    if k is None:
                        return "result kind unknown (" + " ".join(rest[expr_s:expr_e].split())[:60] + ")"
            elif how == "helper":
                op = rest.index("(", st)
                cl = match_close(rest, op)
                comma = rest.index(",", op)
                expr_s, expr_e = comma + 1, cl
                semi = find_stmt_end(rest, cl + 1)
                if rest[cl + 1:semi].strip():
                    return "result helper inside an expression"
                k = "uint32_t" if kind == "ReturnInt" else "float"
            elif how == "tail":
                expr_s, expr_e = st, we
                semi = find_stmt_end(rest, we)
                k = RESULT_KIND[kind]
            elif how == "rhelper":
                op = rest.index("(", st)
                cl = match_close(rest, op)
                expr_s, expr_e = st, cl + 1
                semi = find_stmt_end(rest, cl + 1)
                if rest[cl + 1:semi].strip():
                    return "result helper inside an expression"
                k = RESULT_KIND[kind]
            kinds.add(k)
            nc, nj = next_char(rest, semi + 1)
            if rest.startswith("return", nj) and re.match(r"return\s*;", rest[nj:]):
                ret_end = rest.index(";", nj) + 1
                covered.add(nj)
                edits.append((roff + st, roff + ret_end, "return " + subst(roff + expr_s, roff + expr_e, shift_of(t, roff + st, roff + expr_s)) + ";"))
            elif nj >= last_stmt_end:
                # the last statement at the body's top level
                if depth_at(rest, st) != 0:
                    return "result stored at the end of an inner block"
                edits.append((roff + st, roff + semi + 1, "return " + subst(roff + expr_s, roff + expr_e, shift_of(t, roff + st, roff + expr_s)) + ";"))
                covered.add("end")
            elif held is not None and how == "reg":
                # a later store to the local that holds the result
                edits.append((roff + st, roff + expr_s, "result ="))
            elif held is None and how == "reg" and depth_at(rest, st) == 0 and holds_result(rest, reg, semi + 1, body):
                # the first store stands for the result from here on: a local keeps it
                held = (roff + st, roff + expr_s, semi + 1)
            else:
                return "result stored on a path that goes on"
        for x in returned:
            if find_stmt_end(rest, x[0]) + 1 >= last_stmt_end and depth_at(rest, x[0]) == 0:
                covered.add("end")
        if held is not None:
            # the other ways out after it give the local
            for rm in re.finditer(r"\breturn\s*;", rest[held[2]:]):
                at = held[2] + rm.start()
                if at not in covered:
                    edits.append((roff + at, roff + held[2] + rm.end(), "return result;"))
                    covered.add(at)
        if set(returns) - covered:
            return "a way out without a result"
        if "end" not in covered and held is None:
            # the body must not fall off its end
            tail = rest.rstrip()
            if not re.search(r"\breturn\s*;\s*$", tail):
                return "falls off its end without a result"
        ik = kinds - {"lit"}
        if kinds <= {"double"}:
            result = "double"
        elif kinds <= {"float"}:
            result = "float"
        elif not ik or ik <= {"u", "uint32_t"}:
            result = "uint32_t"
        elif ik == {"s"}:
            result = "int32_t"
        elif ik == {"64"}:
            result = "uint64_t"
        else:
            return "mixed result kinds"
        if held is not None:
            edits.append((held[0], held[1], f"{result} result ="))
            if "end" not in covered and not re.search(r"\breturn\s*;\s*$", rest.rstrip()):
                ls = t.rfind("\n", 0, bclose) + 1
                if t[ls:bclose].strip():
                    return "result kept in a local of a one-line body"
                # the body's own indentation: its closing brace's and one step
                indent = re.match(r"[ \t]*", t[ls:bclose]).group(0) + "  "
                edits.append((ls, ls, f"{indent}return result;\n"))
    else:
        # void: the body also must not leave f1/r3 through helper-free paths
        pass

    r.params = plist
    r.result = result
    # body rewrite: head and prologue
    args = ", ".join(f"{ty} {nm}" if nm else ty for ty, nm, _ in plist)
    new_head = f"TB_GUEST_SIGNED_FUNCTION({r.name}{', ' + args if args else ''}) {{"
    body_edits = [(bstart, bopen + 1, new_head)]
    if prologue:
        ps, pe = bopen + 1, bopen + 1 + prologue_end
        comments = re.findall(r"//[^\n]*|/\*.*?\*/", t[ps:pe], re.S)
        tail = re.match(r"[ \t]*\n", t[pe:])
        if tail:
            indent = re.match(r"\n?([ \t]*)", t[pe + tail.end() - 1:]).group(1)
            keep = "".join(f"\n{indent}{c}" for c in comments) + "\n"
            body_edits.append((ps, pe + tail.end(), keep))
        else:
            sp = re.match(r"[ \t]*", t[pe:]).end()
            keep = "".join(f" {c}\n" for c in comments) + " "
            body_edits.append((ps, pe + sp, keep))
    for s_, e_, nm in inline_repl:
        if (s_, e_) not in consumed:
            body_edits.append((s_, e_, nm))
    for s_, e_ in wrap_stores:
        body_edits.append(whole_lines(t, s_, e_, ""))
    r.edits = body_edits + edits
    return None


def late_ctx_calls(m):
    """The functions that take ctx after another argument (`entry_of(base, ctx)`), which may read any register:
    the tool follows only helpers that take it first."""
    out = []
    for u in re.finditer(r"(?<![\w.])ctx\s*[,)]", m):
        c, j = prev_char(m, u.start())
        if c != ",":
            continue
        depth = 0
        k = j
        while k >= 0:
            ch = m[k]
            if ch in ")]}":
                depth += 1
            elif ch in "([{":
                if depth == 0:
                    break
                depth -= 1
            k -= 1
        if k < 0 or m[k] != "(":
            continue
        nm = re.search(r"(\w+)\s*(?:<[^<>]*>)?\s*$", m[:k])
        name = nm.group(1) if nm else "?"
        if name not in ("SetStackArgument", "SetStackFloatArgument"):
            out.append((name, k))
    return out


def feeds_call(rest, st):
    """Whether the register store at `st` places an argument: only register stores stand between it and the
    next statement, which calls."""
    j = find_stmt_end(rest, st) + 1
    while True:
        c, k = next_char(rest, j)
        if c in ("}", "{", ""):
            return False
        e = find_stmt_end(rest, k)
        stmt = rest[k:e]
        if re.match(r"ctx\.[rf]\d+\.\w+\s*=(?!=)", stmt):
            j = e + 1
            continue
        if re.match(r"(if|for|while|do|switch|return|else|case|default)\b", stmt):
            return False
        return bool(GUEST_CALL.search(stmt) or BARE.search(stmt))


def written_before(rest, reg, i):
    """Whether the body writes `reg` in a statement that ends before position i (the right side of
    `ctx.r3.u64 = f(ctx.r3.u32)` is read before the store)."""
    for w in re.finditer(r"\bctx\." + reg + r"\.\w+\s*(=(?!=)|[-+*/|&^]=|<<=|>>=|\+\+|--)", rest[:i]):
        end = find_stmt_end(rest, w.end())
        if end < i:
            return True
        c, _ = prev_char(rest, w.start())
        if c not in ("{", ";", "}", ")", "") or w.group(1) != "=" or len(split_top(rest[w.end():end])) != 1:
            return True
    helper = {"r3": "ReturnInt(ctx", "f1": "ReturnFloat(ctx"}.get(reg)
    return bool(helper and helper in rest[:i])


def holds_result(rest, reg, i, body):
    """Whether what follows position i leaves the result register alone but for stores: no call, no
    ctx passed on, no read of it, and the name `result` free."""
    after = rest[i:]
    if GUEST_CALL.search(after) or re.search(r"\bReturn(Int|Float)\s*\(|\[[&=\w, ]*\]\s*(\(|\{)", after):
        return False
    if any(c.group(1) != "FloatArg" for c in CTX_PASS.finditer(after)):
        return False
    for u in re.finditer(r"\bctx\." + reg + r"\.\w+", after):
        if assigns(after, u.end()) != "store":
            return False
    return not re.search(r"\bresult\b", body)


LOOP = re.compile(r"\b(for|while|do)\b")


def in_loop_with(m, i, call):
    """Whether a loop holds the position i and reaches past `call` (a call after the read, again before it)."""
    for lm in LOOP.finditer(m, 0, i):
        j = lm.end()
        if lm.group(1) != "do":
            c, j = next_char(m, j)
            if c != "(":
                continue
            j = match_close(m, j) + 1
        c, k = next_char(m, j)
        end = match_close(m, k) if c == "{" else find_stmt_end(m, k)
        if k <= i <= end and end > call:
            return True
    return False


def shift_of(t, store_start, expr_start):
    """Columns the expression moves left when `ctx.r3.u64 = E` becomes `return E`."""
    e = expr_start
    while t[e] in " \t":
        e += 1
    return (e - store_start) - len("return ")


def depth_at(m, i):
    d = 0
    for c in m[:i]:
        if c == "{":
            d += 1
        elif c == "}":
            d -= 1
    return d


def find_stmt_end(m, i):
    d = 0
    for j in range(i, len(m)):
        c = m[j]
        if c in "([{":
            d += 1
        elif c in ")]}":
            d -= 1
        elif c == ";" and d == 0:
            return j
    return len(m)


# ---------------------------------------------------------------- callers
CALLISH = re.compile(r"\bctx\b|\.\s*Call\w*\s*\(|\bTB_CALL")


def order_safe(args):
    """Whether the arguments give the same values in any order of evaluation (the lists and the
    register stores were evaluated left to right)."""
    calls = [a for a in args if CALLISH.search(a)]
    if not calls:
        return True
    if len(calls) > 1:
        return False
    return all(a in calls or re.fullmatch(r"[\w\s+\-*|&^~<>u]*", a) for a in args)


def slot_ref(name):
    return r"(?:::)?(?:tb::)?slots::" + re.escape(name) + r"\b"


NARROW_BITS = {"uint8_t": (0, 0xFF), "uint16_t": (0, 0xFFFF), "int16_t": (-0x8000, 0x7FFF)}


def literal_for(arg, ty):
    a = arg.strip()
    if ty == "uint32_t" and re.fullmatch(r"(0x[0-9A-Fa-f]+|\d+)", a):
        return a + "u"
    if ty == "int32_t" and re.fullmatch(r"(0x[0-9A-Fa-f]+|\d+)[uU]", a):
        v = int(a[:-1], 0)
        if v < 2 ** 31:
            return a[:-1]
    if ty == "uint64_t" and re.fullmatch(r"(0x[0-9A-Fa-f]+|\d+)", a):
        return a + "u"
    if ty in NARROW_BITS and re.fullmatch(r"-?(0x[0-9A-Fa-f]+|\d+)[uU]?", a):
        v = int(a.rstrip("uU").replace("-", ""), 0) * (-1 if a.startswith("-") else 1)
        lo, hi = NARROW_BITS[ty]
        if lo <= v <= hi:
            return f"{ty}{{{a.rstrip('uU')}}}"
    if ty == "float" and re.fullmatch(r"-?\d+\.\d*(e-?\d+)?", a):
        return a + "f"
    if ty in ("float", "double") and re.fullmatch(r"-?\d+", a):
        return a + ".0f" if ty == "float" else a + ".0"
    return a


STMT_START = ("{", ";", "}", ")", "")


def is_statement(m, s, e):
    """Whether m[s:e] stands as a whole expression statement."""
    c, j = prev_char(m, s)
    if c not in STMT_START:
        if not (c == "e" and m[max(0, j - 3):j + 1] == "else") and not (
                c == ":" and re.search(r"(?:^|[;{}\s])(?:case\s+[^;{}?]+|default)\s*:$", m[max(0, j - 80):j + 1])):
            return False
    if c == ")":
        # `if (...) X;` is a statement; `f(a) X` is not C++ anyway
        pass
    n, _ = next_char(m, e)
    return n == ";"


def convert_callers(tree, r, report):
    """Edits for every caller of r; None (and a reason) when some caller is not exact."""
    name = r.name
    ints = [p for p in r.params if p[2][0] == "r"]
    flts = [p for p in r.params if p[2][0] == "f"]
    nint = len(ints)
    edits = []
    for path in tree.files_naming(name):
        m = tree.masked[path]
        t = tree.text[path]
        aliases = re.findall(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?tb::slots\s*;", m)
        ref = slot_ref(name) if not aliases else (
            r"(?:(?:(?:::)?tb::)?slots|" + "|".join(aliases) + r")::" + re.escape(name) + r"\b")
        is_test = any(part in ("tests", "bench", "fuzz") for part in path.relative_to(tree.root).parts[:1])
        handled = set()
        # CallGuest / CallWithFloats
        for cm in re.finditer(r"(?:(?:::)?tb::)?\b(CallGuest|CallWithFloats)\s*\(\s*([\w.]+)\s*,\s*([\w.]+)\s*,\s*" + ref + r"\s*,",
                              m):
            op = m.index("(", cm.start())
            cl = match_close(m, op)
            inner = t[op + 1:cl]
            parts = split_top(inner)
            if len(parts) < 4:
                return f"{cm.group(1)} call without a list at {rel(tree, path)}:{line_of(t, cm.start())}"
            lists = parts[3:]
            if not all(p.startswith("{") and p.endswith("}") for p in lists):
                return f"{cm.group(1)} with a list variable at {rel(tree, path)}:{line_of(t, cm.start())}"
            iargs = split_top(lists[0][1:-1])
            fargs = split_top(lists[1][1:-1]) if cm.group(1) == "CallWithFloats" else []
            where = f"{rel(tree, path)}:{line_of(t, cm.start())}"
            float_stores = []
            if len(iargs) == nint and not fargs and flts and cm.group(1) == "CallGuest":
                # the floats stored by hand right before the statement that makes the call
                fargs, float_stores = floats_stored_before(m, t, cm.start(), cm.group(2), [reg for _, _, reg in flts])
            if len(iargs) != nint or len(fargs) != len(flts):
                return f"a caller places {len(iargs)}+{len(fargs)} registers, the body reads {nint}+{len(flts)} ({where})"
            for s_, e_ in float_stores:
                if re.search(r"//|/\*", t[s_:e_]) or re.search(r"//|/\*", line_rest(t, e_)):
                    return f"comments beside the stores ({where})"
                edits.append((path,) + whole_lines(t, s_, e_, ""))
            stmt = is_statement(m, cm.start(), cl + 1)
            if not stmt and r.result == "void":
                return f"a caller uses the value of a void body ({where})"
            if not stmt and r.result in ("float", "double"):
                return f"a caller reads r3 of a float result ({where})"
            args = [literal_for(a, ty) for a, (ty, _, _) in zip(iargs, ints)]
            args += [literal_for(a, ty) for a, (ty, _, _) in zip(fargs, flts)]
            if not order_safe(args):
                return f"arguments whose order of evaluation matters ({where})"
            call = f"{parts[2]}.Call({cm.group(2)}, {cm.group(3)}{''.join(', ' + a for a in args)})"
            if not stmt and r.result != "uint32_t":
                # the value was r3.u32
                pre = t[max(0, cm.start() - 60):cm.start()]
                if not re.search(r"\b(?:const\s+)?uint32_t\s+\w+\s*=\s*$", pre):
                    call = f"static_cast<uint32_t>({call})"
            edits.append((path, cm.start(), cl + 1, call))
            handled.add(cm.start())
            for x in re.finditer(ref, m[cm.start():cl]):
                handled.add(cm.start() + x.start())
        # bare calls
        pats = [ref + r"\s*\.\s*Call\s*\(\s*([\w.]+)\s*,\s*([\w.]+)\s*\)",
                r"\bTB_CALL\(\s*" + re.escape(name) + r"\s*\)"]
        for pat in pats:
            for bm in re.finditer(pat, m):
                where = f"{rel(tree, path)}:{line_of(t, bm.start())}"
                handled.add(bm.start())
                for x in re.finditer(ref, bm.group(0)):
                    handled.add(bm.start() + x.start())
                ctxn, basen = (bm.group(1), bm.group(2)) if bm.lastindex else ("ctx", "base")
                slot_text = re.match(r"[\w:]+", bm.group(0)).group(0) if not bm.group(0).startswith("TB_CALL") \
                    else f"slots::{name}"
                stmt = is_statement(m, bm.start(), bm.end())
                if not stmt:
                    if not r.params:
                        continue
                    return f"a call in an expression ({where})"
                semi = m.index(";", bm.end())
                nstmt_end = find_stmt_end(m, semi + 1)
                nstmt = m[semi + 1:nstmt_end]
                # a block's end stops the search: what follows it is another statement's
                reads_result = not nstmt.lstrip().startswith("}") and re.search(r"\bctx\.(r3|f1)\.", nstmt) and not re.match(
                    r"\s*ctx\.(r3|f1)\.\w+\s*=(?!=)", nstmt)
                if reads_result and r.result == "void":
                    return f"a caller reads the result of a void body ({where})"
                res = gather_stores(m, t, bm.start(), ctxn)
                stored = {reg: (kind, s_, e_, expr) for reg, kind, s_, e_, expr in res}
                want = {p_[2] for p_ in r.params}
                if not r.params:
                    continue  # the call reads as before
                passed = {}
                if set(stored) != want and not is_test and set(stored) < want:
                    passed = passed_through(m, bm.start(), ctxn, sorted(want - set(stored)))
                if set(stored) | set(passed) != want:
                    if is_test:
                        edits.append((path, bm.start(), bm.end(),
                                      f"{slot_text}.CallPlaced({ctxn}, {basen})"))
                        continue
                    return (f"a caller places {sorted(stored) or 'nothing'} right before, the body reads "
                            f"{sorted(want)} ({where})")
                args = []
                bad = None
                for ty, _, reg in r.params:
                    if reg in passed:
                        args.append(f"static_cast<float>({ctxn}.{reg}.f64)" if ty == "float" else
                                    f"{ctxn}.{reg}.{PROLOGUE_TYPES[ty]}")
                        continue
                    kind, s_, e_, expr = stored[reg]
                    if reg[0] == "r" and kind not in ("u64", "s64", "u32"):
                        bad = f"a caller stores {reg}.{kind} ({where})"
                    if reg[0] == "f" and kind != "f64":
                        bad = f"a caller stores {reg}.{kind} ({where})"
                    args.append(literal_for(expr, ty))
                if bad:
                    return bad
                for a in args:
                    for hm in CTX_PASS.finditer(a):
                        if isinstance(follow_helper(tree, path, hm.group(1), FOLLOWED), Helper):
                            return f"a caller's argument passes ctx to a helper ({where})"
                if not order_safe(args):
                    return f"arguments whose order of evaluation matters ({where})"
                first = min((v[1] for v in stored.values()), default=bm.start())
                last_end = max((v[2] for v in stored.values()), default=bm.start())
                if stored and (re.search(r"//|/\*", t[first:last_end]) or re.search(r"//|/\*", line_rest(t, last_end))):
                    if is_test:
                        edits.append((path, bm.start(), bm.end(),
                                      f"{slot_text}.CallPlaced({ctxn}, {basen})"))
                        continue
                    return f"comments beside the stores ({where})"
                call = f"{slot_text}.Call({ctxn}, {basen}{''.join(', ' + a for a in args)})"
                nxt = re.match(r"\s*(?P<lhs>(?:const\s+)?(?:uint32_t|int32_t|float|double)\s+\w+|[a-z_]\w*)\s*=\s*"
                               r"(?P<rhs>ctx\.r3\.u32|ctx\.r3\.s32|static_cast<float>\(\s*ctx\.f1\.f64\s*\)|ctx\.f1\.f64)\s*$",
                               nstmt)
                if nxt and (nxt.group("rhs").startswith("ctx.r3") != (r.result not in ("float", "double", "void"))):
                    nxt = None
                if nxt and re.search(r"//|/\*", t[bm.end():semi + 1 + nxt.start("lhs")]):
                    nxt = None
                if stored:
                    edits.append((path,) + whole_lines(t, first, last_end, ""))
                if nxt:
                    edits.append((path,) + whole_lines(t, bm.start(), semi + 1, ""))
                    s2, e2 = semi + 1 + nxt.start("lhs"), nstmt_end
                    edits.append((path, s2, e2, f"{t[s2:semi + 1 + nxt.end('lhs')]} = {call}"))
                else:
                    edits.append((path, bm.start(), bm.end(), call))
        if r.result == "void":
            for dm in re.finditer(r"(?<![\w:.>])(?:tb::)?" + re.escape(name) + r"\(\s*ctx\s*,\s*base\s*\)\s*;", m):
                nstmt = m[dm.end():find_stmt_end(m, dm.end())]
                if not nstmt.lstrip().startswith("}") and re.search(r"\bctx\.(r3|f1)\.", nstmt) and not re.match(
                        r"\s*ctx\.(r3|f1)\.\w+\s*=(?!=)", nstmt):
                    return f"a caller reads the result of a void body ({rel(tree, path)}:{line_of(t, dm.start())})"
        # other uses of the slot: fine as a plain slot, except the deleted calls and upper fills
        for um in re.finditer(ref, m):
            if um.start() in handled or any(um.start() == h for h in handled):
                continue
            line = m[m.rfind("\n", 0, um.start()) + 1:m.find("\n", um.start())]
            stmt_from = max(m.rfind(";", 0, um.start()), m.rfind("}", 0, um.start()), 0)
            if "UpperRoutineFill" in line or re.search(r"\bUpperRoutineFill\b", m[stmt_from:um.start()]):
                return f"fills an upper interface ({rel(tree, path)}:{line_of(t, um.start())})"
            after = m[um.end():um.end() + 20]
            pc, _ = prev_char(m, um.start())
            nc, _ = next_char(m, um.end())
            # ThroughSlot takes a signed slot: the class table's caller places the registers.
            through = m[max(0, um.start() - 40):um.start()].rstrip().endswith("ThroughSlot<") and nc == ">"
            if not through and (pc == "<" or (nc == ">" and not m.startswith(">>", um.end())) or
                                re.match(r"\s*,\s*(true|false)\s*>", after)):
                return f"used as a template argument ({rel(tree, path)}:{line_of(t, um.start())})"
            if re.match(r"\s*,\s*\{", after) and re.search(r"\.\s*Call\s*\(\s*$", m[max(0, um.start() - 30):um.start()]):
                # a test's or a bench's machine places the registers as the guest would: the routine's count
                where = f"{rel(tree, path)}:{line_of(t, um.start())}"
                if not is_test:
                    return f"a call wrapper places the registers ({where})"
                op = m.rfind("(", 0, um.start())
                lists = split_top(m[um.end():match_close(m, op)])
                lists = [x for x in lists if x]
                if not lists or not all(x.startswith("{") and x.endswith("}") for x in lists) or len(lists) > 2:
                    return f"a call wrapper places the registers ({where})"
                placed_ints = len(split_top(lists[0][1:-1]))
                placed_floats = len(split_top(lists[1][1:-1])) if len(lists) == 2 else None
                if placed_ints != nint or (placed_floats is not None and placed_floats != len(flts)):
                    return (f"a caller places {placed_ints}+{placed_floats or 0} registers, the body reads "
                            f"{nint}+{len(flts)} ({where})")
                continue
            if re.match(r"\s*\.\s*Call\s*\(", after):
                return f"a slot call of another form ({rel(tree, path)}:{line_of(t, um.start())})"
            if pc == "?" or (pc == ":" and "?" in m[stmt_from:um.start()] and
                             not m[max(0, um.start() - 2):um.start()].endswith("::")):
                return f"a slot chosen by a condition ({rel(tree, path)}:{line_of(t, um.start())})"
            before = m[max(0, um.start() - 80):um.start()]
            if re.search(r"\b(CallGuest|CallWithFloats)\s*\([^;]*$", before):
                return f"a hand-placed call of another form ({rel(tree, path)}:{line_of(t, um.start())})"
    return edits


def floats_stored_before(m, t, call, ctxn, regs):
    """The float arguments a hand-placed call's statement takes from the stores right before it: (their
    expressions in register order, the stores' spans), or ([], []) when they are not exactly `regs`."""
    k = call - 1
    depth = 0
    while k >= 0:
        ch = m[k]
        if ch in ")]":
            depth += 1
        elif ch in "([":
            if depth == 0 and ch == "[":
                return [], []
            depth -= 1 if depth else 0
        elif depth == 0 and ch in ";{}":
            break
        k -= 1
    prefix = m[k + 1:call]
    # nothing that calls or changes registers between the stores and the call
    if GUEST_CALL.search(prefix) or CTX_PASS.search(prefix) or re.search(r"\bctx\b", prefix):
        return [], []
    stmt_start = k + 1 + (len(prefix) - len(prefix.lstrip()))
    stored = {reg: (kind, s_, e_, expr) for reg, kind, s_, e_, expr in gather_stores(m, t, stmt_start, ctxn)}
    if set(stored) != set(regs) or any(stored[reg][0] != "f64" for reg in regs):
        return [], []
    return [stored[reg][3] for reg in regs], [(stored[reg][1], stored[reg][2]) for reg in regs]


def passed_through(m, call, ctxn, regs):
    """The registers of `regs` that a routine's body hands on to the call at `call` as it got them: nothing
    before the call in the body (no other call, no store to them, no loop around it) changes them."""
    if ctxn != "ctx":
        return {}
    heads = [h for h in re.finditer(r"\bTB_GUEST_FUNCTION\s*\(\s*\w+\s*\)\s*\{|\bTB_GUEST_SIGNED_FUNCTION\s*\(", m)
             if h.start() < call]
    if not heads:
        return {}
    h = heads[-1]
    if h.group(0).endswith("("):
        c, j = next_char(m, match_close(m, h.end() - 1) + 1)
        if c != "{":
            return {}
        bopen = j
    else:
        bopen = h.end() - 1
    if match_close(m, bopen) < call:
        return {}
    before = m[bopen + 1:call]
    if GUEST_CALL.search(before) or re.search(r"\bReturn(Int|Float)\s*\(|\[[&=\w, ]*\]\s*(\(|\{)", before):
        return {}
    if re.search(r"\bctx\.(gpr|fpr)\s*\(|\bSetArguments\b", before):
        return {}  # registers placed by number
    for c in CTX_PASS.finditer(before):
        if c.group(1) != "FloatArg" and not FRAME.search(before, max(0, c.start() - 40), c.end() + 1):
            return {}
    if in_loop_with(m[bopen + 1:], call - bopen - 1, call - bopen - 1):
        return {}
    out = {}
    for reg in regs:
        if re.search(r"\bctx\." + reg + r"\.\w+\s*(=(?!=)|[-+*/|&^]=|<<=|>>=|\+\+|--)", before):
            return {}
        out[reg] = True
    return out


def gather_stores(m, t, call_start, ctxn):
    """Register stores standing right before the call: [(reg, kind, start, end, expr text)]."""
    out = []
    pos = call_start
    seen = set()
    while True:
        c, j = prev_char(m, pos)
        if c != ";":
            break
        # the statement that ends at j
        k = j - 1
        d = 0
        while k >= 0:
            ch = m[k]
            if ch in ")]":
                d += 1
            elif ch in "([":
                d -= 1
            elif d == 0 and ch in ";{}":
                break
            k -= 1
        stmt = m[k + 1:j]
        sm = re.fullmatch(r"\s*" + re.escape(ctxn) + r"\.([rf]\d+)\.(u64|s64|u32|f64)\s*=(?!=)(.*)", stmt, re.S)
        if not sm or sm.group(1) in seen:
            break
        seen.add(sm.group(1))
        s = k + 1 + (len(stmt) - len(stmt.lstrip()))
        expr_s = k + 1 + sm.start(3)
        out.append((sm.group(1), sm.group(2), s, j + 1, t[expr_s:j].strip()))
        pos = s
    # the stores must not read registers stored by the others (order would change)
    for reg, kind, s, e, expr in out:
        if re.search(r"\bctx\.[rf]\d+\.", expr):
            return []
    return out


def line_rest(t, i):
    j = t.find("\n", i)
    return t[i:j if j >= 0 else len(t)]


def whole_lines(t, s, e, new):
    """(s, e, new) widened to whole lines when the span fills them."""
    ls = t.rfind("\n", 0, s) + 1
    le = t.find("\n", e)
    le = len(t) if le < 0 else le
    if not new and not t[ls:s].strip() and not t[e:le].strip():
        return (ls, min(le + 1, len(t)), "")
    return (s, e, new)


def rel(tree, p):
    return str(p.relative_to(tree.root))


# ---------------------------------------------------------------- declarations
def declaration_edit(tree, name, sig):
    found = tree.plain_declarations(name)
    if len(found) != 1:
        return None, f"declared {len(found)} times"
    p, d = found[0]
    t = tree.text[p]
    new = f"TB_DECLARE_GUEST_SIGNED({name}, {d.group(2)}, {sig})"
    eds = [(p, d.start(), d.end(), new)]
    if p.suffix == ".h" and "tb_pch/guest_signature.h" not in t and "guest_signature.h" not in t:
        inc = list(re.finditer(r'^#include "[^"]+"\n', t, re.M))
        if inc:
            at = inc[-1].end()
            eds.append((p, at, at, '#include "tb_pch/guest_signature.h"\n'))
        else:
            pm = re.search(r"^#pragma once\n", t, re.M)
            at = pm.end() if pm else 0
            eds.append((p, at, at, '#include "tb_pch/guest_signature.h"\n'))
    elif p.suffix == ".cpp" and "guest_signature.h" not in t:
        inc = list(re.finditer(r'^#include "[^"]+"\n', t, re.M))
        at = inc[-1].end() if inc else 0
        eds.append((p, at, at, '#include "tb_pch/guest_signature.h"\n'))
    return eds, None


# ---------------------------------------------------------------- cross-folder callers
def cross_called(tree, bodies):
    sys.path.insert(0, str(tree.root / "tools"))
    import call_graph  # noqa
    declared, signed, body, sources = call_graph.read_tree()
    sites = call_graph.call_sites(body, sources)
    out = set()
    for caller, name in sites:
        if body.get(name) and caller != body[name]:
            out.add(name)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--folders", default="")
    ap.add_argument("--every", action="store_true", help="also routines only their own folder calls")
    ap.add_argument("--only", default="", help="comma list of routine names")
    ap.add_argument("--exclude", default="", help="comma list of routine names to leave")
    ap.add_argument("--dry", action="store_true")
    ap.add_argument("--report", default="")
    ap.add_argument("--fix-log", default="")
    ap.add_argument("--signatures-from", default="",
                    help="a revision whose signed declarations are restored where the tree declares them plainly "
                         "(after a merge that took the other side)")
    args = ap.parse_args()
    tree = Tree(ROOT)
    if args.fix_log:
        return fix_log(tree, Path(args.fix_log), args.dry)
    if args.signatures_from:
        return restore_signatures(tree, args.signatures_from, args.dry)

    index_names(tree)
    index_signatures(tree)
    index_fine(tree)
    folders = set(f for f in args.folders.split(",") if f)
    only = set(x for x in args.only.split(",") if x)
    exclude = set(x for x in args.exclude.split(",") if x)
    exclude |= load_excludes()
    bodies = {}
    for p in tree.game_files():
        m = tree.masked[p]
        for b in BODY.finditer(m):
            bodies.setdefault(b.group(1), []).append((p, b))
    declared_plain = {n for n, ds in tree._decls.items() if ds}
    known = set(bodies)
    cross = cross_called(tree, bodies) if not args.every else None
    skipped = defaultdict(list)
    done = []
    helper_calls = follow_every_helper(tree)
    covered = set()  # (file, start) of the helper calls that signed bodies pass their values to
    for name in sorted(bodies):
        locs = bodies[name]
        p, b = locs[0]
        if folders and tree.folder(p) not in folders:
            continue
        if only and name not in only:
            continue
        if name not in declared_plain:
            continue
        if cross is not None and name not in cross:
            continue
        if name in exclude:
            skipped["left by hand (exclude list)"].append(name)
            continue
        if len(locs) != 1:
            skipped["defined more than once"].append(name)
            continue
        r = Routine(name)
        bopen = b.end() - 1
        bclose = match_close(tree.masked[p], bopen)
        why = analyse(tree, r, p, b.start(), bopen, bclose, known)
        if why:
            skipped[reason_class(why)].append(f"{name}: {why}")
            continue
        sig = f"{r.result}({', '.join(ty for ty, _, _ in r.params)})"
        de, why = declaration_edit(tree, name, sig)
        if why:
            skipped[reason_class(why)].append(f"{name}: {why}")
            continue
        ce = convert_callers(tree, r, None)
        if isinstance(ce, str):
            skipped[reason_class(ce)].append(f"{name}: {ce}")
            continue
        all_edits = [(p, s, e, n) for s, e, n in r.edits] + de + ce
        own = {(hp, site) for hp, _, site in r.helpers}
        if any(s < at < e for ep, s, e, n in all_edits for site, at in helper_calls.get(ep, ())
               if (ep, site) not in own):
            skipped["edits hold a helper call that gains values"].append(name)
            continue
        # no overlap with edits of routines already taken
        if overlaps(tree, all_edits):
            skipped["edits overlap another routine's"].append(name)
            continue
        for ep, s, e, n in all_edits:
            tree.add(ep, s, e, n)
        for hp, fh, site in r.helpers:
            fh.used = True
            covered.add((hp, site))
        done.append(f"{name} {sig}")
    for (hp, _), fh in FOLLOWED.items():
        if not isinstance(fh, Helper) or not fh.used:
            continue
        for s, e, n in fh.edits:
            tree.add(hp, s, e, n)
        for site, at in fh.calls:
            if (hp, site) in covered:
                continue
            if fh.regs:
                tree.add(hp, at, at, hand_reads(fh))
            if fh.result:
                form, s, e = fh.forms[site]
                t = tree.text[hp]
                if form == "stmt":
                    tree.add(hp, site, site, result_store(fh))
                    continue
                # `return H(...);` in a body that keeps its registers
                ls = t.rfind("\n", 0, s) + 1
                semi = tree.masked[hp].index(";", e)
                if not t[ls:s].strip() and prev_char(tree.masked[hp], s)[0] in ("{", ";", "}"):
                    tree.add(hp, s, site, result_store(fh))
                    tree.add(hp, semi + 1, semi + 1, "\n" + t[ls:s] + "return;")
                else:
                    tree.add(hp, s, site, "{ " + result_store(fh))
                    tree.add(hp, semi + 1, semi + 1, " return; }")
    tree.apply(args.dry)
    lines = [f"signed {len(done)}"] + ["  " + d for d in done]
    lines.append(f"skipped {sum(len(v) for v in skipped.values())}")
    for k, v in sorted(skipped.items(), key=lambda kv: -len(kv[1])):
        lines.append(f"  {len(v):4d} {k}")
        for x in v:
            lines.append(f"         {x}")
    out = "\n".join(lines)
    if args.report:
        Path(args.report).write_text(out + "\n")
    print("\n".join(l for l in lines if not l.startswith("         ")))


def restore_signatures(tree, rev, dry):
    import subprocess
    files = subprocess.run(["git", "grep", "-l", "TB_DECLARE_GUEST_SIGNED", rev, "--", "game"], capture_output=True,
                           text=True, cwd=tree.root).stdout.split()
    sigs = {}
    for f in files:
        text = subprocess.run(["git", "show", f], capture_output=True, text=True, cwd=tree.root).stdout
        for m in re.finditer(r"\bTB_DECLARE_GUEST_SIGNED\(\s*(\w+)\s*,\s*(0x[0-9A-Fa-f]+)\s*,\s*([^\n]*)\)", text):
            sigs[m.group(1)] = (m.group(2), m.group(3).strip())
    n = 0
    for name, (addr, sig) in sorted(sigs.items()):
        eds, why = declaration_edit(tree, name, sig)
        if why:
            continue
        for p, s_, e_, new in eds:
            tree.add(p, s_, e_, new)
        n += 1
    tree.apply(dry)
    print(f"restored {n} signed declarations")


def reason_class(why):
    if why.startswith("result kind unknown"):
        return "result kind unknown"
    w = re.sub(r"\(.*?\)", "", why)
    w = re.sub(r"\b(r|f)\d+\b", "rN", w)
    w = re.sub(r"\d+\+\d+", "n", w)
    w = re.sub(r"\[.*?\]", "[..]", w)
    w = re.sub(r"passes ctx to \w+", "passes ctx to a helper", w)
    w = re.sub(r"prologue kind .*", "prologue kind", w)
    return w.strip()


def overlaps(tree, eds):
    for p, s, e, n in eds:
        for s2, e2, _ in tree.edits.get(p, []):
            if (s, e, n) == (s2, e2, _):
                continue
            if s < e2 and s2 < e or (s == s2 and e == e2):
                return True
    return False


def load_excludes():
    f = Path(__file__).with_name("sign_calls_exclude.txt")
    if not f.exists():
        return set()
    return {l.split("#")[0].strip() for l in f.read_text().split("\n") if l.split("#")[0].strip()}


# ---------------------------------------------------------------- build errors
def given_text_norm(g):
    return g.replace("<", "(").replace(">", ")")


def passes(ty, given):
    g = re.sub(r"\bconst\b|&", "", given).strip()
    g = {"unsigned int": "uint32_t", "int": "int32_t", "uint8_t": "uint8_t", "unsigned char": "uint8_t",
         "short unsigned int": "uint16_t", "long unsigned int": "uint64_t", "short int": "int16_t",
         "signed char": "int8_t"}.get(g, g)
    if g == ty:
        return True
    if ty == "uint32_t" and g in ("uint8_t", "uint16_t"):
        return True
    if ty == "int32_t" and g in ("int8_t", "int16_t", "short int", "signed char"):
        return True
    if ty == "uint16_t" and g == "uint8_t":
        return True
    if ty == "int16_t" and g == "int8_t":
        return True
    return ty == "double" and g == "float"


def fix_log(tree, log, dry):
    """Casts the arguments that a build rejected at typed calls to their declared kinds."""
    text = log.read_text(errors="replace")
    fixes = defaultdict(set)
    for em in re.finditer(r"^(\S+?):(\d+):(\d+): error: no matching function for call to "
                          r"['\u2018]tb::SignedGuestSlot<tb::GuestFn<(.+?)> >::Call\((.*?)\)['\u2019]", text, re.M):
        fixes[(em.group(1), int(em.group(2)))].add((em.group(4), em.group(5)))
    n = 0
    for (f, ln), sigs in fixes.items():
        p = (ROOT / "build" / "release" / f).resolve() if not f.startswith("/") else Path(f)
        if p not in tree.text:
            continue
        for sig, given in sigs:
            sm = re.fullmatch(r"(.+?)\((.*)\)", sig)
            decl = [x.strip() for x in split_top(sm.group(2))] if sm.group(2).strip() else []
            decl = [{"unsigned int": "uint32_t", "int": "int32_t", "long unsigned int": "uint64_t",
                     "float": "float", "double": "double", "unsigned char": "uint8_t",
                     "short unsigned int": "uint16_t", "short int": "int16_t"}.get(x, x) for x in decl]
            t = tree.text[p]
            m = tree.masked[p]
            # the call on that line (or starting a few lines above)
            ls = 0
            for _ in range(ln - 1):
                ls = t.index("\n", ls) + 1
            cm = None
            for c in re.finditer(r"slots::\w+\s*\.\s*Call\s*\(", m):
                if c.start() <= t.find("\n", ls) and match_close(m, c.end() - 1) >= ls:
                    cm = c
            if not cm:
                continue
            op = cm.end() - 1
            cl = match_close(m, op)
            parts_m = split_top(m[op + 1:cl])
            # positions of each argument in the text
            spans = []
            d = 0
            start = op + 1
            for j in range(op + 1, cl + 1):
                ch = m[j]
                if ch in "([{":
                    d += 1
                elif ch in ")]}":
                    d -= 1
                if (ch == "," and d == 0) or j == cl:
                    spans.append((start, j))
                    start = j + 1
            spans = spans[2:]
            if len(spans) != len(decl):
                continue
            given = split_top(given_text_norm(gv)) if (gv := given) else []
            given = given[2:]
            for k, ((s, e), ty) in enumerate(zip(spans, decl)):
                if k < len(given) and passes(ty, given[k]):
                    continue
                a = t[s:e].strip()
                lead = len(t[s:e]) - len(t[s:e].lstrip())
                cm2 = re.fullmatch(r"static_cast<(\w+)>\((.*)\)", a, re.S)
                if cm2 and match_close(a, a.index("(")) == len(a) - 1:
                    if cm2.group(1) == ty:
                        continue
                    tree.add(p, s + lead, s + lead + len(a), f"static_cast<{ty}>({cm2.group(2)})")
                    n += 1
                    continue
                tree.add(p, s + lead, s + lead + len(a), f"static_cast<{ty}>({a})")
                n += 1
    # range-for over a braced list of slots whose types now differ
    for em in re.finditer(r"^(\S+?):(\d+):(\d+): error: unable to deduce .std::initializer_list<auto>&&. from", text, re.M):
        f, ln = em.group(1), int(em.group(2))
        p = (ROOT / "build" / "release" / f).resolve() if not f.startswith("/") else Path(f)
        if p not in tree.text:
            p = (ROOT / f.replace("../../", "")).resolve()
        if p not in tree.text:
            continue
        t = tree.text[p]
        ls = 0
        for _ in range(ln - 1):
            ls = t.index("\n", ls) + 1
        fm = None
        for fm_ in re.finditer(r"for\s*\(\s*((?:const\s+)?[\w:]+\s*\*|auto\s*\*)\s*(\w+)\s*:\s*\{", t[:t.find("\n", ls)]):
            fm = fm_
        if not fm:
            continue
        ty = re.sub(r"\s*\*$", "*", fm.group(1).strip())
        if not re.match(r"\s*&", t[fm.end():fm.end() + 40]):
            continue
        ty = re.sub(r"\bauto\b", "rex::GuestFunctionSlot", ty)
        at = fm.end() - 1
        if any(e[0] == at for e in tree.edits.get(p, [])):
            continue
        tree.add(p, at, at, f"std::initializer_list<{ty}>")
        n += 1
    tree.apply(dry)
    print(f"cast {n} arguments")


if __name__ == "__main__":
    main()
