#!/usr/bin/env bash
# Builds the demo game folder from the sources under demo/.
#
#   make-demo.sh HLC DEMO_ART SOURCE_DIR OUT_DIR
#
# The game is assembled in OUT_DIR.new and moves to OUT_DIR only when every
# step succeeded, so a wrong source fails the build with the tool's message
# and never leaves a half-made game behind.
set -euo pipefail
hlc=$1 demo_art=$2 src=$3 out=$4
work="$out.new"
rm -rf "$work"
mkdir -p "$work"
art="$work/art"

step() { echo "demo: $*"; }
fail() { echo "demo: error: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (install the Debian package $2)"; }
need cjpeg libjpeg-turbo-progs
need convert imagemagick

step "painting the pictures"
"$demo_art" "$work" || fail "the pictures could not be painted"

step "building the fonts"
fonts=/usr/share/fonts/truetype/dejavu
[ -f "$fonts/DejaVuSans.ttf" ] || fail "$fonts/DejaVuSans.ttf is missing (install fonts-dejavu-core)"
mkdir -p "$work/Bin/Common/Fonts"
"$hlc" font build "$fonts/DejaVuSans.ttf" 14 "$work/Bin/Common/Fonts/Cubes.fot" >/dev/null
"$hlc" font build "$fonts/DejaVuSans.ttf" 22 "$work/Bin/Common/Fonts/Menu.fot" >/dev/null
"$hlc" font build "$fonts/DejaVuSerif-Bold.ttf" 48 "$work/Bin/Common/Fonts/Title.fot" >/dev/null

rooms="Street Office"

step "encoding the photographs"
for ppm in $(cd "$work" && find Bin -name '*.ppm'); do
  cjpeg -quality 90 -outfile "$work/${ppm%.ppm}.jpg" "$work/$ppm"
  rm "$work/$ppm"
done

for pam in $(cd "$work" && find Bin -name '*.pam'); do
  convert "$work/$pam" "$work/${pam%.pam}.gif"
  rm "$work/$pam"
done

step "building the region maps"
# map <room> <picture under art/<room>/, without extension> <map file name>
map() {
  mkdir -p "$work/Bin/Rooms/$1/Background"
  local picture
  picture=$(ls "$art/$1/$2".bmp "$art/$1/$2".pcx 2>/dev/null | head -n 1)
  "$hlc" mat build "$picture" "$work/Bin/Rooms/$1/Background/$3" >/dev/null
}
for room in $rooms; do
  map "$room" walk "Walk Area.mat"
  map "$room" depthagent "Depth Agent.mat"
  map "$room" depthlayers "Depth Layers.mat"
  map "$room" light "Light Agent.mat"
  map "$room" sound "Sound.mat"
done

step "copying the path trees"
for tree in "$src"/rooms/*/"Path Tree.pth"; do
  room=$(basename "$(dirname "$tree")")
  # Path trees are read line by line up to carriage returns.
  sed 's/\r*$/\r/' "$tree" > "$work/Bin/Rooms/$room/Background/Path Tree.pth"
done

step "compiling the scripts"
script() {
  mkdir -p "$(dirname "$work/$2")"
  "$hlc" script build "$src/$1" -o "$work/$2" || fail "$1 does not compile"
}
script scripts/menus/mainmenu.hls "Bin/Menus/Main/mainmenu.vmc"
script scripts/menus/options.hls "Bin/Menus/Options/options.vmc"
script scripts/menus/quit.hls "Bin/Menus/Quit/quit.vmc"
script scripts/menus/credits.hls "Bin/Menus/Credits/credits.vmc"
for room in $rooms; do
  script "rooms/$room/$room.hls" "Bin/Rooms/$room/Scripts/$room.vmc"
done

rm -rf "$art"
rm -rf "$out"
mv "$work" "$out"
step "the game is in $out"
