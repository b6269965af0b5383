#!/usr/bin/python3
"""Crash campaign: kill -9 the real programs at random moments and count what was lost.

Started by bench/crash/run.sh, which builds the programs; see there for the options.

Archive part. Fleets of configuration files (fleet_gen) feed two kinds of base folder,
each shared by two consoles (two program folders, one base): a long-lived base that
grows over the whole campaign, and fresh bases made anew with `create-base`. Every
round runs `ordla --batch update --no-workdir --no-trim --place` in one of these ways:
one console; one console after some files of its fleet were regenerated (same MACs,
other content) or replaced by other computers; two consoles at once on the long base
with different fleets; two consoles at once on a fresh base. A console is killed with
SIGKILL after a delay drawn uniformly from the duration of a normal run of that kind
(measured by runs let through unkilled), or, for some kills, within milliseconds of
the start of the tree save. Then a clean update over all
the base's fleets runs, and the base is judged by check_archive.py (dbfread and the
tree files, never the console's code):
  - every computer of a completed run, and every computer the base had, still has its
    rows (checked before the clean run too) and its node with its UNO in the tree;
  - after the clean run every such computer has one generation of rows (one File_Name
    row, no row twice), its journal keeps every row it had after the previous clean run
    and gained the clean run's row, and it is a kind-4 node under a kind-3 node once;
  - no table holds rows past its header count; no .tmp/.xxx/.ba_/hidden file is left
    in the base or the program folders; the clean run exits 0 and does not refuse.
Agent part. The real agent runs on a fixture machine (tests/data/linux/machine) with
the signature on and is killed at a random moment of its run; the real watchdog
(`garvel --batch`, NoSignatureCheck=0) must then accept the file that is left.

The figures go to standard output at the end (and summary.json in the work folder);
the exit status is 1 when anything was lost or a check could not run.
"""

import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing of the campaign lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_archive  # noqa: E402

PHASES = ("start-up", "load", "pack/place", "tree save", "exit")
REFUSAL_MARKS = ("СБОЙ", "защита данных")
SIGNATURE_ALARM = "нет или неверна подпись"
MEASURE_SHARE = 0.1  # share of the runs chosen for a kill that run to the end instead
MEASURE_AGE = 8      # rounds after which a kind of run is measured again
AIM_SHARE = 0.15     # share whose kill waits for the tree save to begin
AIM_WINDOW = 0.004   # seconds after the run's first "Запись " line in its work log
TREE_SAVE_MARK = "Запись ".encode("cp1251")  # the settings file, then the three tree files
HANG_SECONDS = 120   # a run this long is taken as hung, killed and counted
LOSS_KINDS = ("no rows before the clean run", "not in the tree before the clean run", "came back as a new MAC",
              "lost rows", "lost from tree", "node replaced or gone", "journal rows lost", "duplicate generation",
              "tree duplicate", "foreign rows", "no consistent pair of tree files before the clean run")


def crlf(text):
    return text.replace("\n", "\r\n").encode("cp1251")


class Figures:
    def __init__(self):
        self.runs = 0               # program starts of the campaign (killed or not, clean ones too)
        self.kills = 0
        self.kills_by_phase = {p: 0 for p in PHASES}
        self.completed = 0          # runs not killed that finished during a round
        self.rounds = 0
        self.lost = set()           # (base, MAC)
        self.lost_rows = 0
        self.lost_tree = 0
        self.journal_rows_lost = 0
        self.duplicate_generations = 0
        self.tree_duplicates = 0
        self.tail_rows = 0
        self.leftover_temporaries = 0
        self.failed_clean_runs = 0
        self.refused_updates = 0
        self.hung = 0
        self.aimed_kills = 0
        self.tail_rows_before_clean = 0
        self.leftover_paths = []
        self.unreadable = 0
        self.foreign = 0
        self.agent_runs = 0
        self.agent_kills = 0
        self.agent_kills_by_part = {}
        self.agent_write_test_left = 0
        self.bad_signatures = 0
        self.bad_signatures_after_clean = 0
        self.agent_files_lost = 0
        self.agent_leftovers = 0
        self.check_failures = []    # checks that could not run
        self.findings = {}          # (round, kind) -> [count, first details]

    def note(self, round_name, kind, detail):
        entry = self.findings.setdefault((round_name, kind), [0, []])
        entry[0] += 1
        if len(entry[1]) < 3:
            entry[1].append(detail)

    def finding_lines(self, limit=40):
        """Each kind of finding once, with how often and where; then the rounds that
        lost something, each with what it lost."""
        kinds = {}
        for (round_name, kind), (count, details) in self.findings.items():
            entry = kinds.setdefault(kind, [0, [], []])
            entry[0] += count
            entry[1].append(round_name.split(" [")[0])
            if len(entry[2]) < 2:
                entry[2].append(details[0])
        lines = ["findings by kind:"]
        for kind, (count, rounds, details) in sorted(kinds.items(), key=lambda kv: -kv[1][0]):
            where = ", ".join(rounds[:6]) + (" and %d more" % (len(rounds) - 6) if len(rounds) > 6 else "")
            lines.append("  %s: %d in %d rounds (%s); e.g. %s" % (kind, count, len(rounds), where, " | ".join(details)))
        losing = [(r, k, n) for (r, k), (n, _) in self.findings.items() if k in LOSS_KINDS]
        if losing:
            lines.append("rounds that lost something (round [phase of each console's kill]: what, how many):")
            by_round = {}
            for round_name, kind, count in losing:
                by_round.setdefault(round_name, []).append("%s %d" % (kind, count))
            for round_name, what in list(by_round.items())[:limit]:
                lines.append("  %s: %s" % (round_name, ", ".join(what)))
            if len(by_round) > limit:
                lines.append("  ... %d more rounds in summary.json" % (len(by_round) - limit))
        return lines


