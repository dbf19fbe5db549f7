#!/usr/bin/python3
"""tools/deps against a stand-in package system.

Each row runs the real script with dpkg-query, apt-cache, apt-get, id and
sudo replaced on PATH by small scripts that read a fake package database
(what is installed, what apt could install once its lists are fresh) and
log every apt-get call. The row gives the machine and the expected exit
status, apt-get calls and message.

    deps_test.py ROOT      ROOT: the source tree holding tools/deps
Standard library only.
"""
import os
import subprocess
import sys
import tempfile

# What a developer's machine holds after `make test` set itself up.
TEST_SET = {"cmake": "3.25.1-1", "make": "4.3-4.1", "g++": "4:12.2.0-3", "lld": "1:14.0-55.7~deb12u1",
            "libgtest-dev": "1.12.1-0.2", "python3": "3.11.2-1",
            "python3-numpy": "1:1.24.2-1", "python3-ase": "3.22.1-3",
            "python3-pymatgen": "2022.11.7+dfsg1-11", "chromium": "156.0.8078.159-1~deb12u1",
            "python3-dev": "3.11.2-1+b1", "pybind11-dev": "2.10.3-1", "python3-pybind11": "2.10.3-1",
            "slurm-wlm": "22.05.8-4+deb12u3", "munge": "0.5.15-2+deb12u1"}
# What apt could install on the stand-in release.
REPOSITORY = dict(TEST_SET, **{
    "clang": "1:16.0-57", "libclang-rt-16-dev": "1:16.0.6-15", "libclang-rt-15-dev": "1:15.0.7-1",
    "libclang-common-13-dev": "1:13.0.1-11",
    "libbenchmark-dev": "1.7.1-1", "hyperfine": "1.15.0-2", "time": "1.9-0.2"})


def without(*names):
    return {k: v for k, v in TEST_SET.items() if k not in names}


SHIMS = {
    "dpkg-query": r'''
fmt="$2"; pkg="$3"
line="$(grep "^$pkg " "$FAKE/installed" || true)"
[ -n "$line" ] || { echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; }
case "$fmt" in
  *Status*) printf 'install ok installed' ;;
  *Version*) printf '%s' "${line#* }" ;;
esac
''',
    "apt-cache": r'''
[ -e "$FAKE/lists" ] || exit 0
line="$(grep "^$2 " "$FAKE/repository" || true)"
case "$1" in
  policy) [ -n "$line" ] && printf '%s:\n  Installed: (none)\n  Candidate: %s\n' "$2" "${line#* }" ;;
  show) [ -n "$line" ] || { echo "E: No packages found" >&2; exit 100; } ;;
esac
exit 0
''',
    "apt-get": r'''
echo "${SUDOED:+sudo }${DEBIAN_FRONTEND:-asking} $*" >> "$FAKE/log"
case "$1" in
  update) touch "$FAKE/lists" ;;
  install)
    [ -e "$FAKE/fail" ] && { echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2; exit 100; }
    [ -e "$FAKE/noop" ] && exit 0
    for pkg in "$@"; do
      case "$pkg" in -*|install) continue ;; esac
      line="$(grep "^$pkg " "$FAKE/repository")" || { echo "E: Unable to locate package $pkg" >&2; exit 100; }
      echo "$line" >> "$FAKE/installed"
    done ;;
esac
''',
    "id": 'cat "$FAKE/uid"\n',
    "sudo": r'''
[ -e "$FAKE/sudo" ] || { echo "sudo: a password is required" >&2; exit 1; }
[ "$1" = -n ] && shift
SUDOED=1 exec "$@"
''',
}

