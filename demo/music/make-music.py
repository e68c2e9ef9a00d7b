#!/usr/bin/env python3
"""Synthesises the demo game's music and sounds from the notes below and writes them as WAV files
(22,050 Hz, 16-bit, mono) into the folder given:

    python3 demo/music/make-music.py OUT_DIR

    title.wav   the title theme, a calm piece that loops seamlessly (A minor, 92 beats a minute)
    story.wav   the story scene's theme, lighter and quicker (F major, 116 beats a minute)
    click.wav   a short, soft click for buttons

Standard library only and deterministic: the same notes always give the same bytes. The build
runs it; nothing is downloaded. Each voice is a few sine partials under an envelope; every note
is rendered into its own stretch of the buffer, so a piece costs only as much as its notes.
"""

import array
import math
import os
import struct
import sys

RATE = 22050

# --- notes ---------------------------------------------------------------------------------------
# A part is a list of (pitch, beats): pitch as a note name with its octave ("A4", "C#5", "Bb3"),
# a chord of names joined by "+" ("A3+C4+E4"), or "-" for a rest.

TITLE_BPM = 92
TITLE_MELODY = [
    ("E5", 1), ("A4", 0.5), ("B4", 0.5), ("C5", 1), ("B4", 0.5), ("A4", 0.5),
    ("G4", 1.5), ("E4", 0.5), ("G4", 1), ("A4", 1),
    ("F4", 1), ("A4", 0.5), ("C5", 0.5), ("F5", 1.5), ("E5", 0.5),
    ("D5", 1), ("C5", 0.5), ("B4", 0.5), ("C5", 1), ("B4", 1),
    ("E5", 1), ("A4", 0.5), ("B4", 0.5), ("C5", 1), ("D5", 0.5), ("E5", 0.5),
    ("G5", 1.5), ("F5", 0.5), ("E5", 1), ("D5", 1),
    ("C5", 1), ("B4", 0.5), ("A4", 0.5), ("B4", 1), ("G#4", 1),
    ("A4", 3), ("-", 1),
]
TITLE_CHORDS = [
    ("A3+C4+E4", 4), ("G3+B3+E4", 4), ("F3+A3+C4", 4), ("G3+B3+D4", 4),
    ("A3+C4+E4", 4), ("C4+E4+G4", 4), ("F3+A3+D4", 2), ("E3+G#3+B3", 2), ("A3+C4+E4", 4),
]
TITLE_BASS = [
    ("A2", 2), ("E2", 2), ("G2", 2), ("E2", 2), ("F2", 2), ("C3", 2), ("G2", 2), ("D2", 2),
    ("A2", 2), ("E2", 2), ("C3", 2), ("G2", 2), ("D2", 2), ("E2", 2), ("A2", 2), ("A2", 2),
]

STORY_BPM = 116
STORY_MELODY = [
    ("C5", 0.5), ("A4", 0.5), ("F4", 0.5), ("A4", 0.5), ("C5", 1), ("D5", 1),
    ("C5", 0.5), ("Bb4", 0.5), ("A4", 0.5), ("G4", 0.5), ("A4", 2),
    ("Bb4", 0.5), ("D5", 0.5), ("F5", 0.5), ("D5", 0.5), ("C5", 1), ("A4", 1),
    ("G4", 0.5), ("A4", 0.5), ("Bb4", 0.5), ("G4", 0.5), ("C5", 2),
    ("C5", 0.5), ("A4", 0.5), ("F4", 0.5), ("A4", 0.5), ("C5", 1), ("F5", 1),
    ("E5", 0.5), ("D5", 0.5), ("C5", 0.5), ("Bb4", 0.5), ("A4", 2),
    ("Bb4", 0.5), ("A4", 0.5), ("G4", 0.5), ("A4", 0.5), ("Bb4", 1), ("E4", 1),
    ("F4", 3), ("-", 1),
]
STORY_CHORDS = [
    ("F3+A3+C4", 4), ("C3+E3+G3", 4), ("Bb2+D3+F3", 4), ("C3+E3+G3", 4),
    ("F3+A3+C4", 4), ("A2+C3+E3", 4), ("Bb2+D3+F3", 2), ("C3+E3+G3", 2), ("F3+A3+C4", 4),
]
STORY_BASS = [
    ("F2", 1), ("C3", 1), ("F2", 1), ("C3", 1), ("C2", 1), ("G2", 1), ("C2", 1), ("G2", 1),
    ("Bb1", 1), ("F2", 1), ("Bb1", 1), ("F2", 1), ("C2", 1), ("G2", 1), ("E2", 1), ("C2", 1),
    ("F2", 1), ("C3", 1), ("F2", 1), ("C3", 1), ("A1", 1), ("E2", 1), ("A1", 1), ("E2", 1),
    ("Bb1", 1), ("F2", 1), ("C2", 1), ("G2", 1), ("F2", 1), ("C3", 1), ("F2", 2),
]

