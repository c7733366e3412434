#!/usr/bin/env python3
"""Moves each movable routine's declaration beside its body.

A routine is movable when it is declared only in headers of other folders
than its body's and every file of game/ that names it, outside the body's
folder, stands above the body's folder in the include layers (by the order of
the folders, as IncludeLayers ranks them). Its declaration (TB_DECLARE_GUEST /
_SIGNED, with the comment lines that belong to it) is cut out of the lower
header and put into the header named after the body's source file, made when
missing; that header's include goes into every file that names the routine
(game/, tests/, bench/, fuzz/, src/) and into the body's file.

  move_decls.py ROOT [--dry] [--skip NAME,...] [--only-pair DECL:OWNER]
"""
import argparse
import re
import sys
from collections import defaultdict
from pathlib import Path

ap = argparse.ArgumentParser()
ap.add_argument("root")
ap.add_argument("--dry", action="store_true")
ap.add_argument("--skip", default="")
ap.add_argument("--report", action="store_true")
ap.add_argument("--names", default="", help="routines declared in their own folder whose declaration still "
                "goes to the header named after their body's file (after a body moved down)")
args = ap.parse_args()
ROOT = Path(args.root).resolve()
GAME = ROOT / "game"
sys.path.insert(0, str(ROOT / "tools"))
import call_graph as cg  # noqa: E402

DECL_START = re.compile(r"^\s*TB_DECLARE_GUEST(_SIGNED)?\(\s*(\w+)\s*,")
BODY = cg.BODY
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def folder_of(path):
    return path.relative_to(GAME).parts[0]


def layer_positions():
    """{folder: place in the page's order}, as IncludeLayers reads it."""
    page = (ROOT / "docs" / "architecture.md").read_text()
    section = page.split("### The include layers", 1)[1]
    ranks, n = {}, 0
    for line in section.split("\n"):
        if line.startswith("### ") or line.startswith("## "):
            break
        if not line.startswith("| "):
            continue
        cells = line.split(" | ")
        if len(cells) < 2:
            continue
        for name in re.findall(r"`([\w/]+)`", cells[1]):
            name = name.split("/")[0]
            if name not in ranks:
                ranks[name] = n
                n += 1
    return ranks


RANK = layer_positions()
SKIP = set(filter(None, args.skip.split(",")))

# Every source file of the trees that may name a routine, without comments and strings.
TREES = ["game", "tests", "bench", "fuzz", "src"]
files = {}
for tree in TREES:
    for path in sorted((ROOT / tree).rglob("*")):
        if path.suffix in (".h", ".cpp", ".inc") and path.is_file():
            files[path] = path.read_text(errors="replace")
clean = {p: STRING.sub('""', cg.strip_comments(t)) for p, t in files.items()}

declared, signed, body_folder, _ = cg.read_tree()
body_file = {}
for path, text in clean.items():
    if path.is_relative_to(GAME):
        for m in BODY.finditer(text):
            body_file.setdefault(m.group(1), path)


def declaration_spans(path):
    """[(name, first line, last line)] of the declarations in a header (0-based)."""
    lines = files[path].split("\n")
    out, i = [], 0
    while i < len(lines):
        m = DECL_START.match(lines[i])
        if not m:
            i += 1
            continue
        depth, j = 0, i
        while True:
            code = lines[j].split("//")[0]
            depth += code.count("(") - code.count(")")
            if depth <= 0 or j == len(lines) - 1:
                break
            j += 1
        out.append((m.group(2), i, j))
        i = j + 1
    return out


# Where each routine is declared in game/ headers: name -> [(header, first, last)].
declaration_at = defaultdict(list)
for path in files:
    if path.is_relative_to(GAME) and path.suffix == ".h" and "TB_DECLARE_GUEST" in files[path]:
        for name, a, b in declaration_spans(path):
            declaration_at[name].append((path, a, b))

word_cache = {}


def naming_files(name):
    pattern = re.compile(r"\b" + re.escape(name) + r"\b")
    return [p for p, t in clean.items() if name in t and pattern.search(t)]


# Which folders include which: a new include from a folder to one that
# already includes it would tie the two both ways.
includes_of = defaultdict(set)
for path, text in files.items():
    if path.is_relative_to(GAME):
        for line in text.split("\n"):
            m = INCLUDE.match(line)
            if m and "/" in m.group(1) and (GAME / m.group(1)).exists():
                includes_of[folder_of(path)].add(m.group(1).split("/")[0])

