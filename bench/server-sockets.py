#!/usr/bin/env python3
"""Realtime sockets at scale: opens N WebSockets to a fresh lexorra-server on loopback and reports
the upgrade latency (p50/p99), upgrades per second, the server's memory per open socket, and how
long a SIGTERM takes to close them all and exit.

  python3 bench/server-sockets.py [N] [BUILD_DIR]     (default 5000, build)

Run it on the benchmark cores (taskset -c 10-14). The figures go into notes, not assertions."""
import base64, json, os, resource, signal, socket, subprocess, sys, tempfile, time, urllib.request

N = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
KEY = "benchkey123"


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    work = tempfile.mkdtemp(prefix="lexorra-sockets-")
    port_file = f"{work}/port"
    log = open(f"{work}/log", "w")
    server = subprocess.Popen([f"{BUILD}/server/lexorra-server", "--listen", "127.0.0.1:0", "--data-dir", f"{work}/data",
                               "--port-file", port_file, "--ws-port-file", port_file + "-ws", "--server-key", KEY,
                               "--ws-max-connections", str(N + 10), "--log-level", "warn"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    try:
        for _ in range(1000):
            if os.path.exists(port_file):
                break
            time.sleep(0.01)
        port, ws_port = int(open(port_file).read()), int(open(port_file + "-ws").read())
        basic = "Basic " + base64.b64encode((KEY + ":").encode()).decode()
        req = urllib.request.Request(f"http://127.0.0.1:{port}/v1/auth/custom", method="POST",
                                     data=json.dumps({"id": "bench-socket-1", "create": True}).encode(),
                                     headers={"Authorization": basic, "Content-Type": "application/json"})
        token = json.loads(urllib.request.urlopen(req, timeout=5).read())["token"]
        upgrade = (f"GET /v1/ws HTTP/1.1\r\nHost: 127.0.0.1:{ws_port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                   f"Authorization: Bearer {token}\r\n\r\n").encode()
        time.sleep(0.2)
        base = rss_kib(server.pid)
        sockets, latencies = [], []
        start = time.perf_counter()
        for _ in range(N):
            t0 = time.perf_counter()
            s = socket.create_connection(("127.0.0.1", ws_port), timeout=10)
            s.sendall(upgrade)
            reply = b""
            while b"\r\n\r\n" not in reply:
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
            if not reply.startswith(b"HTTP/1.1 101"):
                sys.exit(f"upgrade {len(sockets) + 1} refused: {reply[:60]!r}")
            latencies.append(time.perf_counter() - t0)
            sockets.append(s)
        total = time.perf_counter() - start
        time.sleep(0.5)
        full = rss_kib(server.pid)
        latencies.sort()
        pct = lambda p: latencies[min(len(latencies) - 1, int(p * len(latencies)))] * 1000
        print(f"{N} sockets open in {total:.2f} s ({N / total:.0f} upgrades/s, one at a time); "
              f"upgrade p50 {pct(0.5):.3f} ms, p99 {pct(0.99):.3f} ms")
        print(f"server memory: {base / 1024:.1f} MiB before, {full / 1024:.1f} MiB with them open "
              f"({(full - base) / N:.1f} KiB per socket)")
        t0 = time.perf_counter()
        server.send_signal(signal.SIGTERM)
        code = server.wait(timeout=30)
        print(f"SIGTERM with {N} open: exited {code} after {time.perf_counter() - t0:.2f} s")
        for s in sockets:
            s.close()
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main()
