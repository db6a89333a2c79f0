#!/usr/bin/env python3
"""Generates the game's interface sounds and its music loop as WAV files in assets/sounds/.

Everything is synthesised here from sine and noise voices with simple envelopes, so the sounds are our
own. Run it again after changing a voice: python3 scripts/gen_sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "sounds")


def write(name, samples):
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        peak = max(1e-9, max(abs(s) for s in samples))
        scale = 0.8 * 32767 / peak if peak > 1.0 else 0.8 * 32767
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * scale)) for s in samples))


def env(t, attack, decay):
    return min(1.0, t / attack) * math.exp(-t / decay) if attack > 0 else math.exp(-t / decay)


def tone(freq, length, attack=0.005, decay=0.1, harmonics=(1.0,), sweep=0.0):
    out = []
    for i in range(int(length * RATE)):
        t = i / RATE
        f = freq * (1 + sweep * t)
        v = sum(a * math.sin(2 * math.pi * f * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(v * env(t, attack, decay))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def delay(samples, seconds):
    return [0.0] * int(seconds * RATE) + samples


def click():
    return tone(1800, 0.05, 0.001, 0.012, (1.0, 0.3))


def create():
    # A wooden "knock" with a rising chirp: the block snaps into place.
    random.seed(1)
    knock = [random.uniform(-1, 1) * math.exp(-i / (RATE * 0.01)) * 0.5 for i in range(int(0.08 * RATE))]
    return mix(knock, tone(420, 0.25, 0.002, 0.08, (1.0, 0.5, 0.25), sweep=1.5))


def delete():
    random.seed(2)
    crunch = [random.uniform(-1, 1) * math.exp(-i / (RATE * 0.06)) * 0.6 for i in range(int(0.3 * RATE))]
    return mix(crunch, tone(300, 0.3, 0.002, 0.1, (1.0, 0.4), sweep=-1.2))


def allert():
    return mix(tone(880, 0.18, 0.005, 0.12, (1.0, 0.3)), delay(tone(660, 0.3, 0.005, 0.15, (1.0, 0.3)), 0.16))


def music():
    # A calm 16-bar loop in A minor: bass, pad chords and a plucked melody, 96 beats per minute.
    bpm = 96
    beat = 60 / bpm
    chords = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]  # Am F C G
    melody = [76, 74, 72, 74, 76, 76, 76, None, 74, 74, 74, None, 76, 79, 79, None,
              76, 74, 72, 74, 76, 76, 76, 76, 74, 74, 76, 74, 72, None, None, None]
    length = int(16 * 4 * beat * RATE)
    out = [0.0] * length

    def note_freq(n):
        return 440.0 * 2 ** ((n - 69) / 12)

    def add(start, samples, gain):
        s = int(start * RATE)
        for i, v in enumerate(samples):
            j = (s + i) % length  # wrap so the loop joins seamlessly
            out[j] += v * gain

    for bar in range(16):
        chord = chords[bar % 4]
        t0 = bar * 4 * beat
        add(t0, tone(note_freq(chord[0] - 12), 4 * beat, 0.02, 1.2, (1.0, 0.2)), 0.35)
        for n in chord:
            add(t0, tone(note_freq(n), 4 * beat, 0.3, 2.0, (1.0, 0.1, 0.05)), 0.08)
        for k in range(8):  # soft off-beat ticks
            add(t0 + (k + 0.5) * beat / 2 * 2, tone(3000, 0.03, 0.001, 0.008), 0.03)
    for i, n in enumerate(melody * 2):
        if n is not None:
            add(i * 2 * beat, tone(note_freq(n), 1.5 * beat, 0.005, 0.35, (1.0, 0.5, 0.2)), 0.18)
    return out


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("click.wav", click())
    write("create.wav", create())
    write("delete.wav", delete())
    write("allert.wav", allert())
    write("music.wav", music())
    print("sounds written to", os.path.normpath(OUT))
