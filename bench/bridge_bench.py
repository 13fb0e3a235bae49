"""Opening a vault through a running tessary-bridge, and the bridge process's peak memory.

Usage (standalone): bridge_bench.py BRIDGE VAULT [--reopen]

One measured opening starts a new bridge process, subscribes to its events, calls
"open_vault", waits for "vault:indexing-complete", calls "complete_vault_indexing" and then
reads the process's peak resident set (VmHWM) from /proc/PID/status before stopping it. A
fresh opening removes the vault's data folder first; a reopening keeps the one an earlier
opening left. Times are wall-clock milliseconds from the moment "open_vault" is sent:

  open_ms        "open_vault" answered
  searchable_ms  the completion event arrived
  ready_ms       "complete_vault_indexing" answered (search service up, graph loaded)

then the first "search_notes" of a word nearly every generated note holds and the fastest of
the three next searches of the same word:

  first_search_ms, next_search_ms

and, after that, the fastest of three answers of each listing the interface asks for after
every change to the vault, from sending the request to the last byte of the answer:

  list_notes_ms, file_tree_ms, graph_data_ms

with the least processor time the bridge spent on one answer of each (all its threads):

  list_notes_cpu_ms, file_tree_cpu_ms, graph_data_cpu_ms

and, before those, the first "list_notes" after the opening, the one a user waits on (no
answer of it has warmed the bridge's buffers or the database's page cache yet):

  list_notes_first_ms, list_notes_first_cpu_ms

Runs with the standard library only.
"""

import http.client
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import threading
import time
import urllib.parse

COMPLETE_EVENT = "vault:indexing-complete"
DATA_FOLDER = ".corvel"
# One of the generator's words, which nearly every note holds: the most matches to rank.
SEARCH_WORD = "graph"


class BridgeError(RuntimeError):
    pass


def _status_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise BridgeError(f"no {field} in /proc/{pid}/status")


