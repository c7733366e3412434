#!/usr/bin/env python3
"""The game's folders by what calls what.

Reads game/ for each routine's declaration (TB_DECLARE_GUEST, _SIGNED), its
body (TB_GUEST_FUNCTION) and its call sites (slots::Name, TB_CALL(Name),
Name(ctx, base ...)), and prints the figures that tell whether the calls keep
the layers of docs/architecture.md:

  routines declared away from their body's folder
  folder pairs whose routines call each other both ways
  the largest set of folders that reach each other through calls
  cross-folder call sites that reach a body on a higher layer
  routines called from another folder, and of them those with a signature
  signed ones that some site still reaches past the signature (a wrapper
  that takes a plain slot, a table of plain slots, the slot's address);
  a wrapper's parameter, a table or a record field typed as a signed slot
  keeps the signature
  registers read or written by hand (ctx.rN., ctx.fN.) in game sources

  tools/call_graph.py            the figures
  tools/call_graph.py --json     the figures as JSON (the layer test reads it)
  tools/call_graph.py --away     the routines declared away, by folder pair
  tools/call_graph.py --pairs    the two-way folder pairs with a call each way
  tools/call_graph.py --knot     the folders of the largest knot
  tools/call_graph.py --untyped  the sites that reach a signed routine past
                                 its signature, by the routine's body folder
  tools/call_graph.py --check    fails when a figure passes its ceiling in the
                                 architecture page's table of call figures (the
                                 test command runs it)
"""
import argparse
import json
import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
GAME = ROOT / "game"

DECLARE = re.compile(r"\bTB_DECLARE_GUEST(_SIGNED)?\(\s*(\w+)\s*,")
BODY = re.compile(r"\bTB_GUEST(?:_SIGNED)?_FUNCTION\(\s*(\w+)\s*[,)]")
SLOT_USE = re.compile(r"\bslots::(\w+)\b")
MACRO_CALL = re.compile(r"\bTB_CALL(?:_ORIGINAL)?\(\s*(\w+)\s*\)")
DIRECT_CALL = re.compile(r"(?<![\w:.>])(?:tb::)?([A-Z]\w*)\(\s*ctx\s*,\s*base\b")
REGISTER = re.compile(r"\bctx\.(?:r|f)\d+\.")
LINE_COMMENT = re.compile(r"//.*$")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return "\n".join(LINE_COMMENT.sub("", line) for line in text.split("\n"))


def folder_of(path):
    return path.relative_to(GAME).parts[0]


def layer_ranks():
    """{folder: row} from the architecture page's include-layer table."""
    page = (ROOT / "docs" / "architecture.md").read_text()
    section = page.split("### The include layers", 1)[1]
    ranks = {}
    row = 0
    for line in section.split("\n"):
        if not line.startswith("| ") or line.startswith("| layer") or line.startswith("|---"):
            if ranks and not line.startswith("|"):
                break
            continue
        cells = line.split("|")
        if len(cells) < 3:
            continue
        for name in re.findall(r"`(\w+)`", cells[2]):
            ranks.setdefault(name, row)
        row += 1
    return ranks


