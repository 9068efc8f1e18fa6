#!/bin/sh
# wifiScript.sh name user@host
# Uploads the job file <name> of the job folder to the machine under the same name. Prints the
# progress as a right-aligned three-character percentage and "%", one per line; "100%" only once
# the machine holds the whole file. Errors go to standard error.
set -u
. "$(dirname "$0")/transfer-common.sh"

[ $# -eq 2 ] || fail "usage: wifiScript.sh name user@host"
name=$1
login=$2
case "$name" in
    '' | -* | .* | *[!A-Za-z0-9_.-]*) fail "Invalid file name: $name" ;;
esac
check_login "$login"
file="$JOB_DIR/$name"
[ -f "$file" ] || fail "The job file $name is missing."
size=$(wc -c <"$file" | tr -d ' ')
block=65536

exec 3>&1
{
    sent=0
    i=0
    while [ "$sent" -lt "$size" ]; do
        dd if="$file" bs=$block skip=$i count=1 2>/dev/null || exit 1
        i=$((i + 1))
        sent=$((i * block))
        [ "$sent" -gt "$size" ] && sent=$size
        percent=$((sent * 100 / size))
        [ "$percent" -gt 99 ] && percent=99
        printf '%3d%%\n' "$percent" >&3
    done
} | run_ssh -- "$login" "cat > '$name.part' && [ \$(wc -c < '$name.part') -eq $size ] && mv -f '$name.part' '$name'"
status=$?
exec 3>&-
[ "$status" -eq 0 ] || fail "The upload of $name failed."
printf '100%%\n'
