#!/usr/bin/env python3
"""Mutation sample: does a one-line fault in a folder make its tests fail?

For each sampled line of a folder's sources the tool applies one change,
rebuilds the test program that covers the folder in build/release, runs that
folder's test suites with a timeout (a hang counts as caught) and, when they
pass, the whole program; with --test-command, a change that passes its own
program is then tried on the rest of the test command (the other test
programs, the game program's runs, the benchmarks' smoke runs and the fuzz
corpora; not the end-to-end runs or the compile-only checks). It puts the line
back and prints the changes that no test caught.

The plain kinds (the default draw): a comparison's strictness (bound), a
constant changed, a branch inverted, a store dropped. Most of them change a
routine for nearly every input.

The boundary kinds (--boundary), the faults that edge-case tests catch:
  bound   a comparison's strictness: `<` for `<=`
  by-one  a comparison's bound moved by one: `x < n` as `x < n + 1`, `x < n - 1`
  equal   `x == N` as `x >= N`, `x <= N`: a count taken for a flag
  loop    a loop's first index one later, its last one early or one late
  row     a row of an initializer table dropped
  case    a case label dropped: its value falls to the default
  swap    two neighbouring arguments of a call swapped
  field   a field for its neighbour of the same type, a guest offset for the
          next or the previous word, a constant subscript for its neighbour
  guard   an early return, continue or break under an if dropped
  call    a statement that is only a call left out (kept under `while (false)`)
A sampled line draws a kind first, then one of its changes; a drawn change that
does not compile is replaced by one drawn from a line not sampled (at most three
times for a sampled line), so each sampled line is measured. The summary gives
the boundary figure apart, caught / (caught + survived) over the boundary kinds
alone, and a row for tools/mutation_runs.md. A change recorded in
tools/mutation_equivalents.txt (--equivalent) is not tried and not counted.

  tools/mutate.py game/world_geometry --boundary --lines 30 --seed 9
  tools/mutate.py game/world_geometry --lines 30
  tools/mutate.py game/game_audio --at game/game_audio/point_sounds.cpp:91
  tools/mutate.py src/tb_hooks --at src/tb_hooks/x.cpp:40 --sub '!= 0' '== 0'
  tools/mutate.py game/world_geometry --replay build/release/mutate/game_world_geometry.jsonl
  tools/mutate.py --equivalent 'why no caller can tell' --at game/x/y.cpp:40

The original file is saved beside the build tree before each change and
written back afterwards, also on Ctrl-C or an error; a run that was killed
outright puts back what it left the next time it starts.
"""

import argparse
import fcntl
import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
WORK = BUILD / "mutate"
SAVED = WORK / "saved"
# The normal tree of the test command, so the shared compile cache hits.
CONFIGURE = ["cmake", "-S", str(ROOT), "-B", str(BUILD), "-G", "Ninja", "-DTB_WERROR=ON",
             "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DTB_BUILD_BENCH=ON",
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG",
             "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"]
SOURCE_SUFFIXES = (".cpp", ".cc")
# Programs that a test program's tests start, built with it.
EXTRA_TARGETS = {"tests_launcher": ["tb-launcher"]}


class Stop(Exception):
    pass


def on_term(signum, frame):
    raise Stop(f"signal {signum}")


# --- which program and suites cover a folder --------------------------------

def test_programs():
    """{top folder: program} from tests/CMakeLists.txt's tb_test_binary lines."""
    text = (ROOT / "tests" / "CMakeLists.txt").read_text()
    programs = {}
    for name, dirs in re.findall(r"tb_test_binary\((\w+)\s+DIRS\s+(.*?)\s+LIBS", text, re.S):
        for d in dirs.split():
            programs[d] = name
    return programs


def suites_of(folder):
    """The gtest suites of tests/<folder>/, or None where it has no tests of its own."""
    tests = ROOT / "tests" / folder
    if not tests.is_dir():
        return None
    names = set()
    for f in sorted(tests.rglob("*.cpp")):
        text = f.read_text(errors="replace")
        names.update(re.findall(r"^\s*TEST(?:_F|_P)?\(\s*(\w+)\s*,", text, re.M))
        # Instantiated suites run as <prefix>/<suite>.<test>/<n>.
        names.update("*/" + s + ".*" for s in re.findall(r"INSTANTIATE_TEST_SUITE_P\(\s*\w*\s*,\s*(\w+)", text))
        names.update(s + "/*" for s in re.findall(r"TYPED_TEST_SUITE\(\s*(\w+)", text))
    return sorted(names) or None


# --- the changes a line offers ------------------------------------------------

def blank_strings(line):
    """The line with string and character literals and a trailing // comment blanked."""
    out, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        elif line.startswith("//", i):
            out.append(" " * (n - i))
            break
        else:
            out.append(c)
            i += 1
    return "".join(out)[:n]


def depth_ok(code):
    d = 0
    for c in code:
        d += c in "([{"
        d -= c in ")]}"
        if d < 0:
            return False
    return d == 0


def matching(code, start):
    """Index of the ')' closing the '(' at start, or -1."""
    d = 0
    for i in range(start, len(code)):
        d += code[i] == "("
        d -= code[i] == ")"
        if d == 0:
            return i
    return -1


