# Shared by the WiFi transfer scripts (sourced, not run). The program passes:
#   VANTREL_DATA_DIR      folder of port.txt
#   VANTREL_KNOWN_HOSTS   the machines' trusted host keys
#   VANTREL_PENDING_HOST_KEY  the scanned keys of a machine not known yet, until the user decides
#   VANTREL_JOB_DIR       folder of the job files waiting for their upload
#   VANTREL_SSH_PORT      the machine's SSH port (22 when unset)
#   VANTREL_SSH_IDENTITY  private key for the login (optional; else the user's own keys)
# Logins are key-based only: no password is ever asked for, passed or printed.

DATA_DIR=${VANTREL_DATA_DIR:?VANTREL_DATA_DIR is not set}
KNOWN_HOSTS=${VANTREL_KNOWN_HOSTS:-$DATA_DIR/known_hosts}
JOB_DIR=${VANTREL_JOB_DIR:-$DATA_DIR/wifi-jobs}
SSH_PORT=${VANTREL_SSH_PORT:-22}
SSH_IDENTITY=${VANTREL_SSH_IDENTITY:-}

fail() {
    printf '%s\n' "$*" >&2
    exit 1
}

# user@host: a lower-case user name and a host of letters, digits, dots and hyphens, neither
# starting with "-".
check_login() {
    case "$1" in
        -* | *@-* | *@ | @* | *[!A-Za-z0-9@._-]* | *@*@*) fail "Invalid login: $1" ;;
        ?*@?*) ;;
        *) fail "Invalid login: $1" ;;
    esac
}

case "$SSH_PORT" in
    '' | *[!0-9]*) fail "Invalid SSH port: $SSH_PORT" ;;
esac

# The name known_hosts gives the machine.
host_entry() {
    if [ "$SSH_PORT" = 22 ]; then printf '%s' "$1"; else printf '[%s]:%s' "$1" "$SSH_PORT"; fi
}

# ssh with the trusted keys only: an unknown or changed host key ends the connection.
run_ssh() {
    if [ -n "$SSH_IDENTITY" ]; then
        set -- -i "$SSH_IDENTITY" -o IdentitiesOnly=yes "$@"
    fi
    ssh -p "$SSH_PORT" -o BatchMode=yes -o StrictHostKeyChecking=yes \
        -o UserKnownHostsFile="$KNOWN_HOSTS" -o GlobalKnownHostsFile=/dev/null \
        -o UpdateHostKeys=no -o ConnectTimeout=10 -o PasswordAuthentication=no \
        -o KbdInteractiveAuthentication=no "$@"
}
