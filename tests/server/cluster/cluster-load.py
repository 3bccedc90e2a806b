#!/usr/bin/env python3
"""The cluster test's players, run in the proxy's namespace against HAProxy: writers posting signed
score writes (each a new best) and readers of the board. Prints "ready" once all are under way,
runs for SECONDS and writes every request's outcome to OUT.

  cluster-load.py BASE_URL SERVER_KEY OUT SECONDS
"""
import base64, http.client, json, os, socket, sys, threading, time, urllib.parse

BASE, KEY, OUT, SECONDS = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
HOST = urllib.parse.urlsplit(BASE)
# A pause after each answer keeps the load to a few thousand requests a second: enough to meet the
# kill and the cut at every moment, and light on a small or shared machine.
WRITERS, READERS, TIMEOUT, PAUSE = 6, 2, 5.0, 0.004
lock = threading.Lock()
requests, acked_best = [], {}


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
            time.sleep(PAUSE)
        else:
            time.sleep(0.05)  # the game waits before it tries again


def reader(token, deadline):
    box = [None]
    while time.time() < deadline:
        timed(box, "GET", "/v1/leaderboard/global?limit=20", None, "Bearer " + token)
        time.sleep(PAUSE)


def main():
    players = [sign_in(f"cluster-writer-{i}-{os.getpid()}") for i in range(WRITERS)]
    token, _ = sign_in(f"cluster-reader-{os.getpid()}")
    deadline = time.time() + SECONDS
    threads = [threading.Thread(target=writer, args=(t, o, deadline)) for t, o in players]
    threads += [threading.Thread(target=reader, args=(token, deadline)) for _ in range(READERS)]
    for t in threads:
        t.start()
    print("ready", flush=True)
    for t in threads:
        t.join()
    writes = sum(1 for r in requests if r["path"].startswith("/v1/leaderboard/global") and r["status"] == 200
                 and "limit" not in r["path"])
    json.dump({"requests": requests, "acked_best": acked_best, "writes_acked": writes,
               "token": token}, open(OUT, "w"))


main()
