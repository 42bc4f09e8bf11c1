#!/usr/bin/python3
"""Sends commands to a running Audacity through its mod-script-pipe and prints the answers.

usage: audacity_pipe.py [--timeout S] COMMAND...

Each COMMAND is one scripting command ("Import2: Filename=/tmp/a.wav"). Prints each answer in full
and exits 1 when one does not end in "BatchCommand finished: OK", or when Audacity does not take the
commands or answer within S seconds (default 120) in all.

Audacity opens its end of the command pipe for reading and then its end of the answer pipe for
writing, once per client, and makes both pipes anew after each client. So the client opens the
command pipe only once Audacity is reading it (a non-blocking open fails until then): a blocking
open could wait forever on a pipe that Audacity has just replaced.
"""
import argparse
import errno
import fcntl
import os
import signal
import sys
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--timeout", type=float, default=120)
    p.add_argument("commands", nargs="+")
    args = p.parse_args()

    def too_late(signum, frame):
        print(f"NO ANSWER within {args.timeout:g} s")
        sys.exit(1)

    signal.signal(signal.SIGALRM, too_late)
    signal.alarm(int(args.timeout))
    uid = os.getuid()
    while True:
        try:
            to_fd = os.open(f"/tmp/audacity_script_pipe.to.{uid}", os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno not in (errno.ENXIO, errno.ENOENT):
                raise
            time.sleep(0.1)
    fcntl.fcntl(to_fd, fcntl.F_SETFL, fcntl.fcntl(to_fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
    from_fd = os.open(f"/tmp/audacity_script_pipe.from.{uid}", os.O_RDONLY)
    ok = True
    pending = b""
    for command in args.commands:
        os.write(to_fd, (command + "\n").encode())
        # an answer ends with a "BatchCommand finished: ..." line and an empty line
        answer = b""
        while True:
            end = pending.find(b"\n\n", pending.find(b"BatchCommand finished:")) \
                if b"BatchCommand finished:" in pending else -1
            if end >= 0:
                answer, pending = pending[:end + 2], pending[end + 2:]
                break
            chunk = os.read(from_fd, 65536)
            if not chunk:
                print(f"Audacity closed the pipe before answering: {command}")
                sys.exit(1)
            pending += chunk
        text = answer.decode("utf-8", "replace")
        print(f">>> {command}")
        print(text, end="")
        if "BatchCommand finished: OK" not in text:
            ok = False
    os.close(to_fd)
    os.close(from_fd)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
