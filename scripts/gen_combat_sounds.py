#!/usr/bin/env python3
"""Generates the combat sounds as short mono WAV files in assets/sounds/combat/: cannon and rocket
shots, explosions, crumbling stone, impacts, the beam's start and hum, and the roar of flames.

Everything is synthesised from noise and sine voices with simple envelopes and filters, from a fixed
seed, so the files come out the same on every run. Run: python3 scripts/gen_combat_sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds", "combat")


def write(name, samples, level=0.8):
    os.makedirs(OUT, exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = level * 32767 / peak
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * scale)) for s in samples))


def noise(length, rng):
    return [rng.uniform(-1, 1) for _ in range(int(length * RATE))]


def lowpass(samples, cutoff):
    """One-pole low-pass; `cutoff` in Hz, or a function of the time giving it."""
    out, y = [], 0.0
    for i, s in enumerate(samples):
        c = cutoff(i / RATE) if callable(cutoff) else cutoff
        a = 1 - math.exp(-2 * math.pi * c / RATE)
        y += a * (s - y)
        out.append(y)
    return out


def shaped(samples, attack, decay):
    return [s * min(1.0, (i / RATE) / attack if attack > 0 else 1.0) * math.exp(-(i / RATE) / decay)
            for i, s in enumerate(samples)]


def thump(freq, length, decay, drop=0.5):
    return [math.sin(2 * math.pi * freq * (1 - drop * min(1, i / RATE / length)) * i / RATE) *
            math.exp(-(i / RATE) / decay) for i in range(int(length * RATE))]


def mix(*voices):
    n = max(len(v) for v in voices)
    return [sum(v[i] for v in voices if i < len(v)) for i in range(n)]


def scaled(samples, k):
    return [s * k for s in samples]


def main():
    rng = random.Random(1807)
    # Cannon: a sharp crack over a low thump.
    write("cannon", mix(shaped(lowpass(noise(0.45, rng), 2500), 0.002, 0.06),
                        scaled(thump(90, 0.45, 0.12), 0.9)))
    # Rocket launch: a hiss that opens and fades.
    write("rocket", shaped(lowpass(noise(0.7, rng), lambda t: 600 + 3000 * min(1, t * 6)), 0.04, 0.25))
    # Explosion: a long rumble, dark noise falling in brightness, and a deep boom.
    write("explosion", mix(shaped(lowpass(noise(1.4, rng), lambda t: 1800 * math.exp(-t * 2.5) + 150), 0.004, 0.4),
                           scaled(thump(55, 1.4, 0.35, drop=0.4), 1.2)))
    # Stone giving way: grainy rattles.
    grit = noise(0.9, rng)
    rattle = [s * (1 if rng.random() < 0.18 else 0.15) for s in grit]
    write("crumble", shaped(lowpass(rattle, 1400), 0.01, 0.3))
    # Impact: a short knock.
    write("impact", mix(shaped(lowpass(noise(0.2, rng), 3500), 0.001, 0.025), scaled(thump(220, 0.2, 0.04), 0.6)))
    # Beam: a rising chirp, then a humming loop of whole cycles.
    write("beam_start", [math.sin(2 * math.pi * (300 * (i / RATE) + 1500 * (i / RATE) ** 2)) *
                         math.exp(-(i / RATE) / 0.2) for i in range(int(0.3 * RATE))])
    hum_len = int(RATE / 110) * 55  # 0.5 s of whole cycles of 110 Hz
    write("beam_loop", [0.6 * math.sin(2 * math.pi * 110 * i / RATE) + 0.3 * math.sin(2 * math.pi * 330 * i / RATE)
                        + 0.1 * math.sin(2 * math.pi * 1320 * i / RATE) for i in range(hum_len)], level=0.5)
    # Flame: a roaring loop of low, flickering noise.
    roar = lowpass(noise(1.0, rng), 700)
    flicker = [0.7 + 0.3 * math.sin(2 * math.pi * 7 * i / RATE) for i in range(len(roar))]
    n = len(roar)
    fade = int(0.05 * RATE)
    loop = [roar[i] * flicker[i] * min(1.0, i / fade, (n - 1 - i) / fade + 0.0) for i in range(n)]
    write("flame", loop, level=0.6)
    # Catching fire: a soft whoomph.
    write("ignite", shaped(lowpass(noise(0.6, rng), lambda t: 300 + 1500 * math.exp(-t * 6)), 0.05, 0.18))


if __name__ == "__main__":
    main()
