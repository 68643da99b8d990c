"""The approval page a Terminal CLI authorization points the browser to. Approve (with a
workspace) or Deny settles the request; the form carries a token made for this one page, so
that nothing but a submitted page changes state. Every text from a request is escaped."""

import html
import secrets
import time
from urllib.parse import parse_qs

from . import api

PAGE_HEADERS = [
    ("Content-Type", "text/html; charset=utf-8"),
    ("Content-Security-Policy", "default-src 'none'; form-action 'self'"),
    ("X-Frame-Options", "DENY"),
    ("Cache-Control", "no-store"),
]


def _page(title, inner):
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + html.escape(title) +
            "</title></head><body><h1>" + html.escape(title) + "</h1>" + inner +
            "</body></html>").encode("utf-8")


def _request_row(server, request_id):
    return server.store.run(lambda db: db.execute(
        "SELECT * FROM authorizations WHERE request_id = ?", (request_id,)).fetchone())


def show(server, query):
    request_id = (parse_qs(query).get("request") or [""])[0]
    row = _request_row(server, request_id)
    if row is None:
        return 404, _page("Unknown authorization request", "")
    state = row["state"]
    if state == "pending" and row["expires_at"] < time.time():
        state = "expired"
    facts = ("<p>Installation: " + html.escape(row["installation_label"]) + "</p>"
             "<p>Platform: " + html.escape(row["platform"]) + "</p>")
    if state != "pending":
        return 200, _page("Terminal CLI authorization", facts +
                          "<p>This request is " + html.escape(state) + ".</p>")
    token = secrets.token_urlsafe(24)
    server.store.run(lambda db: db.execute(
        "INSERT INTO page_tokens (token, request_id) VALUES (?, ?)", (token, request_id)))
    options = "".join(
        "<option value=\"" + html.escape(ws["id"]) + "\">" + html.escape(ws["name"]) + "</option>"
        for ws in server.config.workspaces)
    form = ("<form method=\"post\" action=\"/approve\">"
            "<input type=\"hidden\" name=\"request\" value=\"" + html.escape(request_id) + "\">"
            "<input type=\"hidden\" name=\"page_token\" value=\"" + token + "\">"
            "<label>Workspace <select name=\"workspace\">" + options + "</select></label> "
            "<button name=\"decision\" value=\"approve\">Approve</button> "
            "<button name=\"decision\" value=\"deny\">Deny</button></form>")
    return 200, _page("Terminal CLI authorization", facts + form)


def submit(server, raw_body):
    fields = parse_qs(raw_body.decode("utf-8", "replace"))

    def field(name):
        return (fields.get(name) or [""])[0]

    request_id, token = field("request"), field("page_token")
    used = server.store.run(lambda db: db.execute(
        "DELETE FROM page_tokens WHERE token = ? AND request_id = ?",
        (token, request_id)).rowcount)
    if used != 1:
        return 403, _page("This page has expired", "<p>Open the link from the desktop again.</p>")
    approve = field("decision") == "approve"
    if not api.settle_authorization(server, request_id, approve, field("workspace")):
        return 409, _page("This request is no longer pending", "")
    return 200, _page("Approved" if approve else "Denied",
                      "<p>You can return to the desktop.</p>")
