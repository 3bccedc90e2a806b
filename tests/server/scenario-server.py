#!/usr/bin/env python3
"""A live lexorra-server for a harness scenario.

  scenario-server.py start SERVER_BIN WORK [down] [NAME:STARS[:AVATAR] ...]
      starts the server on a free loopback port with its data in WORK/server, seeds the named
      players, and points the game's data folder (WORK/data/config.json) at it. With "down" no
      server runs and the game is pointed at a port where nothing listens.
  scenario-server.py stop WORK
      stops it (SIGTERM) and waits.
"""
import base64, json, os, signal, socket, subprocess, sys, time, urllib.request

KEY = "scenariokey1"


def call(port, method, path, body, auth):
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method,
                                 data=json.dumps(body).encode(), headers={"Authorization": auth,
                                                                          "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=5) as r:
        return json.loads(r.read())


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def point_game(work, port, socket_port):
    os.makedirs(f"{work}/data", exist_ok=True)
    with open(f"{work}/data/config.json", "w") as f:
        json.dump({"backend": {"scheme": "http", "host": "127.0.0.1", "port": port, "socketPort": socket_port,
                               "serverKey": KEY}}, f)


def start(binary, work, specs):
    if specs[:1] == ["down"]:
        point_game(work, free_port(), free_port())
        return
    sdir = f"{work}/server"
    os.makedirs(sdir, exist_ok=True)
    port_file = f"{sdir}/port"
    if os.path.exists(port_file):
        os.remove(port_file)
    log = open(f"{sdir}/log", "w")
    proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--data-dir", sdir, "--port-file", port_file,
                             "--ws-port-file", port_file + "-ws", "--server-key", KEY, "--auth-rate-limit", "0"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                            start_new_session=True)
    with open(f"{sdir}/pid", "w") as f:
        f.write(str(proc.pid))
    for _ in range(500):
        if os.path.exists(port_file):
            break
        if proc.poll() is not None:
            sys.exit("lexorra-server exited: see " + f"{sdir}/log")
        time.sleep(0.01)
    port = int(open(port_file).read())
    socket_port = int(open(port_file + "-ws").read())  # written before the HTTP port
    basic = "Basic " + base64.b64encode((KEY + ":").encode()).decode()
    for spec in specs:
        name, stars, *avatar = spec.split(":")
        token = call(port, "POST", "/v1/auth/custom", {"id": "seed-" + name, "create": True, "username": name}, basic)["token"]
        bearer = "Bearer " + token
        call(port, "PUT", "/v1/account", {"avatar_url": avatar[0] if avatar else "avatar_1"}, bearer)
        call(port, "POST", "/v1/leaderboard/global", {"score": int(stars)}, bearer)
    point_game(work, port, socket_port)


def stop(work):
    pid_file = f"{work}/server/pid"
    if not os.path.exists(pid_file):
        return
    pid = int(open(pid_file).read())
    os.remove(pid_file)
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(300):
            os.kill(pid, 0)
            with open(f"/proc/{pid}/stat") as f:
                if f.read().split(")")[-1].split()[0] == "Z":
                    break  # exited; nobody has reaped it yet
            time.sleep(0.01)
    except (ProcessLookupError, FileNotFoundError):
        pass


if __name__ == "__main__":
    if sys.argv[1] == "start":
        start(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        stop(sys.argv[2])