class Bridge:
    """One tessary-bridge process on a free loopback port, with its event stream read on a
    background thread into a queue of (arrival time, event name)."""

    def __init__(self, binary, startup_timeout=30.0):
        self.process = subprocess.Popen(
            [binary, "--port", "0"],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        try:
            address = self._first_line(startup_timeout)
            parsed = urllib.parse.urlsplit(address)
            self.host, self.port = parsed.hostname, parsed.port
            self.token = urllib.parse.parse_qs(parsed.query)["token"][0]
            self.events = queue.Queue()
            self._subscribed = threading.Event()
            self._listener = threading.Thread(target=self._listen, daemon=True)
            self._listener.start()
            if not self._subscribed.wait(startup_timeout):
                raise BridgeError("the event stream did not open")
        except BaseException:
            self.stop()
            raise

    def _first_line(self, timeout):
        lines = queue.Queue()
        reader = threading.Thread(
            target=lambda: lines.put(self.process.stdout.readline()), daemon=True
        )
        reader.start()
        try:
            line = lines.get(timeout=timeout).strip()
        except queue.Empty:
            raise BridgeError("the bridge printed no address") from None
        if not line.startswith("http://"):
            raise BridgeError(f"unexpected first line from the bridge: {line!r}")
        return line

    def _headers(self):
        return {"Authorization": "Bearer " + self.token}

    def _listen(self):
        connection = http.client.HTTPConnection(self.host, self.port)
        connection.request("GET", "/events", headers=self._headers())
        response = connection.getresponse()
        if response.status != 200:
            return
        name = None
        for raw in response:
            line = raw.decode("utf-8").rstrip("\r\n")
            if line.startswith(": connected"):
                self._subscribed.set()
            elif line.startswith("event: "):
                name = line[len("event: ") :]
            elif line == "" and name is not None:
                self.events.put((time.monotonic(), name))
                name = None

    def invoke(self, command, args, timeout=600.0):
        body = self.invoke_raw(command, args, timeout)
        return json.loads(body) if body else None

    def invoke_raw(self, command, args, timeout=600.0):
        """The answer's body as it arrived, not parsed."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            connection.request(
                "POST",
                "/invoke/" + command,
                body=json.dumps(args),
                headers={**self._headers(), "Content-Type": "application/json"},
            )
            response = connection.getresponse()
            body = response.read()
        finally:
            connection.close()
        if response.status != 200:
            raise BridgeError(f"{command} failed ({response.status}): {body[:200]!r}")
        return body

    def time_answer(self, command, args, repeats=3):
        """The fastest of `repeats` answers, in ms, up to the last byte read."""
        return self.answer_times(command, args, repeats)[0]

    def answer_times(self, command, args, repeats=3):
        """The fastest of `repeats` answers and the least processor time the bridge process
        spent on one of them (all its threads, user and system), both in ms. On a loaded
        machine the processor time is the steadier of the two."""
        best, least_cpu = None, None
        for _ in range(repeats):
            cpu_before = self.cpu_ms()
            start = time.monotonic()
            self.invoke_raw(command, args)
            elapsed = (time.monotonic() - start) * 1e3
            cpu = self.cpu_ms() - cpu_before
            best = elapsed if best is None else min(best, elapsed)
            least_cpu = cpu if least_cpu is None else min(least_cpu, cpu)
        return best, least_cpu

    def cpu_ms(self):
        with open(f"/proc/{self.process.pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        # utime and stime, the 14th and 15th fields of the line, in clock ticks.
        return (int(fields[11]) + int(fields[12])) * 1e3 / os.sysconf("SC_CLK_TCK")

    def wait_for(self, event, timeout):
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise BridgeError(f"no {event} event within {timeout:.0f} s")
            try:
                arrived, name = self.events.get(timeout=remaining)
            except queue.Empty:
                continue
            if name == event:
                return arrived

    def peak_kib(self):
        return _status_kib(self.process.pid, "VmHWM")

    def resident_kib(self):
        return _status_kib(self.process.pid, "VmRSS")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdout:
            self.process.stdout.close()


def measure_opening(binary, vault, fresh, timeout=600.0):
    """One opening of `vault` in a new bridge process; a dict of the figures above plus
    peak_mib and resident_mib (after "complete_vault_indexing")."""
    vault = os.path.abspath(vault)
    if fresh:
        shutil.rmtree(os.path.join(vault, DATA_FOLDER), ignore_errors=True)
    elif not os.path.isdir(os.path.join(vault, DATA_FOLDER)):
        raise BridgeError(f"{vault} has no data folder to reopen")
    bridge = Bridge(binary)
    try:
        start = time.monotonic()
        info = bridge.invoke("open_vault", {"path": vault}, timeout)
        opened = time.monotonic()
        searchable = bridge.wait_for(COMPLETE_EVENT, timeout)
        bridge.invoke("complete_vault_indexing", {}, timeout)
        ready = time.monotonic()
        searches = {
            "first_search_ms": bridge.time_answer("search_notes", {"query": SEARCH_WORD}, 1),
            "next_search_ms": bridge.time_answer("search_notes", {"query": SEARCH_WORD}),
        }
        listings = {}
        listings["list_notes_first_ms"], listings["list_notes_first_cpu_ms"] = (
            bridge.answer_times("list_notes", {}, 1))
        for command, key in (("list_notes", "list_notes"), ("get_file_tree", "file_tree"),
                             ("get_graph_data", "graph_data")):
            listings[key + "_ms"], listings[key + "_cpu_ms"] = bridge.answer_times(command, {})
        return {
            **searches,
            **listings,
            "notes": info.get("noteCount") if isinstance(info, dict) else None,
            "open_ms": (opened - start) * 1e3,
            "searchable_ms": (searchable - start) * 1e3,
            "ready_ms": (ready - start) * 1e3,
            "peak_mib": bridge.peak_kib() / 1024.0,
            "resident_mib": bridge.resident_kib() / 1024.0,
        }
    finally:
        bridge.stop()


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    binary, vault = argv[1], argv[2]
    result = measure_opening(binary, vault, fresh="--reopen" not in argv[3:])
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
