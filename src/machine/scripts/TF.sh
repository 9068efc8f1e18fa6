#!/bin/sh
# TF.sh [--trust] user@host
# Checks the machine's host key against the trusted keys and logs in once.
#   exit 0   the key is trusted and the login works (a line on standard output)
#   exit 10  the machine is not known yet: its keys are kept aside and their fingerprints
#            printed as "FINGERPRINT SHA256:... (TYPE)"; run again with --trust once the user
#            has confirmed them
#   exit 1   failure, reason on standard error (a changed key is refused, never replaced)
set -u
. "$(dirname "$0")/transfer-common.sh"

trust=no
if [ "${1:-}" = "--trust" ]; then
    trust=yes
    shift
fi
[ $# -eq 1 ] || fail "usage: TF.sh [--trust] user@host"
login=$1
check_login "$login"
host=${login#*@}
entry=$(host_entry "$host")
pending=${VANTREL_PENDING_HOST_KEY:-$DATA_DIR/hostkey.pending}

if [ "$trust" = yes ]; then
    # The scanned keys serve this one decision, whatever comes of it.
    keys=$(awk -v e="$entry" '$1 == e' "$pending" 2>/dev/null)
    rm -f "$pending"
    [ -n "$keys" ] || fail "No scanned key of $host to trust."
    ssh-keygen -F "$entry" -f "$KNOWN_HOSTS" >/dev/null 2>&1 && fail "A key of $host is already trusted."
    printf '%s\n' "$keys" >>"$KNOWN_HOSTS" || fail "Cannot write $KNOWN_HOSTS"
fi

if ! ssh-keygen -F "$entry" -f "$KNOWN_HOSTS" >/dev/null 2>&1; then
    rm -f "$pending" "$pending.part"
    ssh-keyscan -T 5 -p "$SSH_PORT" -- "$host" >"$pending.part" 2>/dev/null
    if [ ! -s "$pending.part" ]; then
        rm -f "$pending.part"
        fail "No answer from $host: its host key could not be read."
    fi
    mv -f "$pending.part" "$pending"
    echo "UNKNOWN HOST KEY $entry"
    ssh-keygen -lf "$pending" | awk '{ print "FINGERPRINT", $2, $NF }'
    exit 10
fi

if out=$(run_ssh -- "$login" true 2>&1 </dev/null); then
    echo "The host key of $host is trusted."
    exit 0
fi
case "$out" in
    *"IDENTIFICATION HAS CHANGED"* | *"verification failed"*)
        fail "The host key of $host has changed: the connection was refused." ;;
    *) fail "$out" ;;
esac
