"""The HTTP server: routing, bearer-token checks, the scripted replies of the test switch."""

import base64
import json
import re
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

from . import api, approval
from .scripting import TestControl
from .store import Store

WORK_SESSION_PATH = re.compile(r"^/api/v1/work-sessions/([^/]+)$")
EVENTS_PATH = re.compile(r"^/api/v1/work-sessions/([^/]+)/events$")
CONTROL_PREFIX = "/_stand-in/"
MAX_BODY = 64 * 1024 * 1024

DEFAULT_CONFIG = {
    "user": {"id": "user-1", "email": "engineer@example.net", "display_name": "Test Engineer"},
    "workspaces": [{"id": "ws-default", "name": "Default Workspace", "type": "team",
                    "access_role": "owner"}],
    "default_workspace_id": "ws-default",
    "interval_seconds": 5,
    "authorization_ttl_seconds": 600,
}


class Config:
    def __init__(self, values):
        merged = dict(DEFAULT_CONFIG)
        merged.update(values)
        self.user = merged["user"]
        self.workspaces = merged["workspaces"]
        self.default_workspace_id = merged.get("default_workspace_id") or (
            self.workspaces[0]["id"] if self.workspaces else None)
        self.interval_seconds = int(merged["interval_seconds"])
        self.authorization_ttl = float(merged["authorization_ttl_seconds"])

    def workspace_names(self):
        return {ws["id"]: ws["name"] for ws in self.workspaces}


class StandInServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, store, config, control, scheme):
        super().__init__(address, Handler)
        self.store = store
        self.config = config
        self.control = control  # None unless --test-control
        host, port = self.server_address[:2]
        shown = "[" + host + "]" if ":" in host else host
        self.public_url = scheme + "://" + shown + ":" + str(port)

    def token_reply(self, token, installation):
        return {"ok": True, "access_token": token, "user": self.config.user,
                "installation": api.installation_json(installation,
                                                      self.config.workspace_names())}


