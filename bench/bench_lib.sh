# Sourced by the bench scripts. bench_start TOOL [BUILD_DIR] sets $tool to
# the bench command TOOL of the build (default: build beside the bench
# folder), checks for hyperfine and python3, and moves into a scratch folder
# removed at exit. Needs $here, the bench folder.

bench_start() {
    build=$(cd "${2:-$here/../build}" && pwd)
    tool="$build/bench/$1"
    [ -x "$tool" ] || { echo "no $tool: build the $1 target first" >&2; exit 1; }
    for need in hyperfine python3; do
        command -v "$need" >/dev/null || { echo "$need is missing" >&2; exit 1; }
    done

    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}

# The mean time of each named command in times.json, beside that of cat.
report_times() {
    python3 - "$@" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open("times.json"))["results"]}
base = results["cat"]
print(f"cat: {base * 1000:.1f} ms")
for name in sys.argv[1:]:
    print(f"{name}: {results[name] * 1000:.1f} ms, {results[name] / base:.1f} x cat")
PY
}

# The peak resident memory of a command.
peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 " KB" }'
}
