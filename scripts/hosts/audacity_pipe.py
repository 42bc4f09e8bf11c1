#!/usr/bin/python3
"""Sends commands to a running Audacity through its mod-script-pipe and prints the answers.

usage: audacity_pipe.py [--timeout S] COMMAND...

Each COMMAND is one scripting command ("Import2: Filename=/tmp/a.wav"). Prints each answer in full
and exits 1 when one does not end in "BatchCommand finished: OK", or does not come within S seconds
(default 120).
"""
import argparse
import os
import select
import sys
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--timeout", type=float, default=120)
    p.add_argument("commands", nargs="+")
    args = p.parse_args()
    uid = os.getuid()
    to_name = f"/tmp/audacity_script_pipe.to.{uid}"
    from_name = f"/tmp/audacity_script_pipe.from.{uid}"
    ok = True
    with open(to_name, "w") as to_pipe:
        from_fd = os.open(from_name, os.O_RDONLY | os.O_NONBLOCK)
        try:
            for command in args.commands:
                to_pipe.write(command + "\n")
                to_pipe.flush()
                answer = read_answer(from_fd, args.timeout)
                if answer is None:
                    print(f"NO ANSWER within {args.timeout:g} s to: {command}")
                    sys.exit(1)
                print(f">>> {command}")
                print(answer, end="" if answer.endswith("\n") else "\n")
                if "BatchCommand finished: OK" not in answer:
                    ok = False
        finally:
            os.close(from_fd)
    sys.exit(0 if ok else 1)


def read_answer(fd, timeout):
    # An answer ends with a "BatchCommand finished: ..." line followed by an empty line.
    data = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        chunk = os.read(fd, 65536)
        if not chunk:
            time.sleep(0.05)
            continue
        data += chunk
        text = data.decode("utf-8", "replace")
        if "BatchCommand finished:" in text and text.endswith("\n\n"):
            return text
    return None


if __name__ == "__main__":
    main()