def _json_bytes(value):
    return json.dumps(value, separators=(",", ":"), sort_keys=True).encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HalvionCloudStandIn"
    sys_version = ""

    def version_string(self):
        return self.server_version

    def log_message(self, fmt, *args):  # quiet: the request log is the test switch's job
        pass

    def do_GET(self):
        self._serve("GET")

    def do_POST(self):
        self._serve("POST")

    def do_PATCH(self):
        self._serve("PATCH")

    def do_DELETE(self):
        self._serve("DELETE")

    def do_PUT(self):
        self._serve("PUT")

    # --- Plumbing ---------------------------------------------------------------------------

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            raise api.Reply(413, "request_too_large")
        return self.rfile.read(length) if length else b""

    def _send(self, status, body, headers=(("Content-Type", "application/json"),)):
        self.send_response(status)
        names = set()
        for name, value in headers:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def _send_scripted(self, reply):
        if reply.stall_seconds and not reply.stall_after_headers:
            time.sleep(reply.stall_seconds)
        self.send_response(reply.status)
        names = set()
        for name, value in reply.headers:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(reply.body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        if reply.stall_seconds and reply.stall_after_headers:
            time.sleep(reply.stall_seconds)
        if reply.trickle_seconds:
            for index in range(len(reply.body)):
                time.sleep(reply.trickle_seconds)
                self.wfile.write(reply.body[index:index + 1])
                self.wfile.flush()
        else:
            self.wfile.write(reply.body)
        self.close_connection = True

    def _serve(self, method):
        parts = urlsplit(self.path)
        path = parts.path
        try:
            raw = self._read_body()
            if path.startswith(CONTROL_PREFIX):
                if self.server.control is None:
                    raise api.Reply(404, "not_found")
                return self._control(method, path[len(CONTROL_PREFIX):], raw)
            control = self.server.control
            if control is not None:
                control.record(method, self.path, self.headers.items(), raw)
                scripted = control.take_script(method, path)
                if scripted is not None:
                    return self._send_scripted(scripted)
            if path == "/approve":
                if method == "GET":
                    status, page = approval.show(self.server, parts.query)
                elif method == "POST":
                    status, page = approval.submit(self.server, raw)
                else:
                    raise api.Reply(405, "method_not_allowed")
                return self._send(status, page, approval.PAGE_HEADERS)
            status, value = self._route(method, path, raw)
            self._send(status, _json_bytes(value))
        except api.Reply as refusal:
            self._send(refusal.status, _json_bytes(refusal.body))
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        except Exception as failure:  # a fault of the stand-in itself: say so, keep serving
            print("stand-in error: %r" % (failure,), file=sys.stderr, flush=True)
            self._send(500, _json_bytes({"ok": False, "error": "stand_in_failure"}))

    def _body_value(self, raw):
        if not raw:
            return None
        try:
            return json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            raise api.Reply(400, "invalid_json")

    def _installation(self):
        header = self.headers.get("Authorization") or ""
        if not header.startswith("Bearer "):
            raise api.Reply(401, "unauthorized")
        token = header[len("Bearer "):]
        row = self.server.store.run(lambda db: self.server.store.installation_for_token(db, token))
        if row is None:
            raise api.Reply(401, "unauthorized")
        return row

    def _route(self, method, path, raw):
        untokened = {
            ("POST", "/api/v1/terminal-authorizations"): api.create_authorization,
            ("POST", "/api/v1/terminal-authorizations/exchange"): api.exchange_authorization,
            ("POST", "/api/v1/terminal-authorizations/cancel"): api.cancel_authorization,
            ("POST", "/api/v1/installations/complete"): api.complete_installation,
        }
        if (method, path) in untokened:
            return untokened[(method, path)](self.server, None, self._body_value(raw))
        tokened = {
            ("GET", "/api/v1/installation/context"): api.installation_context,
            ("GET", "/api/v1/installation/workspaces"): api.installation_workspaces,
            ("POST", "/api/v1/work-sessions"): api.sync_work_session,
        }
        if (method, path) in tokened:
            installation = self._installation()
            return tokened[(method, path)](self.server, installation, self._body_value(raw))
        if method == "POST" and path == "/api/v1/operational-traces":
            installation = self._installation()
            return api.publish_trace(self.server, installation, self._body_value(raw), raw)
        match = EVENTS_PATH.match(path)
        if match and method == "POST":
            installation = self._installation()
            return api.append_event(self.server, installation, self._body_value(raw),
                                    _unquote(match.group(1)), raw)
        match = WORK_SESSION_PATH.match(path)
        if match and method == "PATCH":
            installation = self._installation()
            return api.update_work_session(self.server, installation, self._body_value(raw),
                                           _unquote(match.group(1)))
        raise api.Reply(404, "not_found")

    # --- The test switch --------------------------------------------------------------------

    def _control(self, method, name, raw):
        control = self.server.control
        body = self._body_value(raw) or {}
        if method == "POST" and name == "script":
            for script in body if isinstance(body, list) else [body]:
                control.add_script(script)
            value = {"ok": True}
        elif method == "GET" and name == "requests":
            value = control.requests()
        elif method == "POST" and name == "reset":
            control.reset()
            value = {"ok": True}
        elif method == "POST" and name == "pairing-codes":
            value = {"ok": True, "code": self.server.store.issue_pairing_code()}
        elif method == "POST" and name == "revoke":
            value = {"ok": True, "revoked": self.server.store.revoke(
                token=body.get("token"), installation_id=body.get("installation_id"))}
        elif method == "POST" and name == "settle":
            value = {"ok": api.settle_authorization(
                self.server, body.get("request_id"), body.get("decision") == "approve",
                body.get("workspace_id"))}
        elif method == "POST" and name == "expire":
            self.server.store.run(lambda db: db.execute(
                "UPDATE authorizations SET expires_at = 0 WHERE request_id = ?",
                (body.get("request_id"),)))
            value = {"ok": True}
        else:
            raise api.Reply(404, "not_found")
        self._send(200, _json_bytes(value))


def _unquote(segment):
    from urllib.parse import unquote
    return unquote(segment)


def make_server(host, port, db_path, config_values, test_control, tls=None):
    store = Store(db_path)
    server = StandInServer((host, port), store, Config(config_values),
                           TestControl() if test_control else None,
                           "https" if tls else "http")
    if tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    return server
