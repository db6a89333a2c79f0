#!/usr/bin/env python3
"""Writes the Ogg Vorbis test clips of the audio tests (run once; the outputs are committed).

tone_mono.ogg: 0.5 s of a 440 Hz sine, mono, 22050 Hz.
tone_stereo.ogg: 0.5 s, 44100 Hz, 660 Hz on the left channel, 990 Hz on the right.
Encodes through the system's libsndfile (which carries the Vorbis encoder)."""
import ctypes
import math
import os

SFM_WRITE = 0x20
SF_FORMAT_OGG = 0x200000
SF_FORMAT_VORBIS = 0x0060


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


sf = ctypes.CDLL("libsndfile.so.1")
sf.sf_open.restype = ctypes.c_void_p
sf.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
sf.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
sf.sf_close.argtypes = [ctypes.c_void_p]
sf.sf_strerror.restype = ctypes.c_char_p


def write(path, rate, freqs, seconds=0.5, amplitude=0.5):
    channels = len(freqs)
    frames = int(rate * seconds)
    data = (ctypes.c_float * (frames * channels))()
    for i in range(frames):
        for c, f in enumerate(freqs):
            data[i * channels + c] = amplitude * math.sin(2 * math.pi * f * i / rate)
    info = SfInfo(0, rate, channels, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, 0)
    handle = sf.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
    if not handle:
        raise SystemExit(f"{path}: {sf.sf_strerror(None).decode()}")
    sf.sf_writef_float(handle, data, frames)
    sf.sf_close(handle)


here = os.path.dirname(os.path.abspath(__file__))
write(os.path.join(here, "tone_mono.ogg"), 22050, [440])
write(os.path.join(here, "tone_stereo.ogg"), 44100, [660, 990])
