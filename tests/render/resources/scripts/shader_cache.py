"""Reads a shader cache file as its layout describes it and prints one line per entry:
whether the entry's CRC equals zlib.crc32 of the key given in the same position, the key
length, the block offset, the magic, the block size and the block bytes as text; then whether
the blocks tile the file up to the index and the index ends at the file's end."""
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
keys = sys.argv[2:]
(count,) = struct.unpack_from("<i", data, len(data) - 4)
index = len(data) - 4 - 12 * count
expected = 0
for k in range(count):
    crc, length, offset = struct.unpack_from("<Iii", data, index + 12 * k)
    magic, size = struct.unpack_from("<4si", data, offset)
    block = data[offset + 8:offset + 8 + size].decode()
    key = keys[k].encode()
    print(crc == zlib.crc32(key), length == len(key), offset, magic.decode(), size, block)
    expected = offset + 8 + size
print("tiled", expected == index)
