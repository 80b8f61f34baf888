#!/usr/bin/env bash
# Makes the demo game's sound clips in games/demo/assets/: effects and themes synthesised with sox, the
# radio's news spoken by espeak-ng. The clips are kept in the repository, so the build never runs this;
# run it again after changing a clip here (sox's repeatable mode makes the same bytes each time).
# Every clip is plain 16-bit mono PCM WAV at 16 kHz, which the viewer plays as it is.
# Needs: sox, espeak-ng (Debian: apt-get install sox espeak-ng).
set -euo pipefail
cd "$(dirname "$0")/.."
out=games/demo/assets
for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_sounds: $tool is missing (apt-get install sox espeak-ng)" >&2; exit 2; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt=(-r 16000 -b 16 -c 1)

# gen NAME SOX-ARGS...: a clip from nothing through sox's synth and effects.
gen() { local name="$1"; shift; sox -R -n "${fmt[@]}" "$tmp/$name" "$@" gain -3; }
# cat_ NAME PARTS...: parts played one after another.
cat_() { local name="$1"; shift; sox -R "${@/#/$tmp/}" "${fmt[@]}" "$tmp/$name"; }
# mix NAME PARTS...: parts played together.
mix() { local name="$1"; shift; sox -R -m "${@/#/$tmp/}" "${fmt[@]}" "$tmp/$name"; }
# keep PART CLIP [EFFECTS...]: the finished clip, levelled so that no clip is louder than another.
keep() { local part="$1" clip="$2"; shift 2; sox -R "$tmp/$part" "${fmt[@]}" "$out/$clip" gain -h "$@" norm -3; }

# --- Effects -----------------------------------------------------------------------------------------
# A shot: a crack of noise over a low thump, gone in a quarter of a second.
gen crack.wav synth 0.25 whitenoise vol 0.6 fade 0 0.25 0.22 highpass 900
gen thump.wav synth 0.25 sine 120-45 fade 0 0.25 0.2
mix shot.wav crack.wav thump.wav
keep shot.wav gunshot.wav

# Ammunition: two metallic clicks.
gen click.wav synth 0.06 square 1800 fade 0 0.06 0.05 bandpass 2500 800
gen gap.wav trim 0 0.08
cat_ ammo.wav click.wav gap.wav click.wav
keep ammo.wav ammo.wav

# A fuse: a spark's crackle and a rising hum.
gen crackle.wav synth 0.35 pinknoise tremolo 40 90 fade 0 0.35 0.1
gen hum.wav synth 0.35 sawtooth 100-160 lowpass 600 fade 0.05 0.35 0.1
mix fuse.wav crackle.wav hum.wav
keep fuse.wav fuse.wav

# A pop: a short falling blip.
gen pop.wav synth 0.12 sine 900-250 fade 0 0.12 0.08
keep pop.wav pop.wav

# Doors: a hinge's creak and a latch; locked, a rattle; slammed, a heavy thud with a tail.
gen hinge.wav synth 0.7 sawtooth 180-260 tremolo 22 70 lowpass 1400 fade 0.05 0.7 0.2
gen latch.wav synth 0.08 pinknoise fade 0 0.08 0.06 bandpass 1200 400
cat_ door_open.wav latch.wav hinge.wav
keep door_open.wav door_open.wav
gen rattle.wav synth 0.35 pinknoise tremolo 18 100 bandpass 900 300 fade 0 0.35 0.1
keep rattle.wav door_locked.wav
gen slamlow.wav synth 0.6 sine 70-35 fade 0 0.6 0.5
gen slamhit.wav synth 0.6 brownnoise fade 0 0.6 0.55 lowpass 500
mix slam.wav slamlow.wav slamhit.wav
keep slam.wav slam.wav reverb 40

# A chest: a slower, lower creak; its jingle, three small bells.
gen chest.wav synth 1.0 sawtooth 120-170 tremolo 12 80 lowpass 900 fade 0.1 1.0 0.3
keep chest.wav chest_creak.wav
gen bell1.wav synth 0.5 pluck E6 fade 0 0.5 0.4
gen bell2.wav synth 0.5 pluck G6 fade 0 0.5 0.4
gen bell3.wav synth 0.8 pluck B6 fade 0 0.8 0.6
gen bgap.wav trim 0 0.05
cat_ jingle.wav bell1.wav bgap.wav bell2.wav bgap.wav bell3.wav
keep jingle.wav chest_jingle.wav

# A gate sliding up: a grinding rise and a clank at the top.
gen grind.wav synth 1.2 brownnoise tremolo 30 60 bandpass 400 300 fade 0.1 1.2 0.1
gen clank.wav synth 0.3 pluck A2 pluck E3 channels 1 fade 0 0.3 0.25
cat_ gate.wav grind.wav clank.wav
keep gate.wav gate_slide.wav

# Items taken: a key's jingle, a crowbar's clang, a lever's clunk, a flashlight's click.
gen k1.wav synth 0.15 pluck C7 fade 0 0.15 0.1
gen k2.wav synth 0.3 pluck E7 fade 0 0.3 0.25
cat_ key.wav k1.wav k2.wav
keep key.wav key_pickup.wav
gen clang.wav synth 0.9 pluck D4 pluck A4 pluck D5 channels 1 fade 0 0.9 0.8 overdrive 5
keep clang.wav crowbar.wav
gen clunk.wav synth 0.3 pluck D2 pluck A2 channels 1 fade 0 0.3 0.25 lowpass 800
keep clunk.wav lever_pickup.wav
gen tick.wav synth 0.04 square 3000 fade 0 0.04 0.03
keep tick.wav flashlight.wav

