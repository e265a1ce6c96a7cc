"""Reads each ADIF file named on stdin, one name a line, with PyQSO's ADIF
reader (Debian's pyqso). Prints "passed" when its one record came back with
CALL, QSO_DATE and TIME_ON each whole, as the file holds them (given in the
same order on the line after the name, separated by tabs), else "rejected"."""
import sys

from pyqso.adif import ADIF

reader = ADIF()
names = sys.stdin.read().split("\n")
for at in range(0, len(names) - 1, 2):
    path, expected = names[at], names[at + 1].split("\t")
    try:
        with open(path, mode="r", errors="replace") as f:
            records = reader.parse_adi(f.read())
    except Exception as error:  # a reader that fails says so, and the leg goes on
        print("rejected %s" % error)
        continue
    got = [records[0].get(field, "") if records else "" for field in ("CALL", "QSO_DATE", "TIME_ON")]
    # PyQSO puts CALL in upper case: whole means the same letters, case aside.
    same = [a.upper() == b.upper() for a, b in zip(got, expected)]
    print("passed" if all(same) else "rejected %r" % got)
