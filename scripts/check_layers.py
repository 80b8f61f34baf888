#!/usr/bin/env python3
"""Fails when an include runs against the layers of src/host/ or out of the game's reach.

The rooms of src/host/ and their order come from src/host/README.md (its numbered list, lowest
first). A file of a room may include its own room, the rooms before it and src/platform/; a file of
src/platform/ or of the game's folders includes nothing of src/host/."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
host = root / "src" / "host"
rooms = re.findall(r"^\d+\. `([a-z_]+)/`", (host / "README.md").read_text(), re.M)
rank = {room: i for i, room in enumerate(rooms)}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []

for path in sorted(host.iterdir()):
    if path.is_file() and path.name != "README.md":
        faults.append(f"{path.relative_to(root)}: lies in src/host/ itself, in no room")
    elif path.is_dir() and path.name not in rank:
        faults.append(f"{path.relative_to(root)}/: a room that src/host/README.md does not list")

for path in sorted((root / "src").rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(root / "src")
    own = rel.parts[1] if rel.parts[0] == "host" and len(rel.parts) > 2 else None
    for line_no, target in ((m.string.count("\n", 0, m.start()) + 1, m.group(1)) for m in include.finditer(path.read_text())):
        parts = target.split("/")
        if parts[0] != "host":
            continue
        where = f"src/{rel}:{line_no}: includes {target}"
        if own is None:
            faults.append(f"{where}: only the host itself includes host headers")
        elif len(parts) < 3 or parts[1] not in rank:
            faults.append(f"{where}: a header in no room")
        elif rank[parts[1]] > rank[own]:
            faults.append(f"{where}: the room {parts[1]}/ lies above {own}/")

for fault in faults:
    print(f"layers: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
