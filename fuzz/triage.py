#!/usr/bin/python3
"""Groups fuzzer artifacts by root cause.

    /usr/bin/python3 fuzz/triage.py [BINARY] [ARTIFACT-DIR ...]

Runs BINARY (default .build/fuzz/fuzz_engine) on every artifact (default
.build/fuzz/artifacts), reads the sanitizer report, and reduces it to a
signature: the kind of report and the first frames inside rapidjson or the
package's sources. Prints one group per signature with its smallest input, the
summary line and the input as escaped text, and exits non-zero when any
artifact still fails.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (.+?) ((?:/|\.\./|src/|fuzz/)\S+?):(\d+)(?::\d+)?\s*$")
GENERIC = ("allocators.h", "internal/stack.h", "new_allocator.h", "alloc_traits.h", "basic_string", "stl_")


def env():
    e = dict(os.environ)
    e.setdefault("ASAN_OPTIONS", "detect_leaks=1:handle_abort=1:symbolize=1")
    e.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:suppressions=%s/fuzz/ubsan.supp" % ROOT)
    e.setdefault("ASAN_SYMBOLIZER_PATH", "/usr/lib/llvm-14/bin/llvm-symbolizer")
    e["TARNWICK_FUZZ_VERBOSE"] = "1"
    return e


def short_function(name):
    name = re.sub(r"<[^<>]*>", "", name)
    while "<" in name:
        reduced = re.sub(r"<[^<>]*>", "", name)
        if reduced == name:
            break
        name = reduced
    name = re.sub(r"\(.*\)", "()", name)
    return name.split(" ")[-1]


def signature(output):
    kind = None
    summary = ""
    for line in output.splitlines():
        if "==tarnwick-fuzz==" in line:
            kind = "check: " + line.split("==tarnwick-fuzz==", 1)[1].strip()
            summary = kind
            break
        m = re.search(r"runtime error: (.*)", line)
        if m:
            what = re.sub(r"0x[0-9a-f]+", "ADDR", m.group(1))
            what = re.sub(r"type '[^']*'", "type T", what)
            what = re.sub(r"-?\d+", "N", what)
            kind = "ubsan: " + what[:120]
            summary = line.strip()
            break
        if "ERROR: AddressSanitizer:" in line or "ERROR: LeakSanitizer:" in line:
            kind = re.sub(r"0x[0-9a-f]+|\(pc .*", "", line.split("ERROR: ", 1)[1]).strip()
            kind = re.sub(r" on address.*| on unknown address.*", "", kind)
            continue
        if "ERROR: libFuzzer: timeout" in line or "ALARM: working on the last Unit" in line:
            kind = "timeout"
            summary = line.strip()
            continue
        if "out-of-memory" in line and "ERROR: libFuzzer" in line:
            kind = "out-of-memory"
            summary = line.strip()
            continue
        if line.startswith("SUMMARY:") and not summary:
            summary = line.strip()
    if kind is None:
        return None, summary
    frames = []
    for line in output.splitlines():
        m = FRAME.match(line)
        if not m:
            continue
        func, path, lineno = m.groups()
        if "rapidjson" not in path and "/src/" not in path and not path.startswith("src/"):
            continue
        if any(g in path for g in GENERIC) or "fuzz_engine.cpp" in path:
            continue
        frames.append("%s %s:%s" % (short_function(func), os.path.basename(path), lineno))
        if len(frames) == 3:
            break
    if kind == "stack-overflow" and frames:
        frames = frames[:1]
    # A leak after a rapidjson assertion that threw: the assertion names the cause.
    m = re.search(r"==tarnwick-outcome== library_fault: (.*)", output)
    if m and "Leak" in kind:
        return kind + " after " + m.group(1).strip(), summary
    return kind + " | " + " <- ".join(frames), summary


def escaped(data):
    out = []
    for b in data:
        c = chr(b)
        if c == "\\":
            out.append("\\\\")
        elif 32 <= b < 127 or c == "\n":
            out.append(c)
        else:
            out.append("\\x%02x" % b)
    return "".join(out)


def main(argv):
    binary = argv[1] if len(argv) > 1 else os.path.join(ROOT, ".build/fuzz/fuzz_engine")
    dirs = argv[2:] or [os.path.join(ROOT, ".build/fuzz/artifacts")]
    files = []
    for d in dirs:
        if os.path.isdir(d):
            files += [os.path.join(d, f) for f in sorted(os.listdir(d))]
        elif os.path.isfile(d):
            files.append(d)
    groups = {}
    passing = 0
    for path in files:
        try:
            proc = subprocess.run([binary, "-timeout=10", "-rss_limit_mb=2048", "-malloc_limit_mb=2048", path],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env(), timeout=120)
            output = proc.stdout.decode("utf-8", "replace")
            rc = proc.returncode
        except subprocess.TimeoutExpired:
            output, rc = "ERROR: libFuzzer: timeout (triage limit)", 1
        if rc == 0:
            passing += 1
            continue
        sig, summary = signature(output)
        if sig is None:
            sig = "unclassified exit %d" % rc
        size = os.path.getsize(path)
        g = groups.setdefault(sig, {"count": 0, "best": None, "size": None, "summary": summary})
        g["count"] += 1
        if g["best"] is None or size < g["size"]:
            g["best"], g["size"], g["summary"] = path, size, summary
    print("%d artifacts, %d no longer fail, %d groups" % (len(files), passing, len(groups)))
    for sig, g in sorted(groups.items(), key=lambda kv: -kv[1]["count"]):
        with open(g["best"], "rb") as f:
            data = f.read()
        print("\n== %s\n   %d inputs; smallest %s (%d bytes)\n   %s" % (sig, g["count"], g["best"], g["size"], g["summary"]))
        print("   input: " + escaped(data[:600]).replace("\n", "\\n") + (" ..." if len(data) > 600 else ""))
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
