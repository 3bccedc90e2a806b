#!/usr/bin/env python3
"""Three lexorra-server nodes over one PostgreSQL behind HAProxy, each host in a network namespace
of its own, while one node is killed with SIGKILL and a second is cut off from PostgreSQL with
nftables (then let back). It shows that no acknowledged score write is lost, that every request is
answered or refused within 5 s, that the surviving nodes give identical ranks, and that a socket
that was on the killed node reconnects through HAProxy to a live one.

  cluster-test.py SERVER_BIN HAPROXY_CFG WORK GAME_BIN SAVE_BIN

The socket is the real game's (headless harness, run windowed so that its waits are real time):
it signs in through HAProxy and keeps its socket open; the node it is on is the one killed.

Exits 77 (skipped, with the reason on one line) where namespaces cannot be made or a tool is
missing. Every process and namespace it made is gone when it ends.
"""
import datetime, json, os, shutil, signal, socket, subprocess, sys, threading, time

SERVER, CFG, WORK, GAME, SAVE = sys.argv[1:6]
TAG = f"lx{os.getpid() % 100000}"
NET = "10.213.77"  # a network that only exists inside this test's namespaces
HOSTS = {"pg": 2, "n1": 11, "n2": 12, "n3": 13, "px": 5}
KEY = "clusterkey1"
SIGNING = "cluster-signing-key-0123456789abcdef-0123"
PORT = 7350
procs, namespaces = [], []


def skip(why):
    print(f"cluster: skipped: {why}")
    sys.exit(77)


def run(*cmd, check=True, **kw):
    return subprocess.run(cmd, check=check, capture_output=True, text=True, **kw)


def ns(host):
    return f"{TAG}-{host}"


def in_ns(host, *cmd):
    return ["ip", "netns", "exec", ns(host), *cmd]


def addr(host):
    return f"{NET}.{HOSTS[host]}"


def cleanup():
    for p in procs:
        if p.poll() is None:
            p.kill()
            p.wait()
    pgdata = f"{WORK}/pg/data"
    if os.path.exists(f"{pgdata}/postmaster.pid"):
        subprocess.run(in_ns("pg", "su", "postgres", "-s", "/bin/sh", "-c", f"{PGBIN}/pg_ctl -D {pgdata} -m immediate -w stop"),
                       capture_output=True)
    for n in reversed(namespaces):
        subprocess.run(["ip", "netns", "del", n], capture_output=True)


# ---- what this machine can do
if os.geteuid() != 0:
    skip("needs root for network namespaces")
for tool in ("ip", "haproxy", "nft", "openssl"):
    if not shutil.which(tool):
        skip(f"{tool} not found (scripts/deps installs it)")
pgbins = sorted(d for d in (f"/usr/lib/postgresql/{v}/bin" for v in os.listdir("/usr/lib/postgresql")
                            if os.path.isdir("/usr/lib/postgresql")) if os.path.exists(f"{d}/initdb")) \
    if os.path.isdir("/usr/lib/postgresql") else []
if not pgbins:
    skip("no PostgreSQL binaries")
PGBIN = pgbins[-1]
probe = subprocess.run(["ip", "netns", "add", f"{TAG}-probe"], capture_output=True, text=True)
if probe.returncode != 0:
    skip(f"cannot make a network namespace here ({probe.stderr.strip()})")
subprocess.run(["ip", "netns", "del", f"{TAG}-probe"], capture_output=True)


def build_network():
    hub = ns("hub")
    run("ip", "netns", "add", hub)
    namespaces.append(hub)
    run("ip", "-n", hub, "link", "add", "br0", "type", "bridge")
    run("ip", "-n", hub, "link", "set", "br0", "up")
    for host in HOSTS:
        n = ns(host)
        run("ip", "netns", "add", n)
        namespaces.append(n)
        run("ip", "-n", n, "link", "add", "eth0", "type", "veth", "peer", "name", f"p-{host}", "netns", hub)
        run("ip", "-n", hub, "link", "set", f"p-{host}", "master", "br0", "up")
        run("ip", "-n", n, "addr", "add", f"{addr(host)}/24", "dev", "eth0")
        run("ip", "-n", n, "link", "set", "eth0", "up")
        run("ip", "-n", n, "link", "set", "lo", "up")


