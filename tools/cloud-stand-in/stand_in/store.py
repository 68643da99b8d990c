"""The stand-in's state in one SQLite file (or in memory): terminal authorizations, pairing
codes, installations with their tokens, Work Sessions, their events and published traces.

Tokens and device codes are kept only as SHA-256 digests, so the file never holds a usable
secret. One connection serves every thread, behind one lock."""

import hashlib
import secrets
import sqlite3
import threading
import time

SCHEMA = """
CREATE TABLE IF NOT EXISTS authorizations (
  request_id TEXT PRIMARY KEY,
  device_code_sha256 TEXT NOT NULL,
  installation_label TEXT NOT NULL,
  platform TEXT NOT NULL,
  app_version TEXT NOT NULL,
  expires_at REAL NOT NULL,
  state TEXT NOT NULL,            -- pending, approved, denied, cancelled, consumed
  workspace_id TEXT
);
CREATE TABLE IF NOT EXISTS page_tokens (
  token TEXT PRIMARY KEY,
  request_id TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS pairing_codes (
  code_sha256 TEXT PRIMARY KEY,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS installations (
  id TEXT PRIMARY KEY,
  token_sha256 TEXT NOT NULL UNIQUE,
  installation_label TEXT NOT NULL,
  platform TEXT NOT NULL,
  app_version TEXT,
  default_workspace_id TEXT,
  revoked_at TEXT,
  last_seen_at TEXT
);
CREATE TABLE IF NOT EXISTS work_sessions (
  id TEXT PRIMARY KEY,
  installation_id TEXT NOT NULL,
  desktop_work_session_id TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  title TEXT, status TEXT, summary TEXT, type TEXT, sync_enabled INTEGER,
  updated_at TEXT NOT NULL,
  UNIQUE (installation_id, desktop_work_session_id)
);
CREATE TABLE IF NOT EXISTS work_session_events (
  id TEXT PRIMARY KEY,
  work_session_id TEXT NOT NULL,
  event_type TEXT,
  payload_json TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS operational_traces (
  id TEXT PRIMARY KEY,
  trace_id TEXT NOT NULL,
  work_session_id TEXT NOT NULL,
  workspace_id TEXT,
  sha256 TEXT NOT NULL,
  revision INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
"""


def sha256_hex(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def new_id(prefix):
    return prefix + "_" + secrets.token_hex(8)


def new_secret():
    """256 random bits, URL-safe text."""
    return secrets.token_urlsafe(32)


def now_text():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


class Store:
    def __init__(self, path):
        self._lock = threading.Lock()
        self._db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self._db.row_factory = sqlite3.Row
        self._db.execute("PRAGMA busy_timeout = 5000")
        self._db.executescript(SCHEMA)

    def run(self, work):
        """Runs work(connection) in one transaction under the lock and returns its result."""
        with self._lock:
            self._db.execute("BEGIN IMMEDIATE")
            try:
                result = work(self._db)
            except BaseException:
                self._db.execute("ROLLBACK")
                raise
            self._db.execute("COMMIT")
            return result

    # --- Pairing codes and tokens -------------------------------------------------------------

    def issue_pairing_code(self):
        code = new_secret()
        self.run(lambda db: db.execute(
            "INSERT INTO pairing_codes (code_sha256) VALUES (?)", (sha256_hex(code),)))
        return code

    def revoke(self, token=None, installation_id=None):
        """Revokes an installation by its token or its id; answers how many were revoked."""
        def work(db):
            if token is not None:
                cursor = db.execute(
                    "UPDATE installations SET revoked_at = ? WHERE token_sha256 = ? "
                    "AND revoked_at IS NULL", (now_text(), sha256_hex(token)))
            else:
                cursor = db.execute(
                    "UPDATE installations SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL",
                    (now_text(), installation_id))
            return cursor.rowcount
        return self.run(work)

    def installation_for_token(self, db, token):
        row = db.execute("SELECT * FROM installations WHERE token_sha256 = ?",
                         (sha256_hex(token),)).fetchone()
        if row is None or row["revoked_at"] is not None:
            return None
        return row

    def create_installation(self, db, label, platform, app_version, workspace_id):
        token = new_secret()
        installation_id = new_id("inst")
        db.execute(
            "INSERT INTO installations (id, token_sha256, installation_label, platform, "
            "app_version, default_workspace_id, last_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            (installation_id, sha256_hex(token), label, platform, app_version, workspace_id,
             now_text()))
        row = db.execute("SELECT * FROM installations WHERE id = ?", (installation_id,)).fetchone()
        return token, row
