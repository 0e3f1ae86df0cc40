#!/usr/bin/env python3
"""Reads what a Windows program file says of itself, from its resource section alone.

    pe_resources.py FILE manifest   the application manifest, as it is stored
    pe_resources.py FILE version    the version resource: "fixed FILE PRODUCT" with the fixed
                                    file and product versions, then "Name=Value" for each string
Exits 1 when the file has no such resource."""
import struct
import sys

RT_VERSION, RT_MANIFEST = 16, 24


def sections(data):
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[header:header + 4] != b"PE\0\0":
        sys.exit("not a Windows program file")
    count = struct.unpack_from("<H", data, header + 6)[0]
    optional_size = struct.unpack_from("<H", data, header + 20)[0]
    optional = header + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    found = []
    for n in range(count):
        at = table + 40 * n
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
        found.append((rva, max(size, raw_size), raw))
    return resource_rva, found


def offset_of(rva, found):
    for start, size, raw in found:
        if start <= rva < start + size:
            return raw + rva - start
    sys.exit("address outside every section")


def entries(data, base, at):
    named, numbered = struct.unpack_from("<HH", data, at + 12)
    for n in range(named + numbered):
        name, target = struct.unpack_from("<II", data, at + 16 + 8 * n)
        yield name, target


def first_resource(data, wanted_type):
    """The bytes of the first resource of the type, whatever its name and language."""
    rva, found = sections(data)
    if rva == 0:
        return None
    base = offset_of(rva, found)
    for kind, target in entries(data, base, base):
        if kind != wanted_type:
            continue
        at = base + (target & 0x7FFFFFFF)
        while True:
            _, target = next(entries(data, base, at))
            at = base + (target & 0x7FFFFFFF)
            if not target & 0x80000000:
                break
        data_rva, size = struct.unpack_from("<II", data, at)
        start = offset_of(data_rva, found)
        return data[start:start + size]
    return None


def aligned(at):
    return (at + 3) & ~3


def version_strings(block):
    """The fixed versions and every string of a VS_VERSIONINFO block."""
    fixed = None
    strings = {}

    def walk(at, end):
        nonlocal fixed
        while at < end:
            length, value_length, is_text = struct.unpack_from("<HHH", block, at)
            if length == 0:
                return
            key_end = block.index(b"\0\0", at + 6)
            while (key_end - at) % 2:
                key_end = block.index(b"\0\0", key_end + 1)
            key = block[at + 6:key_end].decode("utf-16-le")
            value_at = aligned(key_end + 2)
            if key == "VS_VERSION_INFO":
                ms, ls, pms, pls = struct.unpack_from("<IIII", block, value_at + 8)
                fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), \
                        (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)
                walk(aligned(value_at + value_length), at + length)
            elif key in ("StringFileInfo",) or (len(key) == 8 and value_length == 0):
                walk(value_at, at + length)
            elif is_text and value_length:
                text = block[value_at:value_at + 2 * value_length].decode("utf-16-le")
                strings[key] = text.rstrip("\0")
            at = aligned(at + length)

    walk(0, len(block))
    return fixed, strings


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("manifest", "version"):
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    wanted = RT_MANIFEST if sys.argv[2] == "manifest" else RT_VERSION
    resource = first_resource(data, wanted)
    if resource is None:
        print(f"{sys.argv[1]}: no {sys.argv[2]} resource", file=sys.stderr)
        sys.exit(1)
    if wanted == RT_MANIFEST:
        sys.stdout.write(resource.decode("utf-8-sig"))
        return
    fixed, strings = version_strings(resource)
    if fixed:
        print("fixed", ".".join(map(str, fixed[0])), ".".join(map(str, fixed[1])))
    for key, value in strings.items():
        print(f"{key}={value}")


main()
