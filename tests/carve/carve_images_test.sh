#!/usr/bin/env bash
# tolvane-cli --carve on real file systems made by their own tools: an ext4
# and a FAT32 image, each holding two generated logs, a backup copy of one of
# them and foreign files (text, a zip, a PNG, random bytes), with one log
# deleted by the file system's own tool. The carve must find every QSO of
# both logs once (the lines of normal runs on the logs themselves), no other
# line, and count the backup's QSOs as copies. The same on an ext4 of 1 KB
# blocks, where the logs' records meet the carve's 2048-byte blocks at other
# places. Then, where a loop device may be made, the ext4 image through it,
# and three logs written in turns through a loop mount of a 1 KB-block ext4,
# so that their blocks lie interleaved on the image: every QSO of every log
# must come out once. Last, the refusals of what is no image.
#
#   carve_images_test.sh TOLVANE_CLI ISDGEN
#
# Exits 77 (skipped) when the file-system tools are missing.
set -euo pipefail

cli="$1"
isdgen="$2"
for tool in mke2fs debugfs mkfs.vfat mcopy mdel mdir zip gzip; do
    if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ] && [ ! -x "/sbin/$tool" ]; then
        echo "skipped: $tool is missing (scripts/bootstrap installs e2fsprogs, dosfstools, mtools, zip)"
        exit 77
    fi
done
export PATH="$PATH:/usr/sbin:/sbin"

