"""The test-only switch: replies scripted for the next matching requests, and the log of
every request the stand-in received. Both exist only when the server runs with
--test-control; the desktop never sees these paths otherwise."""

import base64
import threading


class ScriptedReply:
    def __init__(self, script):
        self.method = script.get("method")          # None: any method
        self.path = script["path"]                  # exact path, query excluded
        self.status = int(script.get("status", 200))
        self.headers = [tuple(pair) for pair in script.get("headers", [])]
        if "body_base64" in script:
            self.body = base64.b64decode(script["body_base64"])
        else:
            self.body = script.get("body", "").encode("utf-8")
        self.times = int(script.get("times", 1))
        # Seconds to wait before anything is sent, or after the status line and headers.
        self.stall_seconds = float(script.get("stall_seconds", 0))
        self.stall_after_headers = bool(script.get("stall_after_headers", False))
        # Seconds to wait before each byte of the body: a back end that trickles its reply.
        self.trickle_seconds = float(script.get("trickle_seconds", 0))

    def matches(self, method, path):
        return (self.method is None or self.method == method) and self.path == path


class TestControl:
    def __init__(self):
        self._lock = threading.Lock()
        self._scripts = []
        self._log = []

    def add_script(self, script):
        reply = ScriptedReply(script)
        with self._lock:
            self._scripts.append(reply)

    def take_script(self, method, path):
        """The first scripted reply for this request, counted down; None when there is none."""
        with self._lock:
            for reply in self._scripts:
                if reply.matches(method, path):
                    reply.times -= 1
                    if reply.times <= 0:
                        self._scripts.remove(reply)
                    return reply
        return None

    def record(self, method, path, headers, body):
        entry = {
            "method": method,
            "path": path,
            "headers": [[name, value] for name, value in headers],
            "body_base64": base64.b64encode(body).decode("ascii"),
        }
        try:
            entry["body"] = body.decode("utf-8")
        except UnicodeDecodeError:
            entry["body"] = None
        with self._lock:
            self._log.append(entry)

    def requests(self):
        with self._lock:
            return list(self._log)

    def reset(self):
        with self._lock:
            self._scripts.clear()
            self._log.clear()