# name, arguments, CI, uid, sudo works, installed, apt lists fresh at start,
# apt-get install fails / does nothing, exit status, apt-get calls, message part
ROWS = [
    ("nothing missing, unprivileged", [], False, 1000, False, TEST_SET, True, None,
     0, [], ""),
    ("root installs what is missing after an update", [], False, 0, False,
     without("python3-ase", "python3-pymatgen"), True, None,
     0, ["noninteractive update -qq", "noninteractive install -y -qq python3-ase python3-pymatgen"],
     "installing: python3-ase python3-pymatgen"),
    ("unprivileged without sudo stops with the command to run", [], False, 1000, False,
     without("python3-ase"), True, None,
     1, [], "sudo apt-get update && sudo apt-get install -y python3-ase\n"),
    ("root installs Slurm and munge for the cluster test", [], False, 0, False,
     without("slurm-wlm", "munge"), True, None,
     0, ["noninteractive update -qq", "noninteractive install -y -qq slurm-wlm munge"],
     "installing: slurm-wlm munge"),
    ("password-less sudo installs", [], False, 1000, True, without("python3-numpy"), True, None,
     0, ["sudo noninteractive update -qq", "sudo noninteractive install -y -qq python3-numpy"], ""),
    ("under CI clang and the runtime of the release's clang", [], True, 0, False, TEST_SET, False, None,
     0, ["noninteractive update -qq", "noninteractive install -y -qq clang libclang-rt-16-dev"], ""),
    ("under CI the runtime follows the installed clang", [], True, 0, False,
     dict(TEST_SET, clang="1:15.0-56"), True, None,
     0, ["noninteractive update -qq", "noninteractive install -y -qq libclang-rt-15-dev"], ""),
    ("a release keeping the runtime in the common package", [], True, 0, False,
     dict(TEST_SET, clang="1:13.0-53"), True, None,
     0, ["noninteractive update -qq", "noninteractive install -y -qq libclang-common-13-dev"], ""),
    ("a clang with no runtime package", [], True, 0, False,
     dict(TEST_SET, clang="1:99.1-1"), True, None,
     1, ["noninteractive update -qq"], "no clang runtime package found for clang 99"),
    ("the benchmarks ask for their own tools", ["--bench"], False, 0, False, TEST_SET, True, None,
     0, ["noninteractive update -qq", "noninteractive install -y -qq libbenchmark-dev hyperfine time"], ""),
    ("the demo needs the build tools and the Python package's", ["--demo"], False, 1000, False,
     {k: TEST_SET[k] for k in ("cmake", "make", "g++", "lld", "python3", "python3-numpy", "python3-ase", "python3-dev",
                               "pybind11-dev", "python3-pybind11")}, True, None, 0, [], ""),
    ("the demo without pybind11 installs it", ["--demo"], False, 0, False,
     {k: TEST_SET[k] for k in ("cmake", "make", "g++", "lld", "python3", "python3-numpy", "python3-ase", "python3-dev")},
     True, None, 0, ["noninteractive update -qq", "noninteractive install -y -qq pybind11-dev python3-pybind11"], ""),
    ("the tests without pybind11 install it", [], False, 0, False, without("pybind11-dev", "python3-pybind11"), True,
     None, 0, ["noninteractive update -qq", "noninteractive install -y -qq pybind11-dev python3-pybind11"], ""),
    ("a failing apt-get install is a failure", [], False, 0, False, without("cmake"), True, "fail",
     1, ["noninteractive update -qq", "noninteractive install -y -qq cmake"],
     "apt-get install failed for: cmake"),
    ("an install that leaves the package out is a failure", [], False, 0, False, without("g++"), True, "noop",
     1, ["noninteractive update -qq", "noninteractive install -y -qq g++"],
     "still missing after apt-get install: g++"),
    ("a dry run changes nothing", ["--dry-run"], False, 0, False, without("python3-ase"), True, None,
     0, [], "would run: apt-get update && apt-get install -y python3-ase"),
    ("an unknown argument", ["--everything"], False, 0, False, TEST_SET, True, None,
     2, [], "unknown argument '--everything'"),
]


def run_row(script, row):
    name, args, ci, uid, sudo, installed, fresh, apt_mode, want_rc, want_calls, want_msg = row
    with tempfile.TemporaryDirectory() as tmp:
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        for tool, body in SHIMS.items():
            path = os.path.join(bindir, tool)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + body)
            os.chmod(path, 0o755)

        def put(file, text):
            with open(os.path.join(tmp, file), "w") as f:
                f.write(text)
        put("installed", "".join(f"{k} {v}\n" for k, v in installed.items()))
        put("repository", "".join(f"{k} {v}\n" for k, v in REPOSITORY.items()))
        put("uid", f"{uid}\n")
        put("log", "")
        for flag, on in (("sudo", sudo), ("lists", fresh), ("fail", apt_mode == "fail"),
                         ("noop", apt_mode == "noop")):
            if on:
                put(flag, "")
        env = {k: v for k, v in os.environ.items() if k not in ("CI", "DEBIAN_FRONTEND", "SUDOED")}
        env["PATH"] = bindir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        env["FAKE"] = tmp
        if ci:
            env["CI"] = "true"
        r = subprocess.run([script] + args, env=env, capture_output=True, text=True, timeout=60)
        with open(os.path.join(tmp, "log")) as f:
            calls = f.read().splitlines()
    faults = []
    if r.returncode != want_rc:
        faults.append(f"exit status {r.returncode}, expected {want_rc}")
    if calls != want_calls:
        faults.append(f"apt-get calls {calls}, expected {want_calls}")
    if want_msg and want_msg not in r.stderr:
        faults.append(f"message lacks {want_msg!r}")
    if not want_msg and want_rc == 0 and not want_calls and r.stderr:
        faults.append("a machine with everything present is not quiet")
    if r.stdout:
        faults.append(f"standard output is not empty: {r.stdout!r}")
    return [f"{name}: {f}\n  stderr: {r.stderr!r}" for f in faults]


def main():
    script = os.path.join(sys.argv[1], "tools", "deps")
    faults = [f for row in ROWS for f in run_row(script, row)]
    for f in faults:
        print("FAIL", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
