"""A one-node Slurm cluster in a scratch folder, for the tests of contrib/slurm.

Cluster(folder) makes a munge key and starts munged on its own socket, then
slurmctld and slurmd (in the foreground, -D) on free ports of localhost, all
configured by files in the folder; the clients find it through SLURM_CONF
(Cluster.env). Nothing outside the folder is touched: no /etc, no systemd,
no state of another cluster. Used as a context manager: the daemons it
started are stopped on the way out, also after a failure. A daemon that
does not come up is an error (ClusterError, with its log), never a skip.

Runs as root (SlurmUser=root); Debian's slurm-wlm and munge.
"""
import ctypes
import os
import secrets
import signal
import socket
import subprocess
import time
from pathlib import Path

MUNGED = "/usr/sbin/munged"
SLURMCTLD = "/usr/sbin/slurmctld"
SLURMD = "/usr/sbin/slurmd"
NODE = "node1"
START_DEADLINE = 60  # seconds a daemon may take to come up before the cluster is an error
COMMAND_DEADLINE = 180  # seconds a client command may take: a job that never ends stops the test
PR_SET_PDEATHSIG = 1


def die_with_parent():
    """In the child before exec: SIGKILL when the test's process ends, however it ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class ClusterError(Exception):
    pass


def free_ports(count):
    """Ports of localhost nobody listens on now (held open together, so distinct)."""
    held = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            held.append(s)
        return [s.getsockname()[1] for s in held]
    finally:
        for s in held:
            s.close()


class Cluster:
    def __init__(self, folder, cpus=4):
        self.dir = Path(folder).resolve()
        self.cpus = cpus
        self.daemons = []  # (name, Popen, log path)
        self.conf = self.dir / "slurm.conf"
        self.env = dict(os.environ, SLURM_CONF=str(self.conf))
        for var in [v for v in self.env if v.startswith(("SBATCH_", "SLURM_")) and v != "SLURM_CONF"]:
            del self.env[var]

    # ---- set-up ----------------------------------------------------------------

    def _munge(self):
        mdir = self.dir / "munge"
        mdir.mkdir(mode=0o700)
        key = mdir / "munge.key"
        key.write_bytes(secrets.token_bytes(1024))
        key.chmod(0o400)
        self.socket = mdir / "munge.socket"
        self._start("munged", [MUNGED, "--foreground", "--force", f"--socket={self.socket}",
                               f"--key-file={key}", f"--pid-file={mdir / 'munged.pid'}",
                               f"--seed-file={mdir / 'munged.seed'}", f"--log-file={mdir / 'munged.log'}"],
                    mdir / "munged.log")
        self._wait("munged", lambda: self.socket.is_socket())

    def _write_conf(self):
        ctld_port, slurmd_port = free_ports(2)
        state = self.dir / "state"
        spool = self.dir / "spool"
        for d in (state, spool):
            d.mkdir(mode=0o700)
        (self.dir / "plugstack.conf").write_text("")
        host = socket.gethostname().split(".")[0]
        lines = [
            "ClusterName=screening",
            f"SlurmctldHost={host}(127.0.0.1)",
            f"SlurmctldPort={ctld_port}",
            f"SlurmdPort={slurmd_port}",
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            f"AuthInfo=socket={self.socket}",
            f"StateSaveLocation={state}",
            f"SlurmdSpoolDir={spool}/%n",
            f"SlurmctldPidFile={self.dir / 'slurmctld.pid'}",
            f"SlurmdPidFile={self.dir / 'slurmd.pid'}",
            f"SlurmctldLogFile={self.dir / 'slurmctld.log'}",
            f"SlurmdLogFile={self.dir / 'slurmd.log'}",
            f"PlugStackConfig={self.dir / 'plugstack.conf'}",
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/affinity",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "SchedulerType=sched/builtin",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "MpiDefault=none",
            "ReturnToService=2",
            "SlurmdParameters=config_overrides",
            "SlurmctldDebug=info",
            "SlurmdDebug=info",
            "MinJobAge=300",
            f"NodeName={NODE} NodeAddr=127.0.0.1 NodeHostname={host} CPUs={self.cpus} RealMemory=1000 State=UNKNOWN",
            f"PartitionName=screen Nodes={NODE} Default=YES MaxTime=INFINITE State=UP",
        ]
        self.conf.write_text("\n".join(lines) + "\n")

    def _start(self, name, argv, log):
        out = open(self.dir / f"{name}.out", "wb")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                env=self.env, start_new_session=True, preexec_fn=die_with_parent)
        out.close()
        self.daemons.append((name, proc, log))

    def _wait(self, name, ready):
        deadline = time.monotonic() + START_DEADLINE
        proc = next(p for n, p, _ in self.daemons if n == name)
        while not ready():
            if proc.poll() is not None:
                raise ClusterError(f"{name} exited with status {proc.returncode}\n{self.logs()}")
            if time.monotonic() > deadline:
                raise ClusterError(f"{name} did not come up within {START_DEADLINE} s\n{self.logs()}")
            time.sleep(0.2)

    def _node_idle(self):
        run = subprocess.run(["sinfo", "-h", "-n", NODE, "-o", "%t"], env=self.env, capture_output=True, text=True)
        return run.returncode == 0 and run.stdout.strip() == "idle"

    def __enter__(self):
        try:
            self._munge()
            self._write_conf()
            self._start("slurmctld", [SLURMCTLD, "-D", "-i", "-f", str(self.conf)], self.dir / "slurmctld.log")
            self._wait("slurmctld", lambda: subprocess.run(["scontrol", "ping"], env=self.env,
                                                           capture_output=True).returncode == 0)
            self._start("slurmd", [SLURMD, "-D", "-N", NODE, "-f", str(self.conf)], self.dir / "slurmd.log")
            self._wait("slurmd", self._node_idle)
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # ---- use and tear-down -----------------------------------------------------

    def run(self, argv, timeout=COMMAND_DEADLINE, cwd=None):
        """A client command against this cluster, in a session of its own: past
        its deadline the whole session (an sbatch --wait that a script started,
        say) is killed and subprocess.TimeoutExpired raised."""
        proc = subprocess.Popen(argv, env=self.env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)  # before the leader is reaped: still this session
            proc.communicate()
            raise
        return subprocess.CompletedProcess(argv, proc.returncode, out, err)

    def logs(self):
        parts = []
        for name, _, log in self.daemons:
            for path in (log, self.dir / f"{name}.out"):
                if path.is_file():
                    text = path.read_text(errors="replace").splitlines()[-30:]
                    parts.append(f"--- {path}\n" + "\n".join(text))
        return "\n".join(parts)

    def stop(self):
        """Ends every daemon it started, newest first: SIGTERM, then SIGKILL
        to its process group (the job steps slurmd started go with it)."""
        if any(n == "slurmctld" for n, _, _ in self.daemons):
            self.run(["scancel", "--full", "--quiet", "--user=root"], timeout=30)
        for name, proc, _ in reversed(self.daemons):
            if proc.returncode is None:
                proc.send_signal(signal.SIGTERM)
                deadline = time.monotonic() + 15
                # Waited for without reaping it, so that its process group
                # cannot be another's yet when it is sent SIGKILL.
                while time.monotonic() < deadline and os.waitid(
                        os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
                    time.sleep(0.1)
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            proc.wait()
        self.daemons = []