# The pairs the page lets include each other.
listed_pairs = set()
_page = (ROOT / "docs" / "architecture.md").read_text()
if "### Folders that include each other" in _page:
    for line in _page.split("### Folders that include each other", 1)[1].split("\n### ", 1)[0].split("\n"):
        cells = line.split(" | ")
        if line.startswith("| `") and len(cells) >= 2:
            a, b = re.findall(r"`(\w+)`", cells[0]), re.findall(r"`(\w+)`", cells[1])
            if len(a) == 1 and len(b) == 1:
                listed_pairs.add(frozenset((a[0], b[0])))

away = sorted(n for n, f in body_folder.items() if n in declared and f not in declared[n])
movable, held = {}, defaultdict(list)
FORCED = set(filter(None, args.names.split(",")))
for name in away + sorted(FORCED - set(away)):
    owner = body_folder[name]
    if name in SKIP:
        held["skipped"].append(name)
        continue
    if name not in body_file or owner not in RANK:
        held["no body file or rank"].append(name)
        continue
    spots = declaration_at.get(name, [])
    if name in FORCED and name in body_file:
        spots = [s for s in spots if s[0] != body_file[name].with_suffix(".h")]
        declaration_at[name] = spots
    if not spots or (name not in FORCED and any(folder_of(h) == owner for h, _, _ in spots)):
        held["declared oddly"].append(name)
        continue
    lower = []
    for p in naming_files(name):
        if not p.is_relative_to(GAME):
            continue
        f = folder_of(p)
        if f == owner:
            continue
        # The header that declares it names it; that is the line that moves.
        if any(p == h for h, _, _ in spots):
            rest = [l for i, l in enumerate(files[p].split("\n"))
                    if not any(h == p and a <= i <= b for h, a, b in spots)]
            rest = STRING.sub('""', cg.strip_comments("\n".join(rest)))
            if not re.search(r"\b" + re.escape(name) + r"\b", rest):
                continue
        if (f not in RANK or RANK[f] <= RANK[owner]
                or (f in includes_of[owner] and frozenset((f, owner)) not in listed_pairs)):
            lower.append(p)
    if lower:
        held["named below its body's folder, or from a folder it includes"].append(name)
        continue
    movable[name] = body_file[name].with_suffix(".h")

print(f"away {len(away)}, movable {len(movable)}", {k: len(v) for k, v in held.items()})
if args.report:
    for k, v in held.items():
        print(k, " ".join(v))
if args.dry:
    sys.exit(0)


# ---- Cutting ------------------------------------------------------------------

def is_comment(line):
    return line.strip().startswith("//")


def cut(path, names):
    """Cuts the named declarations out of a header: {name: [chunk lines]} and the new text.

    A comment block belongs to the declarations that follow it up to the next
    comment, blank line or other line; it goes with them when they all move,
    and is copied beside each part that moves when they split."""
    lines = files[path].split("\n")
    spans = {a: (n, b) for n, a, b in declaration_spans(path)}
    drop = set()
    chunks = {}
    i = 0
    while i < len(lines):
        # A unit: comment block (optional) then a run of declarations.
        start = i
        while i < len(lines) and is_comment(lines[i]) and i not in spans:
            i += 1
        run = []
        while i in spans:
            n, b = spans[i]
            run.append((n, i, b))
            i = b + 1
        if not run:
            i = max(i, start + 1)
            continue
        comment = list(range(start, run[0][1]))
        moving = [r for r in run if r[0] in names]
        if not moving:
            continue
        dests = {names[r[0]] for r in moving}
        whole = len(moving) == len(run)
        for k, (n, a, b) in enumerate(moving):
            body = lines[a:b + 1]
            lead = []
            if comment:
                # the comment heads the first moving declaration of each destination
                first_of_dest = all(names[m[0]] != names[n] for m in moving[:k])
                if first_of_dest:
                    lead = [lines[c] for c in comment]
            chunks[n] = (lead, body, a)
            drop.update(range(a, b + 1))
        if whole:
            drop.update(comment)
    kept = [l for k, l in enumerate(lines) if k not in drop]
    text = "\n".join(kept)
    text = re.sub(r"\n{3,}", "\n\n", text)
    # a section heading left with nothing under it before a blank line or a closing line
    return chunks, text


by_header = defaultdict(dict)   # source header -> {name: destination}
for name, dest in movable.items():
    for h, _, _ in declaration_at[name]:
        by_header[h][name] = dest

