#!/usr/bin/env python3
"""clientSide.py address port command

Sends one command to the machine's command port: "F<name>e" frames, "R<name>e" runs the uploaded
job file <name>. Prints the machine's answer (or that the command was sent) on standard output;
failures go to standard error with exit code 1.
"""
import ipaddress
import re
import socket
import sys

HOST = re.compile(r"^[A-Za-z0-9][A-Za-z0-9.-]{0,252}$")
COMMAND = re.compile(r"^[FR][A-Za-z0-9_][A-Za-z0-9_.-]{0,110}e$")


def valid_host(text):
    try:
        return ipaddress.ip_address(text).version == 4
    except ValueError:
        return bool(HOST.match(text))


def main(argv):
    if len(argv) != 4:
        print("usage: clientSide.py address port command", file=sys.stderr)
        return 2
    address, port_text, command = argv[1:]
    if not valid_host(address):
        print(f"Invalid address: {address}", file=sys.stderr)
        return 2
    if not port_text.isdigit() or not 1 <= int(port_text) <= 65535:
        print(f"Invalid port: {port_text}", file=sys.stderr)
        return 2
    if not COMMAND.match(command):
        print(f"Invalid command: {command}", file=sys.stderr)
        return 2
    port = int(port_text)
    try:
        with socket.create_connection((address, port), timeout=10) as conn:
            conn.sendall(command.encode("ascii"))
            # The "e" ends the command; the machine answers and closes, or stays silent.
            conn.settimeout(5)
            answer = b""
            try:
                while len(answer) < 4096:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    answer += chunk
            except socket.timeout:
                pass
    except OSError as error:
        reason = error.strerror or str(error)
        print(f"Could not reach the machine at {address}:{port}: {reason}", file=sys.stderr)
        return 1
    text = answer.decode("utf-8", "replace").strip()
    print(text if text else f"Sent {command} to the machine at {address}:{port}.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
