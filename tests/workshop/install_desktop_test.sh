#!/usr/bin/env bash
# scripts/install-desktop writes a desktop entry that desktop-file-validate accepts, which opens
# brickmoor:// links with the given game and is the scheme's handler; a refused path writes nothing.
set -euo pipefail
root=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config
mkdir -p "$home/game dir"
printf '#!/bin/sh\n' > "$home/game dir/brickmoor"
chmod +x "$home/game dir/brickmoor"
bash "$root/scripts/install-desktop" "$home/game dir/brickmoor"
entry=$XDG_DATA_HOME/applications/brickmoor.desktop
desktop-file-validate "$entry"
grep -qx 'MimeType=x-scheme-handler/brickmoor;' "$entry"
grep -qx "Exec=\"$home/game dir/brickmoor\" %u" "$entry"
if command -v xdg-mime > /dev/null; then
  [ "$(xdg-mime query default x-scheme-handler/brickmoor)" = brickmoor.desktop ]
fi
# A plain path stands unquoted, as xdg-open's generic fallback needs it.
mkdir -p "$home/plain"
cp "$home/game dir/brickmoor" "$home/plain/brickmoor"
bash "$root/scripts/install-desktop" "$home/plain/brickmoor"
desktop-file-validate "$entry"
grep -qx "Exec=$home/plain/brickmoor %u" "$entry"
# A path the Exec line cannot carry is refused and leaves the entry as it was.
mkdir -p "$home/bad\$dir"
cp "$home/game dir/brickmoor" "$home/bad\$dir/brickmoor"
before=$(cat "$entry")
if bash "$root/scripts/install-desktop" "$home/bad\$dir/brickmoor" 2> /dev/null; then
  echo "a path with \$ was accepted" >&2
  exit 1
fi
[ "$(cat "$entry")" = "$before" ]
echo ok
