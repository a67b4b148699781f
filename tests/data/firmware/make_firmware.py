#!/usr/bin/env python3
"""Writes the made-up firmware text images of the programming tests and, independently of the
program's builder, the programming files they must give (golden files), plus damaged files.

Run from this folder: python3 make_firmware.py
"""

def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

def record(address, data, page=None):
    data = bytes(data) + b'\xff' * (512 - len(data))
    assert len(data) == 512
    if page is None:
        head = bytes([0xFD, 0x67, address >> 8, address & 0xFF])
    else:
        head = bytes([0xFE, 0x67, page >> 8, page & 0xFF, address >> 8, address & 0xFF])
    body = head + data
    c = crc16(body)
    return body + bytes([c & 0xFF, c >> 8])

def pattern(address, n, seed):
    return bytes(((address + k) * 7 + seed) & 0xFF for k in range(n))

def lines_of(data):
    return [' '.join('%02X' % b for b in data[i:i + 16]) + ' ' for i in range(0, len(data), 16)]

def write_image(name, sections, tail):
    """sections: [(address, bytes)], tail: the top area's lines as text."""
    out = []
    for address, data in sections:
        out.append('@%04X' % address)
        out += lines_of(data)
    out += tail
    with open(name, 'w', newline='') as f:
        f.write('\r\n'.join(out) + '\r\n')

def top_generic(seed):
    low = pattern(0xFE00, 256, seed)
    high = pattern(0xFFE0, 32, seed)
    tail = ['@FE00'] + lines_of(low) + ['@FFE0'] + lines_of(high) + ['q']
    block = low + b'\xff' * 224 + high
    return tail, block

def top_ff7e(seed, extra):
    a = pattern(0xFE00, 64, seed)
    b = bytes([0x34, 0x12])
    c = pattern(0xFFD0, 48, seed)
    tail = ['@FE00'] + lines_of(a) + ['@FF7E'] + lines_of(b) + ['@FFD0'] + lines_of(c)
    if extra:
        tail += lines_of(extra)
    tail += ['q']
    block = a + b'\xff' * (0x17E - 64) + b + b'\xff' * (0x1D0 - 0x180) + c
    assert len(block) == 512
    return tail, block

def main():
    # Generic top block; a skipped start, a section of 600 bytes, a full section followed by an
    # address line at its end, and a section below 1200 after the first one.
    s1 = pattern(0x1200, 600, 1)
    s2 = pattern(0x5000, 512, 2)
    s3 = pattern(0x5200, 20, 3)
    s4 = pattern(0x1100, 8, 4)
    tail, block = top_generic(5)
    write_image('generic.txt', [(0x1000, pattern(0x1000, 32, 9)), (0x1200, s1), (0x5000, s2), (0x5200, s3), (0x1100, s4)], tail)
    golden = [record(0x1200, s1[:512]), record(0x1400, s1[512:]), record(0x5000, s2), record(0x5200, b''),
              record(0x5200, s3), record(0x1100, s4), record(0xFE00, block)]
    open('generic.pga', 'wb').write(b''.join(golden))

    # The FF7E layout with a fourth line after the three: ignored in a standard file; in a
    # Tessalo ("TWQv") file the record at page 1, address 0, then the end record.
    m = pattern(0x2000, 64, 6)
    extra = pattern(0x10000, 16, 7)
    tail, block = top_ff7e(8, extra)
    write_image('ff7e.txt', [(0x2000, m)], tail)
    open('ff7e.pga', 'wb').write(record(0x2000, m) + record(0xFE00, block))
    write_image('ZAV_TWQv0590.txt', [(0x2000, m)], tail)
    tessalo = [record(0x2000, m, 0), record(0xFE00, block, 0), record(0, extra, 1), record(0xFFFF, b'', 0x0F0F)]
    open('ZAV_TWQv0590.pga', 'wb').write(b''.join(tessalo))

    # A transmitter image with an identity block at 1200: "VZID", model 0, version 5.81.
    ident = b'VZID' + bytes([0x00, 0x00, 0x02, 0x45]) + pattern(0x1208, 592, 10)
    t1 = pattern(0x3000, 20, 11)
    t2 = pattern(0x8000, 300, 12)
    t3 = pattern(0xA000, 40, 13)
    tail, block = top_generic(14)
    write_image('ZAV_PRTv0581.txt', [(0x1000, pattern(0x1000, 16, 15)), (0x1200, ident), (0x3000, t1), (0x8000, t2), (0xA000, t3)], tail)
    prt = [record(0x1200, ident[:512]), record(0x1400, ident[512:]), record(0x3000, t1), record(0x8000, t2),
           record(0xA000, t3), record(0xFE00, block)]
    open('ZAV_PRTv0581.pga', 'wb').write(b''.join(prt))

    # Damaged files.
    whole = bytearray(b''.join(prt))
    whole[3 * 518 - 1] ^= 0x01  # the CRC's high byte of record 3
    open('damaged-crc.pga', 'wb').write(bytes(whole))
    open('cut-ZAV_PRTv0581.pga', 'wb').write(b''.join(prt)[:1000])
    open('noend-TWQv.pga', 'wb').write(b''.join(tessalo[:-1]))

main()
