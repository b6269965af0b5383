#!/usr/bin/python3
"""Reads a console's base folder the way an outside program would and says what is in it.

The tables are read with python3-dbfread (device.dbf: MAC_ADR, GROUP, NAME, TEXT in
code page 866; other.dbf), the tree from struct (TAB-indented lines, code page 1251,
CR LF) and image ("kind ; UNO ;text" lines). Nothing here uses the console's own code,
so a fault of the console's reader cannot hide a fault of its writer.

As a program: check_archive.py BASE [--expect MAC_FILE] [--json]
prints what it found and exits 1 when an expected computer is missing, has more than
one generation of rows or sits in the tree other than once under a computer node, when
a table holds rows past its header's record count, or when temporaries are left.
The crash campaign (campaign.py) imports it and compares states between runs.
"""

import collections
import json
import os
import re
import struct as binary
import sys

try:
    import dbfread
except ImportError:  # the caller reports it: a check that cannot run is a failure
    dbfread = None

JOURNAL_GROUP = "_Config_log_"
KIND_COMPUTER = 3
KIND_MAC = 4
TEMPORARY = re.compile(r"(\.tmp|\.xxx|\.ba_)$", re.IGNORECASE)
LOCK_FILE = re.compile(r"\.(lock|lck)$", re.IGNORECASE)


class CheckError(Exception):
    """The state could not be read at all."""


def dbf_header(path):
    """Record count, header length and record length as the header states them."""
    with open(path, "rb") as f:
        head = f.read(32)
    if len(head) < 32:
        raise CheckError("%s: header shorter than 32 bytes" % path)
    count, header_length, record_length = binary.unpack("<IHH", head[4:12])
    return count, header_length, record_length