def start_postgres():
    d = f"{WORK}/pg"
    os.makedirs(d)
    shutil.chown(d, "postgres")
    su = lambda c: run(*in_ns("pg", "su", "postgres", "-s", "/bin/sh", "-c", c))
    su(f"{PGBIN}/initdb -D {d}/data -A trust -U lexorra >{d}/initdb.log 2>&1")
    with open(f"{d}/data/pg_hba.conf", "a") as f:
        f.write(f"host all all {NET}.0/24 trust\n")
    su(f"{PGBIN}/pg_ctl -D {d}/data -o '-p 5432 -k {d} -c listen_addresses={addr('pg')} -c max_connections=300' "
       f"-l {d}/log -w start >/dev/null")
    run(*in_ns("pg", f"{PGBIN}/psql", "-q", "-h", addr("pg"), "-U", "lexorra", "postgres", "-c", "create database lexorra"))


def start_node(host):
    d = f"{WORK}/{host}"
    os.makedirs(d, exist_ok=True)
    # Requests to a node cut off from the database fail in ~2 s instead of waiting on TCP.
    url = (f"postgresql://lexorra@{addr('pg')}:5432/lexorra?connect_timeout=2&tcp_user_timeout=2000"
           "&keepalives=1&keepalives_idle=1&keepalives_interval=1&keepalives_count=2")
    env = dict(os.environ, LEXORRA_SIGNING_KEY=SIGNING)
    if os.path.exists(f"{d}/port"):
        os.remove(f"{d}/port")
    p = subprocess.Popen(in_ns(host, SERVER, "--listen", f"0.0.0.0:{PORT}", "--data-dir", d, "--port-file", f"{d}/port",
                               "--database", url, "--server-key", KEY, "--trust-proxy", addr("px"),
                               "--rate-limit", "0", "--auth-rate-limit", "0", "--max-score", "0",
                               "--score-rise-per-minute", "0", "--ws-idle-timeout", "4"),
                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(f"{d}/log", "a"))
    procs.append(p)
    return p


def start_haproxy():
    text = open(CFG).read()
    out = []
    servers_done = False
    for line in text.splitlines():
        if "# cluster: bind" in line:
            if "bind :80 " in line or line.strip().startswith("bind :80"):
                out.append("    bind 127.0.0.1:8080")
            continue
        if "# cluster: maxconn" in line:
            out.append("    maxconn 4000")
            continue
        if "# cluster: stats" in line:
            out.append(f"    stats socket {WORK}/haproxy.sock mode 600 level admin")
            continue
        if "# cluster: server" in line:
            if not servers_done:
                out += [f"    server {h} {addr(h)}:{PORT}" for h in ("n1", "n2", "n3")]
                servers_done = True
            continue
        out.append(line)
    # The shipped file as it is, with a throw-away certificate where the operator's goes.
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=lexorra.test",
        "-keyout", f"{WORK}/key.pem", "-out", f"{WORK}/cert.pem")
    open(f"{WORK}/lexorra.pem", "w").write(open(f"{WORK}/cert.pem").read() + open(f"{WORK}/key.pem").read())
    shipped = f"{WORK}/shipped.cfg"
    open(shipped, "w").write(text.replace("/etc/haproxy/certs/lexorra.pem", f"{WORK}/lexorra.pem")
                             .replace("/run/haproxy/lexorra.sock", f"{WORK}/shipped.sock"))
    check = run("haproxy", "-c", "-f", shipped, check=False)
    if check.returncode != 0:
        sys.exit(f"cluster: the shipped HAProxy configuration does not load:\n{check.stdout}{check.stderr}")
    cfg = f"{WORK}/haproxy.cfg"
    open(cfg, "w").write("\n".join(out) + "\n")
    check = run("haproxy", "-c", "-f", cfg, check=False)
    if check.returncode != 0:
        sys.exit(f"cluster: the HAProxy configuration does not load:\n{check.stdout}{check.stderr}")
    p = subprocess.Popen(in_ns("px", "haproxy", "-db", "-f", cfg), stdin=subprocess.DEVNULL,
                         stdout=open(f"{WORK}/haproxy.log", "w"), stderr=subprocess.STDOUT)
    procs.append(p)


