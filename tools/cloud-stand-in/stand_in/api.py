"""The ten requests of the desktop's cloud link, answered from the store.

Every handler takes (server, installation row or None, body value) and answers
(status, JSON value). Authorization replies use snake_case keys, as the desktop reads them."""

import hashlib
import time

from .store import new_id, new_secret, now_text, sha256_hex


class Reply(Exception):
    """Ends a handler with this status and body (a refusal)."""

    def __init__(self, status, error):
        super().__init__(error)
        self.status = status
        self.body = {"ok": False, "error": error}


def require_object(body):
    if not isinstance(body, dict):
        raise Reply(400, "invalid_request")
    return body


def require_text(body, key):
    value = body.get(key)
    if not isinstance(value, str) or not value.strip():
        raise Reply(400, "invalid_request")
    return value


def installation_json(row, workspace_names):
    default_id = row["default_workspace_id"]
    return {
        "id": row["id"],
        "installation_label": row["installation_label"],
        "platform": row["platform"],
        "default_workspace_id": default_id,
        "default_workspace_name": workspace_names.get(default_id),
        "app_version": row["app_version"],
        "revoked_at": row["revoked_at"],
        "last_seen_at": row["last_seen_at"],
    }


# --- Terminal authorizations ---------------------------------------------------------------

def create_authorization(server, _installation, body):
    body = require_object(body)
    label = require_text(body, "installation_label")
    platform = require_text(body, "platform")
    app_version = body.get("app_version") if isinstance(body.get("app_version"), str) else ""
    request_id = new_id("tar")
    device_code = new_secret()
    server.store.run(lambda db: db.execute(
        "INSERT INTO authorizations (request_id, device_code_sha256, installation_label, "
        "platform, app_version, expires_at, state) VALUES (?, ?, ?, ?, ?, ?, 'pending')",
        (request_id, sha256_hex(device_code), label, platform, app_version,
         time.time() + server.config.authorization_ttl)))
    return 201, {
        "ok": True,
        "request_id": request_id,
        "device_code": device_code,
        "verification_uri_complete": server.public_url + "/approve?request=" + request_id,
        "interval_seconds": server.config.interval_seconds,
    }


def _authorization(db, body):
    """The authorization the body names, checked against its device code; 404 otherwise."""
    body = require_object(body)
    request_id = require_text(body, "request_id")
    device_code = require_text(body, "device_code")
    row = db.execute("SELECT * FROM authorizations WHERE request_id = ?",
                     (request_id,)).fetchone()
    if row is None or row["device_code_sha256"] != sha256_hex(device_code):
        raise Reply(404, "authorization_not_found")
    if row["state"] == "pending" and row["expires_at"] < time.time():
        db.execute("UPDATE authorizations SET state = 'expired' WHERE request_id = ?",
                   (request_id,))
        return dict(row, state="expired")
    return dict(row)


CLOSED = {
    "denied": (403, "authorization_denied"),
    "expired": (410, "authorization_expired"),
    "cancelled": (410, "authorization_cancelled"),
    "consumed": (409, "authorization_already_consumed"),
}


def exchange_authorization(server, _installation, body):
    def work(db):
        row = _authorization(db, body)
        if row["state"] == "pending":
            return 202, {"ok": True, "status": "pending"}
        if row["state"] in CLOSED:
            status, error = CLOSED[row["state"]]
            return status, {"ok": False, "error": error}
        # approved: hand out the token once
        db.execute("UPDATE authorizations SET state = 'consumed' WHERE request_id = ?",
                   (row["request_id"],))
        token, installation = server.store.create_installation(
            db, row["installation_label"], row["platform"], row["app_version"],
            row["workspace_id"])
        return 200, server.token_reply(token, installation)
    return server.store.run(work)


def cancel_authorization(server, _installation, body):
    def work(db):
        row = _authorization(db, body)
        if row["state"] == "pending":
            db.execute("UPDATE authorizations SET state = 'cancelled' WHERE request_id = ?",
                       (row["request_id"],))
            return 200, {"ok": True, "status": "cancelled"}
        if row["state"] in ("cancelled", "expired"):
            return 410, {"ok": False, "error": CLOSED[row["state"]][1]}
        return 409, {"ok": False, "error": "authorization_closed"}
    return server.store.run(work)


def settle_authorization(server, request_id, approve, workspace_id):
    """Approve (with a workspace) or deny a pending request; False when it is not pending."""
    if approve and workspace_id not in server.config.workspace_names():
        workspace_id = server.config.default_workspace_id

    def work(db):
        cursor = db.execute(
            "UPDATE authorizations SET state = ?, workspace_id = ? "
            "WHERE request_id = ? AND state = 'pending' AND expires_at >= ?",
            ("approved" if approve else "denied", workspace_id if approve else None,
             request_id, time.time()))
        return cursor.rowcount == 1
    return server.store.run(work)


# --- Pairing and the installation ----------------------------------------------------------

def complete_installation(server, _installation, body):
    body = require_object(body)
    code = require_text(body, "authorization_code")

    def work(db):
        cursor = db.execute(
            "UPDATE pairing_codes SET used = 1 WHERE code_sha256 = ? AND used = 0",
            (sha256_hex(code),))
        if cursor.rowcount != 1:
            raise Reply(400, "invalid_authorization_code")
        token, installation = server.store.create_installation(
            db, "Paired desktop", "linux", None, server.config.default_workspace_id)
        return 200, server.token_reply(token, installation)
    return server.store.run(work)


