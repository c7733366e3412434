#!/usr/bin/env python3
"""Mutation sample: does a one-line fault in a folder make its tests fail?

For each sampled line of a folder's sources the tool applies one change (a
comparison moved by one, a constant changed, a branch inverted, a store
dropped), rebuilds the test program that covers the folder in build/release,
runs that folder's test suites with a timeout (a hang counts as caught) and
puts the line back. It prints the changes that no test caught.

  tools/mutate.py game/world_geometry --lines 30
  tools/mutate.py game/game_audio --at game/game_audio/point_sounds.cpp:91
  tools/mutate.py src/tb_hooks --at src/tb_hooks/x.cpp:40 --sub '!= 0' '== 0'

The original file is saved beside the build tree before each change and
written back afterwards, also on Ctrl-C or an error; a run that was killed
outright puts back what it left the next time it starts.
"""
import argparse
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
    # Paths relative to the tree, so a copy of the tree shares the compile cache.
    env = dict(os.environ, CCACHE_BASEDIR=str(ROOT), CCACHE_NOHASHDIR="1")
    targets = [program] + EXTRA_TARGETS.get(program, [])
    r = subprocess.run(["cmake", "--build", str(BUILD), "-j", str(ARGS.jobs), "--target", *targets],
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
    failed = sorted(set(f.rstrip(",") for f in re.findall(r"^\[  FAILED  \] (\S+)", out, re.M)))
    # A program that ends with 0 part way (a change that makes the code under
    # test exit) never printed its closing line: that run did not pass.
    finished = re.search(r"^\[  PASSED  \] \d+ tests?\.", out, re.M) is not None
    passed = p.returncode == 0 and finished and not failed
    return ("pass" if passed else "fail"), time.monotonic() - start, failed


def write_whole(path, data):
    """Replaces a file's bytes in one step, so an interrupt never leaves it cut short."""
    part = path.with_name(path.name + ".mutate-part")
    part.write_bytes(data)
    os.replace(part, path)


def try_change(path, no, new_line, program, suites, timeout):
    text = path.read_bytes()
    saved = saved_path(path)
    saved.parent.mkdir(parents=True, exist_ok=True)
    saved.write_bytes(text)
    try:
        lines = text.decode().split("\n")
        lines[no - 1] = new_line
        write_whole(path, "\n".join(lines).encode())
        if not build(program, WORK / "last_build.log"):
            return "no-compile", ""
        result, _, failed = run_tests(program, suites, timeout)
        if result == "pass" and suites:
            # Another folder's tests may reach the line: the whole program decides.
            result, _, failed = run_tests(program, None, ARGS.whole_timeout)
            if result != "pass":
                return "caught (other suites)", " ".join(failed[:3])
        return {"pass": "survived", "fail": "caught", "timeout": "caught (hang)"}[result], " ".join(failed[:3])
    finally:
        # A second Ctrl-C while the line goes back would leave it changed.
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
        try:
            write_whole(path, text)
            saved.unlink()
        finally:
            signal.signal(signal.SIGINT, previous)


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("folder", help="a source folder, e.g. game/world_geometry")
    ap.add_argument("--lines", type=int, default=20, help="lines to sample (default 20)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--at", action="append", default=[], metavar="FILE:LINE", help="change this line (repeatable)")
    ap.add_argument("--sub", nargs=2, metavar=("OLD", "NEW"), help="with --at: this change in place of the tool's")
    ap.add_argument("--replay", metavar="RECORD", help="try again the survivors of an earlier run's record (.jsonl)")
    ap.add_argument("--kind", choices=["bound", "constant", "branch", "store"], action="append",
                    help="only these kinds of change")
    ap.add_argument("--headers", action="store_true", help="sample the folder's headers too")
    ap.add_argument("--every", action="store_true", help="every change a sampled line offers, not one")
    ap.add_argument("--whole", action="store_true", help="run the whole test program, not the folder's suites")
    ap.add_argument("--program", help="this test program (e.g. tests_host for a runtime line the host's tests reach)")
    ap.add_argument("--timeout", type=float, default=0, help="seconds per run (default 4x the clean run, >= 20)")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--list", action="store_true", help="print the changes that would be tried and stop")
    ARGS = ap.parse_args()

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

    rng = random.Random(ARGS.seed)
    plan = []
    if ARGS.replay:
        # The changes that survived an earlier run, tried again on today's tests.
        for entry in map(json.loads, Path(ARGS.replay).read_text().splitlines()):
            if entry["status"] not in ("survived", "caught (other suites)") or entry["folder"] != folder:
                continue
            name, no = entry["at"].rsplit(":", 1)
            path, no = ROOT / name, int(no)
            lines = path.read_text().split("\n")
            if no > len(lines) or lines[no - 1] != entry["old"]:
                # The file moved on: the same line elsewhere, when it is there once.
                found = [i + 1 for i, line in enumerate(lines) if line == entry["old"]]
                if len(found) != 1:
                    print(f"skipped {entry['at']}: the line is no longer there", file=sys.stderr)
                    continue
                no = found[0]
            plan.append((path, no, entry["kind"], entry["line"], entry["what"]))
    elif ARGS.at:
        for at in ARGS.at:
            name, no = at.rsplit(":", 1)
            path, no = (ROOT / name).resolve(), int(no)
            line = path.read_text().split("\n")[no - 1]
            if ARGS.sub:
                if ARGS.sub[0] not in line:
                    sys.exit(f"{at}: no '{ARGS.sub[0]}' in: {line.strip()}")
                plan.append((path, no, "given", line.replace(ARGS.sub[0], ARGS.sub[1], 1),
                             f"'{ARGS.sub[0]}' -> '{ARGS.sub[1]}'"))
                continue
            plan += [(path, no, *m) for m in mutations(line)]
    else:
        lines = candidate_lines(folder, files)
        for path, no in rng.sample(lines, min(ARGS.lines, len(lines))):
            offered = [m for m in mutations(path.read_text().split("\n")[no - 1])
                       if not ARGS.kind or m[0] in ARGS.kind]
            if offered:
                plan += [(path, no, *m) for m in (offered if ARGS.every else [rng.choice(offered)])]
        plan.sort(key=lambda p: (str(p[0]), p[1]))
        print(f"{folder}: {len(lines)} lines offer a change; {len(plan)} changes on "
              f"{len({(p[0], p[1]) for p in plan})} sampled lines")
    if ARGS.list:
        for path, no, kind, new, what in plan:
            print(f"{path.relative_to(ROOT)}:{no}: {kind}: {what}")
        return 0

    WORK.mkdir(parents=True, exist_ok=True)
    restore_left_over()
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

    record = WORK / (folder.replace("/", "_") + ".jsonl")
    survivors, counts = [], {}
    try:
        with record.open("a") as out:
            for i, (path, no, kind, new, what) in enumerate(plan, 1):
                where = f"{path.relative_to(ROOT)}:{no}"
                original = path.read_text().split("\n")[no - 1]
                status, failed = try_change(path, no, new, program, suites, timeout)
                counts[status] = counts.get(status, 0) + 1
                print(f"[{i}/{len(plan)}] {status:13} {where}: {kind}: {what}" + (f"  ({failed})" if failed else ""),
                      flush=True)
                out.write(json.dumps({"folder": folder, "at": where, "kind": kind, "what": what,
                                      "status": status, "seed": ARGS.seed, "line": new,
                                      "old": original}) + "\n")
                out.flush()
                if status == "survived":
                    survivors.append((where, kind, what, new.strip()))
    except (KeyboardInterrupt, Stop) as e:
        print(f"stopped ({e or 'Ctrl-C'}); the line is back", file=sys.stderr)
    finally:
        # The tree's objects match the sources again.
        build(program, WORK / "last_build.log")
    print(f"\n{folder}: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
    for where, kind, what, new in survivors:
        print(f"SURVIVED {where}: {kind}: {what}\n    {new}")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
