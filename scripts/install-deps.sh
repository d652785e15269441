#!/usr/bin/env bash
# Installs what Quillory needs to build, run and test on a Debian machine. Safe to run again.
set -euo pipefail
pkgs=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev libqt6svg6 qt6-l10n-tools
    libgl-dev nettle-dev libcurl4-openssl-dev libical-dev libice-dev libsm-dev libxxhash-dev libxcb1-dev
    whois iputils-ping
    python3 python3-aiosmtpd python3-pyftpdlib python3-icalendar dbus dbus-x11 shared-mime-info
    xvfb xauth x11-utils libx11-dev libxtst-dev icewm openbox
    gdb # a hung test prints its threads' stacks (tests/Watchdog.cpp)
)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
