#!/bin/sh
# Stand-in for the terminal and browser programs in the launching tests. Linked into a
# directory at the front of PATH under the name a template uses, it records how it was
# started: its own path, then every argument, each ended by a NUL byte, in one new file
# of $QTN_RECORD_DIR (written under another name and renamed, so a reader never sees
# half a record).
set -e
dir=${QTN_RECORD_DIR:?QTN_RECORD_DIR is not set}
printf '%s\0' "$0" "$@" > "$dir/.$$.part"
mv "$dir/.$$.part" "$dir/$$.args"