# A siren: a slow wail up and down.
gen up.wav synth 1.5 sine 600-1100
gen down.wav synth 1.5 sine 1100-600
cat_ wail.wav up.wav down.wav up.wav down.wav
keep wail.wav siren.wav fade 0.2 6 0.6

# A scream: a voice-like rising shriek with vibrato.
gen shriek.wav synth 1.2 sawtooth 700-1300 tremolo 9 60 bandpass 1500 900 fade 0.02 1.2 0.5
keep shriek.wav scream.wav reverb 30

# --- The radio: the evening news, spoken, through a small loudspeaker with a little static ----------
espeak-ng -v en-gb -s 150 -p 40 -w "$tmp/voice.wav" \
  "Good evening. This is the six o'clock news. Reports are coming in of unrest near the old depot. \
Residents are asked to stay indoors and to keep their doors locked until further notice."
sox -R "$tmp/voice.wav" "${fmt[@]}" "$tmp/voice16.wav" gain -6 highpass 400 lowpass 3000 overdrive 4
len=$(soxi -D "$tmp/voice16.wav")
gen static.wav synth "$len" pinknoise vol 0.04
mix news.wav voice16.wav static.wav
keep news.wav radio_news.wav

# --- Themes: short loops of chords, each level its own key, pace and colour -------------------------
# chord NAME SECONDS VOICE NOTES...: a chord of plucked or sustained notes.
chord() {
  local name="$1" len="$2" voice="$3"; shift 3
  local parts=()
  for n in "$@"; do parts+=("$voice" "$n"); done
  gen "$name" synth "$len" "${parts[@]}" channels 1 fade 0.01 "$len" 0.15
}
# theme CLIP SECONDS VOICE CHORDS... (each chord "A3 C4 E4"): the chords in turn, then a fade.
theme() {
  local clip="$1" len="$2" voice="$3"; shift 3
  local i=0 names=()
  for c in "$@"; do
    # shellcheck disable=SC2086
    chord "$clip.$i.wav" "$len" "$voice" $c
    names+=("$clip.$i.wav")
    i=$((i + 1))
  done
  cat_ "$clip.all.wav" "${names[@]}"
}

# The title: calm minor chords.
theme title 1.6 pluck "A2 A3 C4 E4" "F2 F3 A3 C4" "C3 C4 E4 G4" "G2 G3 B3 D4" "A2 A3 C4 E4"
keep title.all.wav theme.wav reverb 50 fade 0 8 1.5

# The level-complete music: a short rising fanfare.
theme depot 0.35 square "C4 E4" "E4 G4" "G4 C5" "C5 E5 G5"
keep depot.all.wav depot.wav pad 0 0.6 lowpass 2500 reverb 30 fade 0 2 0.5

# Defend: a driving low pulse under held chords.
theme defendpad 2 sine "D3 F3 A3" "A#2 D3 F3" "C3 E3 G3" "A2 C#3 E3"
gen beat.wav synth 0.25 sine 90-40 fade 0 0.25 0.2
gen rest.wav trim 0 0.25
cat_ bar.wav beat.wav rest.wav beat.wav beat.wav
cat_ beats.wav bar.wav bar.wav bar.wav bar.wav bar.wav bar.wav bar.wav bar.wav
mix defend.wav defendpad.all.wav beats.wav
keep defend.wav defend_theme.wav fade 0 8 1

# Kill: a fast square ostinato, tense.
theme killriff 0.25 square "E2" "E2" "G2" "E2" "A#2" "E2" "A2" "G2" \
  "E2" "E2" "G2" "E2" "A#2" "E2" "B2" "A#2" \
  "E2" "E2" "G2" "E2" "A#2" "E2" "A2" "G2" \
  "E2" "E2" "G2" "E2" "C3" "B2" "A#2" "G2"
keep killriff.all.wav kill_theme.wav lowpass 1200 fade 0 8 1

# Missions: a steady plucked walk in a major key.
theme missions 0.5 pluck "G2 G3 B3" "D3 D4" "E2 E3 G3" "B2 B3" "C3 C4 E4" "G2 G3" "D3 D4 F#4" "A2 A3" \
  "G2 G3 B3" "D3 D4" "E2 E3 G3" "B2 B3" "C3 C4 E4" "D3 D4 F#4" "G2 G3 B3 D4" "G2 G3 B3 D4"
keep missions.all.wav missions_theme.wav reverb 20 fade 0 8 1

# Interactables: a mysterious triangle figure.
theme puzzle 1 triangle "D3 A3 F4" "D3 A3 E4" "C3 G3 E4" "A#2 F3 D4" "D3 A3 F4" "C#3 A3 E4" "D3 A3 D4" "D3 A3 D4"
keep puzzle.all.wav interactables_theme.wav tremolo 4 30 reverb 40 fade 0 8 1.5

# Story: an eerie drone, beating, with a far-off bell.
gen drone.wav synth 8 sine 55 sine 55.7 sine 82.4 channels 1 tremolo 0.3 40
gen farbell.wav synth 8 pluck D#5 fade 0 8 7 vol 0.4
mix story.wav drone.wav farbell.wav
keep story.wav story_theme.wav reverb 70 fade 1 8 2

echo "make_sounds: $(ls "$out"/*.wav | wc -l) clips in $out" >&2
