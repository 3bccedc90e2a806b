#!/usr/bin/env python3
"""Kills the real game in the middle of paying flows and checks what a restart finds.

Each flow starts from a small seeded save, runs the game headless through a harness script
that makes one purchase or reward, and is killed with SIGKILL either exactly before one of its
fsync/link/rename system calls (strace's fault injection, counted per call) or at a random
moment. After every kill the save must be readable as the main file, hold the state from just
before the flow's action or from just after it (never a mix: nothing paid without its effect),
keep every level pointer pair in order, and let the game start again.

usage: crash_kill.py --game BIN --save BIN --work DIR [--flows hint,skip,...]
                     [--points action|all|none] [--random N] [--seed S]
--points action kills before each call of the action's own store write; all before every
fsync/link/rename of the whole run (start-up, other files, the quit save included).
Exit 0 when every run ended in an accepted state; the counts go to stdout.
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

NOW = "2026-12-23T10:00:00"
SYSCALLS = ["fsync", "link", "rename"]
BASE_SAVE = [
    ["set", "tutorials_completed", "1", "--int"],
    ["set", "player_session_count", "1", "--int"],
    ["set", "reward_claim_datetime", NOW],
    ["set", "Player_Current_Level_New", "4", "--int", "--protected"],
    ["set", "Player_Level_New", "4", "--int", "--protected"],
    ["set", "Safe_Bulb_Counter", "200", "--int", "--protected"],
    # Totals already kept, so the start sequence's back-fill leaves them alone.
    ["set", "player_total_number_of_stars", "3", "--int"],
    ["set", "levels_grand_total", "3", "--int"],
]
START = "wait 3\n"
# Level 4's answer is SNOWMAN. Each action ends with enough virtual time for its writes.
# The closing wait leaves a moment after the action's write for random kills to fall in.
FLOWS = {
    "hint": "tap HintButton\nwait 1\nwait 20\n",
    "reveal": "tap RevealeAnswer\nwait 1\nwait 20\n",
    "skip": "tap SkipLevel\nwait 0.6\ntap OKButton\nwait 1\nwait 20\n",
    "solve": "type SNOWMAN\nwait 4\nwait 20\n",
    "video": "tap RewardBulbsButton\nwait 10\nwait 20\n",
    "welcome": "wait 20\n",  # a first launch: the welcome gift and the session count
}
# What decides whether a purchase landed whole: protected values by name, plain keys as stored.
FIELDS = ["Safe_Bulb_Counter", "Player_Current_Level_New", "Player_Level_New", "hint_used_4", "skip_used_4",
          "player_total_number_of_stars", "levels_grand_total", "player_session_count"]
# The launch count moves at every start; it belongs to the purchase only on a first launch.
STARTUP_ONLY = {"player_session_count"}
PAIRS = [("Player_Current_Level_New", "Player_Level_New")]  # (highest, current) in the save format


def env():
    e = dict(os.environ)
    e.setdefault("SDL_VIDEODRIVER", "offscreen")
    e["SDL_AUDIODRIVER"] = "dummy"
    return e


class Runner:
    def __init__(self, args):
        self.a = args
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.counts = {}
        self.failures = []

    def seed(self, data, flow):
        shutil.rmtree(data, ignore_errors=True)
        steps = BASE_SAVE if flow != "welcome" else []
        for s in steps:
            subprocess.run([self.a.save, "--data-dir", data] + s, check=True, stdout=subprocess.DEVNULL)
        os.makedirs(data, exist_ok=True)

    def script(self, name, body):
        path = os.path.join(self.work, name + ".txt")
        with open(path, "w") as f:
            f.write(START + body + "quit\n")
        return path

    def game_cmd(self, data, script):
        return [self.a.game, "--headless", "--data-dir", data, "--now", NOW, "--seed", "1", "--script", script]

    def state(self, data):
        r = subprocess.run([self.a.save, "--data-dir", data, "dump"], capture_output=True, text=True)
        if r.returncode == 1 and r.stderr.startswith("lexorra-save: no save in"):
            return {k: None for k in self.fields}, None  # nothing written yet: a new player
        if r.returncode != 0 or r.stderr.strip():
            return None, (r.stderr.strip() or "dump failed")
        d = json.loads(r.stdout)
        merged = dict(d["plain"])
        merged.update(d["protected"])
        return {k: merged.get(k) for k in self.fields}, None

    def reference(self, flow):
        """The states a kill may leave: seeded, after start-up, after the action (and quit)."""
        self.fields = [f for f in FIELDS if flow == "welcome" or f not in STARTUP_ONLY]
        data = os.path.join(self.work, "ref-" + flow)
        accepted = []
        self.seed(data, flow)
        accepted.append(self.state(data)[0] if flow != "welcome" else {k: None for k in self.fields})
        for name, body in (("start", ""), (flow, FLOWS[flow])):
            self.seed(data, flow)
            r = subprocess.run(self.game_cmd(data, self.script(name, body)), env=env(), capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit(f"{flow}: reference run {name} failed: {r.stderr[-400:]}")
            s, err = self.state(data)
            if err:
                sys.exit(f"{flow}: reference state unreadable: {err}")
            accepted.append(s)
        if flow == "welcome":
            # The first launch is the action: before it nothing is stored, after it the gift and
            # the launch that paid it.
            accepted = [accepted[0], accepted[1]]
            if accepted[1]["Safe_Bulb_Counter"] != 50 or accepted[1]["player_session_count"] != 1:
                sys.exit(f"welcome: the first launch did not pay the gift: {accepted[1]}")
        elif accepted[-1] == accepted[-2]:
            sys.exit(f"{flow}: the action changed nothing; the script proves nothing: {accepted[-1]}")
        return accepted

    def trace_calls(self, data, script):
        """The run's fsync/link/rename calls in order, as (name, strace line)."""
        log = os.path.join(self.work, "trace.log")
        subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=" + ",".join(SYSCALLS)] +
                       self.game_cmd(data, script), env=env(), capture_output=True)
        calls = []
        with open(log) as f:
            for line in f:
                parts = line.split(None, 1)
                if len(parts) == 2 and parts[1].split("(", 1)[0] in SYSCALLS:
                    calls.append((parts[1].split("(", 1)[0], parts[1]))
        return calls

    @staticmethod
    def store_flushes(calls):
        """Indexes of the calls that end a preference-store write (its main rename)."""
        return [i for i, (name, line) in enumerate(calls)
                if name == "rename" and 'preferences.json.tmp"' in line]

    def check(self, flow, data, accepted, how):
        self.counts[flow] = self.counts.get(flow, 0) + 1
        s, err = self.state(data)
        problem = None
        if err:
            problem = "unreadable after the kill: " + err
        else:
            for hi, cur in PAIRS:
                if s[hi] is not None and s[cur] is not None and s[hi] < s[cur]:
                    problem = f"pointer pair out of order: highest {s[hi]} < current {s[cur]}"
            if problem is None and s not in accepted:
                problem = f"a state no player accepts: {s}"
        if problem is None:
            r = subprocess.run(self.game_cmd(data, self.script("restart", "")), env=env(), capture_output=True, text=True)
            if r.returncode != 0:
                problem = "the game did not start again: " + r.stderr[-300:]
        if problem:
            self.failures.append(f"{flow} {how}: {problem}")
            print(f"FAIL {flow} {how}: {problem}", flush=True)
        return s

    def kill_points(self, flow, accepted, only_action):
        data = os.path.join(self.work, "run-" + flow)
        script = self.script(flow, FLOWS[flow])
        self.seed(data, flow)
        calls = self.trace_calls(data, script)
        start = 0
        if only_action:
            # The start-only run writes its start-up saves and then the quit save; in the flow's
            # run the action's calls follow the last start-up save.
            self.seed(data, flow)
            startup = 0 if flow == "welcome" else \
                len(self.store_flushes(self.trace_calls(data, self.script("start", "")))) - 1
            flushes = self.store_flushes(calls)
            start = flushes[startup - 1] + 1 if startup > 0 else 0
            # Up to the action's own write and the folder fsync that follows it.
            end = min(len(calls), flushes[startup] + 2)
        else:
            end = len(calls)
        seen = {}
        for i in range(start, end):
            if only_action and calls[i][0] == "rename" and "preferences.json" not in calls[i][1]:
                continue  # another file's write (events, reminders) between the two saves
            sc = calls[i][0]
            n = sum(1 for name, _ in calls[:i + 1] if name == sc)  # strace counts per call name
            self.seed(data, flow)
            subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + sc,
                            "-e", f"inject={sc}:signal=SIGKILL:when={n}"] + self.game_cmd(data, script),
                           env=env(), capture_output=True)
            s = self.check(flow, data, accepted, f"before {sc} #{n} ({calls[i][1].strip()[:70]})")
            if s is not None:
                k = (1 if s == accepted[-1] else 0) if s in accepted else -1
                seen[k] = seen.get(k, 0) + 1
        return seen

    def random_kills(self, flow, accepted, runs, rng):
        data = os.path.join(self.work, "rnd-" + flow)
        script = self.script(flow, FLOWS[flow])
        def timed(path):
            self.seed(data, flow)
            t0 = time.monotonic()
            subprocess.run(self.game_cmd(data, path), env=env(), capture_output=True)
            return time.monotonic() - t0
        span = timed(script)
        # Most of a run is start-up; two kills in three fall after it, where the action is.
        action_from = 0 if flow == "welcome" else 0.8 * timed(self.script("start", ""))
        seen = {}
        for i in range(runs):
            self.seed(data, flow)
            p = subprocess.Popen(self.game_cmd(data, script), env=env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            at = rng.uniform(0, span) if i % 3 == 0 else rng.uniform(action_from, span)
            try:
                p.wait(timeout=at)
            except subprocess.TimeoutExpired:
                p.send_signal(signal.SIGKILL)
                p.wait()
            s = self.check(flow, data, accepted, f"random kill at {at:.3f}s")
            k = (1 if s == accepted[-1] else 0) if s in accepted else -1
            seen[k] = seen.get(k, 0) + 1
        return seen


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--save", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--flows", default=",".join(FLOWS))
    ap.add_argument("--points", choices=["action", "all", "none"], default="action")
    ap.add_argument("--random", type=int, default=0, help="random-moment kills per flow")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if a.points != "none" and not shutil.which("strace"):
        print("skip: strace is not installed")
        return 77
    r = Runner(a)
    rng = random.Random(a.seed)
    names = ["before the action", "after the action"]
    for flow in a.flows.split(","):
        accepted = r.reference(flow)
        if a.points != "none":
            seen = r.kill_points(flow, accepted, a.points == "action")
            print(f"{flow}: kill points {sum(seen.values())}: " +
                  ", ".join(f"{names[k] if k >= 0 else 'rejected'} {v}" for k, v in sorted(seen.items())), flush=True)
        if a.random:
            seen = r.random_kills(flow, accepted, a.random, rng)
            print(f"{flow}: random kills {sum(seen.values())}: " +
                  ", ".join(f"{names[k] if k >= 0 else 'rejected'} {v}" for k, v in sorted(seen.items())), flush=True)
    total = sum(r.counts.values())
    print(f"runs {total}, failures {len(r.failures)}")
    return 1 if r.failures else 0


if __name__ == "__main__":
    sys.exit(main())
