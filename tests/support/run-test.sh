#!/bin/sh
# Runs one test binary headless, in fresh HOME and XDG folders and with a
# fontconfig configuration of its own, so no test sees the user's files,
# fonts, settings or session bus, and fontconfig never writes to the system
# cache.
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/fontlark-test.XXXXXX")
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/runtime" "$root/fccache"
chmod 700 "$root/runtime"
cat > "$root/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>$root/fccache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" \
       FONTCONFIG_FILE="$root/fonts.conf" QT_QPA_PLATFORM=offscreen \
       FL_TEST_ROOT="$root"
# No test meets the developer's session bus (and a running Fontlark on it):
# the tests that need a bus start one of their own.
unset FL_SCAN_LOG FL_FAKE_BLOCKED FL_SHOT_TEST FL_SCOPE_TEST FL_FAKE_UPDATE DBUS_SESSION_BUS_ADDRESS
"$@"