def start_game():
    d = f"{WORK}/game"
    os.makedirs(f"{d}/data")
    for args in (["tutorials_completed", "1", "--int"], ["player_total_number_of_stars", "12", "--int"]):
        run(SAVE, "--data-dir", f"{d}/data", "set", *args)
    json.dump({"backend": {"scheme": "http", "host": "127.0.0.1", "port": 8080, "socketPort": 8080, "serverKey": KEY}},
              open(f"{d}/data/config.json", "w"))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game-socket.txt")
    p = subprocess.Popen(in_ns("px", GAME, "--verbose", "--data-dir", f"{d}/data", "--script", script,
                               "--now", "2026-12-23T10:00:00"),
                         env=env, cwd=d, stdin=subprocess.DEVNULL, stdout=open(f"{d}/log", "w"), stderr=subprocess.STDOUT)
    procs.append(p)


def sockets_opened():
    """(node, user, time) of every socket the nodes logged as connected, in order."""
    out = []
    for h in ("n1", "n2", "n3"):
        for line in open(f"{WORK}/{h}/log"):
            if '"socket connected"' in line:
                e = json.loads(line)
                out.append((h, e.get("user"), e["ts"]))
    return sorted(out, key=lambda x: x[2])


def haproxy_states():
    """Each node's state (UP, DOWN, …) as HAProxy sees it."""
    try:
        s = socket.socket(socket.AF_UNIX)
        s.connect(f"{WORK}/haproxy.sock")
        s.sendall(b"show stat\n")
        data = b""
        while chunk := s.recv(65536):
            data += chunk
        s.close()
    except OSError:
        return {}
    states = {}
    for row in data.decode().splitlines():
        f = row.split(",")
        if len(f) > 17 and f[0] == "lexorra_nodes" and f[1] in ("n1", "n2", "n3"):
            states[f[1]] = f[17]
    return states