CMP = re.compile(r"(?<=\s)(<=|>=|<|>)(?=\s)")
CMP_SWAP = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+\.\d*|\d*\.\d+|\d+)([uUlLfF]*)(?![\w.])")
DECLARED_ARRAY = re.compile(r"^\s*(?:(?:const|constexpr|static|inline)\s+)*[\w:<>]+\s+\w+\[(\w+)\]")
GUEST_FRAME = re.compile(r"\bGuestFrame\s+\w+\(")
BRANCH = re.compile(r"\b(if|while)\s*\(")
ASSIGN_OPS = ("<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "=")
SKIP_LINE = re.compile(r"^\s*(#|//|\*|/\*|TB_DECLARE|static_assert|namespace\b|using\b|template\b|case\b)"
                       r"|Log\(\)->|spdlog::|\bTB_GUEST_FUNCTION\b")


def changed_number(text, suffix):
    if text.lower().startswith("0x"):
        v = int(text, 16)
        # A mask loses its top bit; addresses and offsets move to the next word.
        if v > 1 and v & (v + 1) == 0:
            return hex(v >> 1) + suffix
        return hex(v + (4 if v >= 0x1000 else 1)) + suffix
    if "." in text:
        v = float(text)
        return repr(v * 2 if v else 1.0) + ("f" if "f" in suffix.lower() else "")
    v = int(text)
    return str(v + 1) + suffix


def top_level_assignment(stmt):
    """True when stmt (ending in ';') assigns to an lvalue, not declares a name."""
    d, i = 0, 0
    while i < len(stmt):
        c = stmt[i]
        if c in "([{":
            d += 1
        elif c in ")]}":
            d -= 1
        elif d == 0:
            for op in ASSIGN_OPS:
                if stmt.startswith(op, i):
                    prev, nxt = stmt[i - 1:i], stmt[i + len(op):i + len(op) + 1]
                    if op == "=" and (prev in "=!<>+-*/%&|^" or nxt == "="):
                        break
                    lhs = re.sub(r"\([^()]*\)|\[[^\[\]]*\]|<[^<>]*>", "", stmt[:i]).strip()
                    while re.search(r"\([^()]*\)", lhs):
                        lhs = re.sub(r"\([^()]*\)", "", lhs)
                    return bool(lhs) and " " not in lhs and not lhs.startswith(("return", "const"))
        i += 1
    return False


def last_statement(code):
    """(start, end) of the line's last statement when it stands alone on the line."""
    body = code.rstrip()
    if not body.endswith(";") or not depth_ok(body):
        return None
    start, d, i = len(body) - len(body.lstrip()), 0, 0
    while i < len(body) - 1:
        c = body[i]
        if c == "(":
            if d == 0 and re.search(r"\b(if|for|while)\s*$", body[:i]):
                close = matching(body, i)
                if close < 0:
                    return None
                i, start = close + 1, close + 1
                continue
            d += 1
        elif c == ")":
            d -= 1
        elif d == 0 and (c in ";{}" or body.startswith("else ", i)):
            start = i + (5 if c == "e" else 1)
        i += 1
    while start < len(body) and body[start] == " ":
        start += 1
    return (start, len(body)) if start < len(body) else None


def mutations(line):
    """[(kind, new line, what)] for one source line."""
    if SKIP_LINE.search(line) or not line.strip():
        return []
    code = blank_strings(line)
    out = []
    for m in CMP.finditer(code):
        op = m.group(1)
        new = line[:m.start()] + CMP_SWAP[op] + line[m.end():]
        out.append(("bound", new, f"'{op}' -> '{CMP_SWAP[op]}' at column {m.start() + 1}"))
    # An array's size in its declaration, or a guest frame's, only moves
    # locals: nothing the tests could see.
    sized = DECLARED_ARRAY.match(code)
    for m in NUMBER.finditer(code) if not GUEST_FRAME.search(code) else ():
        if sized and sized.start(1) <= m.start() < sized.end(1):
            continue
        new_text = changed_number(m.group(1), m.group(2))
        new = line[:m.start()] + new_text + line[m.end():]
        out.append(("constant", new, f"{m.group(0)} -> {new_text} at column {m.start() + 1}"))
    for m in BRANCH.finditer(code):
        open_at = m.end() - 1
        close = matching(code, open_at)
        if close < 0:
            continue
        cond = line[open_at + 1:close]
        if ";" in cond or re.match(r"\s*(const\s+)?[\w:<>]+[\s&*]+\w+\s*=[^=]", cond):
            continue  # a declaration in the condition: no plain inversion
        new = line[:open_at + 1] + "!(" + cond + ")" + line[close:]
        out.append(("branch", new, f"{m.group(1)} ({cond.strip()[:40]}) inverted"))
    span = last_statement(code)
    if span:
        stmt = code[span[0]:span[1]]
        store = re.match(r"(\w+(::\w+)*\.)?\w*Store\w*\s*\(", stmt) or re.match(r"[\w.()>\-\[\] ,]*\.\s*Store\w*\s*\(", stmt)
        if store or top_level_assignment(stmt):
            new = line[:span[0]] + "{}" + line[span[1]:]
            out.append(("store", new, f"dropped '{line[span[0]:span[1]].strip()[:50]}'"))
    return out


def candidate_lines(folder, files):
    """[(path, line number)] of the lines of the folder that offer a change."""
    found = []
    for path in files:
        lines = path.read_text(errors="replace").split("\n")
        in_comment = False
        for no, line in enumerate(lines, 1):
            s = line.strip()
            if in_comment:
                in_comment = "*/" not in s
                continue
            if s.startswith("/*"):
                in_comment = "*/" not in s
                continue
            if mutations(line):
                found.append((path, no))
    return found


# --- the boundary kinds: the changes that edge cases catch --------------------

PLAIN_KINDS = ("bound", "constant", "branch", "store")
BOUNDARY_KINDS = ("bound", "by-one", "equal", "loop", "row", "case", "swap", "field", "guard", "call")
ALL_KINDS = tuple(dict.fromkeys(PLAIN_KINDS + BOUNDARY_KINDS))

CMP_ANY = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
INT_LITERAL = re.compile(r"(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)")
FLOAT_LITERAL = re.compile(r"(\d+\.\d*|\d*\.\d+)([eE][-+]?\d+)?[fF]?|\d+[eE][-+]?\d+[fF]?")
NOT_CALLS = {"if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "static_cast",
             "reinterpret_cast", "const_cast", "dynamic_cast", "catch", "static_assert", "assert", "defined",
             "offsetof", "noexcept", "alignas"}
CALL_STATEMENT = re.compile(r"((?:\w+(?:<[^;]*?>)?\s*(?:::|\.|->)\s*)*\w+(?:<[^;()]*>)?)\s*\(")
GUARD_STATEMENT = re.compile(r"(return\b[^;]*|continue\s*|break\s*);")
IF_HEAD = re.compile(r"^\s*(?:\}\s*)?(?:else\s+)?if\s*(?:constexpr\s*)?\(")
STATIC_ASSERT = re.compile(r"^\s*static_assert\b")
CASE_LABEL = re.compile(r"^(\s*)(case\s+(?:[^:]|::)+?:)(?!:)\s*")
TABLE_OPEN = re.compile(r"(?:\]|\bstd::array\s*<.*>\s*\w+)\s*=\s*\{\s*\{?\s*$")
TABLE_ONE_LINE = re.compile(r"(?:\]|\bstd::array\s*<.*>\s*\w+)\s*=\s*\{(?P<body>.*)\}\s*;\s*$")
# The guest memory accessors and the width of what they read or write.
ACCESS = re.compile(r"\b(?:Load|Store)(?:S|F|Point)?(8|16|32|64|3)\s*\(")
ACCESS_WIDTH = {"8": 1, "16": 2, "32": 4, "64": 8, "3": 4}
SUBSCRIPT = re.compile(r"(?<=[\w\]\)])\[(\d+)\]")
FIELD_ACCESS = re.compile(r"(?:\.|->)\s*([A-Za-z_]\w*)\b(?!\s*[(<])")
# Calls whose arguments swapped give the same result.
COMMUTATIVE = {"min", "max", "fmin", "fmax", "hypot", "dot", "Dot", "Add", "add", "Mul", "Max", "Min", "swap"}
PARAMETER = re.compile(r"(?:const\s+)?[\w:]+(?:<[^()]*>)?[*&]*\s+\w+(?:\s*=.*)?")
SOURCE_FOLDERS = ("game", "src", "rexruntime", "consolelib", "audio_engine", "launcher")


def blank_file(lines):
    """Each line with string and character literals and all comments blanked, columns kept."""
    out, in_comment = [], False
    for line in lines:
        res, i, n = [], 0, len(line)
        while i < n:
            if in_comment:
                j = line.find("*/", i)
                if j < 0:
                    res.append(" " * (n - i))
                    break
                res.append(" " * (j + 2 - i))
                i, in_comment = j + 2, False
                continue
            c = line[i]
            if c in "\"'":
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                res.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
                i = j + 1
            elif line.startswith("//", i):
                res.append(" " * (n - i))
                break
            elif line.startswith("/*", i):
                res.append("  ")
                i, in_comment = i + 2, True
            else:
                res.append(c)
                i += 1
        out.append("".join(res)[:n])
    return out


def template_close(code, start):
    """Index of the '>' closing the template '<' at start, or -1."""
    d = 0
    for i in range(start, len(code)):
        c = code[i]
        if c == "<":
            d += 1
        elif c == ">" and code[i - 1] != "-":
            d -= 1
            if d == 0:
                return i
        elif c in ";{}":
            return -1
    return -1


def operand_end(code, i):
    """End of the operand starting at i that a comparison's right side takes, or -1."""
    d, j, n = 0, i, len(code)
    while j < n:
        c, two = code[j], code[j:j + 2]
        if c in "([{":
            d += 1
        elif c in ")]}":
            if d == 0:
                break
            d -= 1
        elif d == 0:
            if two in ("&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "|=", "&=") or c in ",;?=":
                break
            if c == ":" and two != "::" and code[j - 1] != ":":
                break
            if c in "&|^":
                break
            if c == "<":
                if two == "<<":
                    j += 2
                    continue
                if j > 0 and (code[j - 1].isalnum() or code[j - 1] == "_"):
                    k = template_close(code, j)
                    if k < 0:
                        return -1
                    j = k + 1
                    continue
                break
            if c == ">":
                if two == ">>":
                    j += 2
                    continue
                if code[j - 1] != "-":
                    break
        j += 1
    if d != 0:
        return -1
    while j > i and code[j - 1] == " ":
        j -= 1
    return j if j > i else -1


def moved_by_one(text, step):
    """text + step: a literal gives the next literal, an expression gets `+ 1` or `- 1`."""
    m = INT_LITERAL.fullmatch(text)
    if m:
        hexa = m.group(1).lower().startswith("0x")
        v = int(m.group(1), 16 if hexa else 10) + step
        if v < 0:
            return None
        return (hex(v) if hexa else str(v)) + m.group(2)
    if FLOAT_LITERAL.fullmatch(text) or text in ("true", "false", "nullptr"):
        return None  # a float's bound has no neighbour one away
    if "<<" in text or ">>" in text or "?" in text:
        text = "(" + text + ")"
    return f"{text} {'+' if step > 0 else '-'} 1"


def split_top(code, start, end, sep):
    """[(s, e)] of the parts of code[start:end] between top-level separators."""
    parts, d, s = [], 0, start
    for i in range(start, end):
        c = code[i]
        if c in "([{":
            d += 1
        elif c in ")]}":
            d -= 1
        elif c == sep and d == 0:
            parts.append((s, i))
            s = i + 1
    parts.append((s, end))
    return parts


def stripped_span(code, s, e):
    while s < e and code[s] == " ":
        s += 1
    while e > s and code[e - 1] == " ":
        e -= 1
    return s, e


def comparison_changes(line, code, lo, hi, kind, skip=()):
    """Each comparison in code[lo:hi] with its right side moved by one (kind 'by-one' or 'loop')."""
    out = []
    for m in CMP.finditer(code, lo, hi):
        if m.start() in skip:
            continue
        op = m.group(1)
        s = m.end()
        while s < len(code) and code[s] == " ":
            s += 1
        e = operand_end(code, s)
        if e < 0 or e > hi:
            continue
        rhs = line[s:e]
        for step in (1, -1):
            moved = moved_by_one(rhs, step)
            if moved is None:
                continue
            new = line[:s] + moved + line[e:]
            if kind == "loop":
                late = (step > 0) == (op in ("<", "<="))
                what = f"the loop stops one {'late' if late else 'early'}: '{op} {rhs.strip()[:30]}' -> '{op} {moved[:34]}'"
            else:
                what = f"'{op} {rhs.strip()[:30]}' -> '{op} {moved[:34]}' at column {m.start() + 1}"
            out.append((kind, new, what, 1))
    return out


def equal_changes(line, code):
    """`x == N` (N a literal other than 0) as `x >= N` and `x <= N`: a count read as a flag."""
    out = []
    for m in CMP_ANY.finditer(code):
        if m.group(1) != "==":
            continue
        s = m.end()
        while s < len(code) and code[s] == " ":
            s += 1
        e = operand_end(code, s)
        lit = INT_LITERAL.fullmatch(line[s:e]) if e > 0 else None
        v = int(lit.group(1), 0 if lit.group(1).lower().startswith("0x") else 10) if lit else 0
        if v == 0 or v & (v + 1) == 0 and v > 1:
            continue  # a test for zero, or for an all-ones marker: not a count
        for op in (">=", "<="):
            out.append(("equal", line[:m.start()] + op + line[m.end():],
                        f"'== {line[s:e]}' -> '{op} {line[s:e]}' at column {m.start() + 1}", 1))
    return out


def loop_changes(line, code):
    """A for loop's first index one later and its last one early or one late; the spans of its conditions."""
    out, conditions = [], set()
    for m in re.finditer(r"\bfor\s*\(", code):
        open_at = m.end() - 1
        close = matching(code, open_at)
        if close < 0:
            continue
        parts = split_top(code, open_at + 1, close, ";")
        if len(parts) != 3:
            continue  # a range-for
        (i0, i1), (c0, c1) = parts[0], parts[1]
        eq = re.search(r"(?<![=!<>])=(?!=)", code[i0:i1])
        if eq:
            s, e = stripped_span(code, i0 + eq.end(), i1)
            later = moved_by_one(line[s:e], 1) if e > s and "," not in code[s:e] else None
            if later is not None:
                out.append(("loop", line[:s] + later + line[e:],
                            f"the loop starts one later: '= {line[s:e].strip()[:30]}' -> '= {later[:34]}'", 1))
        found = comparison_changes(line, code, c0, c1, "loop")
        out += found
        conditions.update(x.start() for x in CMP.finditer(code, c0, c1))
    return out, conditions


def arg_class(a):
    if a[:1] in "\"'":
        return "text"
    if FLOAT_LITERAL.fullmatch(a):
        return "float"
    if INT_LITERAL.fullmatch(a):
        return "int"
    if a in ("true", "false", "nullptr"):
        return a
    return "expr"


def swap_changes(line, code):
    """Two neighbouring arguments of a call swapped where they look alike: two expressions or two literals."""
    out = []
    for m in re.finditer(r"([A-Za-z_]\w*)\s*(?:<[^;()]*>)?\s*\(", code):
        name = m.group(1)
        if name in NOT_CALLS or name in COMMUTATIVE or name.startswith("TB_") or ACCESS.match(code, m.start()):
            continue  # a guest access's address and value are never alike: the plain kinds take stores
        open_at = m.end() - 1
        close = matching(code, open_at)
        if close < 0:
            continue
        args = [stripped_span(code, s, e) for s, e in split_top(code, open_at + 1, close, ",")]
        for pair, ((s0, e0), (s1, e1)) in enumerate(zip(args, args[1:])):
            a, b = line[s0:e0], line[s1:e1]
            if pair == 0 and name in ("fma", "fmaf", "FusedMulAdd"):
                continue  # the two factors
            if not a or not b or a == b or {a, b} & {"ctx", "base"} or "[" in a[:1] + b[:1] or "{" in a[:1] + b[:1]:
                continue
            if PARAMETER.fullmatch(code[s0:e0]) or PARAMETER.fullmatch(code[s1:e1]):
                continue  # a declaration's parameters, not a call's arguments
            if any(x.count("<") != x.count(">") for x in (code[s0:e0], code[s1:e1])):
                continue  # a template's arguments cut at their comma
            if arg_class(code[s0:e0]) != arg_class(code[s1:e1]):
                continue
            new = line[:s0] + b + line[e0:s1] + a + line[e1:]
            out.append(("swap", new, f"{m.group(1)}: '{a[:24]}' and '{b[:24]}' swapped", 1))
    return out


_FIELDS = None


def record_fields(files=()):
    """{field name: {neighbouring field of the same type in a record}} over the tree's headers."""
    global _FIELDS
    if _FIELDS is None:
        _FIELDS = {}
        headers = [p for d in SOURCE_FOLDERS if (ROOT / d).is_dir() for p in (ROOT / d).rglob("*.h")]
        for path in headers:
            read_records(path, _FIELDS)
    fields = {name: set(others) for name, others in _FIELDS.items()} if files else _FIELDS
    for path in files:
        read_records(path, fields)
    return fields


FIELD_DECL = re.compile(r"(?:(?:mutable|volatile|const)\s+)*(?P<type>[\w:]+(?:\s*<[^;{}()]*>)?(?:\s*[*&])?)\s+"
                        r"(?P<names>\w+(?:\s*\[[^\]]*\])?(?:\s*,\s*\w+(?:\s*\[[^\]]*\])?)*)(?:\s*(?:=[^;]*|\{[^;]*\}))?")


def read_records(path, fields):
    code = "\n".join(blank_file(path.read_text(errors="replace").split("\n")))
    for m in re.finditer(r"\b(?:struct|union)\s+\w+(?:\s+final)?\s*(?::[^{;]*)?\{", code):
        open_at = m.end() - 1
        d, i = 0, open_at
        while i < len(code):
            d += code[i] == "{"
            d -= code[i] == "}"
            if d == 0:
                break
            i += 1
        members, d, s = [], 0, open_at + 1
        for j in range(open_at + 1, i):
            c = code[j]
            if c in "({[":
                d += 1
            elif c in ")}]":
                d -= 1
            elif c == ";" and d == 0:
                members.append(code[s:j])
                s = j + 1
        order = []
        for member in members:
            text = " ".join(member.split())
            text = re.sub(r"^(?:public|private|protected)\s*:\s*", "", text)
            if not text or "(" in text or re.match(r"(static|using|typedef|friend|enum|struct|union|template)\b", text):
                continue
            dm = FIELD_DECL.fullmatch(text)
            if not dm:
                continue
            for name in dm.group("names").split(","):
                nm = re.match(r"\s*(\w+)\s*(\[[^\]]*\])?", name)
                order.append((nm.group(1), dm.group("type").replace(" ", "") + (nm.group(2) or "")))
        for k, (name, type_) in enumerate(order):
            for other in (order[k - 1] if k else None, order[k + 1] if k + 1 < len(order) else None):
                if other and other[1] == type_ and other[0] != name:
                    fields.setdefault(name, set()).add(other[0])


def field_changes(line, code, fields):
    """A record's field for its neighbour of the same type, a guest offset for the next or the
    previous word, a constant subscript for its neighbour."""
    out = []
    for m in FIELD_ACCESS.finditer(code):
        name = m.group(1)
        if re.fullmatch(r"[rfv]\d+", name):
            continue  # guest registers, not a record's fields
        neighbours = fields.get(name, ())
        if not neighbours or len(neighbours) > 4:
            continue  # a name too common to say which record
        for other in sorted(neighbours):
            new = line[:m.start(1)] + other + line[m.end(1):]
            out.append(("field", new, f"'.{name}' -> '.{other}' at column {m.start(1) + 1}", 1))
    for m in ACCESS.finditer(code):
        width = ACCESS_WIDTH[m.group(1)]
        open_at = m.end() - 1
        close = matching(code, open_at)
        if close < 0:
            continue
        args = split_top(code, open_at + 1, close, ",")
        if len(args) < 2:
            continue
        s, e = stripped_span(code, *args[1])
        off = re.search(r"(?<![-*/%<>])\+\s*(0[xX][0-9a-fA-F]+|\d+)([uU]?)$", code[s:e])
        if not off or not depth_ok(code[s:s + off.start()]):
            continue
        a, b = s + off.start(1), s + off.end(1)
        text = line[a:b]
        hexa = text.lower().startswith("0x")
        v = int(text, 16 if hexa else 10)
        for step in (width, -width):
            if v + step < 0:
                continue
            moved = hex(v + step) if hexa else str(v + step)
            out.append(("field", line[:a] + moved + line[b:], f"offset +{text} -> +{moved} at column {a + 1}", 1))
    if not DECLARED_ARRAY.match(code):
        for m in SUBSCRIPT.finditer(code):
            v = int(m.group(1))
            for w in (v + 1, v - 1):
                if w >= 0:
                    out.append(("field", line[:m.start(1)] + str(w) + line[m.end(1):],
                                f"[{v}] -> [{w}] at column {m.start(1) + 1}", 1))
    return out


def block_headers(code_lines):
    """For each line, the headers of the blocks open at its start, innermost last: the text
    before each '{' back to the last statement, or the line before when the brace stands alone."""
    stack, result, last = [], [], ""
    for code in code_lines:
        result.append(tuple(stack))
        for i, c in enumerate(code):
            if c == "{":
                before = code[:i]
                cut = max(before.rfind(";"), before.rfind("{"), before.rfind("}"))
                head = before[cut + 1:].strip()
                if not head:
                    # `{{` opens a table's inner braces: the same table.
                    head = stack[-1] if cut >= 0 and before[cut] == "{" and stack else last
                stack.append(head)
            elif c == "}" and stack:
                stack.pop()
        if code.strip():
            last = code.strip()
    return result


def statement_start(prev):
    """True when the line after prev (blanked, stripped) starts a statement."""
    return not prev or prev[-1] in ";{}:" or prev.endswith(")") and IF_HEAD.match(prev) is not None or \
        re.match(r"^(?:\}\s*)?else$", prev) is not None or re.match(r"^\s*(?:for|while)\s*\(", prev) is not None


def guard_changes(line, code, prev, headers):
    """An early return, continue or break under an if dropped."""
    body = code.rstrip()
    head = IF_HEAD.match(body)
    if head:
        close = matching(body, head.end() - 1)
        if close < 0:
            return []
        s = close + 1
        while s < len(body) and body[s] == " ":
            s += 1
        if body.startswith("{", s):
            # `if (c) { ...; return; }` on one line: the exit goes, the rest stays.
            if matching_brace(body, s) != len(body) - 1:
                return []
            out = []
            for a, b in split_top(body, s + 1, len(body) - 1, ";"):
                a, b = stripped_span(body, a, b)
                if b < len(body) and body[b] == ";" and GUARD_STATEMENT.fullmatch(body[a:b + 1]):
                    out.append(("guard", line[:a] + line[b + 1:].lstrip(" "),
                                f"dropped '{line[a:b + 1].strip()[:50]}' under the if", 1))
            return out
        if GUARD_STATEMENT.fullmatch(body[s:]):
            return [("guard", line[:s] + "{}" + line[len(body):], f"dropped '{line[s:len(body)].strip()[:50]}' under the if", 1)]
        return []
    stmt = body.strip()
    if not GUARD_STATEMENT.fullmatch(stmt):
        return []
    under_if = IF_HEAD.match(prev) and prev.endswith(")")
    if not under_if and not (headers and IF_HEAD.match(headers[-1])):
        return []
    s = len(body) - len(body.lstrip())
    return [("guard", line[:s] + "{}" + line[len(body):], f"dropped '{stmt[:50]}' under the if", 1)]


def matching_brace(code, start):
    d = 0
    for i in range(start, len(code)):
        d += code[i] == "{"
        d -= code[i] == "}"
        if d == 0:
            return i
    return -1


def call_changes(lines, code_lines, k, prev):
    """A statement that is only a call (not a store: the plain kinds drop those) left out; a call
    written over several lines goes whole."""
    body = code_lines[k].rstrip()
    if IF_HEAD.match(body):
        span = last_statement(body)
        if not span:
            return []
        s = span[0]
    elif statement_start(prev):
        s = len(body) - len(body.lstrip())
    else:
        return []
    m = CALL_STATEMENT.match(body, s)
    if not m:
        return []
    callee = m.group(1)
    first = re.match(r"\w+", callee).group(0)
    if first in NOT_CALLS or first in ("delete", "new", "throw", "case", "do", "else", "co_return") or \
            re.search(r"(?:^|::|\.|->)\s*Store\w*$", callee) or re.match(r"TB_(?!CALL\b)", callee):
        return []
    joined, n = body, 1
    close = matching(joined, m.end() - 1)
    while close < 0 and n < 12 and k + n < len(code_lines):
        joined += " " + code_lines[k + n].strip()
        n += 1
        close = matching(joined, m.end() - 1)
    if close < 0 or joined[close + 1:].strip() != ";":
        return []
    # The call stays in the text and never runs: the locals only its arguments use stay used, and
    # an `else` after it keeps its `if`.
    what = f"left out '{lines[k][s:].strip()[:50]}'" + (f" ({n} lines)" if n > 1 else "")
    return [("call", lines[k][:s] + "while (false) " + lines[k][s:], what, 1)]


def row_changes(line, code, table_row):
    """A row of an initializer table dropped: a line of a table's rows, or one element of a table
    written on one line."""
    out = []
    if table_row:
        out.append(("row", "", f"dropped the table row '{line.strip()[:50]}'", 1))
    m = TABLE_ONE_LINE.search(code)
    if not m or matching_brace(code, m.start("body") - 1) != m.end("body"):
        return out  # not one table: two declarations, say
    s, e = stripped_span(code, m.start("body"), m.end("body"))
    if code.startswith("{", s) and matching_brace(code, s) == e - 1:
        s, e = s + 1, e - 1  # std::array's inner braces
    parts = [stripped_span(code, a, b) for a, b in split_top(code, s, e, ",")]
    parts = [p for p in parts if p[1] > p[0]]
    if len(parts) < 2:
        return out
    for i, (a, b) in enumerate(parts):
        cut = (a, parts[i + 1][0]) if i + 1 < len(parts) else (parts[i - 1][1], b)
        out.append(("row", line[:cut[0]] + line[cut[1]:],
                    f"dropped the table element '{line[a:b].strip()[:40]}' ({i + 1} of {len(parts)})", 1))
    return out


def case_changes(line, code):
    m = CASE_LABEL.match(code)
    if not m:
        return []
    rest = line[m.end():]
    new = (m.group(1) + rest) if rest.strip() else ""
    return [("case", new, f"'{line[m.start(2):m.end(2)].strip()[:40]}' dropped: the value falls to the default", 1)]


def file_changes(path, kinds=ALL_KINDS):
    """{line number: [(kind, new line, what, lines replaced)]} for one source file."""
    lines = path.read_text(errors="replace").split("\n")
    code_lines = blank_file(lines)
    headers = block_headers(code_lines)
    want = set(kinds)
    fields = record_fields([path]) if "field" in want else {}
    changes = {}
    prev = ""
    assert_depth = 0  # a static_assert's open parentheses: its later lines are checks of the build
    for k, (line, code) in enumerate(zip(lines, code_lines)):
        stripped = code.strip()
        found = []
        in_assert = assert_depth > 0 or STATIC_ASSERT.match(code) is not None
        if in_assert:
            assert_depth = max(0, assert_depth + code.count("(") - code.count(")"))
        if stripped and not stripped.startswith("#") and not in_assert:
            if want & set(PLAIN_KINDS):
                found += [(kind, new, what, 1) for kind, new, what in mutations(line)]
            skip = SKIP_LINE.search(line) and not CASE_LABEL.match(code)
            table = bool(headers[k]) and TABLE_OPEN.search(headers[k][-1] + " {") is not None
            table_row = bool(table) and depth_ok(stripped) and not stripped.startswith("}") and \
                (stripped.endswith(",") or next_code(code_lines, k).startswith("}"))
            if not skip or table_row:
                loops, conditions = loop_changes(line, code)
                found += loops
                found += comparison_changes(line, code, 0, len(code), "by-one", skip=conditions)
                found += equal_changes(line, code)
                found += swap_changes(line, code)
                if "field" in want:
                    found += field_changes(line, code, fields)
                found += guard_changes(line, code, prev, headers[k])
                found += call_changes(lines, code_lines, k, prev)
                found += row_changes(line, code, table_row)
            found += case_changes(line, code)
        found = [f for f in found if f[0] in want and f[1] != line]
        if found:
            changes[k + 1] = list(dict.fromkeys(found))
        if stripped:
            prev = stripped
    return changes


def next_code(code_lines, k):
    for code in code_lines[k + 1:]:
        if code.strip():
            return code.strip()
    return ""


def boundary_candidates(files, kinds):
    """{(path, line number): [changes]} of the lines that offer a change of the given kinds."""
    found = {}
    for path in files:
        for no, changes in file_changes(path, kinds).items():
            found[(path, no)] = changes
    return found


# --- changes recorded as equivalent -------------------------------------------
#
# tools/mutation_equivalents.txt holds one entry per change that no caller can
# tell apart, as the run prints it, the line before and after and the reason:
#
#   game/x/y.cpp:40: by-one: '< n' -> '< n + 1' at column 9
#       old: if (i < n) return;
#       new: if (i < n + 1) return;
#       why: the word past the table is the table's end marker, read as the last row's twin
#
# An entry matches on the file and the two lines' text, so it outlives moves
# of the line; a change of the line itself makes the change new again. An
# entry that also names the lines around it ("above:", "below:", which the
# tool writes) matches only where those are the neighbours, so a line whose
# text recurs in the file is settled apart from its twins.

EQUIVALENTS = ROOT / "tools" / "mutation_equivalents.txt"


def equivalent_key(rel, old, new, near=None):
    """`near` (the nearest other lines above and below, as `line_neighbours` gives them) ties an
    entry to one of several lines of the file with the same text; None matches every such line."""
    return (str(rel), tuple(part.strip() for part in old.split("\n")), new.strip(), near)


def line_neighbours(lines, no, span):
    """The nearest non-blank lines above and below lines no..no+span-1 (1-based), stripped."""
    above = next((l.strip() for l in reversed(lines[:no - 1]) if l.strip()), "")
    below = next((l.strip() for l in lines[no - 1 + span:] if l.strip()), "")
    return (above, below)


def known_equivalent(equivalents, rel, lines, no, new, span):
    """The recorded reason for this change of lines no..no+span-1, or None."""
    old = "\n".join(lines[no - 1:no - 1 + span])
    return (equivalents.get(equivalent_key(rel, old, new, line_neighbours(lines, no, span)))
            or equivalents.get(equivalent_key(rel, old, new)))


def load_equivalents():
    """{key: reason} of the recorded equivalents."""
    found = {}
    if not EQUIVALENTS.exists():
        return found
    entry = None

    def close():
        if entry and entry["old"] and entry["why"]:
            near = (entry["above"], entry["below"]) if entry["above"] is not None else None
            found[equivalent_key(entry["file"], "\n".join(entry["old"]), entry["new"], near)] = entry["why"]

    for raw in EQUIVALENTS.read_text().split("\n"):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        m = re.match(r"\s+(old|new|why|above|below):\s?(.*)$", raw)
        if m and entry is not None:
            if m.group(1) == "old":
                entry["old"].append(m.group(2))
            else:
                entry[m.group(1)] = m.group(2)
            continue
        close()
        head = re.match(r"(\S+?):(\d+):", raw)
        entry = {"file": head.group(1), "old": [], "new": "", "why": "", "above": None, "below": ""} if head else None
    close()
    return found


def record_equivalent(where, kind, what, old, new, reason, near):
    text = EQUIVALENTS.read_text() if EQUIVALENTS.exists() else (
        "# Changes of tools/mutate.py that no caller can tell apart, with the reason (see the tool's\n"
        "# --equivalent). The tool skips these and leaves them out of its figures.\n")
    lines = [f"{where}: {kind}: {what}"] + [f"    old: {part.strip()}" for part in old.split("\n")]
    lines += [f"    new: {new.strip()}", f"    above: {near[0]}", f"    below: {near[1]}",
              f"    why: {' '.join(reason.split())}"]
    write_whole(EQUIVALENTS, (text.rstrip("\n") + "\n\n" + "\n".join(lines) + "\n").encode())


def settle_equivalent(reason):
    """--equivalent REASON --at FILE:LINE [--sub OLD NEW]: the survivor of the latest run at that
    line (or the given change) recorded as equivalent."""
    if not ARGS.at:
        sys.exit("--equivalent needs --at FILE:LINE (and --sub OLD NEW for a change of your own)")
    known = load_equivalents()
    for at in ARGS.at:
        name, no = at.rsplit(":", 1)
        path, no = (ROOT / name).resolve(), int(no)
        rel = path.relative_to(ROOT)
        lines = path.read_text().split("\n")
        if ARGS.sub:
            if ARGS.sub[0] not in lines[no - 1]:
                sys.exit(f"{at}: no '{ARGS.sub[0]}' in: {lines[no - 1].strip()}")
            chosen = [("given", f"'{ARGS.sub[0]}' -> '{ARGS.sub[1]}'", lines[no - 1],
                       lines[no - 1].replace(ARGS.sub[0], ARGS.sub[1], 1))]
        else:
            latest = {}
            for record in sorted(WORK.glob("*.jsonl"), key=lambda p: p.stat().st_mtime):
                for entry in map(json.loads, record.read_text().splitlines()):
                    if entry.get("at") == f"{rel}:{no}" and "status" in entry:
                        latest[(entry["old"], entry["line"])] = entry
            chosen = [(e["kind"], e["what"], e["old"], e["line"]) for e in latest.values()
                      if e["status"] == "survived" and (not ARGS.kind or e["kind"] in ARGS.kind)]
            if not chosen:
                sys.exit(f"{at}: no survivor there in the records under {WORK}; give the change with --sub OLD NEW")
            if len(chosen) > 1:
                sys.exit(f"{at}: several survivors there; choose one with --kind or --sub:\n" +
                         "\n".join(f"  {k}: {w}" for k, w, _, _ in chosen))
        kind, what, old, new = chosen[0]
        span = old.count("\n") + 1
        if "\n".join(lines[no - 1:no - 1 + span]) != old:
            sys.exit(f"{at}: the line changed since the run; run the change again first")
        if known_equivalent(known, rel, lines, no, new, span):
            print(f"{at}: already recorded")
            continue
        record_equivalent(f"{rel}:{no}", kind, what, old, new, reason, line_neighbours(lines, no, span))
        print(f"{at}: recorded as equivalent in {EQUIVALENTS.relative_to(ROOT)}")
    return 0


# --- the figures ------------------------------------------------------------------

def figure(entries):
    caught = sum(e["status"].startswith("caught") for e in entries)
    survived = sum(e["status"] == "survived" for e in entries)
    return {"caught": caught, "survived": survived,
            "equivalent": sum(e["status"] == "equivalent" for e in entries),
            "no-compile": sum(e["status"] == "no-compile" for e in entries),
            "share": round(100.0 * caught / (caught + survived), 1) if caught + survived else None}


def describe(name, f):
    share = f"{f['share']}%" if f["share"] is not None else "-"
    return (f"{name}: {f['caught']} of {f['caught'] + f['survived']} caught ({share}); "
            f"{f['equivalent']} recorded equivalent, {f['no-compile']} did not compile")


# --- build, run, restore -------------------------------------------------------

def saved_path(path):
    return SAVED / path.relative_to(ROOT)


def restore_left_over():
    """Put back any file a killed run left changed."""
    if not SAVED.is_dir():
        return
    for saved in SAVED.rglob("*"):
        if saved.is_file():
            target = ROOT / saved.relative_to(SAVED)
            write_whole(target, saved.read_bytes())
            saved.unlink()
            print(f"put back {target.relative_to(ROOT)} from an earlier run", file=sys.stderr)


def build(program, log):
    return cmake_build(["--target", program, *EXTRA_TARGETS.get(program, [])], log)


def cmake_build(target_args, log):
    """Builds the given targets (none: the whole tree); the build's output goes to `log`."""
    # Paths relative to the tree, so a copy of the tree shares the compile cache.
    env = dict(os.environ, CCACHE_BASEDIR=str(ROOT), CCACHE_NOHASHDIR="1")
    r = subprocess.run(["cmake", "--build", str(BUILD), "-j", str(ARGS.jobs), *target_args],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, encoding="utf-8", errors="replace", env=env)
    log.write_text(r.stdout)
    return r.returncode == 0


# Tests of the whole program that fail on the clean tree too (one that needs
# a program the tool does not build, say): left out of the whole-program runs.
FAILING_CLEAN = []


def remove_scratch_of(pid):
    """A killed test program leaves its scratch folders (tests/support/scratch_folder.cpp names them
    by its pid); a change that makes a write loop can fill the disk there before the kill."""
    for folder in Path(tempfile.gettempdir()).glob(f"tb-test-{pid}-*"):
        shutil.rmtree(folder, ignore_errors=True)


def run_tests(program, suites, timeout):
    exe = BUILD / "tests" / program
    cmd = [str(exe), "--gtest_brief=1"]
    if suites:
        cmd.append("--gtest_filter=" + ":".join(s if "*" in s else s + ".*" for s in suites))
    elif FAILING_CLEAN:
        cmd.append("--gtest_filter=-" + ":".join(FAILING_CLEAN))
    env = dict(os.environ, TB_TEST_DATA=str(ROOT / "tests" / "data"))
    start = time.monotonic()
    p = subprocess.Popen(cmd, cwd=BUILD / "tests", env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, encoding="utf-8", errors="replace",
                         start_new_session=True)
    try:
        out, _ = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return "timeout", time.monotonic() - start, []
    except BaseException:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        raise
    finally:
        remove_scratch_of(p.pid)
    # "[  FAILED  ] 2 tests, listed below:" names no test.
    failed = sorted(set(f.rstrip(",") for f in re.findall(r"^\[  FAILED  \] (\S+)", out, re.M) if not f.isdigit()))
    # A program that ends with 0 part way (a change that makes the code under
    # test exit) never printed its closing line: that run did not pass.
    finished = re.search(r"^\[  PASSED  \] \d+ tests?\.", out, re.M) is not None
    passed = p.returncode == 0 and finished and not failed
    return ("pass" if passed else "fail"), time.monotonic() - start, failed


# The rest of the test command (--test-command): ctest's entries that are not
# the folder's own program, run by ctest (which keeps their fixtures, locks and
# pass patterns).
OTHER_ENTRIES = []
OTHER_TIMEOUT = [600.0]


def ctest_entries(program):
    """ctest's entries outside `program` as {number, name, program}, less the compile-only checks
    (*_clang_syntax: no changed line's behaviour reaches them) and the end-to-end runs (minutes each)."""
    r = subprocess.run(["ctest", "--test-dir", str(BUILD), "--show-only=json-v1"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, encoding="utf-8", errors="replace")
    own = str(BUILD / "tests" / program)
    entries = []
    for number, test in enumerate(json.loads(r.stdout).get("tests", []), start=1):
        name, command = test["name"], test.get("command") or []
        if not command or command[0] == own or name.endswith("_clang_syntax") or name.startswith("e2e."):
            continue
        entries.append({"number": number, "name": name, "program": Path(command[0])})
    return entries


def reached(entry, built_from):
    """Whether a change built at `built_from` can reach the entry: its program was linked again,
    or it is a script, which may start any of the tree's programs."""
    program = entry["program"]
    if program.name in ("cmake", "ctest", "python3", "sh", "bash"):
        return True
    try:
        return program.stat().st_mtime >= built_from
    except OSError:
        return True


def run_entries(entries, clean):
    """Runs the entries under ctest, ARGS.jobs at a time: (names that failed or hung, the longest
    entry's seconds). A change's run stops at the first failure."""
    if not entries:
        return [], 0.0
    cmd = ["ctest", "--test-dir", str(BUILD), "-j", str(ARGS.jobs), "--timeout", str(OTHER_TIMEOUT[0]),
           "-I", "0,0,0," + ",".join(str(e["number"]) for e in entries)]
    if not clean:
        cmd.append("--stop-on-failure")
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, encoding="utf-8",
                         errors="replace", start_new_session=True)
    try:
        out, _ = p.communicate()
    except BaseException:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        raise
    failed, longest = ctest_outcome(out)
    if p.returncode != 0 and not failed:
        failed = ["(ctest ended with " + str(p.returncode) + ")"]
    return failed, longest


def ctest_outcome(out):
    """From ctest's output: the entries it lists as failed (any reason) and the longest entry's seconds."""
    failed = sorted(set(re.findall(r"^\s*\d+ - (\S+) \([^)]*\)", out, re.M)))
    times = [float(x) for x in re.findall(r"(?:Passed|\*\*\*Failed|\*\*\*Timeout)\s+([\d.]+) sec", out)]
    return failed, max(times, default=0.0)


def prepare_test_command(program):
    """Builds the whole tree, lists the rest of the test command and runs it once clean: an entry
    that fails there is left out (it would catch every change)."""
    if not cmake_build([], WORK / "clean_build_all.log"):
        sys.exit(f"the clean tree does not build whole; see {WORK / 'clean_build_all.log'}")
    entries = ctest_entries(program)
    # The clean run is kept for the tree as it is (its commit and changes): later runs of the
    # same tree skip it.
    state = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "HEAD"], stdout=subprocess.PIPE, encoding="utf-8").stdout
    state += subprocess.run(["git", "-C", str(ROOT), "diff", "HEAD"], stdout=subprocess.PIPE, encoding="utf-8",
                            errors="replace").stdout
    key = hashlib.sha1((program + "\n" + state).encode()).hexdigest()
    kept = WORK / "test_command_clean.json"
    known = json.loads(kept.read_text()) if kept.exists() else {}
    if key in known:
        failing, longest = known[key]
    else:
        failing, longest = run_entries(entries, clean=True)
        known[key] = [failing, longest]
        write_whole(kept, json.dumps(known).encode())
    if failing:
        print(f"left out of the test command's runs, failing on the clean tree: {' '.join(failing)}", flush=True)
    OTHER_ENTRIES.extend(e for e in entries if e["name"] not in failing)
    OTHER_TIMEOUT[0] = max(120.0, 4 * longest)
    print(f"the rest of the test command: {len(OTHER_ENTRIES)} entries", flush=True)