class Console:
    """One program folder of the console; several may share one base folder."""

    def __init__(self, campaign, home, base):
        self.campaign = campaign
        self.home = home
        self.base = base
        os.makedirs(os.path.join(home, "user", "data"), exist_ok=True)

    def env(self):
        env = dict(os.environ)
        # The single-instance lock lives in the user's data folder: one per console.
        env["HOME"] = os.path.join(self.home, "user")
        env["XDG_DATA_HOME"] = os.path.join(self.home, "user", "data")
        env.pop("INVENTORY_CRASH_AT", None)
        return env

    def log_path(self):
        return os.path.join(self.home, "ordla.log")

    def start_update(self, folders, tag):
        out = open(os.path.join(self.home, "out.%s.txt" % tag), "wb")
        err = open(os.path.join(self.home, "err.%s.txt" % tag), "wb")
        log_at = os.path.getsize(self.log_path()) if os.path.exists(self.log_path()) else 0
        argv = [self.campaign.ordla, "--batch", "update", "--no-workdir", "--no-trim", "--place",
                "--home", self.home] + list(folders)
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=self.env())
        self.campaign.figures.runs += 1
        return {"process": process, "out": out, "err": err, "log_at": log_at, "start": time.monotonic(),
                "folders": list(folders), "console": self, "killed": False, "tag": tag}

    def finish(self, run):
        try:
            rc = run["process"].wait(timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired:
            run["process"].kill()
            rc = run["process"].wait()
            run["hung"] = True
            self.campaign.figures.hung += 1
        run["end"] = time.monotonic()
        run["out"].close()
        run["err"].close()
        run["rc"] = rc
        with open(run["out"].name, "rb") as f:
            run["stdout"] = f.read().decode("utf-8", errors="replace")
        with open(run["err"].name, "rb") as f:
            run["stderr"] = f.read().decode("utf-8", errors="replace")
        return run

    def read_log(self, run, seen):
        """What the run appended to its work log after the first `seen` bytes."""
        try:
            with open(self.log_path(), "rb") as f:
                f.seek(run["log_at"] + seen)
                return f.read()
        except OSError:
            return b""

    def phase_of(self, run, files_in_run, base_listing):
        """Where the killed run was, from the lines it wrote to its work log (one whole
        line per write) and from the tree-save temporaries it left."""
        try:
            with open(self.log_path(), "rb") as f:
                f.seek(run["log_at"])
                text = f.read().decode("cp1251", errors="replace")
        except OSError:
            text = ""
        lines = [line for line in text.split("\r\n") if line]
        if any(n.endswith(".tmp") for n in base_listing) and not any("Данные сохранены" in l for l in lines):
            return "tree save"
        if any("Данные сохранены" in l for l in lines):
            return "exit"
        if any("закончил работу" in l for l in lines):
            return "tree save"
        if not any("начал работу" in l for l in lines):
            return "start-up"
        loaded = sum(1 for l in lines if "Загружено" in l)
        return "load" if loaded < files_in_run else "pack/place"


class Base:
    """A base folder with its two consoles, its fleets and what the campaign knows of it."""

    def __init__(self, campaign, name, fleets):
        self.campaign = campaign
        self.name = name
        self.root = os.path.join(campaign.workdir, name)
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        home_a = os.path.join(self.root, "consoleA")
        home_b = os.path.join(self.root, "consoleB")
        self.folder = os.path.join(home_a, "BASE")
        os.makedirs(home_a)
        os.makedirs(home_b)
        campaign.run_checked([campaign.ordla, "--batch", "create-base", "--home", home_a],
                             env=Console(campaign, home_a, None).env())
        # The second console reaches the same base folder by its path.
        with open(os.path.join(home_b, "ordla.ini"), "wb") as f:
            f.write(crlf("[Setup]\nPath=%s/\n" % self.folder))
        self.consoles = [Console(campaign, home_a, self.folder), Console(campaign, home_b, self.folder)]
        self.fleets = fleets          # folder paths
        self.expected = set()         # MACs the base must keep
        self.journals = {}            # MAC -> Counter of (NAME, TEXT) after the last clean run
        self.unos = {}                # MAC -> UNO pair of its computer node after the last clean run
        self.leftovers_seen = set()

    def homes(self):
        return [c.home for c in self.consoles]


class Campaign:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.workdir = os.path.abspath(args.workdir)
        bin_dir = os.path.join(os.path.abspath(args.build), "bin")
        self.ordla = os.path.join(bin_dir, "ordla")
        self.fleet_gen = os.path.join(bin_dir, "fleet_gen")
        self.mevrix = os.path.join(bin_dir, "mevrix")
        self.garvel = os.path.join(bin_dir, "garvel")
        self.source = os.path.abspath(args.source)
        self.figures = Figures()
        self.durations = {}           # kind of run -> seconds of a normal run
        self.measured_at = {}         # kind of run -> round of its last measurement
        self.round_number = 0
        self.seed_counter = args.seed * 1000 + 17

    # --- helpers -------------------------------------------------------------------

    def run_checked(self, argv, env=None):
        result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        if result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), result.returncode,
                                                      result.stderr.decode("utf-8", "replace")[-500:]))
        return result

    def new_seed(self):
        self.seed_counter += 1
        return self.seed_counter

    def make_fleet(self, folder, count, seed, size):
        self.run_checked([self.fleet_gen, folder, "--count", str(count), "--seed", str(seed), "--size", str(size)])

    def fleet_macs(self, folder):
        return {name for name in os.listdir(folder) if not name.startswith(".")}

    def measure(self, kind, seconds):
        self.measured_at[kind] = self.round_number
        old = self.durations.get(kind)
        self.durations[kind] = seconds if old is None else 0.6 * old + 0.4 * seconds

    def check_failed(self, what):
        self.figures.check_failures.append(what)
        print("CHECK FAILED: " + what, file=sys.stderr)

    # --- archive rounds ------------------------------------------------------------

    def run_round(self, base, starts, kind, round_name, tag):
        """Starts the updates (console, folders, start offset), kills each one that was
        chosen after its delay, and returns the runs when all have ended."""
        runs = []
        t0 = time.monotonic()
        pending = sorted(starts, key=lambda s: s[2])
        duration = self.durations.get(kind)
        for index, (console, folders, offset, kill) in enumerate(pending):
            while time.monotonic() - t0 < offset:
                time.sleep(0.001)
            run = console.start_update(folders, "%s.%d" % (tag, index))
            run["files"] = sum(len(self.fleet_macs(f)) for f in folders)
            # Now and then a run is let through: only runs that were never going to be
            # killed measure a normal run (runs that beat their kill time are the short
            # ones, and measuring them would shrink the delays round by round).
            draw = self.rng.random()
            # A base grows, so an old measurement is taken anew.
            stale = self.round_number - self.measured_at.get(kind, -1) > MEASURE_AGE
            if kill and duration is not None and draw >= MEASURE_SHARE and not stale:
                if draw < MEASURE_SHARE + AIM_SHARE:
                    # The tree save is a few milliseconds of a run: some kills wait for
                    # the console to announce it in its work log and strike within it.
                    run["aim"] = self.rng.uniform(0.0, AIM_WINDOW)
                    run["log_seen"] = b""
                else:
                    run["kill_at"] = run["start"] + self.rng.uniform(0.0, duration)
            runs.append(run)
        while any(r["process"].poll() is None for r in runs):
            now = time.monotonic()
            for run in runs:
                if "aim" in run and "kill_at" not in run:
                    run["log_seen"] += run["console"].read_log(run, len(run["log_seen"]))
                    if TREE_SAVE_MARK in run["log_seen"]:
                        run["kill_at"] = time.monotonic() + run["aim"]
                if "kill_at" in run and not run["killed"] and now >= run["kill_at"] and run["process"].poll() is None:
                    run["process"].send_signal(signal.SIGKILL)
                    run["killed"] = True
                    # The base's files tell this run's phase only while no other console works.
                    alone = all(r is run or r["process"].poll() is not None for r in runs)
                    run["listing"] = os.listdir(base.folder) if alone and os.path.isdir(base.folder) else []
            if any(now - r["start"] > HANG_SECONDS for r in runs if r["process"].poll() is None):
                break  # finish() kills and counts it
            time.sleep(0.0005)
        for run in runs:
            run["console"].finish(run)
            if run["killed"] and run["rc"] == -signal.SIGKILL:
                phase = run["console"].phase_of(run, run["files"], run.get("listing", []))
                run["phase"] = phase
                self.figures.kills += 1
                self.figures.kills_by_phase[phase] += 1
                if "aim" in run:
                    self.figures.aimed_kills += 1
            else:
                run["killed"] = False
                if run["rc"] == 0:
                    self.figures.completed += 1
                    if "kill_at" not in run:
                        self.measure(kind, run["end"] - run["start"])
                else:
                    # Allowed (a console may refuse while another one works), but counted.
                    self.figures.refused_updates += 1
                    self.figures.note(round_name, "update refused without a kill", "rc %d: %s" % (
                        run["rc"], run["stderr"].strip()[-300:]))
        return runs

    def present_before_clean(self, base, runs, round_name):
        """Computers that a completed run reported done, and those the base had, must be
        there before any recovery: rows in the table and a node in the tree files."""
        completed = set()
        for run in runs:
            if not run["killed"] and run["rc"] == 0:
                for folder in run["folders"]:
                    completed |= run["macs"][folder]
        must = set(base.expected) | completed
        lost_rows, lost_tree = set(), set()
        try:
            table = check_archive.read_table(os.path.join(base.folder, "device.dbf"), "MAC_ADR")
            # Allowed before the next open of the table, which has to cut them.
            self.figures.tail_rows_before_clean += table["tail_rows"]
            rows = check_archive.computer_rows(table["rows"])
            for mac in must:
                if mac not in rows or rows[mac]["file_name_rows"] == 0:
                    lost_rows.add(mac)
                    self.figures.note(round_name, "no rows before the clean run", mac)
        except check_archive.CheckError as error:
            self.figures.note(round_name, "table unreadable before the clean run", str(error))
        # A save killed while it renames leaves its files under .xxx or .tmp names, and
        # a console that recovers may take them from there: a computer counts as there
        # when any consistent pair of tree files holds it.
        trees = []
        for struct_name in ("struct", "struct.xxx", "struct.tmp"):
            for image_name in ("image", "image.xxx", "image.tmp"):
                try:
                    nodes, _ = check_archive.read_tree(base.folder, struct_name, image_name)
                    trees.append(check_archive.tree_macs(nodes))
                except check_archive.CheckError:
                    pass
        if not trees and must:
            self.figures.note(round_name, "no consistent pair of tree files before the clean run",
                              ", ".join(sorted(n for n in os.listdir(base.folder) if n.startswith(("struct", "image")))))
        for mac in must:
            if not any(tree.get(mac, {}).get("as_computer") for tree in trees):
                lost_tree.add(mac)
                self.figures.note(round_name, "not in the tree before the clean run", mac)
        # The nodes a completed run added are what the clean run has to keep, UNOs
        # included; nodes of killed runs may go (the clean run adds them anew).
        before = {}
        for mac in completed - set(base.unos):
            for tree in trees:
                if tree.get(mac, {}).get("unos"):
                    before[mac] = tree[mac]["unos"]
                    break
        return lost_rows, lost_tree, before

    def clean_and_judge(self, base, round_name, runs, tag):
        rows_lost_before, tree_lost_before, tree_before = self.present_before_clean(base, runs, round_name)
        known_before = set(base.expected)
        for run in runs:
            if not run["killed"] and run["rc"] == 0:
                for folder in run["folders"]:
                    known_before |= run["macs"][folder]
        console = base.consoles[0]
        in_folders = set()
        for folder in base.fleets:
            in_folders |= self.fleet_macs(folder)
        clean = console.finish(console.start_update(base.fleets, tag + ".clean"))
        self.measure("clean." + base.name.rstrip("0123456789"), clean["end"] - clean["start"])
        failed = clean["rc"] != 0 or any(m in clean["stdout"] + clean["stderr"] for m in REFUSAL_MARKS)
        # Temporaries are listed as the clean run left them, before any repair: in the base
        # folder and the program folder of the console that ran it, the folders a start
        # clears (another console's program folder is cleared when that console starts).
        left = check_archive.temporaries([base.folder, console.home])
        if failed:
            self.figures.failed_clean_runs += 1
            self.figures.note(round_name, "clean run failed or refused", "rc %d: %s" % (
                clean["rc"], (clean["stderr"] or clean["stdout"])[-300:].replace("\n", " | ")))
            clean = self.repair_by_hand(base, tag)
            if clean["rc"] != 0:
                self.figures.note(round_name, "still refuses after the .tmp files were deleted by hand",
                                  (clean["stderr"] or clean["stdout"])[-300:].replace("\n", " | "))
        came_back = set()
        for line in clean["stdout"].splitlines():
            if line.startswith("Новый МАС-адрес "):
                mac = line.split()[-1]
                if mac in known_before:
                    came_back.add(mac)
                    self.figures.note(round_name, "came back as a new MAC", mac)
        base.expected |= known_before
        if clean["rc"] == 0:
            base.expected |= in_folders
        state = check_archive.read_base(base.folder, base.homes())
        state["temporaries"] = left
        findings = check_archive.judge(state, base.expected)
        lost = rows_lost_before | tree_lost_before | came_back
        for kind, detail in findings:
            if kind != "leftover temporary" or detail not in base.leftovers_seen:
                self.figures.note(round_name, kind, detail)
            if kind in ("lost rows", "lost from tree"):
                lost.add(detail)
            elif kind == "duplicate generation":
                self.figures.duplicate_generations += 1
            elif kind == "tree duplicate":
                self.figures.tree_duplicates += 1
            elif kind == "tail rows":
                table = state.get(detail.split(":")[0])
                self.figures.tail_rows += table["tail_rows"] if table and table["tail_rows"] else 1
            elif kind == "leftover temporary":
                # Counted once; it stays, so later runs meet it as a real archive would.
                if detail not in base.leftovers_seen:
                    base.leftovers_seen.add(detail)
                    self.figures.leftover_temporaries += 1
                    self.figures.leftover_paths.append(detail)
            elif kind in ("unreadable", "tree format"):
                self.figures.unreadable += 1
            elif kind == "foreign rows":
                self.figures.foreign += 1
        tree_lost = set(tree_lost_before)
        if state["tree"] is not None:
            now = {mac: set(e["unos"]) for mac, e in state["tree"].items()}
            reference = dict(base.unos)
            for mac, unos in tree_before.items():
                reference.setdefault(mac, unos[0])
            for mac, uno in reference.items():
                if uno not in now.get(mac, set()):
                    tree_lost.add(mac)
                    self.figures.note(round_name, "node replaced or gone", "%s (UNO %s)" % (mac, uno))
        lost |= tree_lost
        journal_lost = 0
        for mac, previous in base.journals.items():
            current = state["computers"].get(mac, {}).get("journal", [])
            counter = check_archive.collections.Counter(current)
            missing = sum((previous - counter).values())
            if mac in in_folders and len(current) < sum(previous.values()) + 1:
                missing = max(missing, sum(previous.values()) + 1 - len(current))
            if missing:
                journal_lost += missing
                self.figures.note(round_name, "journal rows lost", "%s: %d" % (mac, missing))
        self.figures.journal_rows_lost += journal_lost
        for mac in lost:
            self.figures.lost.add((base.name, mac))
        self.figures.lost_rows += len(rows_lost_before | came_back | {d for k, d in findings if k == "lost rows"})
        self.figures.lost_tree += len(tree_lost | {d for k, d in findings if k == "lost from tree"})
        # What this clean run left is what the next round must keep.
        base.journals = {mac: check_archive.collections.Counter(c["journal"])
                         for mac, c in state["computers"].items() if mac in base.expected}
        if state["tree"] is not None:
            base.unos = {mac: e["unos"][0] for mac, e in state["tree"].items() if e["unos"] and mac in base.expected}
        return findings

    def repair_by_hand(self, base, tag):
        """What an administrator does when the console refuses: delete the temporaries it
        names and start it again. The refusal is counted already; the campaign goes on."""
        for path in check_archive.temporaries([base.folder]):
            if path.endswith(".tmp"):
                os.remove(path)
        console = base.consoles[0]
        return console.finish(console.start_update(base.fleets, tag + ".repair"))

    def change_fleet(self, base, round_name, folder=None, swap=0.4):
        """Regenerates part of a fleet: some computers with other content (same MACs, a
        different file size), sometimes (`swap`) a few computers swapped for others."""
        folder = folder or self.rng.choice(base.fleets)
        seed = base.seeds[folder]
        size = self.rng.choice([6000, 9000, 14000, 20000])
        scratch = os.path.join(self.workdir, "scratch")
        shutil.rmtree(scratch, ignore_errors=True)
        self.make_fleet(scratch, base.counts[folder], seed, size)
        # fleet_gen draws the MACs before the sizes: the same seed with another size
        # gives the same computers with other rows.
        names = sorted(self.fleet_macs(folder) & self.fleet_macs(scratch))
        if not names:
            self.check_failed("fleet_gen no longer keeps the MACs of a seed across sizes: no fleet can change")
        for name in self.rng.sample(names, len(names) // 3):
            shutil.copyfile(os.path.join(scratch, name), os.path.join(folder, name))
        if self.rng.random() < swap:
            shutil.rmtree(scratch, ignore_errors=True)
            self.make_fleet(scratch, 4, self.new_seed(), size)
            present = sorted(self.fleet_macs(folder))
            for name in self.rng.sample(present, min(3, len(present) - 1)):
                os.remove(os.path.join(folder, name))
            for name in self.fleet_macs(scratch):
                shutil.copyfile(os.path.join(scratch, name), os.path.join(folder, name))
        shutil.rmtree(scratch, ignore_errors=True)

    def new_fresh_base(self, index):
        old = getattr(self, "fresh", None)
        if old is not None:
            shutil.rmtree(old.root, ignore_errors=True)
            for folder in old.fleets:
                shutil.rmtree(folder, ignore_errors=True)
        fleets = []
        for n in range(2):
            folder = os.path.join(self.workdir, "fleets", "fresh%d_%d" % (index, n))
            self.make_fleet(folder, self.args.computers, self.new_seed(), 8000)
            fleets.append(folder)
        self.fresh = Base(self, "fresh%d" % index, fleets)
        return self.fresh

    def archive_round(self, number):
        f = self.figures
        self.round_number = number
        round_name = "round %d" % number
        roll = self.rng.random()
        if roll < 0.3:
            kind, base = "single", self.long
            console = self.rng.choice(base.consoles)
            folders = [self.rng.choice(base.fleets)]
            starts = [(console, folders, 0.0, True)]
        elif roll < 0.5:
            kind, base = "single", self.long
            self.change_fleet(base, round_name)
            console = self.rng.choice(base.consoles)
            starts = [(console, [self.rng.choice(base.fleets)], 0.0, True)]
            kind = "single"
        elif roll < 0.75:
            kind, base = "pair.long", self.long
            if self.rng.random() < 0.5:
                # New computers on both sides: each console must keep the other's.
                for folder in base.fleets:
                    self.change_fleet(base, round_name, folder, swap=1.0)
            starts = self.pair_starts(base)
        else:
            kind = "pair.fresh"
            base = self.new_fresh_base(number)
            starts = self.pair_starts(base)
        round_name += " (%s)" % kind
        macs = {folder: self.fleet_macs(folder) for s in starts for folder in s[1]}
        tag = "r%d" % number
        runs = self.run_round(base, starts, kind, round_name, tag)
        for run in runs:
            run["macs"] = {folder: macs[folder] for folder in run["folders"]}
        phases = ",".join(r.get("phase", "done") for r in runs)
        findings = self.clean_and_judge(base, round_name + " [" + phases + "]", runs, tag)
        f.rounds += 1
        return findings

    def pair_starts(self, base):
        offset = self.rng.uniform(0.0, 0.05)
        which = self.rng.choice(["A", "B", "both"])
        return [(base.consoles[0], [base.fleets[0]], 0.0, which in ("A", "both")),
                (base.consoles[1], [base.fleets[1]], offset, which in ("B", "both"))]

    def setup_archive(self):
        args = self.args
        fleets = []
        seeds, counts = {}, {}
        for n in range(2):
            folder = os.path.join(self.workdir, "fleets", "long_%d" % n)
            seed = self.new_seed()
            self.make_fleet(folder, args.computers, seed, 10000)
            fleets.append(folder)
            seeds[folder] = seed
            counts[folder] = args.computers
        self.long = Base(self, "long", fleets)
        self.long.seeds = seeds
        self.long.counts = counts
        # Normal durations: each kind once without a kill. These runs are checked like
        # every other round (two consoles at once must lose nothing either).
        for kind, base, starts in (
                ("single", self.long, [(self.long.consoles[0], [fleets[0]], 0.0, False)]),
                ("pair.long", self.long, [(self.long.consoles[0], [fleets[0]], 0.0, False),
                                          (self.long.consoles[1], [fleets[1]], 0.0, False)])):
            runs = self.run_round(base, starts, kind, "calibration " + kind, "c." + kind)
            for run in runs:
                run["macs"] = {folder: self.fleet_macs(folder) for folder in run["folders"]}
            self.clean_and_judge(base, "calibration " + kind, runs, "c." + kind)
        fresh = self.new_fresh_base(0)
        starts = [(fresh.consoles[0], [fresh.fleets[0]], 0.0, False), (fresh.consoles[1], [fresh.fleets[1]], 0.0, False)]
        runs = self.run_round(fresh, starts, "pair.fresh", "calibration pair.fresh", "c.fresh")
        for run in runs:
            run["macs"] = {folder: self.fleet_macs(folder) for folder in run["folders"]}
        self.clean_and_judge(fresh, "calibration pair.fresh", runs, "c.fresh")

    # --- agent rounds --------------------------------------------------------------

    def setup_agent(self):
        self.agent_dir = os.path.join(self.workdir, "agent")
        shutil.rmtree(self.agent_dir, ignore_errors=True)
        machine = os.path.join(self.agent_dir, "machine")
        self.agent_out = os.path.join(self.agent_dir, "out")
        for sub in ("program", "temp", "registry"):
            os.makedirs(os.path.join(machine, sub))
        os.makedirs(self.agent_out)
        fixture = os.path.join(self.source, "tests", "data", "linux", "machine")
        if not os.path.isdir(fixture):
            raise RuntimeError("fixture machine %s is missing" % fixture)
        shutil.copytree(fixture, os.path.join(machine, "root"))
        self.machine = machine
        self.agent_memory = 512
        self.agent_minute = 0
        self.write_machine()
        with open(os.path.join(machine, "program", "mevrix.ini"), "wb") as f:
            f.write(crlf("[Program]\nAutor=campaign\nClearThisFile=0\nOutputDir=%s/\n[Hidden]\nSignature=1\n"
                         % self.agent_out))
        self.garvel_home = os.path.join(self.agent_dir, "garvel")
        os.makedirs(self.garvel_home)
        self.garvel_ini = self.write_garvel_ini("garvel.ini", self.agent_out)

    def write_machine(self):
        minute = self.agent_minute
        now = "05.03.2004 %02d:%02d:%02d" % (9 + minute // 60 % 12, minute % 60, minute % 47)
        with open(os.path.join(self.machine, "machine.ini"), "wb") as f:
            f.write(crlf("[Identity]\nComputerName=pc-01\nUserName=ivanov\nHome=home/ivan\n"
                         "[Adapters]\n0=00A0C9123456 FE\n[Hosts]\nPC-01=192.168.0.10\n"
                         "[System]\nMemoryMb=%d\nProcessorCount=1\n[Clock]\nNow=%s\n[Processor]\nMhz=2400\n"
                         "[CPUID]\nLeaf0=0000000D 756E6547 6C65746E 49656E69\n"
                         "Leaf1=00000F29 00000009 00000000 00800000\n" % (self.agent_memory, now)))

    def write_garvel_ini(self, name, folder):
        path = os.path.join(self.garvel_home, name)
        with open(path, "wb") as f:
            f.write(crlf("[Config]\nNoSignatureCheck=0\nDeleteOld=0\nLOG_FileName=%s\n[CheckDirs]\nPath_0=%s\n"
                         "Count_0=0\n" % (path + ".log", folder)))
        return path

    def start_agent(self):
        env = dict(os.environ)
        env["INVENTORY_FIXTURE_MACHINE"] = self.machine
        env["HOME"] = os.path.join(self.agent_dir, "home")
        env.pop("INVENTORY_CRASH_AT", None)
        self.figures.agent_runs += 1
        return subprocess.Popen([self.mevrix], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env)

    def watchdog(self, ini):
        env = dict(os.environ)
        env["HOME"] = self.garvel_home
        env["XDG_DATA_HOME"] = os.path.join(self.garvel_home, "data")
        env["XDG_CONFIG_HOME"] = os.path.join(self.garvel_home, "config")
        env["QT_QPA_PLATFORM"] = "offscreen"
        result = subprocess.run([self.garvel, "--batch", "--ini", ini], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        out = result.stdout.decode("utf-8", "replace")
        if result.returncode not in (0, 1):
            raise RuntimeError("garvel --batch exited %d: %s" % (result.returncode,
                                                                result.stderr.decode("utf-8", "replace")[-300:]))
        return out

    def agent_file(self):
        return os.path.join(self.agent_out, "00A0C9123456")

    def agent_clean_run(self):
        process = self.start_agent()
        start = time.monotonic()
        rc = process.wait()
        if rc != 0:
            raise RuntimeError("a clean run of mevrix exited %d" % rc)
        return time.monotonic() - start

    def agent_campaign(self):
        f = self.figures
        self.setup_agent()
        durations = [self.agent_clean_run() for _ in range(5)]
        duration = sorted(durations[2:])[1]  # the first runs fill the caches
        if SIGNATURE_ALARM in self.watchdog(self.garvel_ini):
            self.check_failed("the watchdog rejects the signature of a file the agent wrote without a kill")
        # The check must be able to fail: an edited copy has to raise the alarm.
        probe = os.path.join(self.agent_dir, "probe")
        os.makedirs(probe)
        with open(self.agent_file(), "rb") as src:
            data = src.read()
        at = data.find(b"Computer_Name=")
        if at < 0:
            self.check_failed("the agent's file has no Computer_Name line to edit for the probe")
        else:
            with open(os.path.join(probe, "00A0C9123456"), "wb") as dst:
                dst.write(data[:at + 1] + b"O" + data[at + 2:])
            if SIGNATURE_ALARM not in self.watchdog(self.write_garvel_ini("probe.ini", probe)):
                self.check_failed("the watchdog does not report an edited file: the signature check does not run")
        for number in range(self.args.agent_runs):
            self.agent_memory = 512 if self.agent_memory != 512 else 768
            self.agent_minute += 1
            self.write_machine()
            delay = self.rng.uniform(0.0, duration)
            process = self.start_agent()
            start = time.monotonic()
            while process.poll() is None and time.monotonic() - start < delay:
                time.sleep(0.0002)
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                process.wait()
                f.agent_kills += 1
                part = "%d-%d%%" % (int(4 * delay / duration) * 25, int(4 * delay / duration) * 25 + 25)
                f.agent_kills_by_part[part] = f.agent_kills_by_part.get(part, 0) + 1
            else:
                continue
            name = "agent run %d (killed at %.0f%% of a run)" % (number, 100 * delay / duration)
            if not os.path.exists(self.agent_file()):
                f.agent_files_lost += 1
                f.note(name, "agent file gone", self.agent_file())
            else:
                with open(self.agent_file(), "rb") as src:
                    data = src.read()
                # The watchdog says nothing of a file it cannot take for a configuration
                # file, so a file without its MAC or signature counts here.
                if b"\r\nMAC_Addr=00A0C9123456\r\n" not in data or b"\r\n[Signature]\r\n0=" not in data:
                    f.agent_files_lost += 1
                    f.note(name, "agent file damaged (no MAC or no signature)", "%d bytes" % len(data))
                if b"write test" in data:
                    f.agent_write_test_left += 1
                if SIGNATURE_ALARM in self.watchdog(self.garvel_ini):
                    f.bad_signatures += 1
                    f.note(name, "bad signature", "Record_Date=write test in the file" if b"write test" in data
                           else "the file left does not match its signature")
            duration = 0.7 * duration + 0.3 * self.agent_clean_run()
            if SIGNATURE_ALARM in self.watchdog(self.garvel_ini):
                f.bad_signatures_after_clean += 1
                f.note(name, "bad signature after the next clean run", self.agent_file())
            extra = sorted(n for n in os.listdir(self.agent_out) if n != "00A0C9123456")
            if extra:
                f.agent_leftovers += len(extra)
                f.note(name, "left in the output folder after the next clean run", ", ".join(extra))
                for n in extra:
                    os.remove(os.path.join(self.agent_out, n))

    # --- the whole campaign --------------------------------------------------------

    def run(self):
        for program in (self.ordla, self.fleet_gen, self.mevrix, self.garvel):
            if not os.access(program, os.X_OK):
                raise RuntimeError("%s is missing: build first" % program)
        if check_archive.dbfread is None:
            raise RuntimeError("python3-dbfread is not installed: the tables cannot be checked")
        os.makedirs(self.workdir, exist_ok=True)
        # What an earlier campaign left here would mix into the fleets and bases.
        for name in os.listdir(self.workdir):
            if name in ("fleets", "long", "agent", "scratch", "summary.json") or name.startswith("fresh"):
                path = os.path.join(self.workdir, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        started = time.monotonic()
        self.setup_archive()
        for number in range(1, self.args.runs + 1):
            self.archive_round(number)
            if number % 10 == 0:
                print("... %d rounds, %d kills, %d computers lost so far (%.0f s)" % (
                    number, self.figures.kills, len(self.figures.lost), time.monotonic() - started), flush=True)
        if self.args.agent_runs:
            self.agent_campaign()
        return time.monotonic() - started

    def report(self, seconds):
        f = self.figures
        lines = [
            "crash campaign, seed %d, %.0f s, work folder %s" % (self.args.seed, seconds, self.workdir),
            "archive: rounds %d, runs %d (clean runs included), kills %d, completed during rounds %d" % (
                f.rounds, f.runs, f.kills, f.completed),
            "kills by phase: " + ", ".join("%s %d" % (p, f.kills_by_phase[p]) for p in PHASES) +
            " (%d of the kills aimed at the tree save, the others at a uniform moment)" % f.aimed_kills,
            "normal durations: " + ", ".join("%s %.2f s" % (k, v) for k, v in sorted(self.durations.items())),
            "computers lost: %d (without rows %d, node lost or replaced in the tree %d)" % (
                len(f.lost), f.lost_rows, f.lost_tree),
            "journal rows lost: %d" % f.journal_rows_lost,
            "duplicate generations: %d" % f.duplicate_generations,
            "computers twice in the tree: %d" % f.tree_duplicates,
            "tail rows (past the header count) after the clean run: %d (before it, left by kills: %d)" % (
                f.tail_rows, f.tail_rows_before_clean),
            "leftover temporaries after the clean run: %d" % f.leftover_temporaries,
            "clean runs failed or refused: %d; updates refused without a kill during rounds: %d (allowed)" % (
                f.failed_clean_runs, f.refused_updates),
            "unreadable tables or trees: %d, rows of unexpected MACs: %d" % (f.unreadable, f.foreign),
            "agent: runs %d, kills %d (%s), files left with 'write test' %d" % (
                f.agent_runs, f.agent_kills, ", ".join("%s %d" % kv for kv in sorted(f.agent_kills_by_part.items())),
                f.agent_write_test_left),
            "bad signatures: %d after a kill, %d after the next clean run; agent files lost or damaged %d; "
            "left in the output folder %d" % (f.bad_signatures, f.bad_signatures_after_clean, f.agent_files_lost,
                                              f.agent_leftovers),
            "runs taken as hung (over %d s): %d" % (HANG_SECONDS, f.hung),
            "checks that could not run: %d" % len(f.check_failures),
        ]
        bad = (len(f.lost) + f.journal_rows_lost + f.duplicate_generations + f.tree_duplicates + f.tail_rows +
               f.leftover_temporaries + f.failed_clean_runs + f.unreadable + f.foreign + f.bad_signatures +
               f.bad_signatures_after_clean + f.agent_files_lost + f.agent_leftovers + f.hung +
               len(f.check_failures))
        if f.findings:
            lines += f.finding_lines()
        lines.append("RESULT: %s" % ("FAILED" if bad else "nothing lost"))
        print("\n".join(lines))
        summary = {k: v for k, v in vars(f).items() if k not in ("lost", "findings")}
        summary["lost"] = sorted("%s:%s" % x for x in f.lost)
        summary["findings"] = ["%s: %s: %d: %s" % (r, k, n, "; ".join(d)) for (r, k), (n, d) in f.findings.items()]
        summary["seconds"] = seconds
        summary["durations"] = self.durations
        with open(os.path.join(self.workdir, "summary.json"), "w") as out:
            json.dump(summary, out, ensure_ascii=False, indent=1)
        return 1 if bad else 0


def main():
    parser = argparse.ArgumentParser(description="kill -9 campaign over the console and the agent")
    parser.add_argument("--runs", type=int, default=120, help="archive rounds (each: killed runs, a clean run, checks)")
    parser.add_argument("--agent-runs", type=int, default=100, help="killed agent runs")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", default="build")
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--computers", type=int, default=100, help="computers per fleet")
    args = parser.parse_args()
    campaign = Campaign(args)
    try:
        seconds = campaign.run()
    except (RuntimeError, OSError, check_archive.CheckError) as error:
        campaign.check_failed(str(error))
        campaign.report(0.0)
        return 1
    return campaign.report(seconds)


if __name__ == "__main__":
    sys.exit(main())
