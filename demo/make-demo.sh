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

# The toolkit plays nothing here: keep OpenAL away from the sound card.
export ALSOFT_DRIVERS=null

step() { echo "demo: $*"; }
fail() { echo "demo: error: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (install the Debian package $2)"; }
need cjpeg libjpeg-turbo-progs
need convert imagemagick
need sox sox
need oggenc vorbis-tools
need espeak-ng espeak-ng

step "painting the pictures"
"$demo_art" "$work" || fail "the pictures could not be painted"

step "building the fonts"
fonts=/usr/share/fonts/truetype/dejavu
[ -f "$fonts/DejaVuSans.ttf" ] || fail "$fonts/DejaVuSans.ttf is missing (install fonts-dejavu-core)"
mkdir -p "$work/Bin/Common/Fonts"
"$hlc" font build "$fonts/DejaVuSans.ttf" 14 "$work/Bin/Common/Fonts/Cubes.fot" >/dev/null
# The same face larger, for speech bubbles with "Large Bubble Text" on.
"$hlc" font build "$fonts/DejaVuSans.ttf" 20 "$work/Bin/Common/Fonts/Cubes Large.fot" >/dev/null
"$hlc" font build "$fonts/DejaVuSans.ttf" 22 "$work/Bin/Common/Fonts/Menu.fot" >/dev/null
"$hlc" font build "$fonts/DejaVuSerif-Bold.ttf" 48 "$work/Bin/Common/Fonts/Title.fot" >/dev/null

rooms="Street Office"

step "encoding the photographs"
find "$work/Bin" -name '*.ppm' -print0 | while IFS= read -r -d '' ppm; do
  cjpeg -quality 90 -outfile "${ppm%.ppm}.jpg" "$ppm"
  rm "$ppm"
done

find "$work/Bin" -name '*.pam' -print0 | while IFS= read -r -d '' pam; do
  convert "$pam" "${pam%.pam}.gif"
  rm "$pam"
done

step "building the region maps"
# map <room> <picture under art/<room>/, without extension> <map file name>
map() {
  mkdir -p "$work/Bin/Rooms/$1/Background"
  local picture="$art/$1/$2.bmp"
  [ -f "$picture" ] || picture="$art/$1/$2.pcx"
  "$hlc" mat build "$picture" "$work/Bin/Rooms/$1/Background/$3" >/dev/null || fail "$picture is no region map"
}
for room in $rooms; do
  map "$room" walk "Walk Area.mat"
  map "$room" depthagent "Depth Agent.mat"
  map "$room" depthlayers "Depth Layers.mat"
  map "$room" light "Light Agent.mat"
  map "$room" sound "Sound.mat"
  "$hlc" mat build "$art/$room/hotspots.bmp" "$work/Bin/Rooms/$room/Background/Hotspots.mat" \
    --names "$art/$room/hotspots.names" >/dev/null
done