def write_whole(path, data):
    """Replaces a file's bytes in one step, so an interrupt never leaves it cut short."""
    part = path.with_name(path.name + ".mutate-part")
    part.write_bytes(data)
    os.replace(part, path)


def try_change(path, no, new_line, span, program, suites, timeout):
    text = path.read_bytes()
    saved = saved_path(path)
    saved.parent.mkdir(parents=True, exist_ok=True)
    saved.write_bytes(text)
    try:
        lines = text.decode().split("\n")
        lines[no - 1:no - 1 + span] = [new_line]
        write_whole(path, "\n".join(lines).encode())
        if not build(program, WORK / "last_build.log"):
            return "no-compile", ""
        result, _, failed = run_tests(program, suites, timeout)
        if result == "pass" and suites:
            # Another folder's tests may reach the line: the whole program decides.
            result, _, failed = run_tests(program, None, ARGS.whole_timeout)
            if result != "pass":
                return "caught (other suites)", " ".join(failed[:3])
        if result == "pass" and OTHER_ENTRIES:
            # Built whole: the other programs and runs that link the changed object.
            built_from = time.time() - 1
            if not cmake_build([], WORK / "last_build.log"):
                return "no-compile", "the rest of the tree"
            failed, _ = run_entries([e for e in OTHER_ENTRIES if reached(e, built_from)], clean=False)
            if failed:
                return "caught (test command)", " ".join(failed[:3])
        return {"pass": "survived", "fail": "caught", "timeout": "caught (hang)"}[result], " ".join(failed[:3])
    finally:
        # A second Ctrl-C while the line goes back would leave it changed.
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
        try:
            write_whole(path, text)
            saved.unlink()
        finally:
            signal.signal(signal.SIGINT, previous)