def read_tree():
    declared = defaultdict(set)   # name -> folders
    signed = set()
    body = {}                     # name -> folder
    sources = {}                  # path -> text without comments
    for path in sorted(GAME.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        text = strip_comments(path.read_text(errors="replace"))
        sources[path] = text
        folder = folder_of(path)
        for m in DECLARE.finditer(text):
            declared[m.group(2)].add(folder)
            if m.group(1):
                signed.add(m.group(2))
        for m in BODY.finditer(text):
            body[m.group(1)] = folder
    return declared, signed, body, sources


def call_sites(body, sources):
    """[(caller folder, routine)] per call site; declarations and bodies are no call."""
    sites = []
    for path, text in sources.items():
        folder = folder_of(path)
        for line in text.split("\n"):
            if DECLARE.search(line) or BODY.search(line) or "TB_REPLACE_GUEST" in line:
                continue
            names = set()
            for pattern in (SLOT_USE, MACRO_CALL):
                for m in pattern.finditer(line):
                    names.add((m.start(1), m.group(1)))
            for m in DIRECT_CALL.finditer(line):
                names.add((m.start(1), m.group(1)))
            for _, name in sorted(names):
                if name in body:
                    sites.append((folder, name))
    return sites


# A signed routine's slot named anywhere but where its signature still holds
# (in front of `.Call`, inside `ThroughSlot<...>`, handed to a parameter or a
# table whose type is a signed slot, filling an upper routine's place): handed
# to a wrapper that places the registers, put in a table of plain slots, or read
# for its address, so that site places the registers without the signature.
SIGNED_REACH = re.compile(r"(ThroughSlot<\s*)?slots::(\w+)(?!\w)(\s*\.\s*(\w+))?")
# Types that keep a slot's signature: the signed slot itself, a declaration's
# type, an upper routine's place and its fill.
SIGNED_TYPE = re.compile(r"\bSignedGuestSlot\s*<|\bdecltype\s*\(\s*(?:::)?(?:tb::)?slots::|\bUpperRoutine(?:Fill)?\b")
PLAIN_TYPE = re.compile(r"\bGuestFunctionSlot\b")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*([^;]*);")
KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof", "decltype", "case"}


def signed_aliases(sources):
    """Names declared as a signed slot's type (`using PadAxisSlot = SignedGuestSlot<...>`)."""
    names = set()
    for text in sources.values():
        for m in ALIAS.finditer(text):
            if SIGNED_TYPE.search(m.group(2)):
                names.add(m.group(1))
    return names


def keeps_signature(types, aliases):
    """Whether a parameter list or declaration names only signed slot types."""
    signed = SIGNED_TYPE.search(types) or any(re.search(rf"\b{a}\b", types) for a in aliases)
    return bool(signed) and not PLAIN_TYPE.search(types)


_PARAMETER_LISTS = {}


def parameter_lists(name, text, aliases):
    """The parameter lists of the functions, methods and lambdas called `name` in a text."""
    key = (name, id(text))
    if key not in _PARAMETER_LISTS:
        _PARAMETER_LISTS[key] = _parameter_lists(name, text, aliases) if name in text else []
    return _PARAMETER_LISTS[key]


def _parameter_lists(name, text, aliases):
    found = []
    for m in re.finditer(rf"(?<![\w.>])(?:operator\s*\(\s*\)|{name})\s*(?:=\s*\[[^\]]*\]\s*)?\(", text):
        if not m.group(0).startswith(name):
            continue
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        params = text[m.end():i - 1]
        if "Slot" in params or SIGNED_TYPE.search(params) or any(re.search(rf"\b{a}\b", params) for a in aliases):
            found.append(params)
    return found


def innermost_opener(text, at):
    """Position of the innermost bracket left open before `at`, or -1."""
    depth = {"(": 0, "{": 0, "[": 0}
    close = {")": "(", "}": "{", "]": "["}
    i = at - 1
    while i >= 0:
        ch = text[i]
        if ch in close:
            depth[close[ch]] += 1
        elif ch in depth:
            if depth[ch] == 0:
                return i
            depth[ch] -= 1
        i -= 1
    return -1


def closing(text, opener):
    pairs = {"(": ")", "{": "}", "[": "]"}
    depth, i = 0, opener
    while i < len(text):
        if text[i] == text[opener]:
            depth += 1
        elif text[i] == pairs[text[opener]]:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(text)


def template_keeps_signature(name, texts):
    """Whether the templates called `name` take their slot as `auto&` or a signed slot."""
    heads = []
    for text in texts:
        if name not in text:
            continue
        for m in re.finditer(rf"\btemplate\s*<([^{{}};]*?)>\s*[\w:<>,\s&*]*?\b{name}\s*\(", text):
            heads.append(m.group(1))
    return bool(heads) and all(re.search(r"\bauto\s*&", h) or SIGNED_TYPE.search(h) for h in heads)


def typed_context(text, at, headers, aliases, structs):
    """Whether the slot named at `at` goes where its signature holds."""
    argument = re.search(r"(\w+)\s*<\s*$", text[max(0, at - 80):at])
    if argument:
        # A template argument: the slot keeps its type where the template takes `auto&`.
        return template_keeps_signature(argument.group(1), [text] + headers)
    opener = innermost_opener(text, at)
    while opener >= 0:
        head = text[:opener].rstrip()
        if text[opener] == "(":
            m = re.search(r"(\w+)\s*(?:<[^<>;]*>)?$", head)
            if not m or m.group(1) in KEYWORDS:
                # A parenthesised choice: typed when the choice is called through `.Call`.
                after = text[closing(text, opener) + 1:].lstrip()
                return after.startswith(".Call") or after.startswith(". Call")
            name = m.group(1)
            lists = parameter_lists(name, text, aliases) or [
                p for h in headers for p in parameter_lists(name, h, aliases)]
            return bool(lists) and all(keeps_signature(p, aliases) for p in lists)
        if text[opener] == "{":
            start = max(head.rfind(";"), head.rfind("}"), head.rfind("{"), head.rfind(")"))
            declaration = head[start + 1:]
            if not declaration.strip() or declaration.rstrip().endswith(","):
                opener = innermost_opener(text, opener)
                continue
            if keeps_signature(declaration, aliases):
                return True
            types = re.findall(r"\b([A-Z]\w*)\b", declaration)
            return any(t in structs and keeps_signature(structs[t], aliases) for t in types)
        return False
    return False


def reached_untyped(signed, sources, sites_out=None):
    """Signed routines that some site reaches other than through their typed call."""
    aliases = signed_aliases(sources)
    headers = [t for p, t in sources.items() if p.suffix == ".h"]
    structs = {}
    for text in sources.values():
        for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", text):
            structs[m.group(1)] = text[m.end():closing(text, m.end() - 1)]
    found = set()
    for path, text in sources.items():
        for m in SIGNED_REACH.finditer(text):
            name = m.group(2)
            if name not in signed or m.group(1) or m.group(4) == "Call":
                continue
            start = m.start()
            if re.search(r"\bdecltype\s*\(\s*(?:::)?(?:tb::)?$", text[max(0, start - 40):start]):
                continue  # the slot's type, not a use of it
            if text[:start].rstrip().endswith("&"):
                start = text[:start].rstrip().rfind("&")
            if m.group(4) != "guest_address" and typed_context(text, start, headers, aliases, structs):
                continue
            found.add(name)
            if sites_out is not None:
                sites_out.append((path, text.count("\n", 0, m.start()) + 1, name))
    return found


def largest_knot(edges, nodes):
    """The largest strongly connected set of `nodes` under `edges` (Tarjan)."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            out.append(part)

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return max(out, key=len) if out else []


RENDERER = ROOT / "src" / "tb_native_gpu"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def renderer_include_pairs():
    """Pairs of the renderer's subfolders that include each other."""
    edges = defaultdict(set)
    for path in RENDERER.rglob("*"):
        if path.suffix not in (".h", ".cpp"):
            continue
        parts = path.relative_to(RENDERER).parts
        if len(parts) < 2:
            continue
        for name in INCLUDE.findall(strip_comments(path.read_text(errors="replace"))):
            for candidate in (path.parent / name, ROOT / "src" / name):
                if candidate.is_file():
                    try:
                        target = candidate.resolve().relative_to(RENDERER.resolve()).parts
                    except ValueError:
                        break
                    if len(target) > 1 and target[0] != parts[0]:
                        edges[parts[0]].add(target[0])
                    break
    return sorted({tuple(sorted((a, b))) for a in edges for b in edges[a] if a in edges.get(b, ())})


def measure():
    declared, signed, body, sources = read_tree()
    ranks = layer_ranks()
    sites = call_sites(body, sources)

    away = sorted(n for n, f in body.items() if n in declared and f not in declared[n])
    edges = defaultdict(set)
    cross = 0
    upward = 0
    called_from_elsewhere = set()
    for caller, name in sites:
        owner = body[name]
        if caller == owner:
            continue
        cross += 1
        edges[caller].add(owner)
        called_from_elsewhere.add(name)
        if caller in ranks and owner in ranks and ranks[owner] > ranks[caller]:
            upward += 1
    pairs = sorted({tuple(sorted((a, b))) for a in edges for b in edges[a] if a in edges.get(b, ())})
    folders = {folder_of(p) for p in sources}
    knot = largest_knot(edges, folders)
    registers = sum(len(REGISTER.findall(t)) for p, t in sources.items())
    signed_share = 100 * len(called_from_elsewhere & signed) // max(1, len(called_from_elsewhere))
    untyped_sites = []
    untyped = reached_untyped(called_from_elsewhere & signed, sources, untyped_sites)
    return {
        "renderer_include_pairs": len(renderer_include_pairs()),
        "unsigned_share": 100 - signed_share,
        "routines": len(body),
        "declared_away": len(away),
        "two_way_pairs": len(pairs),
        "largest_knot": len(knot),
        "folders": len(folders),
        "cross_folder_sites": cross,
        "upward_sites": upward,
        "called_from_another_folder": len(called_from_elsewhere),
        "of_them_signed": len(called_from_elsewhere & signed),
        "signed_reached_untyped": len(untyped),
        "hand_registers": registers,
    }, away, body, declared, pairs, edges, knot, untyped_sites


# Figures of the page's table of call figures: its row names and the keys above.
CHECKED = {
    "routines declared away from their body's folder": "declared_away",
    "folder pairs whose routines call each other both ways": "two_way_pairs",
    "folders in the largest set that reach each other through calls": "largest_knot",
    "cross-folder call sites that reach a body on a higher layer": "upward_sites",
    "percent of the routines called from another folder without a signature": "unsigned_share",
    "signed routines called from another folder that a site reaches without the signature": "signed_reached_untyped",
    "registers read or written by hand in game sources": "hand_registers",
    "renderer subfolder pairs that include each other": "renderer_include_pairs",
}


def ceilings():
    """{key: ceiling} from the page's table of call figures."""
    page = (ROOT / "docs" / "architecture.md").read_text()
    section = page.split("### The call figures", 1)
    if len(section) < 2:
        sys.exit("docs/architecture.md has no section 'The call figures'")
    found = {}
    for line in section[1].split("\n"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 2 and cells[0] in CHECKED:
            found[CHECKED[cells[0]]] = int(cells[1].replace(",", ""))
    missing = [name for name, key in CHECKED.items() if key not in found]
    if missing:
        sys.exit("the page's table of call figures lacks: " + "; ".join(missing))
    return found


def check(figures):
    failed = False
    limits = ceilings()
    for name, key in CHECKED.items():
        ceiling = limits[key]
        state = "ok" if figures[key] <= ceiling else "OVER"
        failed |= state != "ok"
        print(f"{state:4} {figures[key]:6} (ceiling {ceiling:6}) {name}")
    if failed:
        print("A figure passed its ceiling: keep the calls as the page draws them (or, where the page is what "
              "changed, its table).")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--json", action="store_true")
    ap.add_argument("--away", action="store_true")
    ap.add_argument("--pairs", action="store_true")
    ap.add_argument("--knot", action="store_true")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--untyped", action="store_true")
    args = ap.parse_args()
    figures, away, body, declared, pairs, edges, knot, untyped_sites = measure()
    if args.check:
        sys.exit(check(figures))
    if args.json:
        print(json.dumps(figures, indent=1))
    elif args.away:
        by_pair = defaultdict(list)
        for n in away:
            by_pair[(",".join(sorted(declared[n])), body[n])].append(n)
        for (decl, owner), names in sorted(by_pair.items(), key=lambda kv: -len(kv[1])):
            print(f"{len(names):4d} declared in {decl}, built in {owner}: {' '.join(names[:8])}"
                  + (" ..." if len(names) > 8 else ""))
    elif args.pairs:
        for a, b in pairs:
            print(f"{a} <-> {b}")
    elif args.knot:
        print(" ".join(sorted(knot)))
    elif args.untyped:
        for path, line, name in sorted(untyped_sites, key=lambda s: (body.get(s[2], ""), s[2], str(s[0]), s[1])):
            print(f"{body.get(name, '?'):22} {name:40} {path.relative_to(ROOT)}:{line}")
    else:
        f = figures
        print(f"routines declared away from their body's folder   {f['declared_away']} of {f['routines']}")
        print(f"folder pairs that call each other both ways       {f['two_way_pairs']}")
        print(f"largest set of folders reaching each other        {f['largest_knot']} of {f['folders']}")
        print(f"cross-folder call sites to a higher layer          {f['upward_sites']} of {f['cross_folder_sites']}")
        print(f"routines called from another folder / signed      {f['called_from_another_folder']} / {f['of_them_signed']}")
        print(f"of them reached by a site without the signature   {f['signed_reached_untyped']}")
        print(f"registers read or written by hand                 {f['hand_registers']}")
        print(f"renderer subfolder pairs that include each other  {f['renderer_include_pairs']}")


if __name__ == "__main__":
    main()