def read_table(path, key_field):
    """Rows of one table by its key, read with dbfread to the end of the file, and the
    difference between what a reader sees and what the header promises."""
    if dbfread is None:
        raise CheckError("python3-dbfread is not installed")
    if not os.path.exists(path):
        raise CheckError("%s is missing" % path)
    count, header_length, record_length = dbf_header(path)
    size = os.path.getsize(path)
    table = dbfread.DBF(path, encoding="cp866", load=False, char_decode_errors="strict",
                        ignore_missing_memofile=True)
    rows = collections.defaultdict(list)
    live = 0
    try:
        for record in table:
            live += 1
            key = (record.get(key_field) or "").strip()
            rows[key].append(tuple((record.get(name) or "").rstrip() for name in ("GROUP", "NAME", "TEXT")))
        deleted = sum(1 for _ in table.deleted)
    except Exception as error:  # a torn record that dbfread cannot even decode
        raise CheckError("%s: dbfread failed: %s" % (path, error))
    data = size - header_length - count * record_length
    # Past the last counted record only the end-of-file mark (0x1A) may follow.
    end_mark_ok = data in (0, 1)
    if data == 1:
        with open(path, "rb") as f:
            f.seek(size - 1)
            end_mark_ok = f.read(1) == b"\x1a"
    tail_rows = max(0, live + deleted - count)
    if not end_mark_ok and tail_rows == 0:
        tail_rows = max(1, data // max(1, record_length)) if data > 0 else 0
    return {
        "rows": rows,
        "header_count": count,
        "read_live": live,
        "read_deleted": deleted,
        "tail_rows": tail_rows,
        "bytes_past_count": data,
        "end_mark_ok": end_mark_ok,
    }


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    problems = []
    if lines and lines[-1] == b"":
        lines.pop()
    elif data:
        problems.append("%s does not end with CR LF" % os.path.basename(path))
    if any(b"\n" in line or b"\r" in line for line in lines):
        problems.append("%s has a line not ended by CR LF" % os.path.basename(path))
    return [line.decode("cp1251", errors="replace") for line in lines if line != b"\x1a"], problems


def read_tree(base, struct_name="struct", image_name="image"):
    """The tree as the pair of files holds it: one node per line in pre-order, with
    depth (from struct), kind and UNO (from image). Raises CheckError when the pair is
    missing or does not describe one tree."""
    struct_path = os.path.join(base, struct_name)
    image_path = os.path.join(base, image_name)
    for path in (struct_path, image_path):
        if not os.path.exists(path):
            raise CheckError("%s is missing" % os.path.basename(path))
    struct_lines, problems = read_lines(struct_path)
    image_lines, image_problems = read_lines(image_path)
    problems += image_problems
    image_lines = [line for line in image_lines if not line.startswith(";")]
    if len(struct_lines) != len(image_lines):
        raise CheckError("struct has %d nodes, image %d" % (len(struct_lines), len(image_lines)))
    nodes = []
    previous_depth = -1
    for number, (s_line, i_line) in enumerate(zip(struct_lines, image_lines)):
        depth = len(s_line) - len(s_line.lstrip("\t "))
        text = s_line[depth:]
        if depth > previous_depth + 1:
            raise CheckError("struct line %d jumps from level %d to %d" % (number + 1, previous_depth, depth))
        previous_depth = depth
        parts = i_line.split(";", 2)
        if len(parts) < 3:
            raise CheckError("image line %d has no UNO: %r" % (number + 1, i_line))
        try:
            kind = int(parts[0].strip())
        except ValueError:
            raise CheckError("image line %d has no kind: %r" % (number + 1, i_line))
        uno = parts[1].strip()
        if len(uno) != 12:
            raise CheckError("image line %d has a bad UNO: %r" % (number + 1, i_line))
        if parts[2] != text:
            raise CheckError("struct and image disagree at node %d: %r / %r" % (number + 1, text, parts[2]))
        nodes.append({"depth": depth, "kind": kind, "uno": uno, "text": text})
    return nodes, problems


def tree_macs(nodes):
    """For every kind-4 text: how often it occurs, how often as the first child of a
    kind-3 node (the only place where it makes a computer) and the UNOs of those nodes."""
    macs = {}
    for index, node in enumerate(nodes):
        if node["kind"] != KIND_MAC:
            continue
        entry = macs.setdefault(node["text"].strip(), {"count": 0, "as_computer": 0, "unos": []})
        entry["count"] += 1
        parent = index - 1
        if parent >= 0 and nodes[parent]["kind"] == KIND_COMPUTER and nodes[parent]["depth"] == node["depth"] - 1:
            entry["as_computer"] += 1
            entry["unos"].append(nodes[parent]["uno"] + "/" + node["uno"])
    return macs


def temporaries(folders):
    """Files a writer leaves while it works: *.tmp, *.xxx, *.ba_ and hidden files
    (lock files, *.lock and *.lck, are not temporaries)."""
    found = []
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if LOCK_FILE.search(name):
                continue  # a lock file may stay by design; what it guards is checked
            if os.path.isfile(path) and (name.startswith(".") or TEMPORARY.search(name)):
                found.append(path)
    return found


def computer_rows(rows):
    """Per MAC: File_Name rows, journal rows (NAME, TEXT), and configuration rows
    that occur more than once (a second generation)."""
    result = {}
    for mac, mac_rows in rows.items():
        journal = [(name, text) for group, name, text in mac_rows if group == JOURNAL_GROUP]
        config = [row for row in mac_rows if row[0] != JOURNAL_GROUP]
        counts = collections.Counter(config)
        result[mac] = {
            "file_name_rows": sum(1 for row in config if row[0] == "File_Name"),
            "config_rows": len(config),
            "twice": sum(n - 1 for n in counts.values() if n > 1),
            "journal": journal,
        }
    return result


def read_base(base, homes=()):
    """Everything the campaign compares, or the reason it could not be read."""
    state = {"errors": [], "tree_problems": []}
    for name, key in (("device.dbf", "MAC_ADR"), ("other.dbf", "UNO")):
        try:
            state[name] = read_table(os.path.join(base, name), key)
        except CheckError as error:
            state["errors"].append(str(error))
            state[name] = None
    state["computers"] = computer_rows(state["device.dbf"]["rows"]) if state["device.dbf"] else {}
    try:
        nodes, problems = read_tree(base)
        state["tree"] = tree_macs(nodes)
        state["tree_nodes"] = len(nodes)
        state["tree_problems"] = problems
    except CheckError as error:
        state["errors"].append("tree: " + str(error))
        state["tree"] = None
    state["temporaries"] = temporaries([base] + list(homes))
    return state


def judge(state, expected):
    """Findings for a settled base (after a clean run): list of (kind, detail)."""
    findings = [("unreadable", e) for e in state["errors"]]
    findings += [("tree format", p) for p in state["tree_problems"]]
    for name in ("device.dbf", "other.dbf"):
        table = state.get(name)
        if table and table["tail_rows"]:
            findings.append(("tail rows", "%s: %d rows past the header count %d (%d bytes)" % (
                name, table["tail_rows"], table["header_count"], table["bytes_past_count"])))
        elif table and not table["end_mark_ok"]:
            findings.append(("tail rows", "%s: no end-of-file mark" % name))
    computers = state["computers"]
    tree = state["tree"]
    for mac in sorted(expected):
        c = computers.get(mac)
        if not c or c["file_name_rows"] == 0:
            findings.append(("lost rows", mac))
        elif c["file_name_rows"] > 1 or c["twice"]:
            findings.append(("duplicate generation", "%s: %d File_Name rows, %d rows twice" % (
                mac, c["file_name_rows"], c["twice"])))
        if tree is not None:
            t = tree.get(mac)
            if not t or t["as_computer"] == 0:
                findings.append(("lost from tree", mac))
            elif t["count"] > 1:
                findings.append(("tree duplicate", "%s: %d nodes" % (mac, t["count"])))
    foreign = sorted(m for m in computers if m not in expected)
    if foreign:
        findings.append(("foreign rows", "rows of %d unexpected MACs: %s" % (len(foreign), ", ".join(foreign[:5]))))
    for path in state["temporaries"]:
        findings.append(("leftover temporary", path))
    return findings


def main(argv):
    import argparse
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("base")
    parser.add_argument("--expect", help="file with one expected MAC a line")
    parser.add_argument("--home", action="append", default=[], help="program folder to search for temporaries")
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args(argv)
    state = read_base(args.base, args.home)
    expected = set()
    if args.expect:
        with open(args.expect) as f:
            expected = {line.strip() for line in f if line.strip()}
    else:
        expected = set(state["computers"])
    findings = judge(state, expected)
    if args.json:
        summary = {k: v for k, v in state.items() if k not in ("computers",)}
        for name in ("device.dbf", "other.dbf"):
            if summary.get(name):
                summary[name] = {k: v for k, v in summary[name].items() if k != "rows"}
        summary["findings"] = findings
        print(json.dumps(summary, ensure_ascii=False, indent=1))
    else:
        d = state.get("device.dbf")
        if d:
            print("device.dbf: header %d rows, dbfread %d live + %d deleted, %d computers" % (
                d["header_count"], d["read_live"], d["read_deleted"], len(state["computers"])))
        if state["tree"] is not None:
            print("tree: %d nodes, %d MAC nodes" % (state["tree_nodes"], len(state["tree"])))
        for kind, detail in findings:
            print("%s: %s" % (kind, detail))
        print("findings: %d" % len(findings))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