# --- voices --------------------------------------------------------------------------------------
# A voice: partials as (harmonic, level), attack and release in seconds, a decay rate (per second,
# how fast a held note fades), and its level in the mix.

BELL = {"partials": [(1, 1.0), (2, 0.35), (3, 0.12), (4, 0.05)], "attack": 0.006,
        "release": 0.25, "decay": 1.6, "level": 0.30}
PAD = {"partials": [(1, 1.0), (2, 0.18), (3, 0.06)], "attack": 0.35, "release": 0.6,
       "decay": 0.15, "level": 0.075}
BASS = {"partials": [(1, 1.0), (2, 0.45), (3, 0.2), (5, 0.06)], "attack": 0.01,
        "release": 0.15, "decay": 0.9, "level": 0.22}

NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def frequency(name):
    """Equal temperament from A4 = 440 Hz; '#' raises, 'b' lowers by a semitone."""
    step = NOTE_STEPS[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((step + 12 * (octave - 4)) / 12)


def render_note(buffer, start, seconds, freq, voice):
    """Adds one note, its release running on after its length (wrapping round the end of the
    buffer, so a looping piece has no seam)."""
    length = int(seconds * RATE)
    tail = int(voice["release"] * RATE)
    attack = max(1, int(voice["attack"] * RATE))
    partials = [(2 * math.pi * freq * h / RATE, level) for h, level in voice["partials"]
                if freq * h < RATE / 2.2]
    norm = voice["level"] / sum(level for _, level in partials)
    decay = voice["decay"] / RATE
    size = len(buffer)
    for i in range(length + tail):
        if i < attack:
            env = i / attack
        else:
            env = math.exp(-decay * (i - attack))
        if i >= length:
            env *= 1.0 - (i - length) / tail
        value = 0.0
        for omega, level in partials:
            value += level * math.sin(omega * i)
        buffer[(start + i) % size] += env * norm * value


def render_part(buffer, part, bpm, voice):
    beat = 60.0 / bpm
    at = 0.0
    for pitch, beats in part:
        if pitch != "-":
            for name in pitch.split("+"):
                render_note(buffer, int(at * RATE), beats * beat, frequency(name), voice)
        at += beats * beat


def piece(bpm, parts):
    beats = sum(b for _, b in parts[0][0])
    buffer = array.array("d", bytes(8 * int(beats * 60.0 / bpm * RATE)))
    for part, voice in parts:
        render_part(buffer, part, bpm, voice)
    return buffer


def click():
    """A short tick: a falling sine burst under a fast decay."""
    length = int(0.06 * RATE)
    buffer = array.array("d", bytes(8 * length))
    phase = 0.0
    for i in range(length):
        freq = 2400.0 - 1600.0 * i / length
        phase += 2 * math.pi * freq / RATE
        buffer[i] = 0.5 * math.exp(-i / (0.008 * RATE)) * math.sin(phase)
    return buffer


def write_wav(path, buffer, peak=0.7):
    top = max(abs(v) for v in buffer) or 1.0
    scale = peak * 32767 / top
    samples = array.array("h", (int(round(v * scale)) for v in buffer))
    if sys.byteorder != "little":
        samples.byteswap()
    data = samples.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(header + data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-music.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, "title.wav"),
              piece(TITLE_BPM, [(TITLE_MELODY, BELL), (TITLE_CHORDS, PAD), (TITLE_BASS, BASS)]))
    write_wav(os.path.join(out, "story.wav"),
              piece(STORY_BPM, [(STORY_MELODY, BELL), (STORY_CHORDS, PAD), (STORY_BASS, BASS)]))
    write_wav(os.path.join(out, "click.wav"), click(), peak=0.5)


if __name__ == "__main__":
    main()
