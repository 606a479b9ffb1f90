"""check_guide_messages.py USER_MESSAGES_H GUIDE: the user's guide explains every message of
link/user_messages.h. Each function that header declares is either marked in the guide as
"<!-- message: NAME -->", right before a section of its own, or named on the guide's line
"<!-- not a message: NAME ... -->" as one that only makes parts of messages; the guide marks no
function the header does not declare."""

import re
import sys

header_path, guide_path = sys.argv[1], sys.argv[2]
header = open(header_path, encoding="utf-8").read()
guide = open(guide_path, encoding="utf-8").read()

declared = set(re.findall(r"^QString (\w+)\(", header, re.M))
if not declared:
    sys.exit(f"FAIL: {header_path} declares no message function")
explained = re.findall(r"^<!-- message: (\w+) -->\n### ", guide, re.M)
parts = set(" ".join(re.findall(r"^<!-- not a message: ([\w ]+?) -->", guide, re.M)).split())

failures = []
for name in sorted(declared - set(explained) - parts):
    failures.append(f"UserMessages::{name} is not in {guide_path}: give it a section there, "
                    f"marked <!-- message: {name} --> and headed ###, saying what it means and "
                    f"what to do")
for name in sorted((set(explained) | parts) - declared):
    failures.append(f"{guide_path} names {name}, which {header_path} does not declare")
for name in sorted({n for n in explained if explained.count(n) > 1}):
    failures.append(f"{guide_path} explains {name} more than once")
for name in sorted(set(explained) & parts):
    failures.append(f"{guide_path} calls {name} both a message and a part of one")

if failures:
    sys.exit("FAIL: " + "\nFAIL: ".join(failures))
print(f"{guide_path}: all {len(explained)} messages of {header_path} explained; "
      f"{len(parts)} functions that make parts of messages")
