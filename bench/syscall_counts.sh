#!/bin/sh
# System calls a file for the copy and the delete of 10,000 files of 1 KiB in 100
# directories: ours (the commands, from the command's start to the end of its report,
# panes read again included) beside cp -r and rm -r on the same tree, from strace -c;
# and for the unpack of 2,000 files of strong coding beside tar xzf (gzip included); and
# system calls an entry for the walk list of the walk row (101,300 entries) beside
# find -printf on the copy's tree.
#   bench/syscall_counts.sh [build dir]   (needs strace; works in /dev/shm when it exists)
set -eu
build=${1:-build}
bin=$build/bench/scale_table
base=/tmp
[ -d /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/kv_syscalls.XXXXXX")
trap 'rm -rf "$work"' EXIT
files=10000

# Our runs: one trace with marks around the first copy and the first delete, one with marks
# around the first unpack, one with marks around the first walk.
KV_BENCH_DIR=$work KV_BENCH_MARK=1 strace -o "$work/ours.txt" "$bin" tree > /dev/null
KV_BENCH_DIR=$work KV_BENCH_MARK=1 strace -o "$work/unpack.txt" "$bin" unpack > /dev/null
KV_BENCH_DIR=$work KV_BENCH_MARK=1 strace -o "$work/walk.txt" "$bin" walk > /dev/null
region() {  # region START END [TRACE FILES]: the calls between the two marks, by name
  awk -v s="\"/kv-mark-$1\"" -v e="\"/kv-mark-$2\"" -v n=${4:-$files} '
    index($0, s) && !done { on = 1; next }
    index($0, e) && on { on = 0; done = 1 }
    # strace versions older than the call show getxattrat by its number
    on { split($0, a, "("); if (a[1] == "syscall_0x1d0") a[1] = "getxattrat"; c[a[1]]++; t++ }
    END { printf "%6.2f total:", t / n; for (k in c) if (k != "total" && c[k] / n >= 0.05) printf " %s %.2f", k, c[k] / n; printf "\n" }' "${3:-$work/ours.txt}"
}

# The peers on a tree of the same shape.
mkdir -p "$work/tree"
i=0
while [ $i -lt 100 ]; do mkdir "$work/tree/D$i"; i=$((i + 1)); done
head -c 1024 /dev/zero > "$work/one"
i=0
while [ $i -lt $files ]; do cp "$work/one" "$work/tree/D$((i % 100))/F$i.DAT"; i=$((i + 1)); done
peer() {  # peer CMD...: calls a file from strace -c (PEER_FILES files, $files by default)
  strace -f -c -o "$work/peer.txt" "$@" > /dev/null
  awk -v n=${PEER_FILES:-$files} '$NF == "total" { t = $(NF-2) } $1 ~ /^[0-9.]+$/ && NF >= 5 { c[$NF] = $4 }
    END { printf "%6.2f total:", t / n; for (k in c) if (k != "total" && c[k] / n >= 0.05) printf " %s %.2f", k, c[k] / n; printf "\n" }' "$work/peer.txt"
}
echo "system calls a file, $files files of 1 KiB in 100 directories"
printf 'copy   ours  '; region copy copied
printf 'copy   cp -r '; peer cp -r "$work/tree" "$work/copy"
printf 'delete ours  '; region delete deleted
printf 'delete rm -r '; peer rm -r "$work/copy"

# The unpack's peer: 2,000 text files of 200 to 3,200 bytes in 20 directories, as tar.gz.
packed=2000
mkdir -p "$work/pack/TREE" "$work/unpacked"
i=0
while [ $i -lt 20 ]; do mkdir "$work/pack/TREE/D$i"; i=$((i + 1)); done
awk -v dir="$work/pack/TREE" -v n=$packed 'BEGIN { srand(42)
  for (i = 0; i < n; i++) { f = sprintf("%s/D%d/F%04d.TXT", dir, i % 20, i); s = ""
    len = 200 + int(rand() * 3000); while (length(s) < len) s = s "kestrel vane archive " int(rand() * 1000) " "
    printf "%s", substr(s, 1, len) > f; close(f) } }'
tar czf "$work/t.tgz" -C "$work/pack" TREE
echo "system calls a file, unpack of $packed files (strong coding)"
printf 'unpack ours  '; region unpack unpacked "$work/unpack.txt" $packed
printf 'unpack tar   '; PEER_FILES=$packed peer tar xzf "$work/t.tgz" -C "$work/unpacked"
echo "system calls an entry, walk list"
printf 'walk   ours  '; region walk walked "$work/walk.txt" 101300
printf 'walk   find  '; PEER_FILES=$((files + 101)) peer find "$work/tree" -printf '%s %p\n'