# The seed of each replayed change's first draw, for its record.
SEEDS = {}


def plan_changes(folder, files):
    """[(path, line, kind, new line, what, lines replaced)] of the run, sorted by place."""
    rng = random.Random(ARGS.seed)
    plan = []
    boundary = ARGS.boundary or any(k not in PLAIN_KINDS for k in ARGS.kind or ())
    if ARGS.replay:
        # The changes that survived an earlier run, tried again on today's tests.
        for entry in map(json.loads, Path(ARGS.replay).read_text().splitlines()):
            if entry.get("status") not in ("survived", "caught (other suites)") or entry["folder"] != folder:
                continue
            name, no = entry["at"].rsplit(":", 1)
            path, no = ROOT / name, int(no)
            old = entry["old"].split("\n")
            lines = path.read_text().split("\n")
            if lines[no - 1:no - 1 + len(old)] != old:
                # The file moved on: the same lines elsewhere, when they are there once.
                found = [i + 1 for i in range(len(lines)) if lines[i:i + len(old)] == old]
                if len(found) != 1:
                    print(f"skipped {entry['at']}: the line is no longer there", file=sys.stderr)
                    continue
                no = found[0]
            plan.append((path, no, entry["kind"], entry["line"], entry["what"], entry.get("span", 1)))
            SEEDS.setdefault((str(path), no, entry["line"]), entry.get("seed", ARGS.seed))
        # A change replayed before is in the record again: try it once.
        plan = list({(str(p[0]), p[1], p[3]): p for p in plan}.values())
    elif ARGS.at:
        for at in ARGS.at:
            name, no = at.rsplit(":", 1)
            path, no = (ROOT / name).resolve(), int(no)
            line = path.read_text().split("\n")[no - 1]
            if ARGS.sub:
                if ARGS.sub[0] not in line:
                    sys.exit(f"{at}: no '{ARGS.sub[0]}' in: {line.strip()}")
                plan.append((path, no, "given", line.replace(ARGS.sub[0], ARGS.sub[1], 1),
                             f"'{ARGS.sub[0]}' -> '{ARGS.sub[1]}'", 1))
                continue
            kinds = ARGS.kind or (BOUNDARY_KINDS if ARGS.boundary else ALL_KINDS)
            plan += [(path, no, *c) for c in file_changes(path, kinds).get(no, [])]
    elif not boundary:
        # The plain kinds, drawn as the earlier rounds drew them (a seed gives the same sample).
        lines = candidate_lines(folder, files)
        for path, no in rng.sample(lines, min(ARGS.lines, len(lines))):
            offered = [m for m in mutations(path.read_text().split("\n")[no - 1])
                       if not ARGS.kind or m[0] in ARGS.kind]
            if offered:
                plan += [(path, no, *m, 1) for m in (offered if ARGS.every else [rng.choice(offered)])]
        print(f"{folder}: {len(lines)} lines offer a change; {len(plan)} changes on "
              f"{len({(p[0], p[1]) for p in plan})} sampled lines")
    else:
        kinds = ARGS.kind or BOUNDARY_KINDS
        offered = boundary_candidates(files, kinds)
        places = sorted(offered, key=lambda p: (str(p[0]), p[1]))
        for place in rng.sample(places, min(ARGS.lines, len(places))):
            changes = offered[place]
            plan += [(*place, *c) for c in (changes if ARGS.every else [draw_change(rng, changes)])]
        if not ARGS.every:
            RESERVE.extend(reserve_draw(offered, {(p[0], p[1]) for p in plan}, ARGS.seed))
        print(f"{folder}: {len(places)} lines offer a boundary change; {len(plan)} changes on "
              f"{len({(p[0], p[1]) for p in plan})} sampled lines")
    plan.sort(key=lambda p: (str(p[0]), p[1]))
    return plan


