#!/usr/bin/env python3
"""Writes the three tree files of a large enterprise into a base folder.

Usage: make_tree.py BASE_FOLDER [NODES]   (default 10000 nodes)

The holding place of new equipment, then departments of employees, each employee with
computers (a computer node and its MAC node), in code page 1251 with CR LF, as the
console writes them: "struct" (TAB-indented texts), "image" ("kind ; UNO ;text") and
an empty "add_Data".
"""
import os
import sys


def uno(index):
    letters = []
    for _ in range(11):
        letters.append(chr(65 + index % 26))
        index //= 26
    return "B" + "".join(letters)


def main():
    base = sys.argv[1]
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    nodes = [(0, 1, "Неоприходованная техника")]
    mac = 0
    department = 0
    while len(nodes) < wanted:
        department += 1
        nodes.append((0, 1, "Отдел %d" % department))
        for employee in range(19):
            if len(nodes) >= wanted:
                break
            nodes.append((1, 2, "Сотрудник %d-%d" % (department, employee + 1)))
            for _ in range(10):
                if len(nodes) + 2 > wanted:
                    break
                mac += 1
                nodes.append((2, 3, "Компьютер PC-%05d" % mac))
                nodes.append((3, 4, "00A0C9%06X" % mac))
    struct = "".join("\t" * level + text + "\r\n" for level, _, text in nodes)
    image = "".join("%d ; %s ;%s\r\n" % (kind, uno(i), text) for i, (_, kind, text) in enumerate(nodes))
    for name, content in (("struct", struct), ("image", image), ("add_Data", "")):
        with open(os.path.join(base, name), "wb") as f:
            f.write(content.encode("cp1251"))
    print(len(nodes))


main()
