#!/usr/bin/env python3
"""Writes animation clip and bank files from a description, with nothing but struct and zlib.

    anim_files.py PATH < description.json

A clip:  {"kind": "clip", "version": 4, "channels": [
             {"name": "Hip", "id": 123 (optional), "tracks": [
                 {"type": 1, "curve": 1, "keys": [[0, [0, 0, 0]], [10, [1, 2, 3]]]}]}]}
         The key values are floats; a curve of type 3, 4 or 5 takes 1, 2 or 4 of them as raw words.
         "bytes" in place of "keys" gives a track's key data as a list of byte values, "length" fakes its length.
A bank:  {"kind": "bank", "version": 2, "clips": [[0, "Walk"], [5, "Run"]]}
         Version 1 lists names alone: "clips": ["Walk", "Run"].
"""
import json
import struct
import sys
import zlib

KEY_SIZES = {1: 16, 2: 20, 3: 8, 4: 12, 5: 20}


def u32(value):
    return struct.pack('<I', value & 0xFFFFFFFF)


def text(value):
    data = value.encode()
    return u32(len(data)) + data


def section(payload):
    return u32(len(payload)) + payload


def header(version):
    return text('VhX') + struct.pack('<B', version)


def key(time, values, version):
    time_field = struct.pack('<I', time) if version >= 4 else struct.pack('<H', time)
    return time_field + b''.join(struct.pack('<f', v) for v in values)


def track(description, version):
    if 'bytes' in description:
        data = bytes(description['bytes'])
    else:
        data = b''.join(key(t, v, version) for t, v in description['keys'])
    length = description.get('length', len(data))
    return section(struct.pack('<B', description['curve']) + u32(length) + data)


def channel(description, version):
    tracks = description['tracks']
    body = u32(len(tracks))
    for t in tracks:
        body += u32(t['type']) + track(t, version)
    return section(body)


def clip(description):
    version = description['version']
    channels = description['channels']
    out = header(version) + u32(len(channels))
    for c in channels:
        name = c.get('name', '')
        if version >= 2:
            out += u32(c['id'] if 'id' in c else zlib.crc32(name.encode()))
        if version <= 1 or version >= 3:
            out += text(name)
        out += channel(c, version)
    return out


def bank(description):
    version = description['version']
    clips = description['clips']
    out = header(version) + u32(len(clips))
    for entry in clips:
        if version >= 2:
            out += u32(entry[0]) + text(entry[1])
        else:
            out += text(entry)
    return out


def main():
    description = json.load(sys.stdin)
    data = clip(description) if description['kind'] == 'clip' else bank(description)
    with open(sys.argv[1], 'wb') as file:
        file.write(data)


if __name__ == '__main__':
    main()