moved = defaultdict(list)   # destination -> [(source header, line, lead, body)]
for header, names in sorted(by_header.items()):
    chunks, text = cut(header, names)
    files[header] = text
    for n, (lead, body, line) in chunks.items():
        moved[names[n]].append((header, line, lead, body))


def rel(path):
    return path.relative_to(GAME).as_posix()


def add_include(path, header_rel):
    """Adds #include "header_rel" to the file in the order its includes keep."""
    text = files.get(path)
    if text is None:
        text = path.read_text()
    lines = text.split("\n")
    incs = [(i, INCLUDE.match(l).group(1)) for i, l in enumerate(lines) if INCLUDE.match(l)]
    if any(name == header_rel or name.endswith("/" + header_rel) for _, name in incs):
        return
    if path.suffix == ".h" and path.with_suffix(".h") == GAME / header_rel:
        return
    new = f'#include "{header_rel}"'
    if not incs:
        # after #pragma once and the leading comment
        at = 0
        for i, l in enumerate(lines):
            if l.startswith("#pragma once") or is_comment(l):
                at = i + 1
            elif l.strip():
                break
        lines.insert(at, new)
    else:
        names = [n for _, n in incs]
        body = incs
        # a source's own header first stays first
        own = path.with_suffix(".h")
        if path.suffix == ".cpp" and own.is_relative_to(GAME) and names[0] == rel(own):
            body = incs[1:]
        keys = [n for _, n in body]
        if body and keys == sorted(keys):
            at = next((i for i, n in body if n > header_rel), body[-1][0] + 1)
        else:
            folder = header_rel.split("/")[0] + "/"
            same = [i for i, n in body if n.startswith(folder)]
            at = (same[-1] + 1) if same else (body[-1][0] + 1 if body else incs[-1][0] + 1)
        lines.insert(at, new)
    files[path] = "\n".join(lines)


for dest, parts in sorted(moved.items()):
    parts.sort(key=lambda p: (rel(p[0]), p[1]))
    block = []
    previous = None
    for header, line, lead, body in parts:
        if previous is not None and (previous[0] != header or lead or line != previous[1]):
            block.append("")
        block += lead + body
        previous = (header, line + len(body))
    needs = {"tb_pch.h"}
    for header, line, lead, body in parts:
        if any("TB_DECLARE_GUEST_SIGNED" in l for l in body):
            needs.add(rel(header))
    if dest.exists() or dest in files:
        text = files.get(dest) or dest.read_text()
        text = text.rstrip("\n") + "\n\n" + "\n".join(block) + "\n"
        files[dest] = text
        for h in sorted(needs):
            add_include(dest, h)
    else:
        head = ["#pragma once", f"// The routines built in {dest.stem}.cpp, declared beside their bodies."]
        head += [f'#include "{h}"' for h in sorted(needs, key=lambda h: (h == "tb_pch.h", h))]
        files[dest] = "\n".join(head + [""] + block) + "\n"

# Includes of the new homes.
homes = defaultdict(set)    # file -> headers it needs
for name, dest in movable.items():
    for p in naming_files(name):
        if p == dest or any(p == h for h, _, _ in declaration_at[name]) and not re.search(
                r"\b" + re.escape(name) + r"\b", STRING.sub('""', cg.strip_comments(files[p]))):
            continue
        homes[p].add(rel(dest))
    homes[body_file[name]].add(rel(dest))
for p, headers in sorted(homes.items()):
    for h in sorted(headers):
        if GAME / h != p:
            add_include(p, h)

# A header of declarations left with none goes, and so do its includes.
gone = set()
for header in by_header:
    rest = [l for l in files[header].split("\n") if l.strip() and not is_comment(l)
            and not l.startswith("#pragma once") and l.strip() != '#include "tb_pch.h"']
    if not rest:
        gone.add(rel(header))
for p in list(files):
    if rel_or_none := (rel(p) if p.is_relative_to(GAME) else None):
        if rel_or_none in gone:
            del files[p]
            p.unlink()
            continue
    if any(h in files[p] for h in gone):
        files[p] = "\n".join(l for l in files[p].split("\n")
                             if not (INCLUDE.match(l) and INCLUDE.match(l).group(1) in gone))
print("headers left empty and removed:", " ".join(sorted(gone)))

changed = 0
for p, t in files.items():
    if not p.exists() or p.read_text(errors="replace") != t:
        p.write_text(t)
        changed += 1
print(f"moved {len(movable)} declarations into {len(moved)} headers; {changed} files written")
