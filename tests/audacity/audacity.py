#!/usr/bin/env python3
"""The Audacity rows of the real-host stage (scripts/test-hosts.sh).

  audacity.py clip <file.wav> <rate>
      Writes a stereo float WAV clip of one second with the click of the Ardour rows in it.
  audacity.py drive <seconds> <command>...
      Waits until Audacity answers on its mod-script-pipe, then sends each command; every one
      must end "BatchCommand finished: OK" within the seconds.
  audacity.py compare <clip.wav> <render.au>
      The render must hold exactly the clip's samples: same rate, channels and length.
  audacity.py registry <pluginregistry.cfg> <uri>
      Audacity's plug-in registry must list the plug-in as valid and enabled.
"""

import os
import select
import struct
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "ardour"))
import render  # noqa: E402  (the float WAV reader and writer and the click shape)

READY_SECONDS = 90


def write_clip(path, rate):
    frames = rate
    channels = [[0.0] * frames for _ in range(2)]
    for channel, samples in enumerate(channels):
        for i, value in enumerate(render.click_shape(channel)):
            samples[rate // 3 + i] = value
    interleaved = [value for frame in zip(*channels) for value in frame]
    data = struct.pack("<%df" % len(interleaved), *interleaved)
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_au(path):
    """(rate, channels, frames) of a Sun AU file of 32-bit floats (encoding 6)."""
    raw = Path(path).read_bytes()
    magic, offset, size, encoding, rate, channels = struct.unpack(">4sIIIII", raw[:24])
    if magic != b".snd" or encoding != 6:
        raise ValueError("%s: not a float AU file (encoding %d)" % (path, encoding))
    data = raw[offset:] if size == 0xFFFFFFFF else raw[offset:offset + size]
    values = struct.unpack(">%df" % (len(data) // 4), data[:len(data) // 4 * 4])
    return rate, channels, [tuple(values[i:i + channels]) for i in range(0, len(values) - channels + 1, channels)]


class Pipe:
    """Audacity's script pipes, which it makes in /tmp under the user's id."""

    def __init__(self, seconds):
        uid = os.getuid()
        deadline = time.time() + seconds
        names = ["/tmp/audacity_script_pipe.%s.%d" % (way, uid) for way in ("to", "from")]
        # Only once Audacity reads the pipe: a blocking open could wait on a pipe that Audacity
        # has since made anew.
        while True:
            try:
                self.to = os.open(names[0], os.O_WRONLY | os.O_NONBLOCK)
                break
            except (FileNotFoundError, OSError) as error:
                if time.time() > deadline:
                    raise TimeoutError("Audacity read no script pipe within %d s (%s)" % (seconds, error))
                time.sleep(0.2)
        os.set_blocking(self.to, True)
        # Audacity opens its answer pipe right after it has the command pipe.
        self.back = os.open(names[1], os.O_RDONLY)

    def send(self, command, seconds):
        os.write(self.to, (command + "\n").encode())
        answer, deadline = b"", time.time() + seconds
        while not answer.endswith(b"\n\n"):
            left = deadline - time.time()
            if left <= 0 or not select.select([self.back], [], [], left)[0]:
                raise TimeoutError("no answer to %r within %d s" % (command, seconds))
            chunk = os.read(self.back, 65536)
            if not chunk:
                raise EOFError("Audacity closed its pipe during %r" % command)
            answer += chunk
        return answer.decode(errors="replace").strip()


def drive(seconds, commands):
    pipe = Pipe(READY_SECONDS)
    # Audacity reads the pipe before its first window is up and answers once it is.
    pipe.send("Message: Text=ready", READY_SECONDS)
    failures = 0
    for command in commands:
        answer = pipe.send(command, seconds)
        ok = answer.endswith("BatchCommand finished: OK")
        print("%s %s: %s" % ("ok  " if ok else "FAIL", command, " | ".join(answer.splitlines())))
        failures += not ok
    return 1 if failures else 0


def compare(clip_path, render_path):
    rate, channels, frames = render.read_float_wav(clip_path)
    out_rate, out_channels, out_frames = read_float_au(render_path)
    where = [render.first_sound(f) for f in (frames, out_frames)]
    print("Audacity's render: %d Hz, %d channels, %d frames, the click at %s; the clip: %d Hz, %d channels, "
          "%d frames, the click at %s" % (out_rate, out_channels, len(out_frames), where[1], rate, channels,
                                          len(frames), where[0]))
    if (out_rate, out_channels) != (rate, channels) or out_frames != frames:
        mismatch = next((i for i, (a, b) in enumerate(zip(frames, out_frames)) if a != b), None)
        print("FAIL the render is not the clip%s" % ("" if mismatch is None else
              ", first at frame %d: clip %r, render %r" % (mismatch, frames[mismatch], out_frames[mismatch])))
        return 1
    print("the render is bit-identical to the clip, every frame of both channels")
    return 0


def registry(path, uri):
    """Audacity keeps one section per plug-in; the one whose Path is the URI must be valid."""
    sections, current = {}, None
    for line in Path(path).read_text(errors="replace").splitlines():
        if line.startswith("["):
            current = sections.setdefault(line, {})
        elif "=" in line and current is not None:
            key, value = line.split("=", 1)
            current[key] = value
    entries = [s for s in sections.values() if s.get("Path") == uri]
    for entry in entries:
        print("Audacity's registry: %s %s (%s), Valid=%s, Enabled=%s" % (
            entry.get("EffectFamily"), entry.get("Name"), entry.get("Path"), entry.get("Valid"), entry.get("Enabled")))
    if len(entries) != 1 or entries[0].get("Valid") != "1" or entries[0].get("Enabled") != "1":
        print("FAIL Audacity does not list %s once as valid and enabled (%d entries)" % (uri, len(entries)))
        return 1
    return 0


def main(args):
    if len(args) == 3 and args[0] == "clip":
        write_clip(args[1], int(args[2]))
        return 0
    if len(args) >= 3 and args[0] == "drive":
        return drive(int(args[1]), args[2:])
    if len(args) == 3 and args[0] == "compare":
        return compare(args[1], args[2])
    if len(args) == 3 and args[0] == "registry":
        return registry(args[1], args[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
