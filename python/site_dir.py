#!/usr/bin/python3
"""The folder of Python packages under an installation prefix that this
interpreter searches: PREFIX/lib/python3/dist-packages for the system's own
prefix /usr, PREFIX/lib/python3.X/dist-packages for /usr/local, and
PREFIX/lib/python3.X/site-packages (what PYTHONPATH or a virtual
environment names) for any other prefix.

Usage: site_dir.py PREFIX
"""
import os
import sys
import sysconfig


def site_dir(prefix):
    prefix = os.path.normpath(os.path.abspath(prefix))
    schemes = sysconfig.get_scheme_names()
    if prefix == "/usr" and "deb_system" in schemes:
        return sysconfig.get_path("platlib", "deb_system", vars={"base": prefix, "platbase": prefix})
    if prefix == "/usr/local" and "posix_local" in schemes:
        return sysconfig.get_path("platlib", "posix_local", vars={"base": "/usr", "platbase": "/usr"})
    return sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    print(site_dir(sys.argv[1]))
