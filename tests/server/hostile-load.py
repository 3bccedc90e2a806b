#!/usr/bin/env python3
"""lexorra-server under hostile load on loopback, while a player keeps playing.

  hostile-load.py SERVER_BIN [--idle N] [--trickle N] [--seconds S] [--max-latency S] [--max-rss MIB]
                 [--server-cpus LIST]

Starts the server (SQLite in a temporary folder) and, for S seconds, holds N idle connections and
N connections sending a header byte a second (each reopened as the server drops it, as an
attacker would), spread over many loopback addresses so that the per-address cap alone does not
turn them away; sends an endless chunked body and a request of 50 000 header fields. Meanwhile a
player on a keep-alive connection asks /healthz and writes a signed score every 20 ms and opens
the realtime socket now and then. Prints the player's p50/p99/max and the server's peak RSS;
exits non-zero when a player's request fails or takes longer than --max-latency, the attacks are
not refused, or the peak RSS passes --max-rss."""
import argparse, base64, http.client, json, os, resource, select, signal, socket, subprocess, sys, tempfile, threading, time

KEY = "hostilekey1"
PER_ADDRESS = 60  # below the server's default cap of 64


def source_addresses(start):
    """127.0.<a>.<b> addresses from `start` on, for spreading connections."""
    n = start
    while True:
        yield f"127.0.{n // 250 + 10}.{n % 250 + 2}"
        n += 1


