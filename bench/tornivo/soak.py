#!/usr/bin/python3
"""Soak test of whole unattended runs (not part of CI).

N runs (200 by default) of one job: a Firebird database (the shared synthetic
business database), a data folder, three destination folders and an upload to
the FTP test server. One run in four is killed with SIGKILL (the program and
everything it started, as a power cut would) at a random moment of a random
step; in one run in five the same job is started a second time while the
first runs. After every run, every archive under a final name, in each
destination and on the FTP server, must restore: its dump with the live
database's row counts, its files byte for byte; and the database must be
online with all its rows. Prints the counts at the end; exit 1 when anything
was lost.

usage: soak.py [--runs N] [--seed S] [--tornivo PATH] [--work DIR] [--scale X]
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BENCHDATA = os.environ.get("BENCHDATA", os.path.join(REPO, "..", "shared", "benchdata"))
if not os.path.isdir(BENCHDATA):
    BENCHDATA = "/work/shared/benchdata"
FINAL = re.compile(r"^\d{10}\.zip$")
STEPS = ("GBAK", "Arquivo", "Copiando", "FTP", "outro")


def sh(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def rowcounts(db):
    r = sh(["isql-fb", "-q", "-user", "SYSDBA", "-i", os.path.join(BENCHDATA, "rowcounts.sql"),
            db])
    if r.returncode != 0:
        return None
    return "\n".join(l.rstrip() for l in r.stdout.splitlines() if l.strip())


def online(db):
    r = sh(["fbstat", "-h", db], env=dict(os.environ, ISC_USER="SYSDBA"))
    return r.returncode == 0 and not re.search(r"Attributes.*(shutdown|single-user)", r.stdout)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for bloco in iter(lambda: f.read(1 << 20), b""):
            h.update(bloco)
    return h.hexdigest()


def descendants(pid):
    filhos = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                filhos.setdefault(ppid, []).append(int(d))
            except (OSError, ValueError, IndexError):
                pass
    r, fila = [], [pid]
    while fila:
        x = fila.pop()
        r.append(x)
        fila.extend(filhos.get(x, []))
    return r


def power_cut(pid):
    """SIGKILL to the program and everything it started, whatever their
    process groups: what a power cut does to them."""
    for _ in range(3):  # a child may be forked while we look
        for x in descendants(pid):
            try:
                os.kill(x, signal.SIGSTOP)
            except OSError:
                pass
    for x in descendants(pid):
        try:
            os.kill(x, signal.SIGKILL)
        except OSError:
            pass


class Soak:
    def __init__(self, a):
        self.a = a
        self.rnd = random.Random(a.seed)
        self.work = a.work or tempfile.mkdtemp(prefix="tn-soak-")
        self.data = os.path.join(self.work, "dados")
        self.dests = [os.path.join(self.work, "bk%d" % i) for i in (1, 2, 3)]
        self.ftproot = os.path.join(self.work, "ftp")
        self.db = os.path.join(self.work, "base", "erp.fdb")
        self.checked = {}
        self.good = set()
        self.counts = dict(runs=0, kills=0, concurrent=0, refused=0, archives=0, lost=0,
                           unexpected=0, db_bad=0)
        self.kill_steps = {s: 0 for s in STEPS}
        self.durations = []
        self.problems = []

    # --- setup ---------------------------------------------------------------
    def prepare(self):
        for d in self.dests + [self.ftproot, os.path.dirname(self.db), self.data]:
            os.makedirs(d, exist_ok=True)
        if not os.path.exists(self.db):
            r = sh(["bash", os.path.join(BENCHDATA, "make_db.sh"), self.db, str(self.a.scale)],
                   env=dict(os.environ, ISC_USER="SYSDBA"))
            if r.returncode != 0:
                sys.exit("make_db.sh failed:\n" + r.stdout)
        self.live = rowcounts(self.db)
        if not self.live:
            sys.exit("cannot count the database's rows")
        rnd = random.Random(7)
        for i in range(40):
            sub = os.path.join(self.data, "pasta%d" % (i % 4))
            os.makedirs(sub, exist_ok=True)
            with open(os.path.join(sub, "arq%02d.bin" % i), "wb") as f:
                n = rnd.randint(1000, 200000)
                f.write(bytes(rnd.getrandbits(8) for _ in range(n // 4)) + b"texto " * (n // 8))
        self.files = {}
        for raiz, _, nomes in os.walk(self.data):
            for n in nomes:
                p = os.path.join(raiz, n)
                self.files[p.lstrip("/")] = digest(p)
        self.ftp = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(REPO, "tests/fixtures/servidores/servidor_ftp.py"),
             "--raiz", self.ftproot, "--usuario", "soak", "--senha", ""],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        linha = self.ftp.stdout.readline()
        m = re.match(r"PRONTO (\d+)", linha)
        if not m:
            sys.exit("FTP server did not start: " + linha)
        self.port = m.group(1)
        campos = [
            ("MemoBackup", self.data + "/"),
            ("EditDestino", "{#13#10}".join(d + "/" for d in self.dests)),
            ("CheckBoxCopiarServidor", "1"),
            ("EditHost", "127.0.0.1:" + self.port),
            ("EditUsuario", "soak"),
            ("EditDiretorio", ""),
            ("CheckBoxModoPassivo", "1"),
        ]
        self.job = os.path.join(self.work, "soak.tnv")
        with open(self.job, "w", newline="") as f:
            f.write("[nfrmBackup]\r\n")
            for k, v in campos:
                f.write("%s=%s\r\n" % (k, v))
            f.write("[fb_0]\r\nEditServidor=\r\nEditPorta=\r\nEditBase=%s\r\nEditUser=SYSDBA\r\n"
                    % self.db)

    # --- one run -------------------------------------------------------------
    def start(self):
        env = dict(os.environ)
        for v in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(v, None)
        err = tempfile.TemporaryFile(mode="w+")
        p = subprocess.Popen([self.a.tornivo, self.job, "/auto"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=err, env=env,
                             start_new_session=True)
        return p, err

    @staticmethod
    def output(err):
        err.seek(0)
        return err.read()

    @staticmethod
    def step(texto):
        ultimo = "outro"
        for l in texto.splitlines():
            for s in STEPS[:-1]:
                if l.startswith(s):
                    ultimo = s
        return ultimo

    def run_once(self, i):
        kill = self.rnd.random() < 0.25
        concurrent = self.rnd.random() < 0.20
        t0 = time.monotonic()
        p, err = self.start()
        second = None
        if concurrent:
            self.counts["concurrent"] += 1
            typical = sorted(self.durations)[len(self.durations) // 2] if self.durations else 2.0
            time.sleep(self.rnd.uniform(0.1, 0.8 * typical))
            second = self.start()
        if kill:
            typical = sorted(self.durations)[len(self.durations) // 2] if self.durations else 3.0
            moment = self.rnd.uniform(0.05, typical)
            try:
                p.wait(timeout=moment)
            except subprocess.TimeoutExpired:
                step = self.step(self.output(err))
                power_cut(p.pid)
                p.wait()
                self.counts["kills"] += 1
                self.kill_steps[step] += 1
        code = p.wait(timeout=600)
        if not kill:
            self.durations.append(time.monotonic() - t0)
            if code != 0:
                self.unexpected(i, "run exit %d" % code, self.output(err))
        if second:
            p2, err2 = second
            c2 = p2.wait(timeout=600)
            texto = self.output(err2)
            if c2 == 2 and "Já existe um backup deste trabalho em andamento" in texto:
                self.counts["refused"] += 1
            elif c2 != 0:
                self.unexpected(i, "second start exit %d" % c2, texto)
        self.counts["runs"] += 1

    def unexpected(self, i, what, texto):
        self.counts["unexpected"] += 1
        self.problems.append("run %d: %s\n%s" % (i, what, texto[-1500:]))

    # --- checks --------------------------------------------------------------
    def check_archive(self, path):
        st = os.stat(path)
        chave = (st.st_ino, st.st_size, st.st_mtime_ns)
        if self.checked.get(path) == chave:
            return
        self.counts["archives"] += 1
        # A copy in another destination or on the server holds the same
        # bytes as an archive already restored: checked by its digest.
        soma = digest(path)
        if soma in self.good:
            self.checked[path] = chave
            return
        tmp = tempfile.mkdtemp(prefix="x", dir=self.work)
        try:
            r = sh(["unzip", "-q", "-o", path, "-d", tmp])
            if r.returncode != 0:
                return self.lost(path, "unzip: " + r.stdout)
            dumps, achados = [], {}
            for raiz, _, nomes in os.walk(tmp):
                for n in nomes:
                    p = os.path.join(raiz, n)
                    rel = os.path.relpath(p, tmp)
                    if n.upper().endswith(".FBK"):
                        dumps.append(p)
                    else:
                        achados[rel] = digest(p)
            if len(dumps) != 1:
                return self.lost(path, "%d dumps" % len(dumps))
            if achados != self.files:
                return self.lost(path, "files differ: %d of %d" % (
                    sum(1 for k, v in self.files.items() if achados.get(k) == v), len(self.files)))
            restored = os.path.join(tmp, "r.fdb")
            r = sh(["gbak", "-c", "-user", "SYSDBA", dumps[0], restored])
            if r.returncode != 0:
                return self.lost(path, "gbak -c: " + r.stdout[-500:])
            if rowcounts(restored) != self.live:
                return self.lost(path, "row counts differ")
            self.checked[path] = chave
            self.good.add(soma)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    def lost(self, path, why):
        self.counts["lost"] += 1
        self.problems.append("LOST %s: %s" % (path, why))

    def check_all(self):
        for d in self.dests + [self.ftproot]:
            for n in sorted(os.listdir(d)):
                if FINAL.match(n):
                    self.check_archive(os.path.join(d, n))
        if not online(self.db) or rowcounts(self.db) != self.live:
            self.counts["db_bad"] += 1
            self.problems.append("database not online or not whole")

    def main(self):
        self.prepare()
        inicio = time.monotonic()
        try:
            for i in range(1, self.a.runs + 1):
                self.run_once(i)
                self.check_all()
                if i % 10 == 0:
                    print("run %d: %s" % (i, self.counts), file=sys.stderr, flush=True)
        finally:
            self.ftp.terminate()
        c = self.counts
        print("runs: %d" % c["runs"])
        print("kills: %d (%s)" % (c["kills"], ", ".join(
            "%s %d" % (k, v) for k, v in self.kill_steps.items() if v)))
        print("concurrent starts: %d (refused with the message: %d)" % (c["concurrent"],
                                                                        c["refused"]))
        print("archives checked: %d" % c["archives"])
        print("archives lost or unreadable: %d" % c["lost"])
        print("database not online or not whole: %d" % c["db_bad"])
        print("unexpected exit codes of unkilled runs: %d" % c["unexpected"])
        print("median run: %.1f s, total %.0f s" % (
            sorted(self.durations)[len(self.durations) // 2] if self.durations else 0,
            time.monotonic() - inicio))
        for p in self.problems[:30]:
            print(p)
        return 1 if c["lost"] or c["db_bad"] else 0


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=20261221)
    ap.add_argument("--tornivo", default=os.path.join(REPO, "build/dev/src/tornivo/tornivo"))
    ap.add_argument("--work")
    ap.add_argument("--scale", type=float, default=0.02)
    sys.exit(Soak(ap.parse_args()).main())
