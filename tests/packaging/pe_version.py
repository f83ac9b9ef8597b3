#!/usr/bin/env python3
"""pe_version.py <file.exe>: prints the version resource of a Windows program, one line per
value: "FileVersion 1.2.4.0" and "ProductVersion 1.2.4.0" from the fixed part, then
"string <key> <value>" for each entry of its string tables. Exits 1 when there is none.

The resource is found through the PE headers and read node by node, as Windows lays out a
VS_VERSIONINFO block: length, value length, type, key, padding, value, padding, children."""

import struct
import sys

RT_VERSION = 16


def section_table(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional_size
    rows = []
    for i in range(sections):
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        rows.append((rva, max(size, raw_size), raw))
    return rsrc_rva, rows


def to_offset(rows, rva):
    for start, size, raw in rows:
        if start <= rva < start + size:
            return rva - start + raw
    raise ValueError("address outside every section")


def version_block(data):
    rsrc_rva, rows = section_table(data)
    if rsrc_rva == 0:
        return None
    base = to_offset(rows, rsrc_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, base + directory + 16 + i * 8)

    # Type, then name, then language: take the first name and language of RT_VERSION.
    node = None
    for ident, target in entries(0):
        if ident == RT_VERSION:
            node = target
    if node is None:
        return None
    while node & 0x80000000:
        node = next(entries(node & 0x7FFFFFFF))[1]
    rva, size = struct.unpack_from("<II", data, base + node)
    start = to_offset(rows, rva)
    return data[start:start + size]


def align(offset):
    return (offset + 3) & ~3


def read_node(block, offset):
    length, value_length, kind = struct.unpack_from("<HHH", block, offset)
    end = offset + length
    key_end = offset + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[offset + 6:key_end].decode("utf-16-le")
    value_start = align(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = block[value_start:value_start + value_bytes]
    children = []
    child = align(value_start + value_bytes)
    while child < end:
        node, child_end = read_node(block, child)
        children.append(node)
        child = align(child_end)
    return (key, kind, value, children), end


def main():
    data = open(sys.argv[1], "rb").read()
    block = version_block(data)
    if block is None:
        print("no version resource")
        return 1
    (key, _, fixed, children), _ = read_node(block, 0)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
        print("damaged version resource")
        return 1

    def quad(high, low):
        return "%d.%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)

    print("FileVersion", quad(file_ms, file_ls))
    print("ProductVersion", quad(product_ms, product_ls))
    for name, _, _, tables in children:
        if name != "StringFileInfo":
            continue
        for _, _, _, strings in tables:
            for entry, _, value, _ in strings:
                print("string", entry, value.decode("utf-16-le").rstrip("\0"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