def installation_context(server, installation, _body):
    def work(db):
        db.execute("UPDATE installations SET last_seen_at = ? WHERE id = ?",
                   (now_text(), installation["id"]))
        row = db.execute("SELECT * FROM installations WHERE id = ?",
                         (installation["id"],)).fetchone()
        return 200, {"ok": True, "user": server.config.user,
                     "installation": installation_json(row, server.config.workspace_names())}
    return server.store.run(work)


def installation_workspaces(server, installation, _body):
    return 200, {
        "ok": True,
        "default_workspace_id": installation["default_workspace_id"],
        "workspaces": server.config.workspaces,
    }


# --- Work Sessions, events, traces ---------------------------------------------------------

def _work_session_json(row):
    return {"id": row["id"], "desktop_work_session_id": row["desktop_work_session_id"],
            "workspace_id": row["workspace_id"], "title": row["title"], "status": row["status"],
            "summary": row["summary"], "type": row["type"],
            "sync_enabled": bool(row["sync_enabled"]), "updated_at": row["updated_at"]}


def sync_work_session(server, installation, body):
    body = require_object(body)
    local_id = require_text(body, "desktop_work_session_id")
    workspace_id = require_text(body, "workspace_id")
    if workspace_id not in server.config.workspace_names():
        raise Reply(404, "workspace_not_found")
    fields = (body.get("title"), body.get("status"), body.get("summary"), body.get("type"),
              1 if body.get("sync_enabled") else 0, now_text())

    def work(db):
        row = db.execute(
            "SELECT * FROM work_sessions WHERE installation_id = ? AND desktop_work_session_id = ?",
            (installation["id"], local_id)).fetchone()
        idempotent = row is not None
        if idempotent:
            db.execute("UPDATE work_sessions SET title = ?, status = ?, summary = ?, type = ?, "
                       "sync_enabled = ?, updated_at = ?, workspace_id = ? WHERE id = ?",
                       fields + (workspace_id, row["id"]))
            ws_id = row["id"]
        else:
            ws_id = new_id("cws")
            db.execute("INSERT INTO work_sessions (id, installation_id, desktop_work_session_id, "
                       "workspace_id, title, status, summary, type, sync_enabled, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       (ws_id, installation["id"], local_id, workspace_id) + fields)
        row = db.execute("SELECT * FROM work_sessions WHERE id = ?", (ws_id,)).fetchone()
        return (200 if idempotent else 201), {"ok": True, "idempotent": idempotent,
                                              "work_session": _work_session_json(row)}
    return server.store.run(work)


def _owned_work_session(db, installation, ws_id):
    row = db.execute("SELECT * FROM work_sessions WHERE id = ? AND installation_id = ?",
                     (ws_id, installation["id"])).fetchone()
    if row is None:
        raise Reply(404, "work_session_not_found")
    return row


def update_work_session(server, installation, body, ws_id):
    body = require_object(body)

    def work(db):
        row = _owned_work_session(db, installation, ws_id)
        db.execute("UPDATE work_sessions SET title = ?, status = ?, summary = ?, "
                   "sync_enabled = ?, updated_at = ? WHERE id = ?",
                   (body.get("title", row["title"]), body.get("status", row["status"]),
                    body.get("summary", row["summary"]),
                    1 if body.get("sync_enabled", bool(row["sync_enabled"])) else 0,
                    now_text(), ws_id))
        row = db.execute("SELECT * FROM work_sessions WHERE id = ?", (ws_id,)).fetchone()
        return 200, {"ok": True, "work_session": _work_session_json(row)}
    return server.store.run(work)


def append_event(server, installation, body, ws_id, raw_body):
    body = require_object(body)

    def work(db):
        _owned_work_session(db, installation, ws_id)
        event_id = new_id("evt")
        db.execute("INSERT INTO work_session_events (id, work_session_id, event_type, "
                   "payload_json, created_at) VALUES (?, ?, ?, ?, ?)",
                   (event_id, ws_id, body.get("event_type"), raw_body.decode("utf-8"),
                    now_text()))
        return 201, {"ok": True, "event": {"id": event_id, "work_session_id": ws_id}}
    return server.store.run(work)


def publish_trace(server, installation, body, raw_body):
    body = require_object(body)
    ws_id = require_text(body, "work_session_id")
    trace = body.get("trace")
    if not isinstance(trace, dict):
        raise Reply(400, "invalid_request")
    trace_id = trace.get("trace_id") if isinstance(trace.get("trace_id"), str) else new_id("trc")
    digest = hashlib.sha256(raw_body).hexdigest()

    def record(row):
        return {"id": row["id"], "trace_id": row["trace_id"], "sha256": row["sha256"],
                "revision": row["revision"], "work_session_id": row["work_session_id"],
                "created_at": row["created_at"]}

    def work(db):
        _owned_work_session(db, installation, ws_id)
        latest = db.execute("SELECT * FROM operational_traces WHERE trace_id = ? "
                            "ORDER BY revision DESC LIMIT 1", (trace_id,)).fetchone()
        if latest is not None and latest["sha256"] == digest:
            return 200, {"ok": True, "idempotent": True, "operational_trace": record(latest)}
        revision = 1 if latest is None else latest["revision"] + 1
        record_id = new_id("otr")
        db.execute("INSERT INTO operational_traces (id, trace_id, work_session_id, workspace_id, "
                   "sha256, revision, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   (record_id, trace_id, ws_id, body.get("workspace_id"), digest, revision,
                    now_text()))
        row = db.execute("SELECT * FROM operational_traces WHERE id = ?", (record_id,)).fetchone()
        return 201, {"ok": True, "idempotent": False, "operational_trace": record(row)}
    return server.store.run(work)
