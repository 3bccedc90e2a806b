#!/usr/bin/env python3
"""lexorra-server on SQLite killed with SIGKILL while players write scores: no acknowledged write
may be lost, since a write is answered only after the transaction holding it has committed.

  kill-under-writes.py SERVER_BIN [--rounds N] [--players N]

Each round starts the server on the same data folder, lets every player raise their best score
one star at a time on a keep-alive connection of their own, kills the server at a random moment
and, after the next start, reads each player's own record: it must be at least the best score
the server acknowledged. Exits non-zero when one is lower, or when a round acknowledged nothing.
"""
import argparse, base64, http.client, json, os, random, signal, subprocess, sys, tempfile, threading, time

KEY = "killkey1"


def start(server, work):
    port_file = os.path.join(work, "port")
    if os.path.exists(port_file):
        os.remove(port_file)
    log = open(os.path.join(work, "server.log"), "a")
    p = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--data-dir", work, "--port-file", port_file,
                          "--server-key", KEY, "--rate-limit", "0", "--auth-rate-limit", "0",
                          "--max-score", "0", "--score-rise-per-minute", "0"], stderr=log)
    for _ in range(3000):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return p, int(open(port_file).read())
        if p.poll() is not None:
            sys.exit(f"kill-under-writes: the server exited with {p.returncode}")
        time.sleep(0.01)
    p.kill()
    sys.exit("kill-under-writes: the server did not start")


def call(conn, method, path, body=None, auth=None):
    headers = {"Content-Type": "application/json"}
    if auth:
        headers["Authorization"] = auth
    conn.request(method, path, json.dumps(body) if body is not None else None, headers)
    r = conn.getresponse()
    return r.status, json.loads(r.read() or b"{}")


def sign_in(port, players):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    basic = "Basic " + base64.b64encode(f"{KEY}:".encode()).decode()
    tokens = []
    for i in range(players):
        status, reply = call(conn, "POST", "/v1/auth/custom", {"id": f"kill-player-{i:04d}"}, basic)
        assert status == 200, (status, reply)
        tokens.append("Bearer " + reply["token"])
    return tokens


def stored_best(port, token):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    status, reply = call(conn, "GET", "/v1/leaderboard/global/around?limit=1", auth=token)
    assert status == 200, (status, reply)
    return reply["records"][0]["score"] if reply["records"] else -1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--rounds", type=int, default=6)
    ap.add_argument("--players", type=int, default=48)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="lexorra-kill-")
    acked = [-1] * args.players  # the best score the server acknowledged, per player
    total = lost = 0
    proc = None
    try:
        proc, port = start(args.server, work)
        tokens = sign_in(port, args.players)
        for round_ in range(args.rounds):
            stop = threading.Event()
            counts = [0] * args.players

            def play(i):
                try:
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                    while not stop.is_set():
                        score = max(acked[i], 0) + 1
                        status, reply = call(conn, "POST", "/v1/leaderboard/global", {"score": score}, tokens[i])
                        if status != 200 or reply.get("score") != score:
                            return
                        acked[i] = score
                        counts[i] += 1
                except (OSError, http.client.HTTPException, ValueError):
                    return  # the server is gone: what was not answered does not count

            threads = [threading.Thread(target=play, args=(i,)) for i in range(args.players)]
            for t in threads:
                t.start()
            time.sleep(random.uniform(0.3, 1.2))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            stop.set()
            for t in threads:
                t.join()
            proc, port = start(args.server, work)
            missing = [i for i in range(args.players) if stored_best(port, tokens[i]) < acked[i]]
            total += sum(counts)
            lost += len(missing)
            print(f"kill-under-writes: round {round_ + 1}: {sum(counts)} writes acknowledged, "
                  f"{len(missing)} players' acknowledged best lost")
            if sum(counts) == 0:
                sys.exit(f"kill-under-writes: round {round_ + 1} acknowledged no write")
        print(f"kill-under-writes: {args.rounds} kills, {total} acknowledged writes, {lost} lost")
        return 1 if lost else 0
    finally:
        if proc and proc.poll() is None:
            proc.terminate()
            proc.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
