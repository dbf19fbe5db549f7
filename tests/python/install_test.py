#!/usr/bin/python3
"""The package installed as users install it, then imported by a fresh
interpreter away from the source tree, and used.

  site_dirs   site_dir.py's folder for a prefix: on /usr/bin/python3's own
              search path for /usr and /usr/local, PREFIX/lib/python3.X/
              site-packages for any other
  cmake       `cmake --install BUILD --prefix TMP` puts the package into
              site_dir.py TMP, and it imports and matches from there
  pip         `pip install --no-build-isolation .` in a virtual environment
              made with --system-site-packages, offline, and it imports and
              matches there

Usage: install_test.py SOURCE_DIR BUILD_DIR CHECK
"""
import os
import subprocess
import sys
import sysconfig
import tempfile

PYTHON = "/usr/bin/python3"
USE = ("import plystak, sys; m = plystak.match(sys.argv[1], sys.argv[2], max_strain=0.02); "
       "print(plystak.__file__); print(len(m), m[0].atoms)")


def used(python, source, env=None):
    """What the installed package prints when it matches the example cells."""
    ex = os.path.join(source, "examples")
    r = subprocess.run([python, "-c", USE, os.path.join(ex, "02_Graphene_POSCAR"), os.path.join(ex, "02_MoS2_POSCAR")],
                       capture_output=True, text=True, cwd=tempfile.gettempdir(), env=env)
    if r.returncode != 0:
        return None, r.stderr.strip().splitlines()[-1:]
    where, counts = r.stdout.split("\n")[:2]
    return where, counts


def site_dirs(source, build, tmp):
    script = os.path.join(source, "python", "site_dir.py")
    path = subprocess.run([PYTHON, "-c", "import sys; print('\\n'.join(sys.path))"], capture_output=True,
                          text=True).stdout.split()
    version = sysconfig.get_python_version()
    rows = [("/usr", lambda d: d in path and d.startswith("/usr/lib/")),
            ("/usr/local", lambda d: d in path and d.startswith("/usr/local/lib/")),
            ("/opt/suite", lambda d: d == f"/opt/suite/lib/python{version}/site-packages"),
            (tmp + "/../x", lambda d: d == os.path.normpath(tmp + "/../x") + f"/lib/python{version}/site-packages")]
    problems = []
    for prefix, ok in rows:
        d = subprocess.run([PYTHON, script, prefix], capture_output=True, text=True).stdout.strip()
        if not ok(d):
            problems.append(f"site_dir.py {prefix}: {d!r}")
    return problems


def cmake(source, build, tmp):
    prefix = os.path.join(tmp, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
    site = subprocess.run([PYTHON, os.path.join(source, "python", "site_dir.py"), prefix], capture_output=True,
                          text=True).stdout.strip()
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = site
    where, counts = used(PYTHON, source, env)
    if not where or not where.startswith(site + "/plystak/"):
        return [f"the installed package: {where} {counts}"]
    return [] if counts == "41 45" else [f"the installed package matched {counts}, not 41 matches of 45 atoms first"]


def pip(source, build, tmp):
    venv = os.path.join(tmp, "venv")
    subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", venv], check=True)
    python = os.path.join(venv, "bin", "python")
    # A copy of the tree, so that pip's build leaves the sources as they are.
    tree = os.path.join(tmp, "tree")
    ignore = lambda d, names: [n for n in names if n.startswith("build") or n in (".git", "demo", "plystak.egg-info")]
    import shutil
    shutil.copytree(source, tree, ignore=ignore, symlinks=True)
    # The build and the package of pip are of their own, without the sanitizers.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL", "LD_PRELOAD")}
    r = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", tree],
                       capture_output=True, text=True, env=env)
    if r.returncode != 0:
        return [f"pip install: exit {r.returncode}: {r.stdout[-2000:]}{r.stderr[-2000:]}"]
    where, counts = used(python, source, env)
    if not where or not where.startswith(venv + "/"):
        return [f"the package in the environment: {where} {counts}"]
    return [] if counts == "41 45" else [f"the package in the environment matched {counts}"]


CHECKS = {f.__name__: f for f in (site_dirs, cmake, pip)}


def main(source, build, check):
    with tempfile.TemporaryDirectory() as tmp:
        problems = CHECKS[check](source, build, tmp)
    for p in problems:
        print(p)
    print(f"{check}: {'FAIL' if problems else 'ok'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