def wait_for(what, ok, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if ok():
            return
        time.sleep(0.05)
    sys.exit(f"cluster: timed out waiting for {what}")


def node_get(host, path, token):
    """A request straight to one node, from the proxy's namespace (the only place with a route)."""
    r = run(*in_ns("px", "python3", "-c",
                   "import sys, urllib.request as u; r = u.urlopen(u.Request(sys.argv[1], headers={'Authorization': "
                   "'Bearer ' + sys.argv[2]}), timeout=5); print(r.read().decode())",
                   f"http://{addr(host)}:{PORT}{path}", token))
    return json.loads(r.stdout)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    t0 = time.time()
    build_network()
    start_postgres()
    nodes = {h: start_node(h) for h in ("n1", "n2", "n3")}
    wait_for("the nodes", lambda: all(os.path.exists(f"{WORK}/{h}/port") for h in nodes), 30)
    start_haproxy()
    wait_for("HAProxy to see three nodes up", lambda: list(haproxy_states().values()).count("UP") == 3, 20)
    print(f"cluster: up in {time.time() - t0:.1f} s")
    start_game()
    wait_for("the game's socket on a node", lambda: sockets_opened(), 30)
    (victim, game_user, _), = sockets_opened()
    print(f"cluster: the game signed in through HAProxy; its socket is on {victim}")

    load = subprocess.Popen(in_ns("px", sys.executable, os.path.join(os.path.dirname(__file__), "cluster-load.py"),
                                  "http://127.0.0.1:8080", KEY, f"{WORK}/load.json", "17"),
                            stdout=subprocess.PIPE, text=True)
    procs.append(load)
    assert load.stdout.readline().strip() == "ready"  # signed in, socket open, load running
    load_started = time.time()

    cut = [h for h in ("n1", "n2", "n3") if h != victim][0]
    time.sleep(max(0, load_started + 3 - time.time()))
    killed_at = time.time()
    nodes[victim].send_signal(signal.SIGKILL)
    nodes[victim].wait()
    wait_for("HAProxy to mark the killed node down", lambda: haproxy_states().get(victim) == "DOWN", 10)
    routed_around = time.time() - killed_at

    time.sleep(max(0, killed_at + 5 - time.time()))
    cut_at = time.time()
    rules = (f"add table inet lxcut\nadd chain inet lxcut out {{ type filter hook output priority 0; policy accept; }}\n"
             f"add chain inet lxcut in {{ type filter hook input priority 0; policy accept; }}\n"
             f"add rule inet lxcut out ip daddr {addr('pg')} drop\nadd rule inet lxcut in ip saddr {addr('pg')} drop\n")
    run(*in_ns(cut, "nft", "-f", "-"), input=rules)
    wait_for("HAProxy to mark the cut-off node down", lambda: haproxy_states().get(cut) == "DOWN", 10)
    cut_down = time.time() - cut_at
    time.sleep(max(0, cut_at + 4 - time.time()))
    run(*in_ns(cut, "nft", "delete", "table", "inet", "lxcut"))
    mended_at = time.time()
    wait_for("the cut-off node back up", lambda: haproxy_states().get(cut) == "UP", 15)
    back_up = time.time() - mended_at

    out, _ = load.communicate(timeout=60)
    result = json.load(open(f"{WORK}/load.json"))
    time.sleep(0.3)  # a node keeps a top list for 100 ms

    # 0 acknowledged writes lost: every player's stored best is at least their last acknowledged score.
    survivors = [h for h in ("n1", "n2", "n3") if h != victim]
    boards = {h: node_get(h, "/v1/leaderboard/global?limit=100", result["token"])["records"] for h in survivors}
    stored = {r["owner_id"]: r["score"] for r in boards[survivors[0]]}
    lost = [p for p, best in result["acked_best"].items() if stored.get(p, -1) < best]
    ranks = {h: [(r["owner_id"], r["score"], r["rank"]) for r in b] for h, b in boards.items()}
    own = {h: [node_get(h, f"/v1/leaderboard/global/around?limit=1&owner_id={p}", result["token"])["records"][0]["rank"]
               for p in sorted(result["acked_best"])] for h in survivors}

    window = [r for r in result["requests"] if killed_at - 0.5 <= r["start"] <= killed_at + 3]
    cut_window = [r for r in result["requests"] if cut_at <= r["start"] <= cut_at + 4]

    def tally(rs):
        answered = sum(1 for r in rs if r["kind"] == "answered")
        fast = sum(1 for r in rs if r["kind"] == "refused")
        hung = sum(1 for r in rs if r["kind"] == "hung")
        return answered, fast, hung
    hung_all = [r for r in result["requests"] if r["kind"] == "hung" or r["seconds"] > 5]
    game_back = [datetime.datetime.fromisoformat(ts).timestamp() for h, user, ts in sockets_opened()
                 if user == game_user and h != victim]
    print(f"cluster: {len(result['requests'])} requests, {result['writes_acked']} writes acknowledged by "
          f"{len(result['acked_best'])} players")
    print("cluster: around the kill of %s (-0.5 s to +3 s): %d answered, %d refused fast, %d hung" % ((victim,) + tally(window)))
    print("cluster: while %s was cut off from PostgreSQL (4 s): %d answered, %d refused fast, %d hung"
          % ((cut,) + tally(cut_window)))
    slowest = max((r["seconds"] for r in result["requests"]), default=0)
    print(f"cluster: HAProxy marked the killed node down after {routed_around:.2f} s, the cut-off one after "
          f"{cut_down:.2f} s, and up again {back_up:.2f} s after the cut was lifted; slowest request {slowest:.2f} s")
    if game_back:
        print(f"cluster: the game's socket on {victim} was open again through HAProxy on a live node "
              f"{game_back[0] - killed_at:.2f} s after the kill")
    print(f"cluster: acknowledged writes lost: {len(lost)}")
    faults = []
    if lost:
        faults.append(f"acknowledged writes lost for {lost[:5]}")
    if hung_all:
        faults.append(f"{len(hung_all)} requests took more than 5 s")
    if len(set(json.dumps(v) for v in ranks.values())) != 1 or len(set(json.dumps(v) for v in own.values())) != 1:
        faults.append(f"the surviving nodes disagree on ranks: {ranks}")
    if not game_back:
        faults.append("the game's socket did not reconnect after its node was killed")
    if result["writes_acked"] == 0:
        faults.append("no write was acknowledged")
    if faults:
        sys.exit("cluster: FAILED: " + "; ".join(faults))
    print(f"cluster: passed in {time.time() - t0:.1f} s")


try:
    main()
finally:
    cleanup()
