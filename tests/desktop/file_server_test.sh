#!/usr/bin/env bash
# The shared folder on a real file server, seen from two machines, as the
# program will meet it: what one machine writes the other reads whole; a
# rename over a file does what the server does, also while the other machine
# has it open; a lock taken on one machine is not seen on the other; of two
# exclusive creations of one name, one from each machine, only one wins.
# Then the program runs with its folder on the first machine, adds a
# message and exits, and the second machine reads the phrase in its
# history.
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/file_server.sh"
need python3 xdotool Xvfb
start_file_server

# What one machine writes the other reads whole: a new file larger than one
# read or write on the wire, then the same name rewritten longer and shorter
# after the other machine has read it.
for size in 300000 310000 1000; do
  head -c "$size" /dev/urandom >"$work/payload"
  cp "$work/payload" "$desk_a/payload"
  cmp -s "$work/payload" "$desk_b/payload" || fail "a file of $size bytes written through desk_a differs through desk_b"
  cmp -s "$work/payload" "$file_server_folder/payload" || fail "a file of $size bytes written through desk_a differs on the server"
done

# Renames a file; prints "done" or the error's name.
rename_file() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import errno, os, sys
try:
    os.rename(sys.argv[1], sys.argv[2])
    print("done")
except OSError as e:
    print(errno.errorcode.get(e.errno, str(e.errno)))
PY
}

# A rename over a closed file replaces it for both machines.
printf old >"$desk_b/history"
printf new >"$desk_a/history.new"
[[ "$(rename_file "$desk_a/history.new" "$desk_a/history")" == done ]] || fail "a rename over a closed file failed"
[[ "$(cat "$desk_b/history")" == new ]] || fail "desk_b does not read the renamed file"

# The same while the other machine holds the file open for reading: report
# what the server does, and check that the folder shows it as it is.
printf old >"$desk_b/open"
printf new >"$desk_a/open.new"
exec {held}<"$desk_b/open"
outcome=$(rename_file "$desk_a/open.new" "$desk_a/open")
exec {held}<&-
case "$outcome" in
  done)
    [[ "$(cat "$desk_b/open")" == new && ! -e "$desk_b/open.new" ]] || fail "the rename was done but desk_b shows otherwise"
    echo "$file_server_client: a rename over a file open on the other machine replaces it" ;;
  *)
    [[ "$(cat "$desk_b/open")" == old && "$(cat "$desk_b/open.new")" == new ]] ||
      fail "the rename failed ($outcome) but the files changed"
    echo "$file_server_client: a rename over a file open on the other machine fails with $outcome" ;;
esac

# A lock held on one machine, by flock and by fcntl: another process on the
# same machine is refused, and on the other machine it is not seen.
lock_tool=$(cat <<'PY'
import fcntl, os, sys, time
kind, path, mode = sys.argv[1:4]
take = fcntl.flock if kind == "flock" else fcntl.lockf
f = os.open(path, os.O_RDWR)
if mode == "hold":
    take(f, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(600)
try:
    take(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
except BlockingIOError:
    sys.exit(1)
PY
)
for kind in flock fcntl; do
  : >"$desk_a/$kind.lock"
  /usr/bin/python3 -c "$lock_tool" "$kind" "$desk_a/$kind.lock" hold >"$work/$kind.held" &
  holder=$!
  started+=("$holder")
  wait_for 100 grep -q held "$work/$kind.held" || fail "no $kind lock could be taken through desk_a"
  /usr/bin/python3 -c "$lock_tool" "$kind" "$desk_a/$kind.lock" try && fail "a second $kind lock through desk_a was given"
  if /usr/bin/python3 -c "$lock_tool" "$kind" "$desk_b/$kind.lock" try; then
    echo "$file_server_client: a $kind lock taken through desk_a is not seen through desk_b"
  else
    fail "a $kind lock taken through desk_a is seen through desk_b: two machines would no longer be told apart"
  fi
  kill "$holder"
done

# O_CREAT|O_EXCL of one name through both machines: one after the other,
# the second is refused; both at once, in rounds, exactly one wins and the
# file holds the winner's bytes.
/usr/bin/python3 - "$desk_a" "$desk_b" "$work/races" <<'PY' || fail "an exclusive creation through desk_b of a file made through desk_a was not refused"
import errno, os, sys, threading
a, b, report = sys.argv[1:4]
fd = os.open(os.path.join(a, "made.lock"), os.O_CREAT | os.O_EXCL | os.O_WRONLY)
os.close(fd)
try:
    os.close(os.open(os.path.join(b, "made.lock"), os.O_CREAT | os.O_EXCL | os.O_WRONLY))
    sys.exit(1)
except FileExistsError:
    pass
both = wrong = 0
rounds = 20
refusals = set()
for r in range(rounds):
    name = "race%d.lock" % r
    barrier = threading.Barrier(2)
    won = []
    def create(folder, tag):
        barrier.wait()
        try:
            fd = os.open(os.path.join(folder, name), os.O_CREAT | os.O_EXCL | os.O_WRONLY)
        except OSError as e:
            refusals.add(errno.errorcode.get(e.errno, str(e.errno)))
            return
        os.write(fd, tag)
        os.close(fd)
        won.append(tag)
    threads = [threading.Thread(target=create, args=(a, b"desk_a")),
               threading.Thread(target=create, args=(b, b"desk_b"))]
    for t in threads: t.start()
    for t in threads: t.join()
    if len(won) != 1:
        both += 1
    elif open(os.path.join(a, name), "rb").read() != won[0]:
        wrong += 1
with open(report, "w") as out:
    out.write("%d %d %d %s\n" % (rounds, both, wrong, ",".join(sorted(refusals)) or "-"))
PY
read -r rounds both wrong refusals <"$work/races"
((wrong == 0)) || fail "after $wrong of $rounds races the lock file did not hold the winner's bytes"
if ((both == 0)); then
  echo "$file_server_client: of two simultaneous exclusive creations exactly one won, in all $rounds rounds;" \
    "the other was refused with $refusals"
elif [[ "$file_server_atomic_exclusive_create" == no ]]; then
  echo "$file_server_client: both simultaneous exclusive creations won in $both of $rounds rounds (no O_EXCL on the wire)"
else
  fail "both simultaneous exclusive creations won in $both of $rounds rounds"
fi

# The program on the first machine: a message added and a confirmed exit
# leave the caller in the history that the second machine reads. Its save
# takes the old file's extended attributes over, and smbnetfs fails their
# listing (and every call after it for a while), so no save can be made
# through it.
if [[ "$file_server_saves" == no ]]; then
  echo "$file_server_client: the program is not run: no save can be made through the mount"
  exit 0
fi
start_xvfb
export QT_QPA_PLATFORM=xcb
printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >"$desk_a/Mivona.dat" # 田中 in the first section
start_program_on "$desk_a" a
add_message Sakamoto
confirmed_exit
printf 'Sakamoto\r\n\x93\x63\x92\x86\r\n,\r\n' >"$work/expected.dat"
head -c "$(stat -c %s "$work/expected.dat")" "$desk_b/Mivona.dat" | cmp -s - "$work/expected.dat" ||
  { od -c "$desk_b/Mivona.dat" | head; fail "Mivona.dat read through desk_b does not hold the added caller"; }
cmp -s "$desk_b/Mivona.dat" "$file_server_folder/Mivona.dat" || fail "Mivona.dat through desk_b differs from the server's"
echo "file server: the program's history written on desk_a is read through desk_b"
