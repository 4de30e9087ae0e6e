#!/usr/bin/env python3
"""Runs a command with its standard output, or its standard input, on a pipe
that is non-blocking on the command's side and slow on the other, as shells,
Node.js and terminal multiplexers can leave a pipe that they share.

  nonblocking_pipe.py output FILE COMMAND...
      The command writes to the pipe, which is read only after half a second
      and saved to FILE.
  nonblocking_pipe.py input FILE COMMAND...
      The command reads the pipe, which gets the bytes of FILE after half a
      second, in pieces with pauses between them.

Exits with the command's exit status (128 and the signal's number when a
signal ended it).
"""
import os
import subprocess
import sys
import time

PIECE = 64 * 1024


def main():
    mode, path, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    read_end, write_end = os.pipe()
    # The flag belongs to the open pipe end that the command inherits; this
    # side's own end stays blocking.
    if mode == "output":
        os.set_blocking(write_end, False)
        child = subprocess.Popen(command, stdout=write_end)
        os.close(write_end)
        time.sleep(0.5)
        with open(path, "wb") as saved:
            while True:
                data = os.read(read_end, PIECE)
                if not data:
                    break
                saved.write(data)
        os.close(read_end)
    elif mode == "input":
        os.set_blocking(read_end, False)
        child = subprocess.Popen(command, stdin=read_end)
        os.close(read_end)
        time.sleep(0.5)
        with open(path, "rb") as source:
            data = source.read()
        # Pieces that do not end at line ends, each after a pause.
        for start in range(0, len(data), PIECE - 7):
            piece = memoryview(data)[start:start + PIECE - 7]
            while piece:
                piece = piece[os.write(write_end, piece):]
            time.sleep(0.01)
        os.close(write_end)
    else:
        sys.exit("nonblocking_pipe.py: the mode is output or input, not " + mode)
    status = child.wait()
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main())