work="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-carve.XXXXXX")"
loop=""
mounted=""
cleanup() {
    if [ -n "$mounted" ]; then umount "$mounted" || true; fi
    if [ -n "$loop" ]; then losetup -d "$loop" || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ---- The files: two logs, a backup of the first, foreign files --------------
files="$work/files"
mkdir -p "$files/backup" "$files/other"
"$cli" --version >/dev/null
"$isdgen" --quiet --seed 271 --kind realistic --size 700K "$files/first.isd"
"$isdgen" --quiet --seed 272 --kind realistic --size 450K "$files/second.isd"
cp "$files/first.isd" "$files/backup/first-backup.isd"
for n in $(seq 4000); do echo "Line $n of a text file, 73 de DL1ABC, QSL via bureau, 14.074 MHz FT8."; done >"$files/other/notes.txt"
(cd "$files/other" && zip -q -9 notes.zip notes.txt)
# A PNG: its signature and chunks, the image data as compressed bytes.
{
    printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x01\x00\x00\x00\x01\x00\x08\x02\x00\x00\x00\x00\x00\x00\x00'
    head -c 60000 "$files/other/notes.txt" | gzip -9 -n
    printf '\x00\x00\x00\x00IEND\xae\x42\x60\x82'
} >"$files/other/picture.png"
head -c 1048576 /dev/urandom >"$files/other/random.bin"
"$isdgen" --quiet --seed 273 --kind noise --size 1M "$files/other/noise.bin"

# The lines of normal runs on the logs themselves: what the carve must find.
"$cli" --quiet "$files/first.isd" "$work/first.adi" >/dev/null
"$cli" --quiet "$files/second.isd" "$work/second.adi" >/dev/null
qsos() { tail -n +4 "$1"; }
first_count=$(qsos "$work/first.adi" | wc -l)
second_count=$(qsos "$work/second.adi" | wc -l)
{ qsos "$work/first.adi"; qsos "$work/second.adi"; } | sort -u >"$work/expected"
[ "$first_count" -gt 1000 ] && [ "$second_count" -gt 500 ] || fail "the logs are too small: $first_count, $second_count"

# Carves image $1 into $2 with a report; checks the lines and the copies.
check_carve() {
    local image="$1" name="$2"
    local out="$work/$name.adi"
    "$cli" --carve --quiet --report "$work/$name.csv" "$image" "$out" >"$work/$name.out" ||
        fail "$name: the carve failed: $(cat "$work/$name.out")"
    qsos "$out" | sort >"$work/$name.sorted"
    [ -z "$(uniq -d "$work/$name.sorted")" ] || fail "$name: a QSO was written twice"
    if ! cmp -s "$work/$name.sorted" "$work/expected"; then
        diff "$work/expected" "$work/$name.sorted" | head -n 5 >&2
        fail "$name: the QSOs found are not those of the two logs"
    fi
    qsos "$work/second.adi" | sort | comm -23 - "$work/$name.sorted" | grep -q . &&
        fail "$name: a QSO of the deleted log is missing"
    local copies rejected
    copies=$(grep -c ',copy,' "$work/$name.csv" || true)
    rejected=$(grep -c ',rejected,' "$work/$name.csv" || true)
    grep -q "^$((first_count + second_count)) QSOs were recovered" "$work/$name.out" ||
        fail "$name: the count said: $(head -n 1 "$work/$name.out")"
    grep -q "^$copies copies of QSOs already saved were not written again; $rejected records were rejected" \
        "$work/$name.out" || fail "$name: the counts said: $(sed -n 2p "$work/$name.out")"
    [ "$copies" -ge "$first_count" ] || fail "$name: $copies copies counted, the backup alone holds $first_count"
    echo "$name: $(wc -l <"$work/$name.sorted") QSOs found, the logs hold $first_count + $second_count;" \
        "$copies copies counted, $rejected records rejected"
}

# ---- ext4 (4 KB blocks), made from the folder; the second log deleted ------
ext4="$work/ext4.img"
mke2fs -q -F -t ext4 -b 4096 -d "$files" "$ext4" 32M >/dev/null
debugfs -w -R "rm /second.isd" "$ext4" >/dev/null 2>&1
debugfs -R "ls /" "$ext4" 2>/dev/null | grep -q 'second\.isd' && fail "ext4: second.isd is still listed"
check_carve "$ext4" ext4

# ---- ext4 (1 KB blocks, the default below 512 MB) -----------------------------
ext4small="$work/ext4-1k.img"
mke2fs -q -F -t ext4 -b 1024 -d "$files" "$ext4small" 32M >/dev/null
debugfs -w -R "rm /second.isd" "$ext4small" >/dev/null 2>&1
check_carve "$ext4small" ext4-1k

# ---- FAT32 (4 KB clusters), filled with mtools; the second log deleted -----
fat="$work/fat32.img"
truncate -s 300M "$fat"
mkfs.vfat -F 32 -s 8 -S 512 "$fat" >/dev/null
export MTOOLS_SKIP_CHECK=1
mcopy -i "$fat" -s "$files/first.isd" "$files/second.isd" "$files/backup" "$files/other" ::/
mdel -i "$fat" ::/second.isd
mdir -i "$fat" -b ::/ | grep -qi 'second\.isd' && fail "FAT32: second.isd is still listed"
check_carve "$fat" fat32

# ---- The ext4 image through a loop device (read-only) ----------------------
if [ "$(id -u)" -ne 0 ]; then
    echo "loop device: skipped, making one needs root"
elif ! loop=$(losetup --find --show --read-only "$ext4" 2>"$work/losetup.err"); then
    loop=""
    echo "loop device: skipped, losetup failed: $(cat "$work/losetup.err")"
else
    "$cli" --carve --quiet "$loop" "$work/loop.adi" >/dev/null || fail "loop device: the carve failed"
    cmp -s "$work/loop.adi" "$work/ext4.adi" || fail "loop device: other lines than from the image file"
    "$cli" --carve --quiet "$loop" >"$work/loop.out" 2>&1 && fail "loop device: carved without an OUTPUT name"
    grep -q "name the OUTPUT file when carving a disk" "$work/loop.out" || fail "loop device: $(cat "$work/loop.out")"
    echo "loop device: $loop gives the lines of the image file"
fi

# ---- Three logs written in turns through a loop mount of a 1 KB-block ext4 ----
interleaved="$work/interleaved.img"
mke2fs -q -F -t ext4 -b 1024 "$interleaved" 16M >/dev/null
mnt="$work/mnt"
mkdir "$mnt"
if [ "$(id -u)" -ne 0 ]; then
    echo "interleaved logs: skipped, a loop mount needs root"
elif ! mount -o loop "$interleaved" "$mnt" 2>"$work/mount.err"; then
    echo "interleaved logs: skipped, the loop mount failed: $(cat "$work/mount.err")"
else
    mounted="$mnt"
    for seed in 281 282 283; do "$isdgen" --quiet --seed "$seed" --kind realistic --size 600K "$work/log$seed.isd"; done
    # Each log appended a piece at a time in turn, as three loggers writing
    # at once: 1 to 7 KB each turn, through the page cache. Each file's room
    # is reserved first, as ext4 reserves it when nothing flushes the pages
    # before the end: then where its 1 KB blocks lie does not hang on when
    # the kernel writes back. A sync of any other program on the machine
    # would otherwise allocate them mid-way, in fragments, and a record
    # split between two fragments is read by no scan of the image.
    for seed in 281 282 283; do
        : >"$mnt/log$seed.isd"
        fallocate --keep-size -l "$(stat -c %s "$work/log$seed.isd")" "$mnt/log$seed.isd"
    done
    offset=0
    piece=1
    while [ "$offset" -lt $((600 * 1024)) ]; do
        for seed in 281 282 283; do
            dd if="$work/log$seed.isd" bs=1024 skip=$((offset / 1024)) count="$piece" status=none >>"$mnt/log$seed.isd"
        done
        offset=$((offset + piece * 1024))
        piece=$((piece % 7 + 1))
    done
    sync
    for seed in 281 282 283; do
        cmp -s "$mnt/log$seed.isd" "$work/log$seed.isd" || fail "interleaved logs: log$seed.isd was not written whole"
    done
    umount "$mnt"
    mounted=""
    : >"$work/interleaved.expected"
    for seed in 281 282 283; do
        "$cli" --quiet "$work/log$seed.isd" "$work/log$seed.adi" >/dev/null
        qsos "$work/log$seed.adi" >>"$work/interleaved.expected"
    done
    sort -o "$work/interleaved.expected" "$work/interleaved.expected"
    "$cli" --carve --quiet "$interleaved" "$work/interleaved.adi" >"$work/interleaved.out" ||
        fail "interleaved logs: the carve failed: $(cat "$work/interleaved.out")"
    qsos "$work/interleaved.adi" | sort >"$work/interleaved.sorted"
    [ -z "$(uniq -d "$work/interleaved.sorted")" ] || fail "interleaved logs: a QSO was written twice"
    if ! cmp -s "$work/interleaved.sorted" "$work/interleaved.expected"; then
        diff "$work/interleaved.expected" "$work/interleaved.sorted" | head -n 5 >&2
        fail "interleaved logs: $(wc -l <"$work/interleaved.sorted") QSOs found," \
            "not the $(wc -l <"$work/interleaved.expected") of the three logs"
    fi
    echo "interleaved logs: $(wc -l <"$work/interleaved.sorted") QSOs found, every QSO of the three logs once"
fi

# ---- What is no image is refused, as for a log --------------------------------
mkdir "$work/folder"
mkfifo "$work/fifo"
refused() {
    local source="$1" reason="$2"
    if "$cli" --carve --quiet "$source" "$work/refused.adi" >"$work/refused.out" 2>&1; then
        fail "--carve $source was not refused"
    fi
    grep -qF "tolvane-cli: $source: $reason" "$work/refused.out" || fail "--carve $source: $(cat "$work/refused.out")"
}
refused "$work/folder" "Is a folder, not a file."
refused "$work/fifo" "Is a named pipe (FIFO), not a file."
refused "$work/missing.img" "File not found."
refused /dev/null "Is a character device, not a disk or a disk image."
echo "refusals: a folder, a FIFO, a missing file and a character device"