class Swarm:
    """Connections that send `opening` (and, when `drip`, a byte a second) and are reopened when closed."""

    def __init__(self, port, count, first_address, opening=b"", drip=False):
        self.port, self.count, self.opening, self.drip = port, count, opening, drip
        self.addresses = [a for a, _ in zip(source_addresses(first_address), range((count + PER_ADDRESS - 1) // PER_ADDRESS))]
        self.poll = select.epoll()
        self.socks = {}
        self.slot_of = {}
        self.opened = self.dropped = 0

    def open(self, slot):
        s = socket.socket()
        s.setblocking(False)
        s.bind((self.addresses[slot // PER_ADDRESS], 0))
        try:
            s.connect(("127.0.0.1", self.port))
        except BlockingIOError:
            pass
        self.socks[s.fileno()] = s
        self.slot_of[s.fileno()] = slot
        self.poll.register(s.fileno(), select.EPOLLIN | select.EPOLLRDHUP | select.EPOLLOUT)
        self.opened += 1

    def start(self):
        for slot in range(self.count):
            self.open(slot)

    def step(self, now, next_drip):
        for fd, ev in self.poll.poll(0.002):
            s = self.socks.get(fd)
            if s is None:
                continue
            if ev & select.EPOLLOUT:
                self.poll.modify(fd, select.EPOLLIN | select.EPOLLRDHUP)
                if self.opening:
                    try:
                        s.send(self.opening)
                    except OSError:
                        pass
            if ev & (select.EPOLLIN | select.EPOLLRDHUP | select.EPOLLHUP | select.EPOLLERR):
                try:
                    data = s.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    slot = self.slot_of.pop(fd)
                    self.poll.unregister(fd)
                    del self.socks[fd]
                    s.close()
                    self.dropped += 1
                    self.open(slot)
        if self.drip and now >= next_drip:
            for s in list(self.socks.values()):
                try:
                    s.send(b"x")
                except OSError:
                    pass
            return True
        return False

    def close(self):
        for s in self.socks.values():
            s.close()


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


def flood(port, head, body_chunk=b"", body_bytes=0):
    """Sends a head and then up to `body_bytes` in chunks; returns the start of the reply (what
    was sent by the time it came) and how much was sent."""
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(5)
    sent = 0
    try:
        s.sendall(head)
        while sent < body_bytes:
            s.sendall(body_chunk)
            sent += len(body_chunk)
    except OSError:
        pass
    try:
        reply = s.recv(4096)
    except OSError:
        reply = b""
    s.close()
    return reply[:12].decode(errors="replace"), sent


def chunked_flood(port, result):
    """An endless chunked body: refused (413) long before 8 MiB are sent."""
    auth = base64.b64encode(f"{KEY}:".encode()).decode()
    head = f"POST /v1/events HTTP/1.1\r\nHost: a\r\nAuthorization: Basic {auth}\r\nTransfer-Encoding: chunked\r\n\r\n"
    result["chunked"] = flood(port, head.encode(), b"10000\r\n" + b" " * 0x10000 + b"\r\n", 8 << 20)


def header_flood(port, result):
    fields = b"".join(b"X-F%d: v\r\n" % i for i in range(50000))
    result["headers"] = flood(port, b"GET /healthz HTTP/1.1\r\nHost: a\r\n" + fields + b"\r\n")[0]


def socket_upgrade(port, token):
    s = socket.create_connection(("127.0.0.1", port), timeout=2)
    s.sendall((f"GET /v1/ws HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               f"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
               f"Authorization: Bearer {token}\r\n\r\n").encode())
    reply = s.recv(4096)
    s.close()
    return reply.startswith(b"HTTP/1.1 101")


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--idle", type=int, default=2000)
    ap.add_argument("--trickle", type=int, default=200)
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--max-latency", type=float, default=1.0)
    ap.add_argument("--max-rss", type=float, default=150)
    ap.add_argument("--server-cpus", help="run the server on these cores (taskset)")
    args = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    work = tempfile.mkdtemp(prefix="lexorra-hostile-")
    port_file = f"{work}/port"
    log = open(f"{work}/log", "w")
    pin = ["taskset", "-c", args.server_cpus] if args.server_cpus else []
    server = subprocess.Popen(pin + [args.server, "--listen", "127.0.0.1:0", "--data-dir", work, "--port-file", port_file,
                               "--server-key", KEY, "--log-level", "warn"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=log)
    failures = []
    try:
        for _ in range(3000):
            if os.path.exists(port_file):
                break
            if server.poll() is not None:
                sys.exit("the server did not start")
            time.sleep(0.01)
        port = int(open(port_file).read())

        player = http.client.HTTPConnection("127.0.0.1", port, timeout=5, source_address=("127.0.0.250", 0))
        basic = "Basic " + base64.b64encode(f"{KEY}:".encode()).decode()

        def call(method, path, body, auth):
            start = time.monotonic()
            player.request(method, path, body=json.dumps(body) if body is not None else None,
                           headers={"Authorization": auth, "Content-Type": "application/json"})
            r = player.getresponse()
            data = r.read()
            return r.status, data, time.monotonic() - start

        status, data, _ = call("POST", "/v1/auth/custom", {"id": "hostile-player-1", "username": "Player"}, basic)
        if status != 200:
            sys.exit(f"cannot sign in: {status} {data[:200]}")
        token = json.loads(data)["token"]
        bearer = "Bearer " + token
        base_rss = rss_mib(server.pid)

        idle = Swarm(port, args.idle, 0)
        trickle = Swarm(port, args.trickle, 1000, opening=b"GET /healthz HTTP/1.1\r\nX-A: ", drip=True)
        idle.start()
        trickle.start()
        floods = {}
        threads = [threading.Thread(target=chunked_flood, args=(port, floods)),
                   threading.Thread(target=header_flood, args=(port, floods))]

        latencies = {"healthz": [], "score": []}
        peak = base_rss
        start = time.monotonic()
        next_drip = start + 1
        next_probe = start + 1  # the swarms connect first
        upgrades = [0, 0]
        score = 0
        while time.monotonic() - start < args.seconds:
            now = time.monotonic()
            for swarm in (idle, trickle):
                if swarm.step(now, next_drip) and swarm is trickle:
                    next_drip = now + 1
            if now >= next_probe:
                if not threads[0].is_alive() and not threads[0].ident:
                    for t in threads:
                        t.start()
                next_probe = now + 0.02
                try:
                    status, data, took = call("GET", "/healthz", None, "")
                    latencies["healthz"].append(took)
                    if status != 200:
                        failures.append(f"/healthz answered {status}")
                    score = score % 1000 + 1  # within what the level tables award
                    status, data, took = call("POST", "/v1/leaderboard/global", {"score": score}, bearer)
                    latencies["score"].append(took)
                    if status != 200:
                        failures.append(f"a score write answered {status}: {data[:100]}")
                except (OSError, http.client.HTTPException) as e:
                    failures.append(f"a player's request failed: {e!r}")
                    player.close()
                if len(latencies["score"]) % 50 == 1:
                    upgrades[0] += 1
                    upgrades[1] += socket_upgrade(port, token)
                peak = max(peak, rss_mib(server.pid))
        for t in threads:
            t.join(10)
        peak = max(peak, rss_mib(server.pid))
        open_idle, open_trickle = len(idle.socks), len(trickle.socks)
        idle.close()
        trickle.close()

        for name, values in latencies.items():
            print(f"hostile-load: {name}: {len(values)} requests, p50 {percentile(values, 0.5) * 1000:.2f} ms, "
                  f"p99 {percentile(values, 0.99) * 1000:.2f} ms, max {max(values, default=0) * 1000:.2f} ms")
            slow = [v for v in values if v > args.max_latency]
            if slow:
                failures.append(f"{len(slow)} {name} requests took over {args.max_latency} s")
            if not values:
                failures.append(f"no {name} request was answered")
        print(f"hostile-load: {args.idle} idle and {args.trickle} trickling connections held ({open_idle} + "
              f"{open_trickle} open at the end; {idle.dropped} + {trickle.dropped} dropped by the server and reopened)")
        print(f"hostile-load: chunked body: {floods.get('chunked')}; 50 000 header fields: {floods.get('headers')!r}")
        print(f"hostile-load: socket upgrades: {upgrades[1]} of {upgrades[0]} opened")
        print(f"hostile-load: server RSS {base_rss:.1f} MiB before, peak {peak:.1f} MiB")
        chunked = floods.get("chunked") or ("", 0)
        if not chunked[0].startswith("HTTP/1.1 413") or chunked[1] >= 8 << 20:
            failures.append(f"the chunked body was not refused early: {chunked}")
        if not (floods.get("headers") or "").startswith("HTTP/1.1 431"):
            failures.append(f"the 50 000 header fields were not refused: {floods.get('headers')!r}")
        if upgrades[1] != upgrades[0]:
            failures.append("a socket upgrade failed")
        if peak > args.max_rss:
            failures.append(f"peak RSS {peak:.1f} MiB is over {args.max_rss} MiB")
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
            failures.append("the server did not stop")
    if failures:
        print("hostile-load: FAILED\n  " + "\n  ".join(failures[:20]), file=sys.stderr)
        print(open(f"{work}/log").read()[-2000:], file=sys.stderr)
        sys.exit(1)
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
