#!/bin/sh
# System calls a file for the copy and the delete of 10,000 files of 1 KiB in 100
# directories: ours (the commands, from the command's start to the end of its report,
# panes read again included) beside cp -r and rm -r on the same tree, from strace -c; and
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

# Our run: one trace with marks around the first copy and the first delete.
KV_BENCH_DIR=$work KV_BENCH_MARK=1 strace -o "$work/ours.txt" "$bin" tree > /dev/null
KV_BENCH_DIR=$work KV_BENCH_MARK=1 strace -o "$work/walk.txt" "$bin" walk > /dev/null
region() {  # region START END [COUNT [TRACE]]: the calls between the two marks, by name
  awk -v s="\"/kv-mark-$1\"" -v e="\"/kv-mark-$2\"" -v n=${3:-$files} '
    index($0, s) && !done { on = 1; next }
    index($0, e) && on { on = 0; done = 1 }
    # strace versions older than the call show getxattrat by its number
    on { split($0, a, "("); if (a[1] == "syscall_0x1d0") a[1] = "getxattrat"; c[a[1]]++; t++ }
    END { printf "%6.2f total:", t / n; for (k in c) if (k != "total" && c[k] / n >= 0.05) printf " %s %.2f", k, c[k] / n; printf "\n" }' "$work/${4:-ours}.txt"
}

# The peers on a tree of the same shape.
mkdir -p "$work/tree"
i=0
while [ $i -lt 100 ]; do mkdir "$work/tree/D$i"; i=$((i + 1)); done
head -c 1024 /dev/zero > "$work/one"
i=0
while [ $i -lt $files ]; do cp "$work/one" "$work/tree/D$((i % 100))/F$i.DAT"; i=$((i + 1)); done
peer() {  # peer CMD...: calls a file from strace -c ($count files, default $files)
  strace -c -o "$work/peer.txt" "$@" > /dev/null
  awk -v n=${count:-$files} '$NF == "total" { t = $(NF-2) } $1 ~ /^[0-9.]+$/ && NF >= 5 { c[$NF] = $4 }
    END { printf "%6.2f total:", t / n; for (k in c) if (k != "total" && c[k] / n >= 0.05) printf " %s %.2f", k, c[k] / n; printf "\n" }' "$work/peer.txt"
}
echo "system calls a file, $files files of 1 KiB in 100 directories"
printf 'copy   ours  '; region copy copied
printf 'copy   cp -r '; peer cp -r "$work/tree" "$work/copy"
printf 'delete ours  '; region delete deleted
printf 'delete rm -r '; peer rm -r "$work/copy"
echo "system calls an entry, walk list"
printf 'walk   ours  '; region walk walked 101300 walk
printf 'walk   find  '; count=$((files + 101)) peer find "$work/tree" -printf '%s %p\n'