# Drawn changes, one a line, that stand in for a sampled one that does not compile, so a folder
# whose drawn line happens not to compile is still measured.
RESERVE = []
REPLACEMENTS = 3  # at most, for one sampled line


def reserve_draw(offered, taken, seed):
    """[(path, line, change...)]: the lines not sampled, each with one change, in a seeded order.

    A generator of its own draws them, so the sample a seed gives is the same with or without them.
    """
    rng = random.Random(f"{seed}:reserve")
    spare = sorted((p for p in offered if p not in taken), key=lambda p: (str(p[0]), p[1]))
    rng.shuffle(spare)
    drawn = []
    for place in spare:
        drawn.append((*place, *draw_change(rng, offered[place])))
    return drawn


def draw_change(rng, changes):
    """One of a line's changes: a kind first, so a line of many fields does not draw fields only."""
    kind = rng.choice(sorted({c[0] for c in changes}))
    return rng.choice([c for c in changes if c[0] == kind])


def summary(folder, entries, seconds):
    """The run's figures: the boundary kinds apart, then the plain ones; a row for the record."""
    print(f"\n{folder}: " + ", ".join(f"{k} {v}" for k, v in sorted(Counter(e["status"] for e in entries).items())))
    groups = {"boundary kinds": [e for e in entries if e["kind"] in BOUNDARY_KINDS],
              "other kinds": [e for e in entries if e["kind"] not in BOUNDARY_KINDS and e["kind"] != "given"],
              "given changes": [e for e in entries if e["kind"] == "given"]}
    if sum(1 for group in groups.values() if group) > 1:
        groups["all changes"] = entries
    figures = {}
    for name, group in groups.items():
        if not group:
            continue
        figures[name] = figure(group)
        print(describe(name, figures[name]))
        if name == "boundary kinds":
            per_kind = []
            for kind in BOUNDARY_KINDS:
                f = figure([e for e in group if e["kind"] == kind])
                if f["caught"] + f["survived"]:
                    per_kind.append(f"{kind} {f['caught']}/{f['caught'] + f['survived']}")
            print("  by kind: " + ", ".join(per_kind))
    b = figures.get("boundary kinds")
    if b:
        seeds = ", ".join(str(x) for x in sorted({e["seed"] for e in groups["boundary kinds"]}))
        print(f"record row: | `{folder}` | {b['caught'] + b['survived'] + b['equivalent']} "
              f"({b['no-compile']} did not compile) | {b['caught']} | {b['survived']} | {b['equivalent']} | "
              f"{b['share'] if b['share'] is not None else '-'}% | {seeds} |")
    print(f"{len(entries)} changes in {seconds / 60:.1f} minutes")
    return figures


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folder", nargs="?", help="a source folder, e.g. game/world_geometry")
    ap.add_argument("--lines", type=int, default=20, help="lines to sample (default 20)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--boundary", action="store_true",
                    help="draw the boundary kinds only (the changes that edge cases catch)")
    ap.add_argument("--at", action="append", default=[], metavar="FILE:LINE",
                    help="change this line (repeatable): every change it offers")
    ap.add_argument("--sub", nargs=2, metavar=("OLD", "NEW"), help="with --at: this change in place of the tool's")
    ap.add_argument("--replay", metavar="RECORD", help="try again the survivors of an earlier run's record (.jsonl)")
    ap.add_argument("--kind", choices=ALL_KINDS, action="append", help="only these kinds of change")
    ap.add_argument("--headers", action="store_true", help="sample the folder's headers too")
    ap.add_argument("--every", action="store_true", help="every change a sampled line offers, not one")
    ap.add_argument("--whole", action="store_true", help="run the whole test program, not the folder's suites")
    ap.add_argument("--test-command", action="store_true",
                    help="a change its own program passes is tried on the rest of the test command too")
    ap.add_argument("--program", help="this test program (e.g. tests_host for a runtime line the host's tests reach)")
    ap.add_argument("--timeout", type=float, default=0, help="seconds per run (default 4x the clean run, >= 20)")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--list", action="store_true", help="print the changes that would be tried and stop")
    ap.add_argument("--equivalent", metavar="REASON",
                    help="with --at (and --sub): record the survivor there as equivalent, with the reason")
    ap.add_argument("--self-test", action="store_true", help="check the changes the kinds make and stop")
    ARGS = ap.parse_args()

    if ARGS.self_test:
        return self_test()
    if ARGS.equivalent:
        return settle_equivalent(ARGS.equivalent)
    if not ARGS.folder:
        ap.error("a folder is needed")
    signal.signal(signal.SIGTERM, on_term)
    signal.signal(signal.SIGHUP, on_term)
    folder = ARGS.folder.strip("/")
    src = ROOT / folder
    if not src.is_dir():
        sys.exit(f"no folder {folder}")
    top = folder.split("/")[0]
    program = ARGS.program or test_programs().get(top)
    if not program:
        sys.exit(f"no test program covers {top}/ (tests/CMakeLists.txt)")
    suites = None if ARGS.whole or ARGS.program else suites_of(folder)
    # Headers rebuild most of the program for one change: sample them only when asked.
    suffixes = SOURCE_SUFFIXES + ((".h",) if ARGS.headers else ())
    files = sorted(p for p in src.rglob("*") if p.suffix in suffixes and p.is_file())

    plan = plan_changes(folder, files)
    equivalents = load_equivalents()

    def known(path, no, new, span):
        return known_equivalent(equivalents, path.relative_to(ROOT), path.read_text().split("\n"), no, new, span)

    if ARGS.list:
        for path, no, kind, new, what, span in plan:
            mark = " [recorded equivalent]" if known(path, no, new, span) else ""
            print(f"{path.relative_to(ROOT)}:{no}: {kind}: {what}{mark}")
        return 0

    WORK.mkdir(parents=True, exist_ok=True)
    # Two runs in one tree would save and put back each other's changed files.
    lock = open(WORK / "run.lock", "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        sys.exit("another mutate.py run is going on in this tree; one at a time")
    restore_left_over()
    started = time.monotonic()
    if not (BUILD / "build.ninja").exists():
        subprocess.run(CONFIGURE, check=True, stdout=subprocess.DEVNULL)
    print(f"{program}, suites: {'all' if not suites else len(suites)}", flush=True)
    if not build(program, WORK / "clean_build.log"):
        sys.exit(f"the clean tree does not build; see {WORK / 'clean_build.log'}")
    result, seconds, failed = run_tests(program, suites, None)
    if result != "pass":
        sys.exit(f"the clean tree fails its tests ({' '.join(failed)}); fix that first")
    timeout = ARGS.timeout or max(20.0, 4 * seconds)
    if suites:
        whole, whole_seconds, failing = run_tests(program, None, None)
        if whole != "pass":
            FAILING_CLEAN.extend(failing)
            print(f"left out of the whole-program runs, failing on the clean tree: {' '.join(failing)}", flush=True)
        ARGS.whole_timeout = max(60.0, 3 * whole_seconds)
    if ARGS.test_command:
        prepare_test_command(program)

    record = WORK / (folder.replace("/", "_") + ".jsonl")
    entries, survivors = [], []
    try:
        with record.open("a") as out:
            queue = [(change, 0, None) for change in plan]
            i = 0
            while i < len(queue):
                (path, no, kind, new, what, span), tries, stands_in_for = queue[i]
                i += 1
                where = f"{path.relative_to(ROOT)}:{no}"
                original = "\n".join(path.read_text().split("\n")[no - 1:no - 1 + span])
                reason = known(path, no, new, span)
                if reason:
                    status, failed = "equivalent", ""
                else:
                    status, failed = try_change(path, no, new, span, program, suites, timeout)
                replaced = status == "no-compile" and RESERVE and tries < REPLACEMENTS
                if replaced:
                    queue.insert(i, (RESERVE.pop(0), tries + 1, where))
                print(f"[{i}/{len(queue)}] {status:13} {where}: {kind}: {what}" + (f"  ({failed})" if failed else "") +
                      (f"  ({reason[:60]})" if reason else "") +
                      (f"  (in place of {stands_in_for})" if stands_in_for else "") +
                      ("  (another line is drawn in its place)" if replaced else ""), flush=True)
                entry = {"folder": folder, "at": where, "kind": kind, "what": what, "status": status,
                         "seed": SEEDS.get((str(path), no, new), ARGS.seed), "line": new, "old": original, "span": span,
                         "boundary": kind in BOUNDARY_KINDS}
                if stands_in_for:
                    entry["in_place_of"] = stands_in_for
                entries.append(entry)
                out.write(json.dumps(entry) + "\n")
                out.flush()
                if status == "survived":
                    survivors.append((where, kind, what, new.strip()))
    except (KeyboardInterrupt, Stop) as e:
        print(f"stopped ({e or 'Ctrl-C'}); the line is back", file=sys.stderr)
    finally:
        # The tree's objects match the sources again.
        build(program, WORK / "last_build.log")
        if OTHER_ENTRIES:
            cmake_build([], WORK / "last_build.log")
    figures = summary(folder, entries, time.monotonic() - started)
    with record.open("a") as out:
        out.write(json.dumps({"summary": figures, "folder": folder, "seed": ARGS.seed, "lines": ARGS.lines,
                              "boundary": ARGS.boundary, "changes": len(entries)}) + "\n")
    for where, kind, what, new in survivors:
        print(f"SURVIVED {where}: {kind}: {what}\n    {new}")
    if survivors:
        print(f"\nSettle each: a row or a check in the test that exists, or, where no caller can tell it apart,\n"
              f"  tools/mutate.py --equivalent 'why' --at FILE:LINE   (see {EQUIVALENTS.relative_to(ROOT)})")
    return 1 if survivors else 0


# --- the kinds' own check ---------------------------------------------------------

SELF_TEST_LINES = [
    # (line, kind, one of the changes it must offer)
    ("  if (i >= count) return;", "by-one", "  if (i >= count + 1) return;"),
    ("  if (i >= count) return;", "by-one", "  if (i >= count - 1) return;"),
    ("  if (i >= count) return;", "guard", "  if (i >= count) {}"),
    ("  if (i >= count) return;", "bound", "  if (i > count) return;"),
    ("  else if (i >= static_cast<int32_t>(kCount)) x = 0;", "by-one",
     "  else if (i >= static_cast<int32_t>(kCount) + 1) x = 0;"),
    ("  const bool one = Count(ctx, base) == 1;", "equal", "  const bool one = Count(ctx, base) >= 1;"),
    ("  return a < b << 2 ? 1 : 0;", "by-one", "  return a < (b << 2) + 1 ? 1 : 0;"),
    ("  if (n > 0x3F) n = 0;", "by-one", "  if (n > 0x40) n = 0;"),
    ("  if (p->size <= limit && ok) f();", "by-one", "  if (p->size <= limit - 1 && ok) f();"),
    ("  for (uint32_t k = 0; k < kCount && i < 0; ++k) f(k);", "loop",
     "  for (uint32_t k = 1; k < kCount && i < 0; ++k) f(k);"),
    ("  for (uint32_t k = 0; k < kCount && i < 0; ++k) f(k);", "loop",
     "  for (uint32_t k = 0; k < kCount - 1 && i < 0; ++k) f(k);"),
    ("  for (int i = n - 1; i >= 0; --i) f(i);", "loop", "  for (int i = n - 1 + 1; i >= 0; --i) f(i);"),
    ("  for (int i = n - 1; i >= 0; --i) f(i);", "loop", "  for (int i = n - 1; i >= 1; --i) f(i);"),
    ("  slots::Put.Call(ctx, base, a, b, 0u);", "swap", "  slots::Put.Call(ctx, base, b, a, 0u);"),
    ("  slots::Put.Call(ctx, base, a, b, 0u);", "call", "  while (false) slots::Put.Call(ctx, base, a, b, 0u);"),
    ("  const float d = std::fma(a, b, c);", "swap", "  const float d = std::fma(a, c, b);"),
    ("  const uint32_t v = Load32(base, header + 48);", "field", "  const uint32_t v = Load32(base, header + 52);"),
    ("  const uint32_t v = Load32(base, header + 48);", "field", "  const uint32_t v = Load32(base, header + 44);"),
    ("  const float z = obj.place[2];", "field", "  const float z = obj.place[1];"),
    ("  static constexpr uint32_t kIds[] = {4, 5, 6};", "row", "  static constexpr uint32_t kIds[] = {4, 6};"),
    ("  case 3: return 7;", "case", "  return 7;"),
    ("  if (!ok) { ctx.r3.u64 = 0; return; }", "guard", "  if (!ok) { ctx.r3.u64 = 0; }"),
]
SELF_TEST_NONE = [
    # (line, kind): no such change
    ("  uint32_t slot_of(PPCContext& ctx, uint8_t* base, uint32_t player) {", "swap"),
    ("  Store32(base, at, value);", "call"),
    ("  x = Sum(a, 2.0f);", "swap"),
    ("  const float r = x < 0.5f ? 1.0f : 2.0f;", "by-one"),
    ("  for (const auto& e : list) f(e);", "loop"),
    ("  return result;", "guard"),
    ("  if (flag != 0) f();", "by-one"),
    ("  if (byte == 0xFF) f();", "equal"),
    ("  const float d = std::min(a, b);", "swap"),
    ("  Store32(base, at, value);", "swap"),
    ("  void set(const std::array<float, N>& v, uint32_t at) {", "swap"),
    ("  const int16_t lo[3] = {1, 2, 3}, hi[3] = {4, 5, 6};", "row"),
]
SELF_TEST_FILE = """\
struct Rec {
  be<int32_t> one_player;
  be<int32_t> several_players;
  be<uint32_t> room_data;
};
constexpr Row kRows[] = {
    {1, 2},
    {3, 4},
};
void F(PPCContext& ctx, uint8_t* base, const Rec& s) {
  if (s.one_player != 0) {
    slots::SetNextStage.Call(ctx, base,
                             7u);
    return;
  }
  switch (k) {
    case 1:
      break;
    default:
      break;
  }
}
"""
SELF_TEST_FILE_CHANGES = [
    # (line number, kind, the new line, lines replaced)
    (7, "row", "", 1),
    (11, "field", "  if (s.several_players != 0) {", 1),
    (12, "call", "    while (false) slots::SetNextStage.Call(ctx, base,", 1),
    (14, "guard", "    {}", 1),
    (17, "case", "", 1),
]


# A static_assert over two lines: neither offers a change (the build checks it, no caller can).
SELF_TEST_ASSERT = ("static_assert(offsetof(Block, yaw) == 24 && offsetof(Block, speed) == 44 &&\n"
                    "              offsetof(Block, last) < 48);\n")


# ctest's output of a run with a failure and a timeout.
SELF_TEST_CTEST = """\
1/3 Test  #12: KeyNames .........................   Passed    0.52 sec
2/3 Test   #4: game_program.test_image ..........***Timeout  41.50 sec
3/3 Test #301: FloodTableTest ...................***Failed    3.10 sec

67% tests passed, 2 tests failed out of 3

The following tests FAILED:
\t  4 - game_program.test_image (Timeout)
\t301 - FloodTableTest (Failed)
Errors while running CTest
"""


def self_test():
    failures = []
    global _FIELDS
    _FIELDS = {}  # the tree's records stay out of the check
    for line, kind, want in SELF_TEST_LINES:
        offered = [c[1] for c in file_changes_of_text(line, [kind]).get(1, [])]
        if want not in offered:
            failures.append(f"{kind}: {line!r} does not offer {want!r}; it offers {offered}")
    for line, kind in SELF_TEST_NONE:
        offered = [c[1] for c in file_changes_of_text(line, [kind]).get(1, [])]
        if offered:
            failures.append(f"{kind}: {line!r} offers {offered}")
    changes = file_changes_of_text(SELF_TEST_FILE, BOUNDARY_KINDS)
    for no, kind, want, span in SELF_TEST_FILE_CHANGES:
        offered = [(c[1], c[3]) for c in changes.get(no, []) if c[0] == kind]
        if (want, span) not in offered:
            failures.append(f"file line {no}: {kind} does not give {(want, span)}; it gives {offered}")
    offered = {(Path("a.cpp"), n): [("bound", f"x{n}", "w", 1), ("guard", f"y{n}", "w", 1)] for n in range(1, 30)}
    taken = {(Path("a.cpp"), 3), (Path("a.cpp"), 17)}
    spare = reserve_draw(offered, taken, 5)
    if spare != reserve_draw(offered, taken, 5) or sorted(s[1] for s in spare) != sorted({n for n in range(1, 30)} - {3, 17}):
        failures.append(f"the reserve draw is not every line left over once, in the seed's order: {spare}")
    asserted = file_changes_of_text(SELF_TEST_ASSERT, ALL_KINDS)
    if asserted:
        failures.append(f"a static_assert's lines offer changes: {asserted}")
    bad = [(no, c) for no, cs in changes.items() for c in cs if c[0] == "row" and no not in (7, 8)]
    if bad:
        failures.append(f"rows outside the table: {bad}")
    twins = ["if (n <= 0) {", "  return -1;", "}", "", "if (n <= 0) {", "  break;", "}"]
    recorded = {equivalent_key("a.cpp", twins[4], "if (n < 0) {", line_neighbours(twins, 5, 1)): "why"}
    if known_equivalent(recorded, "a.cpp", twins, 1, "if (n < 0) {", 1) or \
            not known_equivalent(recorded, "a.cpp", twins, 5, "if (n < 0) {", 1):
        failures.append("an entry with its neighbours does not match its own line alone")
    outcome = ctest_outcome(SELF_TEST_CTEST)
    if outcome != (["FloodTableTest", "game_program.test_image"], 41.5):
        failures.append(f"ctest's output read as {outcome}")
    for f in failures:
        print("FAILED", f)
    print(f"{len(SELF_TEST_LINES) + len(SELF_TEST_NONE) + len(SELF_TEST_FILE_CHANGES) + 4} checks, {len(failures)} failed")
    return 1 if failures else 0


def file_changes_of_text(text, kinds):
    with tempfile.TemporaryDirectory() as d:
        path = Path(d) / "sample.cpp"
        path.write_text(text)
        return file_changes(path, kinds)


if __name__ == "__main__":
    sys.exit(main())
