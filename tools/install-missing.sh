#!/usr/bin/env bash
# Installs the Debian packages named as arguments with apt-get, when run as
# root; otherwise says what to install and fails. Nothing to do without
# arguments.
set -euo pipefail
[ $# -gt 0 ] || exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq --no-install-recommends "$@" </dev/null >/dev/null
else
  echo "missing system packages: $*" >&2
  echo "install them first, for example: sudo apt-get install $*" >&2
  exit 1
fi
