#!/usr/bin/env bash
# Prints the time every file of the packages carries, in seconds since 1970: SOURCE_DATE_EPOCH
# when set, else the time of the commit the source tree is at, else (a tree without git, such as
# an unpacked source archive) the date of the newest entry of the Debian changelog. Two builds
# of one commit thus stamp the same time, whenever and wherever they run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
  [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || {
    echo "source-date-epoch.sh: SOURCE_DATE_EPOCH must be seconds since 1970, not \"$SOURCE_DATE_EPOCH\"" >&2
    exit 2
  }
  echo "$SOURCE_DATE_EPOCH"
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1 && [[ $(git rev-parse --show-toplevel) == "$PWD" ]]; then
  git log -1 --format=%ct
else
  stamp=$(sed -n 's/^ -- .*  \([A-Z][a-z][a-z], [0-9].*\)$/\1/p' packaging/debian/changelog.in | head -n 1)
  [[ -n $stamp ]] || { echo "source-date-epoch.sh: no date in packaging/debian/changelog.in" >&2; exit 1; }
  date -u -d "$stamp" +%s
fi
