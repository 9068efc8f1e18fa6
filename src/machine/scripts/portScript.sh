#!/bin/sh
# portScript.sh user@host
# Fetches the machine's command port file port.txt into the data folder.
set -u
. "$(dirname "$0")/transfer-common.sh"

[ $# -eq 1 ] || fail "usage: portScript.sh user@host"
check_login "$1"
part="$DATA_DIR/port.txt.part"
if ! run_ssh -- "$1" 'head -c 64 port.txt' >"$part" </dev/null; then
    rm -f "$part"
    exit 1
fi
mv -f "$part" "$DATA_DIR/port.txt"
