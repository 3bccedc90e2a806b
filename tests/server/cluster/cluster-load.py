#!/usr/bin/env python3
"""The cluster test's players, run in the proxy's namespace against HAProxy: writers posting signed
score writes (each a new best), readers of the board, and one realtime socket that reconnects
whenever it drops, as the game does. Prints "ready" once all are under way, runs for SECONDS and
writes every request's outcome to OUT.

  cluster-load.py BASE_URL SERVER_KEY OUT SECONDS
"""
import base64, http.client, json, os, socket, sys, threading, time, urllib.parse

BASE, KEY, OUT, SECONDS = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
HOST = urllib.parse.urlsplit(BASE)
WRITERS, READERS, TIMEOUT = 6, 2, 5.0
lock = threading.Lock()
requests, socket_events, acked_best = [], [], {}


def call(conn, method, path, body, auth):
    headers = {"Authorization": auth, "Content-Type": "application/json"}
    conn.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
    r = conn.getresponse()
    return r.status, r.read()


def connect():
    return http.client.HTTPConnection(HOST.hostname, HOST.port, timeout=TIMEOUT)


def sign_in(device):
    basic = "Basic " + base64.b64encode((KEY + ":").encode()).decode()
    for _ in range(50):
        try:
            c = connect()
            status, body = call(c, "POST", "/v1/auth/custom", {"id": device, "create": True}, basic)
            if status == 200:
                token = json.loads(body)["token"]
                status, body = call(c, "GET", "/v1/account", None, "Bearer " + token)
                return token, json.loads(body)["user"]["id"]
        except OSError:
            pass
        time.sleep(0.1)
    sys.exit("cluster-load: cannot sign in through HAProxy")


def timed(conn_box, method, path, body, auth):
    """One request: its outcome is answered (any reply below 500), refused (a 5xx or a closed or
    refused connection, fast) or hung (no reply within TIMEOUT)."""
    start = time.time()
    status, kind, reply = 0, "answered", None
    try:
        if conn_box[0] is None:
            conn_box[0] = connect()
        status, reply = call(conn_box[0], method, path, body, auth)
        if status >= 500:
            kind = "refused"
    except socket.timeout:
        kind = "hung"
        conn_box[0] = None
    except (OSError, http.client.HTTPException):
        kind = "refused"
        conn_box[0] = None
    seconds = time.time() - start
    with lock:
        requests.append({"start": start, "seconds": seconds, "kind": kind, "status": status, "path": path})
    return status, reply


def writer(token, owner, deadline):
    box, score = [None], 0
    while time.time() < deadline:
        score += 1
        status, reply = timed(box, "POST", "/v1/leaderboard/global", {"score": score}, "Bearer " + token)
        if status == 200:
            with lock:
                acked_best[owner] = max(acked_best.get(owner, 0), score)
        else:
            time.sleep(0.05)  # the game waits before it tries again


def reader(token, deadline):
    box = [None]
    while time.time() < deadline:
        timed(box, "GET", "/v1/leaderboard/global?limit=20", None, "Bearer " + token)


def ws_open(token):
    s = socket.create_connection((HOST.hostname, HOST.port), timeout=TIMEOUT)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall((f"GET /v1/ws?token={token} HTTP/1.1\r\nHost: {HOST.hostname}\r\nUpgrade: websocket\r\n"
               f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = s.recv(1024)
        if not chunk:
            raise OSError("closed during the upgrade")
        head += chunk
    if not head.startswith(b"HTTP/1.1 101"):
        raise OSError(head.split(b"\r\n")[0].decode())
    return s


def ws_frames(s):
    """Reads frames, answering pings, until the socket drops."""
    def exact(n):
        data = b""
        while len(data) < n:
            chunk = s.recv(n - len(data))
            if not chunk:
                raise OSError("closed")
            data += chunk
        return data
    while True:
        b0, b1 = exact(2)
        n = b1 & 0x7F
        if n == 126:
            n = int.from_bytes(exact(2), "big")
        elif n == 127:
            n = int.from_bytes(exact(8), "big")
        payload = exact(n)
        opcode = b0 & 0x0F
        if opcode == 8:
            raise OSError("closed by the server")
        if opcode == 9:  # a ping: a masked pong with the same payload
            mask = os.urandom(4)
            s.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask + bytes(c ^ mask[i % 4] for i, c in enumerate(payload)))


def socket_player(token, deadline, ready):
    s = ws_open(token)
    s.settimeout(0.5)
    ready.set()
    while time.time() < deadline:
        try:
            ws_frames(s)
        except socket.timeout:
            continue
        except OSError:
            dropped = time.time()
            reconnected = None
            while time.time() < deadline and reconnected is None:
                try:
                    s = ws_open(token)
                    s.settimeout(0.5)
                    reconnected = time.time()
                except OSError:
                    time.sleep(0.1)
            with lock:
                socket_events.append({"dropped": dropped, "reconnected": reconnected})


def main():
    players = [sign_in(f"cluster-writer-{i}-{os.getpid()}") for i in range(WRITERS)]
    token, _ = sign_in(f"cluster-socket-{os.getpid()}")
    deadline = time.time() + SECONDS
    ready = threading.Event()
    threads = [threading.Thread(target=socket_player, args=(token, deadline, ready))]
    threads += [threading.Thread(target=writer, args=(t, o, deadline)) for t, o in players]
    threads += [threading.Thread(target=reader, args=(token, deadline)) for _ in range(READERS)]
    for t in threads:
        t.start()
    ready.wait(10)
    print("ready", flush=True)
    for t in threads:
        t.join()
    writes = sum(1 for r in requests if r["path"].startswith("/v1/leaderboard/global") and r["status"] == 200
                 and "limit" not in r["path"])
    json.dump({"requests": requests, "socket": socket_events, "acked_best": acked_best, "writes_acked": writes,
               "token": token}, open(OUT, "w"))


main()
