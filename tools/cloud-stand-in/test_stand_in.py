"""The stand-in's own roads that the desktop's tests do not drive: the approval page by hand
(its per-page token), revoking, and the state it keeps for Work Sessions and traces."""

import http.client
import json
import os
import re
import sys
import threading
import unittest
from urllib.parse import urlencode

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from stand_in.server import make_server  # noqa: E402


class StandInTest(unittest.TestCase):
    def setUp(self):
        self.server = make_server("127.0.0.1", 0, ":memory:", {}, False)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.port = self.server.server_address[1]

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()

    def call(self, method, path, body=None, token=None, form=False):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {}
        if token is not None:
            headers["Authorization"] = "Bearer " + token
        if form:
            data = urlencode(body).encode()
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        else:
            data = None if body is None else json.dumps(body).encode()
        connection.request(method, path, data, headers)
        reply = connection.getresponse()
        text = reply.read().decode()
        connection.close()
        if reply.getheader("Content-Type", "").startswith("application/json"):
            return reply.status, json.loads(text)
        return reply.status, text

    def start(self, label="Lab <desk>"):
        status, created = self.call("POST", "/api/v1/terminal-authorizations",
                                    {"app_version": "0.1.10", "installation_label": label,
                                     "platform": "linux"})
        self.assertEqual(status, 201)
        return created

    def exchange(self, created, path="exchange"):
        return self.call("POST", "/api/v1/terminal-authorizations/" + path,
                         {"device_code": created["device_code"],
                          "request_id": created["request_id"]})

    def page_token(self, created):
        status, page = self.call("GET", "/approve?request=" + created["request_id"])
        self.assertEqual(status, 200)
        self.assertIn("Lab &lt;desk&gt;", page)
        self.assertNotIn("<desk>", page)
        return re.search(r'name="page_token" value="([^"]+)"', page).group(1)

    def submit(self, created, token, decision="approve"):
        return self.call("POST", "/approve", {"request": created["request_id"],
                                              "page_token": token, "workspace": "ws-default",
                                              "decision": decision}, form=True)[0]

    def test_approval_page_settles_once_and_the_token_is_handed_out_once(self):
        created = self.start()
        self.assertEqual(self.exchange(created), (202, {"ok": True, "status": "pending"}))
        token = self.page_token(created)
        self.assertEqual(self.submit(created, "forged"), 403)
        self.assertEqual(self.exchange(created)[0], 202)
        self.assertEqual(self.submit(created, token), 200)
        self.assertEqual(self.submit(created, token), 403)  # the page's token is used up
        status, approved = self.exchange(created)
        self.assertEqual(status, 200)
        self.assertEqual(approved["installation"]["installation_label"], "Lab <desk>")
        self.assertEqual(approved["installation"]["default_workspace_id"], "ws-default")
        self.assertEqual(self.exchange(created),
                         (409, {"ok": False, "error": "authorization_already_consumed"}))
        self.assertEqual(self.exchange(created, "cancel")[0], 409)
        bearer = approved["access_token"]
        self.assertEqual(len(bearer), 43)  # 256 bits, URL-safe Base64
        self.assertEqual(self.call("GET", "/api/v1/installation/context", token=bearer)[0], 200)
        self.server.store.revoke(token=bearer)
        self.assertEqual(self.call("GET", "/api/v1/installation/context", token=bearer),
                         (401, {"ok": False, "error": "unauthorized"}))

    def test_denied_cancelled_and_wrong_device_code(self):
        denied = self.start()
        self.assertEqual(self.submit(denied, self.page_token(denied), "deny"), 200)
        self.assertEqual(self.exchange(denied),
                         (403, {"ok": False, "error": "authorization_denied"}))
        cancelled = self.start()
        self.assertEqual(self.exchange(cancelled, "cancel")[0], 200)
        self.assertEqual(self.exchange(cancelled, "cancel")[0], 410)
        self.assertEqual(self.exchange(cancelled),
                         (410, {"ok": False, "error": "authorization_cancelled"}))
        forged = dict(self.start(), device_code="guess")
        self.assertEqual(self.exchange(forged)[0], 404)

    def test_work_sessions_once_per_local_id_and_trace_revisions(self):
        code = self.server.store.issue_pairing_code()
        status, paired = self.call("POST", "/api/v1/installations/complete",
                                   {"authorization_code": code})
        self.assertEqual(status, 200)
        self.assertEqual(self.call("POST", "/api/v1/installations/complete",
                                   {"authorization_code": code})[0], 400)
        bearer = paired["access_token"]
        body = {"desktop_work_session_id": "ws-1", "status": "active", "summary": None,
                "sync_enabled": True, "title": "T", "type": "Troubleshooting",
                "workspace_id": "ws-default"}
        first = self.call("POST", "/api/v1/work-sessions", body, token=bearer)
        again = self.call("POST", "/api/v1/work-sessions", body, token=bearer)
        self.assertEqual((first[0], first[1]["idempotent"]), (201, False))
        self.assertEqual((again[0], again[1]["idempotent"]), (200, True))
        ws_id = first[1]["work_session"]["id"]
        self.assertEqual(again[1]["work_session"]["id"], ws_id)
        self.assertEqual(self.call("POST", "/api/v1/work-sessions",
                                   dict(body, workspace_id="nope"), token=bearer)[0], 404)
        trace = {"trace": {"trace_id": "t-1", "n": 1}, "work_session_id": ws_id,
                 "workspace_id": "ws-default"}
        revisions = [self.call("POST", "/api/v1/operational-traces", t, token=bearer)[1]
                     for t in (trace, trace, dict(trace, trace={"trace_id": "t-1", "n": 2}))]
        self.assertEqual([(r["idempotent"], r["operational_trace"]["revision"])
                          for r in revisions], [(False, 1), (True, 1), (False, 2)])
        self.assertEqual(self.call("PATCH", "/api/v1/work-sessions/" + ws_id,
                                   {"status": "completed"}, token=bearer)[0], 200)
        self.assertEqual(self.call("POST", "/api/v1/work-sessions/" + ws_id + "/events",
                                   {"event_type": "note", "payload": {}}, token=bearer)[0], 201)
        self.assertEqual(self.call("PATCH", "/api/v1/work-sessions/other", {},
                                   token=bearer)[0], 404)


if __name__ == "__main__":
    unittest.main()