step "copying the path trees"
for tree in "$src"/rooms/*/"Path Tree.pth"; do
  room=$(basename "$(dirname "$tree")")
  # Path trees are read line by line up to carriage returns.
  sed 's/\r*$/\r/' "$tree" > "$work/Bin/Rooms/$room/Background/Path Tree.pth"
done

step "recording the voices"
mkdir -p "$work/Bin/Voice" "$work/Bin/Music" "$work/Bin/Sounds" "$art/sound"
grep -v '^#' "$src/sounds/voices.txt" | while IFS='|' read -r name speaker text; do
  [ -n "$name" ] || continue
  case $speaker in
    det) voice=(-v en-us+m3 -p 35 -s 150) ;;
    lam) voice=(-v en+m7 -p 60 -s 140) ;;
    *) fail "voices.txt: unknown speaker '$speaker' for $name" ;;
  esac
  espeak-ng "${voice[@]}" -w "$art/sound/$name.wav" "$text" || fail "espeak-ng could not say $name"
  oggenc -Q -q 2 -o "$work/Bin/Voice/$name.ogg" "$art/sound/$name.wav"
done

step "composing the music"
grep -v '^#' "$src/sounds/music.txt" | while IFS='|' read -r name length notes; do
  [ -n "$name" ] || continue
  parts=()
  i=0
  for note in $notes; do
    sox -q -n -r 22050 -c 1 "$art/sound/$name-$i.wav" synth "$length" pluck "$note" synth "$length" sine "$note" \
      remix - vol 0.5 fade 0.01 "$length" 0.2 || fail "music.txt: bad note '$note' in $name"
    parts+=("$art/sound/$name-$i.wav")
    i=$((i + 1))
  done
  sox -q "${parts[@]}" -b 16 -e signed-integer "$art/sound/$name.wav" reverb 40
  oggenc -Q -q 3 -o "$work/Bin/Music/$name.ogg" "$art/sound/$name.wav"
done

step "making the sound effects"
sox -q -n -r 22050 -c 1 -b 16 "$work/Bin/Sounds/door.wav" synth 0.35 brownnoise fade 0 0.35 0.3 vol 0.6
sox -q -n -r 22050 -c 1 -b 16 "$work/Bin/Sounds/pickup.wav" synth 0.12 sine 880 : synth 0.2 sine 1320 fade 0 0.2 0.15
sox -q -n -r 22050 -c 1 -b 16 "$work/Bin/Sounds/lamphum.wav" synth 2 sine 100 sine 150 vol 0.15
sox -q -n -r 22050 -c 1 -b 16 "$work/Bin/Sounds/sample.wav" synth 0.5 sine 660 fade 0 0.5 0.2

step "compiling the scripts"
script() {
  mkdir -p "$(dirname "$work/$2")"
  "$hlc" script build "$src/$1" -o "$work/$2" || fail "$1 does not compile"
}
script scripts/gameStart.hls "Bin/gameStart.vmc"
script scripts/menus/mainmenu.hls "Bin/Menus/Main/mainmenu.vmc"
script scripts/menus/options.hls "Bin/Menus/Options/options.vmc"
script scripts/menus/quit.hls "Bin/Menus/Quit/quit.vmc"
script scripts/menus/mainspecial.hls "Bin/Menus/Main/special.vmc"
script scripts/credits/credits.hls "Bin/Menus/Credits/credits.vmc"
script scripts/credits/investigations.hls "Bin/Menus/Credits/investigations.vmc"
script scripts/credits/rating.hls "Bin/Menus/Credits/rating.vmc"
script scripts/credits/special.hls "Bin/Menus/Credits/special.vmc"
script scripts/journal/journal.hls "Bin/Menus/Journal/journal.vmc"
script scripts/journal/Hints.hls "Bin/Menus/Journal/Hints.vmc"
script scripts/journal/Investigations.hls "Bin/Menus/Journal/Investigations.vmc"
script scripts/journal/options.hls "Bin/Menus/Journal/options.vmc"
script scripts/journal/special.hls "Bin/Menus/Journal/special.vmc"
script scripts/journal/Suspects.hls "Bin/Menus/Journal/Suspects.vmc"
for room in $rooms; do
  script "rooms/$room/$room.hls" "Bin/Rooms/$room/Scripts/$room.vmc"
done

step "packing the archives"
# pack <archive> <folders under Bin...>: the folders leave the game folder
# for the archive, where they keep their names.
pack() {
  local archive=$1 stage="$art/pack-$1"
  shift
  mkdir -p "$stage/Bin"
  for folder in "$@"; do mv "$work/Bin/$folder" "$stage/Bin/"; done
  "$hlc" vpa pack "$stage" "$work/$archive.vpa" >/dev/null || fail "$archive.vpa could not be packed"
}
pack Common Common Items Agents
pack Menus Menus Music Voice Sounds gameStart.vmc

step "adding the patch"
# The first patch gives the buttons a brighter frame; the game finds the
# patched picture before the one in Common.vpa.
mkdir -p "$work/Patch000001/Bin/Common/Images"
mv "$art/patch/button.bmp" "$work/Patch000001/Bin/Common/Images/button.bmp"

rm -rf "$art"

step "checking the game"
"$hlc" game check "$work" || fail "the game has the problems listed above"

rm -rf "$out"
mv "$work" "$out"
step "the game is in $out"
