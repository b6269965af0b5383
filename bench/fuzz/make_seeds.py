#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into OUT/<target>/: small inputs in the
forms the parsers meet, made here or taken from the test fixtures of this tree.
Usage: make_seeds.py OUT"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MARK = b"\x7f\x7f"  # the part mark of bench/fuzz/fuzz_support.h


def fixture(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return f.read()


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def cp1251(text):
    return text.encode("cp1251")


def ini_seeds():
    return {
        "agent": crlf(b"[Info]", b"Record_Date=21.12.2024", b"Version=1.33", b"", b"[Computer]", b"Name=OFFICE-12",
                      b"CPU=Intel(R) Core(TM) i5", b"", b"[Windows_Soft]", b"Win_Soft_0=Microsoft Office 2016",
                      b'Win_Soft_1="7-Zip 19.00"', b"", b"[Signature]", b"0=M1AB-CDEF-GHIJ-KLMN-OPQR-STUV-WXYZ-1234"),
        "odd-lines": crlf(b"; comment", b"before=header", b"[ Spaced ]", b"  key  =  value  ", b"no value line",
                          b"=empty name", b"k==v", b"[Spaced]", b"KEY=second"),
        "quotes": crlf(b"[Q]", b"a='single'", b'b="double"', b'c=""', b"d='", b"e= ' x ' "),
        "line-ends": b"[A]\nx=1\r\ny=2\rz=3\n\r[B]\r\n\x1a\r\n[c]\r\nw=0x1F\r\nv=$ff\r\n",
        "cyrillic": crlf(cp1251("[Отдел]"), cp1251("Сотрудник=Иванов"), cp1251("[отдел]"), cp1251("ё=Ё")),
        "brackets": crlf(b"[", b"]", b"[]", b"[[]]", b"=", b"==", b"[]=", b"[x]y]", b"[a=b]"),
        "config-changes": crlf(b"[Config_changes]", b"2024.12.01=Memory 4096 -> 8192", b"2024.12.02=Disk added",
                               b"[Windows_Devices]", b"Win_Dev_0=PCI\\VEN_8086&DEV_1234"),
        "bom": b"\xef\xbb\xbf" + crlf(b"[Info]", b"MAC_Addr=001122334455"),
    }


def reg_seeds():
    text5 = crlf(b"Windows Registry Editor Version 5.00", b"",
                 b"[HKEY_CURRENT_USER\\Software\\QOR_Soft\\Mevrix]", b'"LastRun"="21.12.2024"',
                 b'"Count"=dword:0000002a', b'"Path"=hex(2):43,00,3a,00,5c,00,00,00',
                 b'"List"=hex(7):61,00,00,00,62,00,00,00,00,00', b'@="default"', b'"Gone"=-', b"",
                 b"[-HKEY_LOCAL_MACHINE\\Software\\Old]", b"", b"[HKLM\\Software\\Bin]",
                 b'"Blob"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\',
                 b"  19,1a,1b,1c", b'"Quoted"="a \\"b\\" c\\\\d"')
    return {
        "control-print.reg": fixture("tests/data/registry/control-print.reg"),
        "hardware-description-system.reg": fixture("tests/data/registry/hardware-description-system.reg"),
        "regedit5-utf16": b"\xff\xfe" + text5.decode("ascii").encode("utf-16-le"),
        "regedit5-utf8": b"\xef\xbb\xbf" + text5,
        "regedit4": crlf(b"REGEDIT4", b"", b"[HKEY_LOCAL_MACHINE\\Enum\\PCI\\VEN_8086]", cp1251('"DeviceDesc"="Сеть"'),
                         b'"Class"="Net"'),
    }


def dbf(fields, rows, count=None, eof=True, deleted=(), tail=b""):
    """A dBase III table of character fields in code page 866."""
    record_length = 1 + sum(width for _, width in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack("<BBBBIHH", 3, 124, 12, 21, len(rows) if count is None else count, header_length,
                                record_length))
    out += b"\0" * 17 + b"\x65" + b"\0" * 2
    for name, width in fields:
        out += name.encode("ascii").ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([width]) + b"\0" * 15
    out += b"\x0d"
    for i, row in enumerate(rows):
        out += b"*" if i in deleted else b" "
        for (_, width), value in zip(fields, row):
            out += value.encode("cp866")[:width].ljust(width, b" ")
    out += tail
    if eof:
        out += b"\x1a"
    return bytes(out)


def dbf_seeds():
    device = [("MAC_ADR", 12), ("UNO", 12), ("SECTION", 20), ("TEXT", 40)]
    rows = [("0011223344AA", "ABCDEFGHIJKL", "Computer", "CPU=Intel"),
            ("0011223344AA", "ABCDEFGHIJKL", "Computer", "Memory_in_Mb=8192"),
            ("00A0C9010203", "MNOPQRSTUVWX", "Info", "Иванов"),
            ("0011223344AA", "ABCDEFGHIJKL", "Windows_Soft", "7-Zip")]
    return {
        "device": dbf(device, rows),
        "device-deleted": dbf(device, rows, deleted={1, 2}),
        "device-no-end-mark": dbf(device, rows, eof=False),
        "device-rows-past-count": dbf(device, rows, count=2),
        "device-partial-row": dbf(device, rows, tail=b" 0011223344"),
        "empty": dbf([("UNO", 12), ("DATA", 254)], []),
        "one-field": dbf([("K", 1)], [("a",), ("b",), ("a",)]),
    }


def translator_seeds():
    english = crlf(b"[Strings]", b"LanguageName=English", b"13=Cancel", b"205=Add||new", b"1049=Bad kind",
                   b"[TForm1]", b"Self=Main window~The archive", b"PageControl1=Tree~t|Tables~d",
                   b"ListView1=Name|Value", b"Button1=OK~Close")
    german = crlf(b"[Strings]", b"LanguageName=Deutsch", b"13=Abbrechen", b"[TForm1]", b"Self=Hauptfenster")
    return {
        "two-languages": english + MARK + german,
        "one-language": english,
        "same-name": english + MARK + english.replace(b"English", b"ENGLISH"),
        "cyrillic": crlf(b"[Strings]", cp1251("LanguageName=Русский"), cp1251("13=Отмена||Выход")),
    }


def identify_page(model, firmware, serial):
    def words(text, count):
        raw = text.encode("ascii").ljust(2 * count, b" ")
        return b"".join(raw[i + 1:i + 2] + raw[i:i + 1] for i in range(0, 2 * count, 2))
    page = bytearray(512)
    page[20:40] = words(serial, 10)
    page[46:54] = words(firmware, 4)
    page[54:94] = words(model, 20)
    return bytes(page)


def attribute_page(slots):
    page = bytearray(512)
    for i, (number, current, worst, raw) in enumerate(slots):
        at = 2 + 12 * i
        page[at] = number
        page[at + 3] = current
        page[at + 4] = worst
        page[at + 5:at + 11] = raw.to_bytes(6, "little")
    return bytes(page)


def threshold_page(slots):
    page = bytearray(512)
    for i, (number, threshold) in enumerate(slots):
        page[2 + 12 * i] = number
        page[3 + 12 * i] = threshold
    return bytes(page)


def smart_seeds():
    ident = identify_page("WDC WD5000AAKX-00ERMA0", "15.01H15", "WD-WCC2EUA12345")
    attrs = attribute_page([(1, 200, 200, 0), (5, 200, 200, 3), (9, 71, 71, 21345), (194, 110, 95, 0x2A0017002B)])
    limits = threshold_page([(1, 51), (5, 140), (9, 0), (194, 0)])
    shuffled = threshold_page([(194, 0), (9, 0), (5, 140), (1, 51)])
    empty = b""
    old = crlf(b"HDD0_Info=WDC WD5000AAKX-00ERMA0 v.15.01H15 S/N WD-WCC2EUA12345", b"HDD0_5=<V>199 <W>199 <T>140 <R>8")
    def pages(identify, attributes, thresholds):
        return MARK.join(identify + attributes + thresholds)
    return {
        "one-drive": b"\x01\x01\x00" + pages([ident, empty, empty, empty], [attrs, empty, empty, empty],
                                             [limits, empty, empty, empty]) + MARK + old,
        "two-drives-atapi": b"\x23\x03\x00" + pages([ident, ident, empty, empty], [attrs, attrs, empty, empty],
                                                    [shuffled, limits, empty, empty]),
        "failing-reads": b"\x0f\x0f\x05" + pages([ident] * 4, [attrs] * 4, [limits] * 4),
    }


def foreign_seeds():
    rules = crlf(b"[Other]", b"[X]Y=[Z]<W>", b"[aida32]", b"[Info]Param_0=[Summary AIDA32 ]<Computer Name> aida32",
                 b"[Info]MAC_Addr=[Network AIDA32 ]<Primary MAC>", b"[Computer]Memory_in_Mb=[Summary AIDA32 ]<Memory>",
                 b"[Computer]Owner=[Summary AIDA32 ]<User>", b"[Current_Config]Device_=[Devices AIDA32 ]<Device{1}>",
                 b"Device_=[Devices AIDA32 ]<Extra>", b"<Windows_Soft>Win_Soft_{0}=[Soft AIDA32 ]<Program{1}> <Version{1}>")
    report = crlf(b"[Summary AIDA32 ]", b"Computer Name=WS-01", b"Memory=512 MB", cp1251("User=Иванов"),
                  b"[Network AIDA32 ]", b"Primary MAC=00-a0-c9-01-02-03", b"[Devices AIDA32 ]", b"Device1=Realtek",
                  b"Device2=ATI Radeon", b"Extra=Floppy", b"[Soft AIDA32 ]", b"Program1=7-Zip", b"Version1=19.00",
                  b"Program2=Office", b"Version2=2016")
    return {
        "aida-report": rules + MARK + report,
        "no-mac": rules + MARK + report.replace(b"Primary MAC", b"Secondary"),
        "agent-file": rules + MARK + crlf(b"[Info]", b"MAC_Addr=00A0C9010203", b"[Computer]", b"Memory_in_Mb=512"),
    }


def device_id_seeds():
    return {
        "pci.ids": fixture("tests/data/linux/machine/usr/share/misc/pci.ids"),
        "usb.ids": fixture("tests/data/linux/machine/usr/share/misc/usb.ids"),
        "classes": b"# comment\nC 02  Network controller\n\t00  Ethernet controller\n\t80  Network controller\n"
                   b"8086  Intel Corporation\r\n\t1533  I210 Gigabit Network Connection\r\n\t\t8086 0001  subsystem\n",
    }


def tree_seeds():
    structure = crlf(cp1251("Предприятие"), cp1251("\tОтдел кадров"), cp1251("\t\tИванов"), b"\t\t\tWS-01",
                     b"\t\t\t\t0011223344AA", b"\t\t\tPrinter", cp1251("\tБухгалтерия"), b"\x1a")
    image = crlf(b"1 ; ABCDEFGHIJKL ;" + cp1251("Предприятие"), b"1 ; BCDEFGHIJKLM ;" + cp1251("Отдел кадров"),
                 b"2 ; CDEFGHIJKLMN ;" + cp1251("Иванов"), b"3 ; DEFGHIJKLMNO ;WS-01",
                 b"4 ; EFGHIJKLMNOP ;0011223344AA", b"; comment", b"6 ; bad ;Printer", b"x ; FGHIJKLMNOPQ ;odd")
    comments = crlf(b"0;Comment;Head office", b"3;Comment;Room 12", b"3;Comment;Second line", b"x;Comment;bad",
                    b"99;Comment;out of range")
    return {
        "tree": structure + MARK + image + MARK + comments,
        "structure-only": structure,
        "bad-level": crlf(b"Top", b"\t\tToo deep"),
        "spaces": b"Top\n Child\n  Grandchild\n" + MARK + b"1;;Top\n" + MARK + b"1;Comment;x\n",
    }


def rtf_seeds():
    head = b"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}" \
        b"{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000")
    wmf = bytes.fromhex("d7cdc69a000000000000100010006000000000000000")
    return {
        "rich-edit": head + b"\\viewkind4\\uc1\\pard\\qc\\lang1049\\f0\\fs20 " + cp1251("Отчёт")
        + b"\\par\r\n\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
        b"\\fi-720\\li720\\cf1\\b [GET|DevName]\\b0\\par\r\n\\pard\\'cf\\'f0\\'e8\\line x\\tab y\\page z\\par}",
        "unicode": head + b"\\uc1\\u1055?\\u1088?\\uc2\\u8364\\'3f\\'3f\\u-10179?\\u-8704? end\\par}",
        "table": head + b"\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\par c"
        b"\\cell\\row\\trowd\\cellx3000\\pard\\intbl one\\cell\\row\\pard after\\par}",
        "pictures": head + b"{\\*\\shppict{\\pict\\picw1\\pich1\\picwgoal15\\pichgoal15\\pngblip " + png.hex().encode()
        + b"}}{\\nonshppict{\\pict\\wmetafile8 00}}{\\pict\\wmetafile8\\picw10\\pich10\\bin" + str(len(wmf)).encode()
        + b" " + wmf + b"}\\par}",
        "destinations": head + b"{\\info{\\title t}}{\\stylesheet{\\s0 Normal;}}{\\*\\generator x;}{\\header h\\par}"
        b"{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt link}}{\\listtext 1.\\tab}\\ls1 item\\par}",
        "lists": b"{\\rtf1\\ansi{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}"
        b"{\\levelnumbers;}}{\\listlevel\\levelnfc0}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
        b"{\\listtext\\'95\\tab}\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\qc c\\par}",
        "cp866": b"{\\rtf1\\ansi\\ansicpg866 \\'8f\\'e0\\'a8\\par{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0\\'e9\\par}",
    }


def main():
    out = sys.argv[1]
    targets = {
        "profile_file": ini_seeds(),
        "tux_ini_file": ini_seeds(),
        "reg_file": reg_seeds(),
        "dbf_table": dbf_seeds(),
        "translator": translator_seeds(),
        "smart_pages": smart_seeds(),
        "foreign_format": foreign_seeds(),
        "device_ids": device_id_seeds(),
        "tree_files": tree_seeds(),
        "rtf_reader": rtf_seeds(),
    }
    for target, seeds in targets.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, content in seeds.items():
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(content)


main()
